/*
 * A dialog that shows one picture read through Q_image, whose parameters come from whatever
 * dataset the caller gives ds_qimagemaster. A reset or move of Q_image, each show, and in stretch
 * mode each resize redraw the label through showPicture, which gets the pixmap from Picture.
 * Stretch mode scales the picture to the viewport; the other mode shows it at its own size inside
 * the scroll area. The caller sets a connection and a master, then calls OpenPicture. The export
 * button writes the same pixmap as a bitmap.
 */
#include "client/screens/actions/TF_Image.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kelu::client {

TF_Image::TF_Image(QWidget* parent) : QDialog(parent) {
    setObjectName("F_Image");
    setWindowTitle(QStringLiteral("圖片瀏覽"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(262, 227);

    scroll = new QScrollArea(this);
    DBImage = new QLabel;
    DBImage->setObjectName("DBImage");
    DBImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DBImage->setAutoFillBackground(true);
    QPalette palette = DBImage->palette();
    palette.setColor(QPalette::Window, kelu::clInfoBk);
    DBImage->setPalette(palette);
    DBImage->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(DBImage);
    // Resizable from the start to match the default stretch mode.
    scroll->setWidgetResizable(true);

    auto* bottom = new QFrame(this);
    bottom->setAutoFillBackground(true);
    QPalette green = bottom->palette();
    green.setColor(QPalette::Window, kelu::clMoneyGreen);
    bottom->setPalette(green);
    auto* row = new QHBoxLayout(bottom);
    BitBtn1 = new QPushButton(QStringLiteral("放大"), bottom);
    BitBtn1->setObjectName("BitBtn1");
    Button2 = new QPushButton(QStringLiteral("圖片導出"), bottom);
    Button2->setObjectName("Button2");
    Button1 = new QPushButton(QStringLiteral("退出"), bottom);
    Button1->setObjectName("Button1");
    row->addWidget(BitBtn1);
    row->addWidget(Button2);
    row->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll, 1);
    layout->addWidget(bottom);

    Q_image = new TWkADOQuery(this);
    Q_image->setObjectName("Q_image");
    Q_image->setReadOnly(true);
    Q_image->setIsNotDef(false);
    Q_image->setCommandText(QStringLiteral("select image from image where imageno=:imageno"));
    Ds_image = new kelu::data::DataSource(Q_image, this);
    ds_qimagemaster = new kelu::data::DataSource(this);
    Q_image->setDataSource(ds_qimagemaster);
    // Both a reopen and a move of the current record redraw, so the label follows the master
    // record.
    connect(Q_image, &kelu::data::DataSet::layoutReset, this,
            kelu::guardedSlot([this] { showPicture(); }));
    connect(Q_image, &kelu::data::DataSet::currentChanged, this,
            kelu::guardedSlot([this] { showPicture(); }));

    connect(BitBtn1, &QPushButton::clicked, this, kelu::guardedSlot([this] { BitBtn1Click(); }));
    connect(Button2, &QPushButton::clicked, this, kelu::guardedSlot([this] { Button2Click(); }));
    connect(Button1, &QPushButton::clicked, this, kelu::guardedSlot([this] { Button1Click(); }));
}

TF_Image::~TF_Image() {
    // Detaches Q_image from the master data source before the children are destroyed.
    Q_image->setDataSource(nullptr);
}

void TF_Image::SetConnection(kelu::data::Connection& connection) {
    // Closed before the connection changes; only OpenPicture opens it again.
    Q_image->close();
    Q_image->setConnection(&connection);
}

void TF_Image::OpenPicture() {
    Q_image->close();
    // Closing first reruns the statement with the master's current values even when the query is
    // already open.
    Q_image->open();
    showPicture();
}

QPixmap TF_Image::Picture() const {
    QPixmap picture;
    // Null when the query is closed, is empty, lacks an "image" column or holds null there, or
    // when the bytes are not an image format Qt can load.
    const kelu::data::Field* field =
        Q_image->active() && !Q_image->isEmpty() ? Q_image->findField("image") : nullptr;
    if (field && !field->isNull()) picture.loadFromData(field->asBytes());
    return picture;
}

void TF_Image::showPicture() {
    const QPixmap picture = Picture();
    if (picture.isNull()) {
        // Clears the label so the previous record's picture does not stay on screen.
        DBImage->setPixmap(QPixmap());
        return;
    }
    // The window grows before scaling, so a stretched picture uses the grown viewport.
    growToShowWhole(picture.size());
    if (stretch_) {
        scroll->setWidgetResizable(true);
        // The aspect ratio is ignored, so the picture fills the viewport and may be distorted.
        DBImage->setPixmap(picture.scaled(scroll->viewport()->size(), Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation));
    } else {
        // Without resizing by the scroll area, a larger picture gets scrollbars.
        scroll->setWidgetResizable(false);
        DBImage->setPixmap(picture);
        DBImage->resize(picture.size());
    }
}

void TF_Image::growToShowWhole(const QSize& picture) {
    // The window grows to the picture, as far as the screen allows; it never
    // shrinks under the user's hands.
    layout()->activate();
    const int frame = 2 * scroll->frameWidth();
    // Example: a 400x300 picture with frame width 1 in a 262x227 dialog whose scroll area is 190
    // high wants 402x(302+37), which is 402x339. Capping at nine tenths of a 1920x1040 screen
    // leaves it unchanged, and expandedTo keeps it, since it is larger than 262x227.
    QSize want(picture.width() + frame, picture.height() + frame + height() - scroll->height());
    if (const QScreen* s = screen()) want = want.boundedTo(s->availableGeometry().size() * 9 / 10);
    want = want.expandedTo(size());
    if (want != size()) resize(want);
}

void TF_Image::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // At its own size the picture does not depend on the window, so a resize needs no redraw.
    if (stretch_) showPicture();
}

void TF_Image::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The picture was fitted before the window had its size: once it is on
    // screen, with its frame laid out, it is fitted again.
    QTimer::singleShot(0, this, kelu::guardedSlot([this] { showPicture(); }));
}

void TF_Image::BitBtn1Click() {
    // The text is chosen before the flip, so the button names the mode the next click switches to.
    BitBtn1->setText(stretch_ ? QStringLiteral("放大") : QStringLiteral("宿小"));
    stretch_ = !stretch_;
    showPicture();
}

void TF_Image::Button2Click() {
    QFileDialog dialog(this, QStringLiteral("圖片導出"));
    dialog.setObjectName("SaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("BMP圖片 (*.bmp)"));
    if (MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    const QStringList files = dialog.selectedFiles();
    // A cancelled dialog or an empty name writes nothing.
    if (files.isEmpty() || files.first().isEmpty()) return;
    ExportPicture(files.first());
}

bool TF_Image::ExportPicture(const QString& fileName) {
    const QPixmap picture = Picture();
    auto& messages = MessageService::instance();
    if (picture.isNull()) {
        messages.showMessage(QStringLiteral("沒有可以導出的圖片......"), MessageService::Warning);
        return false;
    }
    // ".BMP" follows whatever name was chosen.
    const QString target = fileName + QStringLiteral(".BMP");
    // The format is given explicitly, so the writer does not go by the suffix.
    QImageWriter writer(target, "bmp");
    if (!writer.write(picture.toImage())) {
        messages.showMessage(QStringLiteral("圖片無法寫入 %1:%2").arg(target, writer.errorString()),
                             MessageService::Warning);
        return false;
    }
    return true;
}

void TF_Image::Button1Click() {
    // Closes the dialog without deleting it.
    close();
}

} // namespace kelu::client
