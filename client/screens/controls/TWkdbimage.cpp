/*
 * Shows the picture held in a blob field inside a label and writes picture files into that field.
 * The link's dataChanged signal runs showRecord, which decodes the field's bytes into picture_.
 * showPicture then sets the label's pixmap from picture_, scaled to the contents rectangle when
 * stretch is on. A resize or a stretch change therefore redraws from the kept picture without
 * reading the field again. LoadFromFile only writes bytes to the field and does not set picture_;
 * the shown picture changes only when showRecord runs again.
 */
#include "client/screens/controls/TWkdbimage.h"

#include "client/screens/controls/DesignHitTest.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QMouseEvent>
#include <functional>

namespace kelu::client {

using kelu::data::DataError;

TWkdbimage::TWkdbimage(QWidget* parent) : QLabel(parent), ControlLook(kColorInfoBk) {
    applyLook();
    setAlignment(Qt::AlignCenter);
    connect(&link_, &FieldDataLink::dataChanged, this,
            guardedSlot(std::bind_front(&TWkdbimage::showRecord, this)));
}

void TWkdbimage::setStretch(bool on) {
    stretch_ = on;
    showPicture();
}

int TWkdbimage::nonClientHitTest(const QPoint& globalPos) const {
    const QPoint p = mapFromGlobal(globalPos);
    return DesignHitTest(p, size(), designFlag_, PlainHitTest(this, p));
}

void TWkdbimage::mousePressEvent(QMouseEvent* event) {
    kelu::guarded([&] {
        if (event->button() == Qt::RightButton) emit rightButtonPressed(this);
        QLabel::mousePressEvent(event);
    });
}

void TWkdbimage::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (stretch_) showPicture();
}

void TWkdbimage::showRecord() {
    const kelu::data::Field* f = field();
    QPixmap p;
    // A missing field, a null value or bytes that do not decode all leave p null, so the label is
    // cleared instead of keeping the previous record's picture.
    if (f && !f->isNull()) p.loadFromData(f->asBytes());
    picture_ = p;
    showPicture();
}

void TWkdbimage::showPicture() {
    if (picture_.isNull()) {
        setPixmap(QPixmap());
        return;
    }
    // IgnoreAspectRatio fills the whole contents rectangle, so a 100x50 picture in a 200x200 box
    // is drawn at 200x200.
    setPixmap(stretch_ ? picture_.scaled(contentsRect().size(), Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation)
                       : picture_);
}

void TWkdbimage::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(
            QStringLiteral("無法讀取 %1：請檢查檔案的權限。\n%2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QPixmap p;
    if (!p.loadFromData(bytes))
        throw DataError(QStringLiteral("%1 不是圖片：請選擇圖片檔案。").arg(path));
    kelu::data::Field* f = field();
    // The file is proved to be a picture before the link is asked to edit, so an unreadable or
    // non-picture file throws without touching the record; with no field, or when edit returns
    // false, it returns without writing.
    if (!f || !link_.edit()) return;
    // The raw file bytes are stored, not the decoded pixmap, so the field keeps the file's own
    // format.
    f->setValue(bytes);
}

bool TWkdbimage::SaveToFile(const QString& path) const {
    if (picture_.isNull()) return false;
    // Always writes BMP, whatever suffix the path has, from the full-size kept picture rather than
    // the stretched one.
    QImageWriter writer(path, "BMP");
    return writer.write(picture_.toImage());
}

} // namespace kelu::client
