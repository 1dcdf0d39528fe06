/*
 * Runs the spreadsheet export end to end for each engine the fixture is instantiated with. A
 * screen's dataset goes either through the Tf_Excel dialog or straight to WriteWorkbook, and
 * readSheet reads the written workbook back so its header, row order, cell types and values can be
 * checked. The fixture gives the owning form a title and creates the Excel folder under the
 * program directory, which is where the dialog proposes its file. Other cases check what a failed,
 * cancelled or oversized export leaves on disk, how browsing and the form title shape the file
 * name, and how values a cell cannot hold are written as text.
 */
#include "client/screens/export/ExcelExport.h"

#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/screens/export/Tf_Excel.h"
#include "platform/data/Connection.h"
#include "platform/data/Field.h"
#include "tests/client/screens/export/SheetReader.h"
#include "tests/client/screens/fields/FieldsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace kelu::client;
using kelu::test::readSheet;
using kelu::test::Sheet;
using kelu::test::texts;

namespace {

// Days since the spreadsheet epoch, as a date cell holds them.
QString serial(const QDate& d) {
    // Counts days from 1899-12-30, so 2024-03-02 gives 45353. It is only used for a date after
    // February 1900, where it agrees with the serials the writer produces, such as 61 for
    // 1900-03-01.
    return QString::number(QDate(1899, 12, 30).daysTo(d));
}

class ExcelExportTest : public kelu::test::PoLinesTest {
protected:
    // SetUp returns early when the base setup was skipped or failed fatally, because the database
    // and form it needs may be absent. The title is padded with spaces, and the first test's
    // proposed name 採購明細.xlsx shows that the padding is trimmed away.
    void SetUp() override {
        PoLinesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        form.setWindowTitle(QStringLiteral(" 採購明細 "));
        QDir(programDir()).mkpath("Excel");
    }
    // Builds a path inside the folder that SetUp creates, which is where the dialog proposes to
    // write.
    QString excel(const QString& name) const { return programDir() + "/Excel/" + name; }
    // Row count of the whole statement, used as the number of data rows the sheet must hold when
    // no filter applies.
    int statementRows() { return scalar("select count(*) from podetail").toInt(); }
};

TEST_P(ExcelExportTest, TheWorkbookHoldsTheVisibleColumnsUnderTheirCaptionsAndTheGridsRows) {
    // Stores a computed field for admin under statement id 151. The dialog must still list it in
    // its memo, but the sheet must leave it out.
    db().execute("insert into SysCustDefineField (usercode,sqlid,CustorStr,CustorEhStr) values "
                 "('admin',151,'amount','amount=isnull(qty,0)*isnull(price,0)')");
    auto q = poLines();
    q->open();
    ASSERT_NE(q->findField("amount"), nullptr);
    // Hiding price by hand checks that the exported columns follow field visibility and not the
    // statement.
    q->fieldByName("price")->setVisible(false);
    q->fieldByName("item_code")->setDisplayLabel("item_code");

    messages_->expectDialog([&](QDialog& d) {
        auto& dialog = static_cast<Tf_Excel&>(d);
        EXPECT_EQ(dialog.Edit->text(), excel(QStringLiteral("採購明細.xlsx")));
        dialog.BitBtn4->click(); // Demo: the computed fields stay out
        EXPECT_TRUE(dialog.Panel1->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.Memo->toPlainText(), "amount=isnull(qty,0)*isnull(price,0)");
        // The second click hides the panel again, so the button toggles it.
        dialog.BitBtn4->click();
        EXPECT_FALSE(dialog.Panel1->isVisibleTo(&dialog));
        dialog.BitBtn1->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        return d.result();
    });
    // The hook opens the dialog through the message service, so the handler above runs while the
    // dialog is open and presses OK (BitBtn1).
    clientHooks().exportToExcel(*q);

    QString sheetName;
    const Sheet sheet = readSheet(excel(QStringLiteral("採購明細.xlsx")), &sheetName);
    EXPECT_EQ(sheetName, "SheetName");
    // One caption row plus one row per statement row, since every line is exported here.
    ASSERT_EQ(int(sheet.size()), statementRows() + 1);
    EXPECT_EQ(texts(sheet[0]), (QStringList{QStringLiteral("行號"), "item_code1",
                                            QStringLiteral("數量"), QStringLiteral("需求日期")}))
        << "po_no is hidden by its caption row, price by the user, amount is computed";
    // The first line in the statement's order, each cell of its own type.
    const auto& first = sheet[1];
    ASSERT_EQ(first.size(), 4u);
    // An empty type attribute marks a number cell, so the line number is stored as a number while
    // item_code is inline text.
    EXPECT_EQ(first[0].type, "");
    EXPECT_EQ(first[0].value, "1");
    EXPECT_EQ(first[1].type, "inlineStr");
    EXPECT_EQ(first[1].value, "R0024");
    EXPECT_EQ(first[2].value, "400");
    EXPECT_EQ(first[3].type, "");
    EXPECT_TRUE(first[3].styled) << "a date cell carries a date format";
    // The date is a styled number cell that holds the day serial, not text.
    EXPECT_EQ(first[3].value, serial(QDate(2024, 3, 2)));
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ExcelExportTest, TheGridsFilterAndOrderAreExportedAlsoBesideUnsavedEdits) {
    // Lines from the third on, the largest quantity first; equal quantities
    // keep the statement's order.
    QStringList expected;
    {
        kelu::data::DataSet want;
        want.setConnection(&db());
        // The expected codes come straight from the table, so in both cases the sheet must show
        // the stored values in the grid's filter and sort order. po_no,line breaks ties between
        // equal quantities the way the statement's own order does.
        want.setCommandText("select item_code from podetail where line>=3 "
                            "order by qty desc,po_no,line");
        want.open();
        for (; !want.eof(); want.next())
            expected << want.fieldByName("item_code")->asString();
    }
    ASSERT_GT(expected.size(), 3);
    const struct {
        const char* what;
        bool unsavedEdit;
    } cases[] = {{"as read", false}, {"with an unsaved edit", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto q = poLines();
        q->open();
        q->setFilter("line >= 3"); // as the filter builder sets it
        q->setFiltered(true);
        q->setSort("qty DESC");
        if (c.unsavedEdit) {
            q->edit();
            q->fieldByName("item_code")->setValue("UNSAVED"); // typed, not yet saved
        }
        const QString path = excel(QStringLiteral("篩選.xlsx"));
        // The dialog is driven directly instead of through the hook, and its proposed path is
        // replaced with a fixed one.
        Tf_Excel dialog;
        dialog.SetDataSet(q.get());
        dialog.Edit->setText(path);
        dialog.BitBtn1->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        const Sheet sheet = readSheet(path);
        QStringList codes;
        for (std::size_t r = 1; r < sheet.size(); ++r)
            codes << sheet[r][1].value;
        EXPECT_EQ(codes, expected);
    }
}

TEST_P(ExcelExportTest, AFailedExportKeepsTheOldWorkbookAndTheDialogOpen) {
    // The 40000-character text is longer than one cell takes, so the export fails when it reaches
    // this row.
    db().execute("create table longtext (k integer primary key, t text)");
    db().execute("insert into longtext values (1, 'short')");
    db().execute("insert into longtext values (2, :t)", {{"t", QString(40000, QChar('x'))}});
    auto q = poLines();
    q->setCommandText("select k, t from longtext order by k");
    q->setBeWhere(q->commandText());
    q->open();
    const QString path = excel("old.xlsx");
    {
        // A workbook already sits at the target path, and each failed export must leave its bytes
        // untouched.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old workbook");
    }
    // keptOld also requires the Excel folder to hold exactly one file, hidden ones included, so no
    // partial or temporary file may remain beside the old one.
    auto keptOld = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "the old workbook" &&
               QDir(programDir() + "/Excel").entryList(QDir::Files | QDir::Hidden).size() == 1;
    };

    Tf_Excel dialog;
    dialog.SetDataSet(q.get());
    // The dialog is shown so the test can check that it stays visible after an OK that fails.
    dialog.show();
    struct Case {
        QString path;
        const char* says;
    } cases[] = {{path, "32767"}, {programDir() + "/missing/new.xlsx", "missing"}};
    for (const Case& c : cases) {
        dialog.Edit->setText(c.path);
        const int before = int(messages_->messages().size());
        dialog.BitBtn1->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.says;
        EXPECT_TRUE(dialog.isVisible());
        // Each failure reports exactly one message.
        ASSERT_EQ(messages_->messages().size(), before + 1);
        EXPECT_TRUE(messages_->texts().last().contains(c.says))
            << messages_->texts().last().toStdString();
        EXPECT_TRUE(keptOld());
    }
    // The export must not create the missing folder.
    EXPECT_FALSE(QFile::exists(programDir() + "/missing/new.xlsx"));
}

TEST_P(ExcelExportTest, CancellingAndTheSheetsRowLimitWriteNothing) {
    const QString path = excel("many.xlsx");
    // Builds a one-column dataset that counts from 1 to rows with a recursive CTE. fetchAll loads
    // every row before the export starts.
    auto numbers = [this](int rows) {
        auto ds = std::make_unique<kelu::data::DataSet>();
        ds->setConnection(&db());
        ds->setCommandText(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 "
                                          "from n where i < %1) select i from n")
                               .arg(rows));
        ds->open();
        ds->fetchAll();
        return ds;
    };
    {
        auto some = numbers(10000);
        const ExportRows rows(*some);
        // Since fetchAll has already loaded everything, ExportRows serves those rows instead of
        // reading the statement again.
        EXPECT_FALSE(rows.readFresh()) << "the rows already read serve";
        int seen = 0;
        // The callback receives the number of rows written so far, and returning false stops the
        // export. It first returns false at 8192, so the result is Cancelled, seen ends at 8192,
        // and no file remains.
        EXPECT_EQ(WriteWorkbook(rows, ExportColumns(*some, {}), path, "SheetName",
                                [&seen](int written) {
                                    seen = written;
                                    return written < 8192;
                                }),
                  ExportResult::Cancelled);
        EXPECT_EQ(seen, 8192);
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        // One row more than kMaxExportRows must make WriteWorkbook throw an ExportError naming
        // 1048575, and no file may appear.
        auto many = numbers(kMaxExportRows + 1);
        const ExportRows rows(*many);
        try {
            WriteWorkbook(rows, ExportColumns(*many, {}), path, "SheetName");
            ADD_FAILURE() << "a sheet takes no more rows";
        } catch (const ExportError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("1048575"));
        }
        EXPECT_FALSE(QFile::exists(path));
    }
    // Neither the cancelled export nor the refused one leaves any file, hidden temporaries
    // included.
    EXPECT_EQ(QDir(programDir() + "/Excel").entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST_P(ExcelExportTest, BrowsingAddsTheExtensionOnlyToANameWithoutOne) {
    auto q = poLines();
    q->open();
    Tf_Excel dialog;
    dialog.SetDataSet(q.get());
    struct Case {
        const char* chosen;
        const char* edit;
    } cases[] = {{"report", "report.xlsx"}, {"report.old", "report.old"}};
    for (const Case& c : cases) {
        messages_->expectDialog([&](QDialog& d) {
            auto& files = static_cast<QFileDialog&>(d);
            // The handler picks the file as a user would in the file dialog that BitBtn3Click
            // opens.
            files.selectFile(programDir() + '/' + c.chosen);
            return int(QDialog::Accepted);
        });
        dialog.BitBtn3Click();
        EXPECT_EQ(dialog.Edit->text(), programDir() + '/' + c.edit);
    }
    kelu::client::TWkADOQuery orphan;
    // A dataset that no form owns gives no title to build a name from, so the proposed path is
    // cleared.
    dialog.SetDataSet(&orphan);
    EXPECT_EQ(dialog.Edit->text(), "") << "no form owns the dataset";
}

TEST_P(ExcelExportTest, TheProposedNameHoldsOnlyWhatAFileNameCan) {
    auto q = poLines();
    q->open();
    struct Case {
        const char* caption;
        const char* file;
    } cases[] = {{"採購/銷售", "採購_銷售.xlsx"},
                 {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i.xlsx"},
                 {"採購明細", "採購明細.xlsx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        form.setWindowTitle(QString::fromUtf8(c.caption));
        Tf_Excel dialog;
        dialog.SetDataSet(q.get());
        EXPECT_EQ(dialog.Edit->text(), excel(QString::fromUtf8(c.file)));
        dialog.BitBtn1->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted)
            << messages_->texts().join(" | ").toStdString();
        EXPECT_TRUE(QFile::exists(excel(QString::fromUtf8(c.file))));
    }
}

// What a spreadsheet shows for a cell's text: every _xHHHH_ read as the
// character it names.
QString shown(const QString& raw) {
    // The hex digits match in either case but the x must be lower-case, so "_X00E9_" stays as
    // typed. "_x41_", which has only two digits, also stays.
    static const QRegularExpression escape("_x([0-9A-Fa-f]{4})_");
    QString out;
    qsizetype at = 0;
    for (auto it = escape.globalMatch(raw); it.hasNext();) {
        const auto m = it.next();
        // Example: "a_x0041_b" gives "a", then the character U+0041, then "b".
        out += raw.mid(at, m.capturedStart() - at) + QChar(m.captured(1).toUShort(nullptr, 16));
        at = m.capturedEnd();
    }
    return out + raw.mid(at);
}

TEST_P(ExcelExportTest, ValuesACellCannotHoldAreWrittenAsTheTextTheScreenShows) {
    // PostgreSQL takes infinity and NaN as quoted literals. The other engines reach infinity by
    // overflowing 9e999, and the NaN case runs only on PostgreSQL.
    const bool pg = engine() == kelu::test::Engine::PostgreSQL;
    db().execute("create table oddcell (k integer, n float, d date, dt timestamp, t varchar(40))");
    // The expected cells show how values fall. Dates before 1900-01-01 become text in
    // year/month/day form, 1900-01-01 12:00 becomes 1.5, 1900-03-01 becomes 61 and 2024-03-02
    // 06:00 becomes 45353.25. Infinities and NaN become text, and each text value here stays a
    // text cell.
    const struct {
        const char* number; // as the engine takes it
        const char* date;
        const char* dateTime;
        const char* text;
        const char* cells[4]; // a number as is, "'text" for a text cell
        bool pgOnly;
    } cases[] = {
        {pg ? "'Infinity'" : "9e999",
         "1899-12-31",
         "1899-12-31 10:00:00",
         "_x0041_",
         {"'inf", "'1899/12/31", "'1899/12/31 10:00:00", "'_x0041_"},
         false},
        {pg ? "'-Infinity'" : "-9e999",
         "0001-01-01",
         "1900-01-01 12:00:00",
         "a_x00e9_b_X00E9_",
         {"'-inf", "'0001/01/01", "1.5", "'a_x00e9_b_X00E9_"},
         false},
        {"'NaN'",
         "1900-01-01",
         "1900-03-01 00:00:00",
         "_x41_ __x0041__",
         {"'nan", "1", "61", "'_x41_ __x0041__"},
         true},
        {"2.5",
         "9999-12-31",
         "2024-03-02 06:00:00",
         "plain",
         {"2.5", "2958465", "45353.25", "'plain"},
         false},
    };
    // k numbers the inserted rows, so it also counts them for the row check below when the NaN
    // case is skipped.
    int k = 0;
    for (const auto& c : cases)
        if (pg || !c.pgOnly)
            db().execute(QStringLiteral("insert into oddcell values (%1, %2, '%3', '%4', '%5')")
                             .arg(++k)
                             .arg(c.number, c.date, c.dateTime, c.text));
    kelu::data::DataSet ds;
    ds.setConnection(&db());
    ds.setCommandText("select n, d, dt, t from oddcell order by k");
    ds.open();
    const QString path = excel("odd.xlsx");
    // WriteWorkbook is called directly, with no column excluded and no progress callback.
    ASSERT_EQ(WriteWorkbook(ExportRows(ds), ExportColumns(ds, {}), path, "SheetName"),
              ExportResult::Written);
    const Sheet sheet = readSheet(path);
    ASSERT_EQ(int(sheet.size()), k + 1);
    int row = 0;
    for (const auto& c : cases) {
        if (!pg && c.pgOnly) continue;
        const auto& cells = sheet[std::size_t(++row)];
        ASSERT_EQ(cells.size(), 4u) << row;
        for (int i = 0; i < 4; ++i) {
            const QString want = QString::fromUtf8(c.cells[i]);
            const bool text = want.startsWith('\'');
            EXPECT_EQ(cells[i].type, text ? "inlineStr" : "") << row << ' ' << i;
            // Comparing through shown means a literal "_x0041_" or "__x0041__" must reach the
            // sheet escaped, so that a spreadsheet displays it as typed and not as the character
            // it names.
            EXPECT_EQ(shown(cells[i].value), text ? want.mid(1) : want) << row << ' ' << i;
        }
    }
}

KELU_INSTANTIATE_ENGINES(ExcelExportTest);

} // namespace
