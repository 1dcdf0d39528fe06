/*
 * Tests the two picker paths of the entry screens. The first is the field panel's button, which
 * opens a date picker or a SQL browser and writes the chosen value into its edit. The second is
 * the scroll box's picture context menu, which exports, deletes, imports and stretches an image
 * bound to a dataset field. Each modal dialog is queued on the fixture's message stub before the
 * action that raises it, so a callback answers it instead of blocking. Each test runs once per
 * database engine through the instantiation macro.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TF_date.h"
#include "client/foundation/grid/TF_sql.h"
#include "client/screens/controls/TWkdbimage.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "client/screens/fieldpanel/TDsFieldpanel.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "tests/client/screens/ScreenFixture.h"

#include <QCalendarWidget>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

using namespace kelu::client;
using kelu::data::DataSet;
using kelu::data::DataSetState;
using kelu::data::DataSource;

namespace {

class PickersTest : public kelu::test::ScreenTest {};

TEST_P(PickersTest, FieldPanelPicksADateOrTheKeyFieldOfALookupRow) {
    TDsFieldpanel panel;
    // Default geometry with the button hidden: the edit takes the full width after the label.
    EXPECT_EQ(panel.size(), QSize(190, 27));
    EXPECT_EQ(panel.label()->geometry().left(), 2);
    EXPECT_EQ(panel.label()->width(), 63);
    EXPECT_EQ(panel.edit()->x(), 64);
    EXPECT_EQ(panel.edit()->width(), 121);
    EXPECT_TRUE(panel.button()->isHidden());

    // A DateTime field makes the button click open TF_date rather than a SQL browser.
    panel.setDataType(kelu::data::FieldType::DateTime);
    // The callback must be queued before ButtonClick because the dialog is modal; it picks the
    // date and presses the picker's confirm button.
    messages_->expectDialog([](QDialog& d) {
        auto& picker = dynamic_cast<TF_date&>(d);
        picker.cal->setSelectedDate(QDate(2024, 3, 9));
        picker.Button1Click();
        return QDialog::Accepted;
    });
    panel.ButtonClick();
    // The picked date comes back as year/month/day with slashes, and the edit shows the same text.
    EXPECT_EQ(panel.Text(), "2024/03/09");
    EXPECT_EQ(panel.edit()->text(), panel.Text());

    panel.setDataType(kelu::data::FieldType::String);
    // Setting SQL text shows the button, which shrinks the edit from 121 to 108 so the button
    // starts at 108 + 63.
    panel.SetSqlText("select loca_code,loca_name from loca order by loca_code");
    EXPECT_FALSE(panel.button()->isHidden());
    EXPECT_EQ(panel.edit()->width(), 108);
    EXPECT_EQ(panel.button()->x(), 108 + 63);
    // Queues a browser callback that moves the browser's query to the row with the given code,
    // then clicks the button.
    auto pick = [&](const QString& code) {
        messages_->expectDialog([code](QDialog& d) {
            auto& browser = dynamic_cast<TF_sql&>(d);
            EXPECT_TRUE(browser.q_tmp->locate("loca_code", code));
            return QDialog::Accepted;
        });
        panel.ButtonClick();
    };
    // The key field names the column copied from the picked row, here the name rather than the
    // code.
    panel.setKeyField("loca_name");
    pick("C01");
    EXPECT_EQ(panel.Text(), "原料倉");
    // With a column the browser's rows lack, picking A01 leaves the text from the previous pick
    // unchanged.
    panel.setKeyField("no_such_column");
    pick("A01");
    EXPECT_EQ(panel.Text(), "原料倉");
    EXPECT_EQ(messages_->pending(), 0);
}

TEST_P(PickersTest, PictureMenuImportsExportsDeletesAndStretches) {
    TWkADOQuery pictures;
    pictures.setConnection(&db());
    pictures.setCommandText("select imageno,image,remark from image order by imageno");
    pictures.open();
    // The box builds its controls from this source on setActive; the image field becomes the
    // TWkdbimage named diimage.
    DataSource source(&pictures);
    QWidget host;
    TWkscrollbox box(&host);
    box.setObjectName("dbgm");
    box.setDatasource(&source);
    box.setConnect(&db());
    box.setActive(true);
    auto* picture = qobject_cast<TWkdbimage*>(box.findControl("diimage"));
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->picture().isNull());
    EXPECT_EQ(picture->toolTip(), "單擊右鍵進入操作菜單......");
    // Raising the context-menu signal records the picture as the box's selected one; the menu is
    // hidden again so the test does not wait on it.
    emit picture->customContextMenuRequested(QPoint(1, 1));
    box.pictureMenu()->hide();
    ASSERT_EQ(box.selectedPicture(), picture);

    box.PictureDelete(); // browsing: refused
    EXPECT_EQ(messages_->texts().value(0), "DataSet is Not Dsinsert or Dsedit,Pls Click Edit Or "
                                           "Insert Button Before Delete...... ");

    // Export appends .BMP to the chosen name, and import later reads that file back.
    const QString file = programDir() + "/picture";
    messages_->expectDialog([&](QDialog& d) {
        dynamic_cast<QFileDialog&>(d).selectFile(file);
        return QDialog::Accepted;
    });
    box.PictureExport();
    ASSERT_TRUE(QFile::exists(file + ".BMP"));

    // Only in edit state does delete go ahead, after a question the stub answers yes; it clears
    // both the field and the control.
    pictures.edit();
    messages_->expectQuestion(true);
    box.PictureDelete();
    EXPECT_TRUE(pictures.fieldByName("image")->isNull());
    EXPECT_TRUE(picture->picture().isNull());

    messages_->expectDialog([&](QDialog& d) {
        dynamic_cast<QFileDialog&>(d).selectFile(file + ".BMP");
        return QDialog::Accepted;
    });
    // Importing the exported file restores a non-null image in the field and the control.
    box.PictureImport();
    EXPECT_FALSE(pictures.fieldByName("image")->isNull());
    EXPECT_FALSE(picture->picture().isNull());

    // Reset turns stretching on for the selected picture.
    box.PictureReset();
    EXPECT_TRUE(picture->stretch());
    EXPECT_EQ(messages_->pending(), 0);
    // No dialog or message arrived that the test had not queued.
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

KELU_INSTANTIATE_ENGINES(PickersTest);

} // namespace
