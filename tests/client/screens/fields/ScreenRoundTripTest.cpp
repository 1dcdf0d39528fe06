// On the demo's item browse screen, as a user: a computed column, a renamed
// caption and a hidden column reach the screen's grid, and the export holds
// exactly the columns and rows the screen shows.
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/entry/Tf_singbasic.h"
#include "client/screens/export/Tf_Excel.h"
#include "client/screens/fields/Tf_CustDefineFields.h"
#include "client/screens/fields/Tf_field.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Field.h"
#include "tests/client/screens/ScreenFixture.h"
#include "tests/client/screens/export/SheetReader.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace kelu::client;

namespace {

// Opens the main window before each test and waits until it is exposed. The item browse screen
// opens inside that window's MDI area.
class ScreenRoundTripTest : public kelu::test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // An ASSERT in the base SetUp only returns from it, so skipped or failed setups have to be
        // caught here before the window is built.
        if (IsSkipped() || HasFatalFailure()) return;
        main = std::make_unique<Tmain>();
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }
    void TearDown() override {
        // The current entry screen is deleted while the main window still exists, and then the
        // window is destroyed.
        delete CurrentEntryScreen();
        main.reset();
        ScreenTest::TearDown();
    }
    // Header texts of the columns the browse grid does not hide, in model order.
    QStringList gridTitles(TF_insert& browse) {
        QStringList titles;
        auto* model = browse.Db->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (!browse.Db->isColumnHidden(c))
                titles << model->headerData(c, Qt::Horizontal).toString();
        return titles;
    }
    std::unique_ptr<Tmain> main;
};

TEST_P(ScreenRoundTripTest, ComputedColumnCaptionHiddenColumnAndExportOnTheItemScreen) {
    OpenFormDefinition("fitem", "singinsert");
    OpenBrowseScreen("fitem", "singinsert", QStringLiteral("物料資料"));
    const auto subs = main->mdiArea->subWindowList(QMdiArea::CreationOrder);
    ASSERT_FALSE(subs.isEmpty());
    // The browse screen just opened is the last subwindow in creation order.
    auto* browse = qobject_cast<TF_insert*>(subs.last()->widget());
    ASSERT_TRUE(browse);
    TWkADOQuery& q = *browse->q_brow;

    // A computed column: price - cost.
    messages_->expectDialog([](QDialog& d) {
        auto& e = static_cast<Tf_CustDefineFields&>(d);
        // Source fields are picked by their position in sourceFieldNames, and a double-click adds
        // the current one to the expression.
        e.lbsf->setCurrentRow(int(e.sourceFieldNames().indexOf("price")));
        e.lbsfDblClick();
        e.OperatorClick(e.btbdesc);
        e.lbsf->setCurrentRow(int(e.sourceFieldNames().indexOf("cost")));
        e.lbsfDblClick();
        e.edegname->setText("margin");
        e.edchname->setText(QStringLiteral("毛利"));
        e.BtnAddClick();
        e.BitBtn1->click();
        return d.result();
    });
    // The optional must hold a value, the outcome of OK, before the query is reopened.
    ASSERT_TRUE(clientHooks().editComputedFields(q).has_value());
    q.close(); // as the action does after OK
    q.open();
    // findField gives null when the reopened query lacks the computed column.
    ASSERT_NE(q.findField("margin"), nullptr);
    EXPECT_TRUE(gridTitles(*browse).contains(QStringLiteral("毛利")));

    // A renamed caption and a hidden column, written by "replace".
    messages_->expectDialog([](QDialog& d) {
        auto& editor = static_cast<Tf_field&>(d);
        kelu::data::DataSet& rows = *editor.q_field;
        // Each edit names a q_field row by field name, the column to change, and the new value.
        const struct {
            const char* field;
            const char* column;
            QString value;
        } edits[] = {{"price", "fieldcaption", QStringLiteral("售價")}, {"model", "visible", "Y"}};
        for (const auto& e : edits) {
            EXPECT_TRUE(rows.locate("fieldname", e.field, kelu::data::LocateCaseInsensitive));
            rows.edit();
            rows.fieldByName(e.column)->setValue(e.value);
            rows.post();
        }
        // Preview, then replace to store, then close: the same order as in the caption editor
        // tests.
        editor.BitBtn1->click();
        editor.Button2->click();
        editor.Button1->click();
        return d.result();
    });
    clientHooks().editFieldCaptions(q, true);
    // Reopening makes the query read the stored captions and visibility.
    q.close();
    q.open();
    const QStringList titles = gridTitles(*browse);
    EXPECT_TRUE(titles.contains(QStringLiteral("售價")));
    EXPECT_FALSE(titles.contains(QStringLiteral("規格")));

    // The export: the visible columns but the computed one, every row.
    QDir(programDir()).mkpath("Excel");
    // The export dialog is expected to offer this path: the Excel folder under the program
    // directory, named after the screen title. mkpath makes sure the folder exists.
    const QString path = programDir() + QStringLiteral("/Excel/物料資料.xlsx");
    messages_->expectDialog([&](QDialog& d) {
        auto& dialog = static_cast<Tf_Excel&>(d);
        EXPECT_EQ(dialog.Edit->text(), path);
        dialog.BitBtn1->click();
        return d.result();
    });
    clientHooks().exportToExcel(q);
    const kelu::test::Sheet sheet = kelu::test::readSheet(path);
    ASSERT_FALSE(sheet.empty());
    // The header row holds the grid's visible titles without the computed column's caption.
    QStringList expected = titles;
    expected.removeAll(QStringLiteral("毛利"));
    EXPECT_EQ(kelu::test::texts(sheet[0]), expected);
    // One sheet row per item, after the header row.
    EXPECT_EQ(int(sheet.size()) - 1, scalar("select count(*) from item").toInt());
    // The first data row's code must exist in the query, and it must also be the query's first
    // record, which shows the export keeps the screen's order.
    ASSERT_TRUE(q.locate("item_code", sheet[1][0].value));
    q.first();
    EXPECT_EQ(sheet[1][0].value, q.fieldByName("item_code")->asString()) << "the screen's order";
    EXPECT_TRUE(messages_->unexpected().isEmpty());
    // The screen is closed here, before TearDown deletes the current entry screen and the main
    // window.
    browse->close();
}

KELU_INSTANTIATE_ENGINES(ScreenRoundTripTest);

} // namespace
