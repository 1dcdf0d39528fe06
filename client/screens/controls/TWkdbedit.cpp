/*
 * Binds a line edit to a field. Typed text is written into the field as soon as the field would
 * accept it; otherwise it is held as pending until editing ends. showing_ makes typed ignore edits
 * while the record is put into the box, writing_ makes showRecord return while this box writes,
 * and pending_ keeps unwritten text on screen. refusalTold_ keeps one refusal from being shown
 * twice.
 */
#include "client/screens/controls/TWkdbedit.h"

#include "client/foundation/captions/FormatConvert.h"
#include "client/screens/controls/DesignHitTest.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/TypedValue.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QMouseEvent>
#include <QScopedValueRollback>
#include <functional>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::Field;
using kelu::data::typedValueRefusal;
using kelu::data::ValueError;

TWkdbedit::TWkdbedit(QWidget* parent) : QLineEdit(parent), ControlLook(kColorInfoBk) {
    applyLook();
    connect(&link_, &FieldDataLink::dataChanged, this,
            guardedSlot(std::bind_front(&TWkdbedit::showRecord, this)));
    connect(this, &QLineEdit::textEdited, this,
            guardedSlot(std::bind_front(&TWkdbedit::typed, this)));
    connect(this, &QLineEdit::editingFinished, this, guardedSlot([this] {
                if (!pending_) return;
                // Read before UpdateRecord sets it: the first refusal is shown, and a repeat
                // ValueError with no typing since is not shown again.
                const bool toldAlready = refusalTold_;
                try {
                    UpdateRecord();
                } catch (const DataError& e) {
                    if (!toldAlready || !dynamic_cast<const ValueError*>(&e))
                        kelu::MessageService::instance().showMessage(e.message(),
                                                                     kelu::MessageService::Warning);
                    // Back to the box, its text selected: the next key replaces it.
                    setFocus(Qt::OtherFocusReason);
                    selectAll();
                }
            }));
}

void TWkdbedit::SetShowDesign(bool on) {
    if (on == showDesign_) return;
    showDesign_ = on;
    if (on) {
        // The handler is parented to this box, so deleting it also removes it as an event filter;
        // the object name is how the off branch finds it.
        auto* handler = new DesignMouseHandler(this, [](const QWidget* w, const QPoint& g) {
            return static_cast<const TWkdbedit*>(w)->nonClientHitTest(g);
        });
        handler->setObjectName("designMouse");
        installEventFilter(handler);
    } else if (auto* handler = findChild<DesignMouseHandler*>("designMouse")) {
        delete handler;
    }
}

void TWkdbedit::setPasswordChar(QChar c) {
    passwordChar_ = c;
    setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

int TWkdbedit::nonClientHitTest(const QPoint& globalPos) const {
    const QPoint p = mapFromGlobal(globalPos);
    return DesignHitTest(p, size(), showDesign_, PlainHitTest(this, p));
}

void TWkdbedit::mousePressEvent(QMouseEvent* event) {
    kelu::guarded([&] {
        if (event->button() == Qt::RightButton) emit rightButtonPressed(this);
        QLineEdit::mousePressEvent(event);
    });
}

QString TWkdbedit::valueText() const {
    const Field* f = field();
    if (!f) return text();
    // With no mask, or a mask that saves its literals, the whole text is the value.
    if (f->editMask().isEmpty() || editMaskSavesLiterals(f->editMask())) return text();
    // Only what was typed into the mask's places is the value.
    const QString mask = inputMask().section(';', 0, 0);
    const QString shown = displayText();
    QString value;
    int pos = 0;
    for (int i = 0; i < mask.size() && pos < shown.size(); ++i) {
        const QChar m = mask[i];
        if (m == '\\') {
            ++i;
            ++pos;
            continue;
        }
        // Case markers take no place in the shown text, so pos does not move.
        if (QStringLiteral("<>!").contains(m)) continue;
        if (QStringLiteral("AaNnXx90Dd#HhBb").contains(m) && shown[pos] != ' ' && shown[pos] != '_')
            value += shown[pos];
        ++pos;
    }
    return value;
}

void TWkdbedit::showRecord() {
    if (writing_) return;
    // A reshow while the user types into an editing record would wipe the unwritten text.
    if (pending_ && hasFocus() && link_.editing()) return; // keep what is being typed
    const QScopedValueRollback guard(showing_, true);
    Field* f = field();
    const QString mask = f ? toQtInputMask(f->editMask()) : QString();
    if (inputMask() != mask) setInputMask(mask);
    const QString shown = f ? f->displayText() : QString();
    if (text() != shown) {
        setText(shown);
        if (!hasFocus()) setCursorPosition(0); // the start of a long value shows
    }
    // The box now matches the field, so nothing waits to be written.
    pending_ = false;
}

void TWkdbedit::typed(const QString&) {
    if (showing_) return;
    refusalTold_ = false;
    bool editing = false;
    if (!isReadOnly() && field()) {
        // Entering edit state re-shows the record; what was typed must stay.
        const QScopedValueRollback guard(writing_, true);
        editing = link_.edit();
    }
    if (!editing) {
        pending_ = false;
        // If the field cannot be edited, the record's value is put back over what was typed.
        showRecord();
        return;
    }
    pending_ = true;
    Field* f = field();
    // Text the field would refuse stays pending, and UpdateRecord checks it again when editing
    // finishes.
    if (f->readOnly() || !typedValueRefusal(*f, valueText()).isEmpty()) return; // finished later
    const QScopedValueRollback guard(writing_, true);
    f->setValue(valueText());
    pending_ = false;
}

void TWkdbedit::UpdateRecord() {
    if (!pending_) return;
    Field* f = field();
    if (!f || !link_.editing()) {
        pending_ = false;
        return;
    }
    if (const QString why = typedValueRefusal(*f, valueText()); !why.isEmpty()) {
        // Whoever catches it tells the user.
        refusalTold_ = true;
        // pending_ stays true, so the text stays in the box and the next editingFinished tries
        // again.
        throw ValueError(why);
    }
    {
        const QScopedValueRollback guard(writing_, true);
        f->setValue(valueText());
    }
    pending_ = false;
}

} // namespace kelu::client
