/*
 * Builds the shared menu-item editor, which lays out a navigator, four bound text edits, a bound
 * picture and four buttons over one query and a data source on it. The edits and picture show data
 * only after openQuery, which reopens the query and then binds each of them to the source. The
 * picture buttons act only while the query is in an editing state. Before a row is posted, an
 * empty tag is filled from the database.
 */
#include "manage/menu/MenuItemDialog.h"

#include "client/screens/controls/TWkdbedit.h"
#include "client/screens/controls/TWkdbimage.h"
#include "manage/DataNavigator.h"
#include "manage/ManageSupport.h"
#include "manage/Tdm_ManageDataModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelu::manage {

using kelu::client::TWkdbedit;
using kelu::data::DataSet;
using kelu::data::DataSetState;

namespace {

// Holds the chooser for the whole program in a function-local static. By default it is a file
// dialog limited to .bmp files, which returns an empty string when cancelled.
MenuItemDialog::PictureChooser& chooser() {
    static MenuItemDialog::PictureChooser choose = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, {}, {}, QStringLiteral("Bitmaps (*.bmp)"));
    };
    return choose;
}

// Object names are "de" plus the field, so the caption edit is named "decaption".
TWkdbedit* makeEdit(QWidget* parent, const char* field) {
    auto* edit = new TWkdbedit(parent);
    edit->setObjectName(QStringLiteral("de") + QLatin1String(field));
    return edit;
}

} // namespace

// query is declared before source, so it already exists when source is built on it.
MenuItemDialog::MenuItemDialog(const char* queryName, const QString& sql, QWidget* parent)
    : QDialog(parent), query(MakePlainQuery(this, queryName, sql)),
      source(new kelu::data::DataSource(query, this)), DBNavigator1(new DataNavigator(this)),
      name(makeEdit(this, "name")), caption(makeEdit(this, "caption")),
      simpcap(makeEdit(this, "simpcap")), height(makeEdit(this, "height")),
      DBImage(new kelu::client::TWkdbimage(this)),
      BitBtn3(new QPushButton(QStringLiteral("選擇"), this)),
      BitBtn4(new QPushButton(QStringLiteral("刪除"), this)),
      BitBtn1(new QPushButton(QStringLiteral("確定 "), this)),
      BitBtn2(new QPushButton(QStringLiteral("退出"), this)), form_(new QGridLayout) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // A new item takes the next free number where the database gives none.
    query->beforePost = [](DataSet& ds) {
        // findField gives null when the query has no tag column, and the hook then does nothing; a
        // tag that is already set is kept.
        kelu::data::Field* tag = ds.findField("tag");
        if (!tag || !tag->isNull()) return;
        // With tags up to 41 stored, the new item gets 42; an empty table gives 1 through
        // coalesce.
        tag->setValue(
            ManageConnec().scalar("select coalesce(max(tag),0)+1 from Sysmenu").toLongLong());
    };
    DBNavigator1->setDataSet(query);
    DBImage->setObjectName("DBImage");
    DBImage->setFixedSize(94, 73);
    DBImage->setStretch(true);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn4->setObjectName("BitBtn4");
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2->setObjectName("BitBtn2");
    for (TWkdbedit* edit : {name, caption, simpcap, height})
        PaintInfoBk(edit);

    int row = 0;
    // Each call puts a label in column 0 and the widget in column 1 of the next row, so the four
    // fields take rows 0 to 3 in call order.
    auto addRow = [this, &row](const QString& label, QWidget* edit) {
        form_->addWidget(new QLabel(label, this), row, 0);
        form_->addWidget(edit, row++, 1);
    };
    addRow(QStringLiteral("菜單名稱:"), name);
    addRow(QStringLiteral("菜單標題(繁):"), caption);
    addRow(QStringLiteral("菜單標題(簡):"), simpcap);
    addRow(QStringLiteral("排序碼:"), height);

    auto* picture = new QVBoxLayout;
    picture->addWidget(new QLabel(QStringLiteral("圖片:"), this));
    picture->addWidget(DBImage);
    auto* pictureButtons = new QHBoxLayout;
    pictureButtons->addWidget(BitBtn3);
    pictureButtons->addWidget(BitBtn4);
    picture->addLayout(pictureButtons);
    picture->addStretch();

    auto* middle = new QHBoxLayout;
    middle->addLayout(form_, 1);
    middle->addLayout(picture);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBNavigator1);
    layout->addLayout(middle);
    layout->addLayout(bottom);

    connect(BitBtn3, &QPushButton::clicked, this, guardedSlot([this] { BitBtn3Click(); }));
    connect(BitBtn4, &QPushButton::clicked, this, guardedSlot([this] { BitBtn4Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// Returns the chooser it replaced so a test can put it back afterwards.
MenuItemDialog::PictureChooser MenuItemDialog::SetPictureChooserForTesting(PictureChooser choose) {
    PictureChooser previous = chooser();
    chooser() = std::move(choose);
    return previous;
}

// Closing first makes a repeat call reread the list rather than keep the rows already open; the
// bindings are set again on every call.
void MenuItemDialog::openQuery() {
    query->close();
    query->open();
    name->setDataSource(source);
    name->setDataField("name");
    caption->setDataSource(source);
    caption->setDataField("caption");
    simpcap->setDataSource(source);
    simpcap->setDataField("simpcap");
    height->setDataSource(source);
    height->setDataField("height");
    DBImage->setDataSource(source);
    DBImage->setDataField("image");
}

bool MenuItemDialog::editing() const {
    return query->editing();
}

void MenuItemDialog::BitBtn1Click() {
    // OK keeps what was typed: an item left unposted would be lost silently.
    if (query->editing()) query->post();
    done(QDialog::Accepted);
}

void MenuItemDialog::BitBtn3Click() {
    // Outside an editing state the button does nothing. An empty path means no file was chosen and
    // leaves the picture as it was.
    if (!editing()) return;
    const QString path = chooser()(this);
    if (path.isEmpty()) return;
    DBImage->LoadFromFile(path);
}

void MenuItemDialog::BitBtn4Click() {
    // Does nothing when there is no picture to remove; otherwise it empties the image field of the
    // current row rather than the widget.
    if (!editing() || DBImage->picture().isNull()) return;
    query->fieldByName("image")->clear();
}

} // namespace kelu::manage
