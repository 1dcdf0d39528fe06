/*
 * Exercises TpanelStore, the panel that builds a label, an edit and an optional button for each
 * parameter of a stored procedure, takes captions, masks and read-only flags from the Sysfont rows
 * of the form fspstock, and runs the procedure from the edits' text. SetUp creates a stored
 * procedure object and a panel on a shown host widget; makePanel wires the same setup for further
 * panels, and reopened builds a fresh panel that loads the saved layout from either the cache file
 * or the SysCustForm table. Tests cover the default cell layout, pick and date buttons, edit
 * masks, typed lookups, type checks before a run, failing procedures, and design mode, whose saved
 * layout must survive both reload paths.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TF_date.h"
#include "client/foundation/grid/TF_sql.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/controls/TWkLabel.h"
#include "client/screens/controls/TWkbitBtn.h"
#include "client/screens/designer/ControlDragger.h"
#include "client/screens/designer/DesignColors.h"
#include "client/screens/designer/Tf_fielddefine.h"
#include "client/screens/entry/LayoutCache.h"
#include "client/screens/storedprocedure/TF_sppar.h"
#include "client/screens/storedprocedure/TWkAdoStoredProc.h"
#include "client/screens/storedprocedure/TWkParmEdit.h"
#include "client/screens/storedprocedure/TpanelStore.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/gui/Colors.h"
#include "tests/client/screens/ScreenFixture.h"
#include "tests/client/screens/designer/DesignSupport.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace kelu::client;
using kelu::data::DataError;
using kelu::test::answerAdminPrompt;
using kelu::test::dragTo;

namespace {

// The pick statement for @loca_code: the loca rows offered by the pick button, and after into, the
// parameter filled from the loca_code column of the chosen row.
const QString kPick =
    "@loca_code=select loca_code,loca_name from loca order by loca_code into @loca_code=loca_code";

class ParameterPanelTest : public kelu::test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Stops before building widgets when the base setup skipped the test or failed.
        if (IsSkipped() || HasFatalFailure()) return;
        host.resize(760, 300);
        // sp belongs to host, and the first panel made below reuses it.
        sp = new TWkAdoStoredProc(&host);
        panel = makePanel(&host);
        host.show();
    }
    TpanelStore* makePanel(QWidget* parent) {
        // Only the host's panel shares sp; a panel on any other parent gets its own procedure
        // object owned by that parent, so each reopened panel stands alone.
        auto* proc = parent == &host ? sp : new TWkAdoStoredProc(parent);
        proc->setObjectName("sp");
        proc->setConnection(&db());
        proc->setCommandText("prStockQuery");
        proc->SetFontName("fspstock");
        auto* p = new TpanelStore(parent);
        p->setObjectName("panelStore");
        p->setGeometry(0, 0, 760, 200);
        p->SetProcName(proc);
        p->Setconnect(&db());
        // The cache file path is keyed by fspstock, the same path reopened reads or deletes.
        p->Setfilename(LayoutCacheFilePath("fspstock"));
        p->SetPickSqls({kPick});
        return p;
    }
    // The saved layout in a new panel: from the cache file, or from the table
    // with the file removed; nullptr when nothing was loaded.
    TpanelStore* reopened(QWidget* parent, bool fromFile) {
        // Deleting the cache file forces LoadLayout to read the stored rows from the table.
        if (!fromFile) QFile::remove(LayoutCacheFilePath("fspstock"));
        TpanelStore* p = makePanel(parent);
        return (fromFile ? p->LoadLayoutFromFile(LayoutCacheFilePath("fspstock"))
                         : p->LoadLayout(TpanelStore::FromTable))
                   ? p
                   : nullptr;
    }
    QLineEdit* edit(const char* name) {
        // Null when the named control is missing or is not a parameter edit.
        return qobject_cast<TWkParmEdit*>(panel->findControl(name));
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }

    QWidget host;
    TWkAdoStoredProc* sp = nullptr;
    TpanelStore* panel = nullptr;
};

TEST_P(ParameterPanelTest, DefaultLayoutPutsEachParameterInItsCell) {
    panel->SetActive(true);
    // Four parameters, the first being the return value, which gets no control.
    ASSERT_EQ(sp->parameters().size(), 4);
    EXPECT_EQ(sp->parameters()[0].name, "@RETURN_VALUE");
    // Each parameter's cell starts 230 pixels after the previous one (2, 232, 462); inside it the
    // edit starts one pixel past the 85-pixel label (2 + 85 + 1 = 88) and the button one pixel
    // past the 123-pixel edit (88 + 123 + 1 = 212); the withzero check box is 140 wide and has no
    // button.
    const struct {
        const char* name;
        QPoint pos;
        int width;
        QString text;
    } cells[] = {
        {"lbloca_code", {2, 5}, 85, "倉庫"},
        {"meloca_code", {88, 5}, 123, ""},
        {"btnloca_code", {212, 5}, 17, "...."},
        {"lbasof", {232, 5}, 85, "截止日期"},
        {"measof", {318, 5}, 123, QDate::currentDate().toString("yyyy-MM-dd")},
        {"btnasof", {442, 5}, 17, "23"},
        {"lbwithzero", {462, 5}, 85, "含零庫存"},
        {"cbwithzero", {548, 5}, 140, ""},
    };
    for (const auto& c : cells) {
        QWidget* w = panel->findControl(c.name);
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(w->pos(), c.pos) << c.name;
        EXPECT_EQ(w->width(), c.width) << c.name;
        QString shown;
        if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) shown = e->text();
        if (auto* b = qobject_cast<QPushButton*>(w)) shown = b->text();
        EXPECT_EQ(shown, c.text) << c.name;
    }
    // Three label, edit and button triples, less the check box's button, make eight.
    EXPECT_EQ(panel->controls().size(), 8);
    EXPECT_EQ(panel->findControl("btnwithzero"), nullptr);

    // A read-only parameter gets the read-only colour and no button.
    db().execute("update Sysfont set readonly='Y' where formname='fspstock' and "
                 "fieldname='@loca_code'");
    // A new panel is built after the Sysfont change so that it takes up the read-only flag.
    QWidget other;
    TpanelStore* again = makePanel(&other);
    again->SetActive(true);
    auto* code = qobject_cast<TWkParmEdit*>(again->findControl("meloca_code"));
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->isReadOnly());
    // A read-only edit is coloured kColorMoneyGreen, and no pick button is made for it.
    EXPECT_EQ(code->color(), kColorMoneyGreen);
    EXPECT_EQ(again->findControl("btnloca_code"), nullptr);
}

TEST_P(ParameterPanelTest, AProcedureWithoutParametersShowsNoControlAndStillRuns) {
    if (engine() == kelu::test::Engine::SQLite)
        db().execute("insert into sysproc (name, params, body) values ('prNone', '', "
                     "'delete from spstock')");
    else
        db().executeScript("create function prnone() returns void as $$ begin delete from "
                           "spstock; end $$ language plpgsql;");
    sp->setCommandText("prNone");
    panel->SetActive(true);
    EXPECT_TRUE(panel->controls().isEmpty());
    // With no controls the panel shrinks to a height of 15.
    EXPECT_EQ(panel->height(), 15);
    // The procedure still runs and empties spstock.
    EXPECT_TRUE(panel->ExecuteProc());
    EXPECT_EQ(count("select count(*) from spstock"), 0);
}

TEST_P(ParameterPanelTest, PickButtonsAndF9FillTheEdits) {
    panel->SetActive(true);
    messages_->expectDialog([](QDialog& d) {
        auto& browser = dynamic_cast<TF_sql&>(d);
        // The scripted browser answer selects C01 and accepts.
        EXPECT_TRUE(browser.q_tmp->locate("loca_code", QString("C01")));
        return QDialog::Accepted;
    });
    qobject_cast<QPushButton*>(panel->findControl("btnloca_code"))->click();
    EXPECT_EQ(edit("meloca_code")->text(), "C01");

    // F9 in the date edit opens the date picker through its "23" button.
    messages_->expectDialog([](QDialog& d) {
        // The picker's selected date is set directly before accepting; the edit shows it in the
        // default yyyy-MM-dd form.
        dynamic_cast<TF_date&>(d).SelectedDate = QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        return QDialog::Accepted;
    });
    QTest::keyClick(edit("measof"), Qt::Key_F9);
    EXPECT_EQ(edit("measof")->text(), "2024-02-29");
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ParameterPanelTest, ADateIsWrittenAndReadInTheOrderOfItsEditMask) {
    // The mask orders the date as day, month, year.
    db().execute("update Sysfont set EditMask='!99/99/0000;1;_' where formname='fspstock' and "
                 "fieldname='@asof'");
    panel->SetActive(true);
    QLineEdit* asof = edit("measof");
    // The default value is today, written in the mask's order.
    EXPECT_EQ(asof->text(), QDate::currentDate().toString("dd/MM/yyyy"));

    messages_->expectDialog([](QDialog& d) {
        dynamic_cast<TF_date&>(d).SelectedDate = QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        return QDialog::Accepted;
    });
    qobject_cast<QPushButton*>(panel->findControl("btnasof"))->click();
    EXPECT_EQ(asof->text(), "29/02/2024");

    db().execute("insert into loca (loca_code, loca_name) values ('Z9', 'z')");
    // A zero-quantity stock row in a new warehouse, so a run including zero stock has a row to
    // return.
    db().execute("insert into stock (item_code, loca_code, qty) values ('F1001', 'Z9', 0)");
    edit("meloca_code")->setText("Z9");
    qobject_cast<QCheckBox*>(panel->findControl("cbwithzero"))->setChecked(true);
    ASSERT_TRUE(panel->ExecuteProc());
    // The value reaches the procedure as a date, stored in ISO order whatever the mask.
    EXPECT_EQ(scalar("select asof from spstock").left(10), "2024-02-29");
    // The value of the run comes back as the mask shows it.
    asof->clear();
    // LoadParamValues fills the edits from the last run's values, formatted by the mask again.
    panel->LoadParamValues();
    EXPECT_EQ(asof->text(), "29/02/2024");
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ParameterPanelTest, ATypedCodeRestrictsEverySideOfThePickStatementsOwnOr) {
    // The pick statement has its own OR; the typed code must restrict both the A01 and the B01
    // side, not only the last.
    panel->SetPickSqls({"@loca_code=select loca_code,loca_name from loca where loca_code='A01' "
                        "or loca_code='B01' order by loca_code into @loca_code=loca_code"});
    panel->SetActive(true);
    QLineEdit* code = edit("meloca_code");
    // C01 exists in loca but not among the statement's two codes and ZZ exists nowhere; each keeps
    // its text and adds one error message.
    for (const char* typed : {"C01", "ZZ"}) {
        SCOPED_TRACE(typed);
        const qsizetype before = messages_->texts().size();
        code->setText(QLatin1String(typed));
        QTest::keyClick(code, Qt::Key_Return);
        EXPECT_EQ(code->text(), QLatin1String(typed));
        ASSERT_EQ(messages_->texts().size(), before + 1);
        EXPECT_EQ(messages_->texts().last(), "數據輸入錯誤,查找數據失敗......");
    }
    code->setText("B01");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(code->text(), "B01");
    // B01 is found and adds nothing, leaving the two messages of the loop.
    EXPECT_EQ(messages_->texts().size(), 2);
}

TEST_P(ParameterPanelTest, LookupByEnterRunAndTheFailuresOfARun) {
    // The quote is doubled in the SQL literal, so the stored code is Q'1.
    db().execute("insert into loca (loca_code, loca_name) values ('Q''1', 'quote')");
    db().execute("insert into stock (item_code, loca_code, qty) values ('F1001', 'Q''1', 0)");
    panel->SetActive(true);
    // The typed text is a value: one with a quote finds its row, one that
    // would change the statement finds nothing.
    QLineEdit* code = edit("meloca_code");
    code->setText("x' or '1'='1");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(messages_->texts().value(0), "數據輸入錯誤,查找數據失敗......");
    code->setText("Q'1");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(code->text(), "Q'1");
    // Still one message: the quoted code was found.
    EXPECT_EQ(messages_->texts().size(), 1);

    // Run: without zero quantities nothing, with them the one row.
    edit("measof")->setText("2024-01-31");
    // Q'1's only stock row has quantity 0, so without zero quantities the result is empty.
    ASSERT_TRUE(panel->ExecuteProc());
    EXPECT_EQ(count("select count(*) from spstock"), 0);
    qobject_cast<QCheckBox*>(panel->findControl("cbwithzero"))->setChecked(true);
    ASSERT_TRUE(panel->ExecuteProc());
    EXPECT_EQ(count("select count(*) from spstock"), 1);
    EXPECT_EQ(scalar("select asof from spstock").left(10), "2024-01-31");

    // A text that is not of its parameter's type stops the run, naming it.
    edit("measof")->setText("31.13.2024");
    // There is no month 13, so the date is rejected before anything runs.
    EXPECT_FALSE(panel->ExecuteProc());
    EXPECT_TRUE(messages_->texts().last().contains("@asof"));
    // The row of the previous run remains, so spstock was not cleared.
    EXPECT_EQ(count("select count(*) from spstock"), 1);

    // A failing procedure reports its error.
    if (engine() == kelu::test::Engine::SQLite)
        db().execute(
            "insert into sysproc (name, params, body) values ('prBroken', "
            "'loca_code varchar(20)', 'delete from spstock; insert into nosuch values (1)')");
    else
        db().executeScript("create function prbroken(loca_code varchar) returns void as $$ begin "
                           "delete from spstock; insert into nosuch values (1); end $$ "
                           "language plpgsql;");
    sp->setCommandText("prBroken");
    panel->SetActive(true);
    // prBroken deletes from spstock and then fails; the count of 1 afterwards shows the delete did
    // not stand.
    EXPECT_THROW(panel->ExecuteProc(), DataError);
    EXPECT_EQ(count("select count(*) from spstock"), 1);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ParameterPanelTest, AnExactNumberReachesTheProcedureWithEveryDigit) {
    // SQLite's numeric columns hold doubles, so there the procedure keeps the
    // value it gets as text; a double would have reached it as 15 digits.
    if (engine() == kelu::test::Engine::SQLite) {
        // The SQLite table keeps text so the digits arrive as given.
        db().execute("create table spnum (v varchar(40))");
        db().execute("insert into sysproc (name, params, body) values ('prNum', "
                     "'amount numeric(18,4)', 'insert into spnum (v) values (:amount)')");
    } else {
        db().executeScript("create table spnum (v numeric(18,4)); create function "
                           "prnum(amount numeric(18,4)) returns void as $$ begin insert into "
                           "spnum (v) values (amount); end $$ language plpgsql;");
    }
    sp->setCommandText("prNum");
    panel->SetActive(true);
    QLineEdit* amount = edit("meamount");
    ASSERT_NE(amount, nullptr);
    // Eighteen significant digits and a four-place negative fraction, each compared as text after
    // the run.
    for (const QString typed : {"12345678901234.5678", "-0.0001"}) {
        SCOPED_TRACE(typed.toStdString());
        db().execute("delete from spnum");
        amount->setText(typed);
        ASSERT_TRUE(panel->ExecuteProc());
        // Casting back to text must give the same string, so no digit may be lost or added.
        EXPECT_EQ(scalar("select cast(v as varchar(40)) from spnum"), typed);
    }
    // Text that is no number is refused, naming the parameter, before the run.
    for (const QString typed : {"12,345.67", "1.2.3", "abc"}) {
        // A thousands separator, a second point and letters are each refused, and nothing reaches
        // spnum.
        SCOPED_TRACE(typed.toStdString());
        db().execute("delete from spnum");
        amount->setText(typed);
        EXPECT_FALSE(panel->ExecuteProc());
        EXPECT_TRUE(messages_->texts().last().contains("@amount"));
        EXPECT_EQ(count("select count(*) from spnum"), 0);
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ParameterPanelTest, DesignedLayoutIsSavedInOneGoAndShownAtTheNextOpening) {
    QFont pixels = panel->font(); // as the procedure screen sizes it
    pixels.setPixelSize(15);
    panel->setFont(pixels);
    panel->SetActive(true);
    panel->resize(760, 150); // room to drop within
    // The caption editor asks for the administrator password.
    answerAdminPrompt(*messages_, "wrong");
    // A wrong password first: the caption editor does not open, and no dialog is armed for that
    // attempt.
    panel->ParametersDefineClick();
    answerAdminPrompt(*messages_, "admin");
    messages_->expectDialog([](QDialog& dialog) {
        auto& d = dynamic_cast<TF_sppar&>(dialog);
        // Three rows, one for each parameter shown on the panel.
        EXPECT_EQ(d.q_field->recordCount(), 3);
        for (const char* yesNo : {"readonly", "visible"}) {
            // readonly and visible are yes/no columns: each offers a two-entry pick list, and
            // editing a cell shows a combo with those two entries; Escape closes it unchanged.
            EXPECT_EQ(d.DBGrid1->pickList(yesNo), QStringList({"Y", "N"})) << yesNo;
            const QModelIndex at = d.DBGrid1->model()->index(0, d.DBGrid1->FindColumn(yesNo));
            d.DBGrid1->setCurrentIndex(at);
            d.DBGrid1->edit(at);
            auto* box = qobject_cast<QComboBox*>(d.DBGrid1->indexWidget(at));
            EXPECT_TRUE(box) << yesNo;
            if (!box) continue;
            EXPECT_EQ(box->count(), 2) << yesNo;
            QTest::keyClick(box, Qt::Key_Escape);
        }
        d.q_field->locate("fieldname", "@asof");
        d.q_field->edit();
        // The caption change is saved by BitBtn1Click and checked in Sysfont afterwards.
        d.q_field->fieldByName("fieldcaption")->setValue("日期");
        d.BitBtn1Click();
        return QDialog::Accepted;
    });
    panel->ParametersDefineClick();
    EXPECT_EQ(scalar("select fieldcaption from Sysfont where formname='fspstock' and "
                     "fieldname='@asof'"),
              "日期");

    answerAdminPrompt(*messages_, "admin");
    panel->DesignClick();
    ASSERT_TRUE(panel->IsDesigning());
    // Design mode marks the panel with kColorSilver.
    EXPECT_EQ(panel->panelColor(), kColorSilver);
    // dragTo takes a global point, so the surface position 300,40 is mapped first.
    dragTo(panel->findControl("measof"), panel->surface()->mapToGlobal(QPoint(300, 40)));
    EXPECT_EQ(panel->findControl("measof")->pos(), QPoint(300, 40));

    // Delete takes an edit's label and button; INSERT adds them back below.
    kelu::test::rightPress(panel->findControl("meloca_code"));
    // rightPress selected the edit, so DeleteClick removes it together with its label and button.
    panel->DeleteClick();
    EXPECT_EQ(panel->findControl("lbloca_code"), nullptr);
    EXPECT_EQ(panel->findControl("btnloca_code"), nullptr);
    // Taken before inserting: new controls go two pixels below the panel's current bottom.
    const int top = panel->height() + 2;
    messages_->expectDialog([](QDialog& dialog) {
        // The field define dialog names the parameter; with RbIlb checked the inserted edit comes
        // back with its label and button.
        auto& d = dynamic_cast<Tf_fielddefine&>(dialog);
        d.etFieldName->setText("LOCA_CODE");
        d.RbIlb->setChecked(true);
        return QDialog::Accepted;
    });
    panel->InsertClick();
    ASSERT_TRUE(panel->findControl("meloca_code"));
    // Inserted controls start at x 0: the edit at 0 + 85 + 1 = 86 after the label, the button at
    // 86 + 123 = 209, on the edit's right edge.
    EXPECT_EQ(panel->findControl("lbloca_code")->pos(), QPoint(0, top));
    EXPECT_EQ(panel->findControl("meloca_code")->geometry(),
              QRect(86, top, 123, panel->findControl("meloca_code")->height()));
    EXPECT_EQ(panel->findControl("btnloca_code")->pos(), QPoint(209, top));

    panel->SaveClick();
    EXPECT_FALSE(panel->IsDesigning());
    // One row per control: eight, the same count as before the delete and insert.
    EXPECT_EQ(count("select count(*) from SysCustForm where formname='fspstock' and "
                    "parentname='panelStore'"),
              8);
    // Both reload paths must give the same positions, caption, font and button texts.
    for (bool fromFile : {true, false}) {
        QWidget other;
        TpanelStore* again = reopened(&other, fromFile);
        ASSERT_TRUE(again) << fromFile;
        EXPECT_EQ(again->findControl("measof")->pos(), QPoint(300, 40)) << fromFile;
        EXPECT_EQ(again->findControl("btnloca_code")->pos(), QPoint(209, top)) << fromFile;
        EXPECT_EQ(qobject_cast<QLabel*>(again->findControl("lbasof"))->text(), "日期");
        EXPECT_EQ(again->findControl("measof")->font(), again->font());
        // The inserted pick button reads three dots where the default layout's reads four, and
        // that text is what was saved.
        EXPECT_EQ(qobject_cast<QPushButton*>(again->findControl("btnloca_code"))->text(), "...");
        EXPECT_EQ(qobject_cast<QPushButton*>(again->findControl("btnasof"))->text(), "23");
    }

    // A save that fails leaves the rows stored before.
    answerAdminPrompt(*messages_, "admin");
    panel->DesignClick();
    panel->findControl("measof")->move(10, 10);
    (new TWkLabel(panel->surface()))->setObjectName("lbasof");
    // A second control named lbasof makes SaveToTable throw; measof keeps the 40 saved before
    // rather than 10, and no transaction is left open.
    EXPECT_THROW(panel->SaveToTable(), DataError);
    EXPECT_EQ(count("select cttop from SysCustForm where formname='fspstock' and "
                    "controlname='measof'"),
              40);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ParameterPanelTest, AlignGivesTheWholeFontAndColoursKeptBySaving) {
    QFont pixels = panel->font(); // as the procedure screen sizes it
    pixels.setPixelSize(15);
    panel->setFont(pixels);
    panel->SetActive(true);
    answerAdminPrompt(*messages_, "admin");
    panel->DesignClick();
    // Each case gives a control a background, a font colour and a point size through the align
    // dialog.
    const struct {
        const char* name;
        QColor color, fontColor;
        int size;
    } cases[] = {{"lbasof", QColor(0x11, 0x22, 0x33), QColor(0, 0, 255), 20},
                 {"measof", QColor(0xff, 0xff, 0xcc), QColor(0x80, 0, 0), 14}};
    auto check = [&cases](TpanelStore* p, const char* where) {
        for (const auto& c : cases) {
            QWidget* w = p->findControl(c.name);
            // ControlLook reports colours in the Windows TColor form, so the expected colours are
            // converted with toWinColor.
            auto* look = dynamic_cast<ControlLook*>(w);
            ASSERT_TRUE(look) << c.name;
            EXPECT_EQ(look->color(), TColor(kelu::toWinColor(c.color))) << c.name << where;
            EXPECT_EQ(look->fontColor(), TColor(kelu::toWinColor(c.fontColor))) << c.name << where;
            // The point size must hold even though the panel's font is sized in pixels.
            EXPECT_EQ(w->font().pointSize(), c.size) << c.name << where;
        }
    };
    for (const auto& c : cases) {
        // Starting from the pixel-sized font, setPointSize switches the font to points.
        QFont f = pixels;
        f.setPointSize(c.size);
        // rightPress selects the control; answerAlign arms the dialog's colours and font for
        // AlignClick.
        kelu::test::rightPress(panel->findControl(c.name));
        kelu::test::answerAlign(*messages_, c.color, c.fontColor, f);
        panel->AlignClick();
    }
    // Checked after aligning, then again after saving and reloading from the file and from the
    // table.
    check(panel, "aligned");
    panel->SaveClick();
    for (bool fromFile : {true, false}) {
        QWidget other;
        TpanelStore* again = reopened(&other, fromFile);
        ASSERT_TRUE(again) << fromFile;
        check(again, fromFile ? "file" : "table");
    }
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

} // namespace

// Instantiates every ParameterPanelTest case once per database engine.
KELU_INSTANTIATE_ENGINES(ParameterPanelTest);
