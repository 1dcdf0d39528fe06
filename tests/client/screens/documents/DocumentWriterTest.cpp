// The one checked way a document is saved and deleted, without a screen:
// this workstation's datasets on one connection, another workstation's
// changes on a second connection to the same database.

#include "client/screens/documents/DocumentWriter.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/support/CommitCutRelay.h"
#include "tests/support/TestDatabase.h"

#include <functional>
#include <memory>

using namespace kelu::client;
using namespace kelu::data;
using namespace kelu::test;

namespace {

// Tests DocumentWriter's save, remove, removeLine and setStatus directly on two DataSets, head and
// lines, on the fixture's connection, while `other`, a second connection, changes the same rows in
// between. parts() describes the document: master, table, key, the required master fields, one
// detail table with its line column and lineRequired, and a number script for a new document. Each
// test first changes the datasets, then lets `other` change the database, calls a fresh
// DocumentWriter and checks both the DocumentOutcome or the thrown error and what `other` reads
// back. The second fixture runs only on PostgreSQL and puts a CommitCutRelay between client and
// server, so a commit's answer can be lost and the next write has to settle it.
class DocumentWriterTest : public EngineTest {
protected:
    // Each test starts with document D1 (party C1, status NA, remark "first") and two lines with
    // quantity 2.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        messages_ = std::make_unique<kelu::ScriptedMessageService>();
        db().execute("create table head (doc_no varchar(20) not null primary key, party "
                     "varchar(20), status char(3), modiuser varchar(10), remark varchar(40))");
        db().execute("create table line (doc_no varchar(20) not null, line integer not null, "
                     "item varchar(20), qty integer, primary key (doc_no, line))");
        db().execute("insert into head values ('D1','C1','NA','u0','first')");
        db().execute("insert into line values ('D1',1,'R0006',2)");
        db().execute("insert into line values ('D1',2,'R0009',2)");
        other = database().openSecond();
        openDocument("D1");
    }
    void TearDown() override {
        // The datasets are closed before the second connection and the message service go, and all
        // of that before the base teardown.
        lines.close();
        head.close();
        other.reset();
        messages_.reset();
        EngineTest::TearDown();
    }
    // Reopens both datasets on a document number, which drops anything they held pending;
    // setUpdateTable decides which table their writes go to.
    void openDocument(const QString& no) {
        head.close();
        head.setConnection(&db());
        head.setUpdateTable("head");
        head.setCommandText("select * from head where doc_no=:doc_no");
        head.setParamValue("doc_no", no);
        head.open();
        lines.close();
        lines.setConnection(&db());
        lines.setUpdateTable("line");
        lines.setCommandText("select * from line where doc_no=:doc_no order by line");
        lines.setParamValue("doc_no", no);
        lines.open();
    }
    DocumentParts parts() {
        DocumentParts p;
        p.master = &head;
        p.table = "head";
        p.keyFields = "doc_no";
        // Positions in the head's column order: with "0,1," an empty party (column 1) is what
        // EmptyFieldIsRefusedAtSave expects to be reported.
        p.requiredFields = "0,1,";
        // One detail: the lines dataset, its table, its key, the column that numbers lines, and
        // lineRequired, which only the empty-field test fills ("2,3", item and qty).
        p.details.push_back({&lines, "line", "doc_no,line", "line", lineRequired});
        // When a new document's number is already taken, its lines end up under D9
        // (ANewDocumentsNewNumberReachesTheLinesAFilterHides checks that).
        p.numberScripts << "select doc_no=D9";
        return p;
    }
    // Every save builds a new writer from the current parts().
    DocumentOutcome save() { return DocumentWriter(parts()).save(); }
    void addLine(int line, const QString& item, int qty) {
        lines.append();
        // The line takes the head's document number, so it belongs to the document on screen.
        lines.fieldByName("doc_no")->setValue(head.fieldByName("doc_no")->value());
        lines.fieldByName("line")->setValue(line);
        lines.fieldByName("item")->setValue(item);
        lines.fieldByName("qty")->setValue(qty);
        lines.post();
    }
    // As the second workstation sees it.
    // A server that refuses inserts of lines, and no longer.
    void refuseInserts(bool on) {
        if (engine() == Engine::SQLite) {
            other->execute(on ? "create trigger refuse before insert on line begin select "
                                "raise(abort, 'refused by trigger'); end"
                              : "drop trigger refuse");
            return;
        }
        if (on) {
            other->execute("create function refuse() returns trigger as $$ begin raise exception "
                           "'refused by trigger'; end $$ language plpgsql");
            other->execute("create trigger refuse before insert on line for each row execute "
                           "function refuse()");
        } else {
            other->execute("drop trigger refuse on line");
            other->execute("drop function refuse()");
        }
    }
    // Trimmed because status is char(3), whose stored values carry trailing blanks.
    QString theirs(const QString& sql) { return other->scalar(sql).toString().trimmed(); }
    int count(const QString& sql) { return other->scalar(sql).toInt(); }

    DataSet head, lines;
    // Empty by default, so no line column is required.
    QString lineRequired;
    std::unique_ptr<Connection> other;
    std::unique_ptr<kelu::ScriptedMessageService> messages_;
};
KELU_INSTANTIATE_ENGINES(DocumentWriterTest);

TEST_P(DocumentWriterTest, StoredApprovalRefusesEveryWriteWhateverTheScreenRead) {
    enum Path { Save, Remove, RemoveLine };
    // "OP " with a trailing blank must count as approved just as "OP" does.
    for (const char* stored : {"OP", "FP", "OP "}) {
        for (Path path : {Save, Remove, RemoveLine}) {
            SCOPED_TRACE(std::string(stored) + " path " + std::to_string(int(path)));
            other->execute("update head set status='NA' where doc_no='D1'");
            openDocument("D1");
            head.edit();
            head.fieldByName("remark")->setValue("mine");
            head.post();
            addLine(3, "R0001", 1);
            lines.first();
            // Approved on the other workstation after this one read it.
            other->execute("update head set status=:s where doc_no='D1'", {{"s", stored}});
            DocumentOutcome out;
            if (path == Save) out = save();
            if (path == Remove) out = DocumentWriter(parts()).remove();
            if (path == RemoveLine) {
                lines.cancelBatch();
                lines.first();
                out = DocumentWriter(parts()).removeLine(lines);
            }
            EXPECT_EQ(out.kind, DocumentOutcome::Approved);
            // asRead false: the refusal comes from the stored status, not from the NA the screen
            // read.
            EXPECT_FALSE(out.asRead);
            EXPECT_EQ(theirs("select remark from head where doc_no='D1'"), "first");
            EXPECT_EQ(count("select count(*) from line where doc_no='D1'"), 2);
            EXPECT_EQ(count("select count(*) from head where doc_no='D1'"), 1);
            // The refused changes are dropped so that the next round starts clean.
            head.cancelBatch();
            lines.cancelBatch();
        }
    }
}

TEST_P(DocumentWriterTest, DeleteTakesEveryStoredLineAlsoThoseAddedMeanwhile) {
    // Stored after the datasets read D1, so remove has to delete by the document, not by the lines
    // it loaded.
    other->execute("insert into line values ('D1',3,'R0001',1)");
    EXPECT_EQ(DocumentWriter(parts()).remove().kind, DocumentOutcome::Done);
    EXPECT_EQ(count("select count(*) from line"), 0);
    EXPECT_EQ(count("select count(*) from head"), 0);
}

TEST_P(DocumentWriterTest, AKeyThatIsNoColumnNamesTheTableAsTheDefinitionSpellsIt) {
    DocumentParts p = parts();
    // The table's name differs from the stored one only in case; the error must spell it as the
    // definition gives it.
    p.table = "Head"; // stored as "head"
    p.keyFields = "nosuch";
    p.details.clear();
    try {
        DocumentWriter(p).remove();
        ADD_FAILURE() << "deleted without a key";
    } catch (const kelu::data::DataError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("無法刪除資料行:nosuch 不是資料表 Head 的欄位,請檢查畫面定義。"));
    }
    // The refusal is thrown before anything is deleted.
    EXPECT_EQ(count("select count(*) from head"), 1);
}

TEST_P(DocumentWriterTest, EmptyRequiredFieldIsRefusedAtSave) {
    // Only doc_no is set, leaving party, column 1 of the required list, empty.
    head.insert();
    head.fieldByName("doc_no")->setValue("D2");
    head.post();
    const DocumentOutcome out = save();
    EXPECT_EQ(out.kind, DocumentOutcome::EmptyField);
    EXPECT_EQ(out.field, "party");
    EXPECT_TRUE(out.message.startsWith(QStringLiteral("字段：")));
    EXPECT_TRUE(out.message.endsWith(QStringLiteral("的內容不能為空,請輸入")));
    EXPECT_EQ(count("select count(*) from head"), 1);
    // The unsaved head stays pending, so the user can fill the field in.
    EXPECT_EQ(head.pendingCount(), 1);
}

TEST_P(DocumentWriterTest, ALineWrittenWithAnEmptyRequiredFieldRefusesTheWholeSave) {
    lineRequired = "2,3";
    // A stored line nobody changes is not checked: it is not written.
    other->execute("update line set item=NULL where doc_no='D1' and line=1");
    enum Change { ClearedStoredLine, EmptiedTextOfStoredLine, NewLinePosted, NewLineInEdit };
    struct Case {
        Change change;
        const char* field; // the one left empty
        QVariant emptyValue;
        QVariant typed;
    };
    const Case cases[] = {
        {ClearedStoredLine, "qty", QVariant(), 7},
        {EmptiedTextOfStoredLine, "item", QString(""), QStringLiteral("R0003")},
        {NewLinePosted, "qty", QVariant(), 7},
        {NewLineInEdit, "qty", QVariant(), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.change));
        const Change change = c.change;
        const bool stored = change == ClearedStoredLine || change == EmptiedTextOfStoredLine;
        openDocument("D1");
        head.edit();
        head.fieldByName("remark")->setValue("mine");
        head.post();
        addLine(3, "R0001", 1);
        if (stored) {
            lines.first();
            lines.next();
            lines.edit();
            lines.fieldByName(c.field)->setValue(c.emptyValue);
            lines.post();
        } else {
            addLine(4, "R0002", 1);
            lines.edit();
            lines.fieldByName(c.field)->setValue(c.emptyValue);
            if (change == NewLinePosted) lines.post();
        }
        lines.last(); // the save finds the line wherever the cursor is
        if (change == NewLinePosted) lines.first();
        const DocumentOutcome out = save();
        EXPECT_EQ(out.kind, DocumentOutcome::EmptyField);
        EXPECT_EQ(out.field, c.field);
        EXPECT_EQ(out.rows, &lines);
        EXPECT_TRUE(lines.fieldByName(c.field)->asString().isEmpty())
            << "the line lacking it is current";
        EXPECT_EQ(lines.fieldByName("line")->asInteger(), stored ? 2 : 4);
        EXPECT_EQ(theirs("select remark from head where doc_no='D1'"), "first");
        // Nothing was written: the head still reads "first" and only the 2 original lines are
        // stored.
        EXPECT_EQ(count("select count(*) from line where doc_no='D1'"), 2);
        // Typed in, the same save goes through.
        if (!lines.editing()) lines.edit();
        lines.fieldByName(c.field)->setValue(c.typed);
        EXPECT_EQ(save().kind, DocumentOutcome::Done);
        // For example, the cleared qty case looks for qty='7', the text case for item='R0003'.
        EXPECT_EQ(count(QStringLiteral("select count(*) from line where doc_no='D1' and %1='%2'")
                            .arg(c.field, c.typed.toString())),
                  1);
        // The stored document is put back as SetUp left it for the next case.
        other->execute("delete from line where doc_no='D1' and line>2");
        other->execute("update line set qty=2 where doc_no='D1'");
        other->execute("update line set item='R0009' where doc_no='D1' and line=2");
        other->execute("update head set remark='first' where doc_no='D1'");
    }
}

// Every line written must carry the document's number (blanks around it
// aside): a line of another document is refused and nothing is written.
TEST_P(DocumentWriterTest, ALineCarryingAnotherDocumentsNumberRefusesTheSave) {
    struct Case {
        const char* docNo;
        bool refused;
    };
    // " D1 " passes because blanks around the number are ignored; "D10" shows a number that only
    // starts with D1 is still refused.
    const Case cases[] = {{"D1", false}, {" D1 ", false}, {"D2", true}, {"D10", true}};
    int line = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.docNo);
        openDocument("D1");
        addLine(line, "R0001", 1);
        lines.edit();
        lines.fieldByName("doc_no")->setValue(c.docNo);
        lines.post();
        // An accepted line is saved and the next case moves on to a new line number; a refused
        // case keeps the same number.
        if (!c.refused) {
            EXPECT_EQ(save().kind, DocumentOutcome::Done);
            EXPECT_EQ(count(QStringLiteral("select count(*) from line where line=%1").arg(line)),
                      1);
            ++line;
            continue;
        }
        try {
            // A foreign line is refused by a thrown DataError, not by an outcome.
            save();
            ADD_FAILURE() << "a line of another document was saved";
        } catch (const kelu::data::DataError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("不屬於這張單據")))
                << e.message().toStdString();
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from line where line=%1").arg(line)), 0);
        // The refused line stays pending on screen.
        EXPECT_EQ(lines.pendingCount(), 1);
    }
}

TEST_P(DocumentWriterTest, SaveOfADocumentDeletedMeanwhileWritesNothing) {
    // Typed while the document still existed; the other workstation then deletes its lines and its
    // head.
    addLine(5, "R0001", 1);
    other->execute("delete from line where doc_no='D1'");
    other->execute("delete from head where doc_no='D1'");
    const DocumentOutcome out = save();
    EXPECT_EQ(out.kind, DocumentOutcome::MasterGone);
    EXPECT_FALSE(out.message.isEmpty());
    EXPECT_EQ(count("select count(*) from line"), 0);
    // MasterGone writes nothing and keeps the typed line for the user.
    EXPECT_EQ(lines.pendingCount(), 1); // the typed line stays on screen
}

TEST_P(DocumentWriterTest, ChangeOfALineWhoseNumberNowNamesAnotherLineIsAConflict) {
    // The other workstation deletes line 1; R0009 becomes line 1.
    other->execute("delete from line where doc_no='D1' and line=1");
    other->execute("update line set line=1 where doc_no='D1' and line=2");
    lines.first();
    ASSERT_EQ(lines.fieldByName("item")->asString(), "R0006");
    lines.edit();
    lines.fieldByName("qty")->setValue(99);
    lines.post();
    // The change is refused with ConflictError, and the stored line keeps quantity 2.
    try {
        save();
        ADD_FAILURE() << "saved over another line";
    } catch (const ConflictError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("另一筆記錄")))
            << e.message().toStdString();
    }
    EXPECT_EQ(theirs("select qty from line where doc_no='D1' and line=1"), "2");
    EXPECT_EQ(lines.pendingCount(), 1);

    // Shift+Del of the stale line neither deletes the line that took its number.
    lines.cancelBatch();
    lines.first();
    // The delete is matched on more than the line number, so it throws rather than deleting R0009.
    EXPECT_THROW(DocumentWriter(parts()).removeLine(lines), ConflictError);
    EXPECT_EQ(theirs("select item from line where doc_no='D1' and line=1"), "R0009");
}

TEST_P(DocumentWriterTest, LineDeleteRenumbersTheLinesAfterItInTheSameTransaction) {
    // The line going as read, entered without a change (a grid cell clicked),
    // or changed: none of these is a typed line that would keep the numbers.
    enum Line { AsRead, Entered, Changed };
    for (Line how : {AsRead, Entered, Changed}) {
        SCOPED_TRACE(int(how));
        // Stored rows are reset to the two lines of SetUp before each variant.
        other->execute("delete from line");
        other->execute("insert into line values ('D1',1,'R0006',2)");
        other->execute("insert into line values ('D1',2,'R0009',2)");
        openDocument("D1");
        lines.first();
        if (how != AsRead) lines.edit();
        if (how == Changed) lines.fieldByName("qty")->setValue(5);
        EXPECT_EQ(DocumentWriter(parts()).removeLine(lines).kind, DocumentOutcome::Done);
        EXPECT_EQ(theirs("select item from line where doc_no='D1' and line=1"), "R0009");
        EXPECT_EQ(count("select count(*) from line"), 1);
        // No pending change is left after the line delete.
        EXPECT_EQ(lines.pendingCount(), 0);
    }
}

TEST_P(DocumentWriterTest, LinesKeepTheirNumbersInLineOrderWhateverTheScreenShows) {
    struct Case {
        const char* name;
        std::function<void()> act;
        // Stored rows as "item:line", sorted by line.
        QStringList stored; // item:line in line order
    };
    const Case cases[] = {
        {"line 2 deleted from lines sorted by line descending",
         [&] {
             lines.setSort("line desc");
             ASSERT_TRUE(lines.locate("line", 2));
             EXPECT_EQ(DocumentWriter(parts()).removeLine(lines).kind, DocumentOutcome::Done);
         },
         {"R0006:1", "R0003:2"}},
        {"a new line the filter hides, its number taken meanwhile",
         [&] {
             addLine(4, "R0001", 7);
             // The filter hides every line with quantity 20 or less, so only R0003 (40) shows and
             // the new line is hidden.
             lines.setFilterFunction(
                 [](DataSet& d) { return d.fieldByName("qty")->asInteger() > 20; });
             lines.setFiltered(true);
             other->execute("insert into line values ('D1',4,'R0777',1)");
             EXPECT_EQ(save().kind, DocumentOutcome::Renumbered);
             EXPECT_EQ(save().kind, DocumentOutcome::Done);
         },
         {"R0006:1", "R0009:2", "R0003:3", "R0777:4", "R0001:5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other->execute("delete from line");
        other->execute("insert into line values ('D1',1,'R0006',2)");
        other->execute("insert into line values ('D1',2,'R0009',2)");
        other->execute("insert into line values ('D1',3,'R0003',40)");
        // The previous case may leave a sort or filter on the dataset, so both are cleared before
        // reopening.
        lines.setFiltered(false);
        lines.setSort({});
        openDocument("D1");
        c.act();
        DataSet stored;
        // Read on the other connection, so only committed rows count.
        stored.setConnection(other.get());
        stored.setCommandText("select item, line from line where doc_no='D1' order by line");
        stored.open();
        QStringList got;
        for (stored.first(); !stored.eof(); stored.next())
            got << stored.field(0)->asString().trimmed() + ':' + stored.field(1)->asString();
        EXPECT_EQ(got, c.stored);
    }
}

TEST_P(DocumentWriterTest, ANewDocumentsNewNumberReachesTheLinesAFilterHides) {
    // D2 is not stored yet, so both datasets open empty for the new document.
    openDocument("D2");
    head.append();
    head.fieldByName("doc_no")->setValue("D2");
    head.fieldByName("party")->setValue("V001");
    head.post();
    addLine(1, "R0001", 50);
    addLine(2, "R0002", 3);
    lines.setFilterFunction([](DataSet& d) { return d.fieldByName("qty")->asInteger() > 20; });
    lines.setFiltered(true);
    // Another user stores a document of that number first.
    other->execute("insert into head (doc_no, party) values ('D2', 'V002')");
    EXPECT_EQ(save().kind, DocumentOutcome::Renumbered);
    EXPECT_EQ(save().kind, DocumentOutcome::Done);
    // Both lines end under the number the script gives, and none is left under D2.
    EXPECT_EQ(count("select count(*) from line where doc_no='D9'"), 2);
    EXPECT_EQ(count("select count(*) from line where doc_no='D2'"), 0);
}

TEST_P(DocumentWriterTest, NewNumbersOnlyForANumberAnotherUserHolds) {
    struct Case {
        const char* name;
        bool othersLine;   // another user stored line 3 first
        bool sameLine;     // another user stored a line just like this one first
        bool refuseInsert; // the server refuses the insert for another reason
        DocumentOutcome::Kind expected;
        int lineAfter;
    };
    const Case cases[] = {
        {"taken by another user", true, false, false, DocumentOutcome::Renumbered, 4},
        // Equal values prove nothing: only the server tells a save of this
        // very document, and it is asked before any save.
        {"taken by an equal line", false, true, false, DocumentOutcome::Renumbered, 4},
        {"an error that is no duplicate", false, false, true, DocumentOutcome::Done, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines above 2 from the previous case are removed before the document is reopened.
        other->execute("delete from line where doc_no='D1' and line>2");
        openDocument("D1");
        addLine(3, "R0001", 7);
        if (c.othersLine) other->execute("insert into line values ('D1',3,'R0777',1)");
        if (c.sameLine) other->execute("insert into line values ('D1',3,'R0001',7)");
        if (c.refuseInsert) refuseInserts(true);
        DocumentOutcome out;
        bool threw = false;
        try {
            out = save();
        } catch (const DataError&) {
            threw = true;
        }
        if (c.refuseInsert) refuseInserts(false);
        // The refused-insert case marks `expected` as Done, yet its save must throw the server's
        // DataError instead of renumbering.
        if (c.expected == DocumentOutcome::Done) {
            EXPECT_TRUE(threw);
        } else {
            EXPECT_FALSE(threw);
            EXPECT_EQ(out.kind, c.expected);
        }
        lines.last();
        // Renumbered cases move the new line to 4; the refused insert keeps it at 3.
        EXPECT_EQ(lines.fieldByName("line")->asInteger(), c.lineAfter);
        if (c.expected == DocumentOutcome::Renumbered) {
            // The promise holds: the next save goes through.
            EXPECT_EQ(save().kind, DocumentOutcome::Done);
            EXPECT_EQ(theirs("select item from line where doc_no='D1' and line=4"), "R0001");
        }
        EXPECT_EQ(count("select count(*) from line where item='R0001'"),
                  (c.expected == DocumentOutcome::Renumbered) + c.sameLine);
    }
}

// Each also writes the master (the same modifier): the second is told that
// the document changed since it was read, and nothing of either is lost.
TEST_P(DocumentWriterTest, TwoUsersAddingALineToOneDocumentLoseNothing) {
    // Both workstations read D1; the other one saves first, as the same user.
    DataSet theirHead, theirLines;
    // The other workstation's own datasets, on its own connection and with the same update tables.
    for (DataSet* d : {&theirHead, &theirLines}) {
        d->setConnection(other.get());
        d->setUpdateTable(d == &theirHead ? "head" : "line");
    }
    theirHead.setCommandText("select * from head where doc_no='D1'");
    theirLines.setCommandText("select * from line where doc_no='D1' order by line");
    theirHead.open();
    theirLines.open();
    theirHead.edit();
    theirHead.fieldByName("modiuser")->setValue("u1");
    theirHead.post();
    theirLines.append();
    theirLines.fieldByName("doc_no")->setValue("D1");
    theirLines.fieldByName("line")->setValue(3);
    theirLines.fieldByName("item")->setValue("R0100");
    theirLines.fieldByName("qty")->setValue(1);
    theirLines.post();
    DocumentParts mine = parts();
    // Same parts with the master and the first detail swapped for the other workstation's
    // datasets.
    DocumentParts yours = mine;
    yours.master = &theirHead;
    yours.details[0].rows = &theirLines;
    ASSERT_EQ(DocumentWriter(yours).save().kind, DocumentOutcome::Done);

    head.edit();
    head.fieldByName("modiuser")->setValue("u1");
    head.post();
    addLine(3, "R0200", 2);
    // The first save only moves the new line to 4. The second finds that the head changed since
    // this side read it and refuses.
    EXPECT_EQ(save().kind, DocumentOutcome::Renumbered);
    const DocumentOutcome out = save();
    EXPECT_EQ(out.kind, DocumentOutcome::MasterChanged);
    EXPECT_TRUE(out.refused());
    EXPECT_EQ(theirs("select item from line where doc_no='D1' and line=3"), "R0100");
    EXPECT_EQ(theirs("select count(*) from line where doc_no='D1' and item='R0200'"), "0");
    EXPECT_EQ(lines.pendingCount(), 1);
    EXPECT_EQ(head.pendingCount(), 1);
}

TEST_P(DocumentWriterTest, StatusIsWrittenOnlyOverTheStatusAsRead) {
    // A reference into the head's status field, taken once before the document is reopened.
    Field& status = *head.fieldByName("status");
    // Audited on the other workstation meanwhile: the approval does not demote it.
    other->execute("update head set status='FP' where doc_no='D1'");
    // The status as read is NA but the stored one is FP, so setStatus refuses and writes nothing.
    DocumentOutcome out = DocumentWriter(parts()).setStatus(status, "OP");
    EXPECT_EQ(out.kind, DocumentOutcome::StatusChanged);
    EXPECT_EQ(theirs("select status from head where doc_no='D1'"), "FP");
    EXPECT_EQ(head.pendingCount(), 0);

    other->execute("update head set status='NA' where doc_no='D1'");
    openDocument("D1");
    // After a reread the status as read matches the stored one, and the write goes through.
    EXPECT_TRUE(DocumentWriter(parts()).setStatus(*head.fieldByName("status"), "OP").done());
    EXPECT_EQ(theirs("select status from head where doc_no='D1'"), "OP");

    // With the document gone, setStatus reports MasterGone instead of writing.
    other->execute("delete from line");
    other->execute("delete from head");
    EXPECT_EQ(DocumentWriter(parts()).setStatus(*head.fieldByName("status"), "NA").kind,
              DocumentOutcome::MasterGone);
}

// A save whose answer was lost while the server stayed away: the values
// typed are finer than the columns keep, so the stored rows differ from
// them, and only the server can tell that they are this very document.
class DocumentWriterLostCommitTest : public EngineTest {
protected:
    // Tables as in DocumentWriterTest but with numeric(12,2) quantities and prices. The schema is
    // noted so that a reconnect can set search_path again. The datasets talk to the server only
    // through the relay's port.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().execute("create table head (doc_no varchar(20) not null primary key, party "
                     "varchar(20), status char(3))");
        db().execute("create table line (doc_no varchar(20) not null, line integer not null, "
                     "qty numeric(12,2), price numeric(12,2), primary key (doc_no, line))");
        schema = db().scalar("select current_schema()").toString();
        relay = std::make_unique<CommitCutRelay>(database().serverPort());
        linked = database().openThrough(relay->port());
        for (DataSet* d : {&head, &lines})
            d->setConnection(linked.get());
        head.setUpdateTable("head");
        head.setCommandText("select * from head where doc_no=:doc_no");
        lines.setUpdateTable("line");
        lines.setCommandText("select * from line where doc_no=:doc_no order by line");
    }
    void TearDown() override {
        // The datasets close first, then the relayed connection, then the relay itself.
        lines.close();
        head.close();
        linked.reset();
        relay.reset();
        EngineTest::TearDown();
    }
    DocumentParts parts() {
        DocumentParts p;
        p.master = &head;
        p.table = "head";
        p.keyFields = "doc_no";
        p.details.push_back({&lines, "line", "doc_no,line", "line", {}});
        p.numberScripts << "select doc_no=24000025";
        return p;
    }
    void typeNewDocument() {
        for (DataSet* d : {&head, &lines}) {
            d->close();
            d->setParamValue("doc_no", "24000024");
            d->open();
        }
        head.append();
        head.fieldByName("doc_no")->setValue("24000024");
        head.fieldByName("party")->setValue("V001");
        head.fieldByName("status")->setValue("NA");
        head.post();
        lines.append();
        lines.fieldByName("doc_no")->setValue("24000024");
        lines.fieldByName("line")->setValue(1);
        // Three places against two-place columns, so the stored values differ from the typed ones.
        lines.fieldByName("qty")->setValue(1.234);
        lines.fieldByName("price")->setValue(3.333);
        lines.post();
    }
    void backAgain() {
        // The relay lets traffic through again, the connection reopens with its own settings, and
        // the schema is put back on the search path.
        relay->reachAgain();
        linked->open(linked->settings());
        linked->execute("SET search_path TO " + schema + ", public");
    }
    int stored(const QString& table) {
        // Counted on the fixture's direct connection, so the relay plays no part.
        return db().scalar("select count(*) from " + table).toInt();
    }

    QString schema;
    std::unique_ptr<CommitCutRelay> relay;
    std::unique_ptr<Connection> linked;
    DataSet head, lines;
};
// Only PostgreSQL, since the fixture relies on current_schema() and search_path.
INSTANTIATE_TEST_SUITE_P(Engines, DocumentWriterLostCommitTest, testing::Values(Engine::PostgreSQL),
                         engineName);

TEST_P(DocumentWriterLostCommitTest, TheNextWriteOfTheDocumentAsksTheServerFirst) {
    // Each path once the server is back: a save, a delete, a status.
    enum Path { Save, Remove, Status };
    for (Path path : {Save, Remove, Status}) {
        SCOPED_TRACE(int(path));
        // Each path starts from empty tables and a freshly typed document.
        db().execute("delete from line");
        db().execute("delete from head");
        typeNewDocument();
        // The commit reaches the server but its answer is lost, so save throws CommitLostError
        // even though the rows are stored.
        relay->cutAtNextCommit(CommitCutRelay::Cut::AfterCommit, true);
        EXPECT_THROW(DocumentWriter(parts()).save(), CommitLostError);
        backAgain();
        DocumentOutcome out;
        if (path == Save) out = DocumentWriter(parts()).save();
        if (path == Remove) out = DocumentWriter(parts()).remove();
        if (path == Status)
            out = DocumentWriter(parts()).setStatus(*head.fieldByName("status"), "OP");
        // The save finds nothing left to write.
        EXPECT_EQ(out.kind, path == Save ? DocumentOutcome::Nothing : DocumentOutcome::Done)
            << out.message.toStdString();
        EXPECT_EQ(stored("head"), path == Remove ? 0 : 1);
        EXPECT_EQ(stored("line"), path == Remove ? 0 : 1);
        EXPECT_EQ(db().scalar("select count(*) from head where doc_no='24000025'").toInt(), 0);
        if (path == Status) {
            EXPECT_EQ(db().scalar("select status from head").toString().trimmed(), "OP");
        }
        // Nothing stays pending once the server has confirmed what it holds.
        EXPECT_EQ(head.pendingCount() + lines.pendingCount(), 0);
        // Nothing left to save twice.
        EXPECT_FALSE(DocumentWriter(parts()).save().done());
        EXPECT_EQ(stored("head"), path == Remove ? 0 : 1);
    }
}

} // namespace
