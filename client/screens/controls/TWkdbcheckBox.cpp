#include "client/screens/controls/TWkdbcheckBox.h"

#include "platform/data/Field.h"
#include "platform/gui/Application.h"

#include <QMouseEvent>
#include <functional>

namespace kelu::client {

TWkdbcheckBox::TWkdbcheckBox(QWidget* parent) : QCheckBox(parent), ControlLook(kColorBtnFace) {
    connect(&link_, &FieldDataLink::dataChanged, this,
            guardedSlot(std::bind_front(&TWkdbcheckBox::showRecord, this)));
}

void TWkdbcheckBox::mousePressEvent(QMouseEvent* event) {
    kelu::guarded([&] {
        if (event->button() == Qt::RightButton) emit rightButtonPressed(this);
        QCheckBox::mousePressEvent(event);
    });
}

void TWkdbcheckBox::nextCheckState() {
    kelu::data::Field* f = field();
    if (readOnly_ || !f || f->readOnly() || !link_.edit()) return;
    f->setValue(!f->asBoolean());
}

void TWkdbcheckBox::showRecord() {
    const kelu::data::Field* f = field();
    const bool on = f && !f->isNull() && f->asBoolean();
    if (isChecked() != on) setChecked(on);
}

} // namespace kelu::client
