/*
 * Keeps a plain-text editor and one field of the current record in step in both directions. The
 * link's dataChanged runs showRecord, which copies the field's display text into the editor.
 * textChanged runs typed, which writes the editor's text into the field. Both set showing_ while
 * they run, so the text change that setPlainText causes, or a data change that setValue causes,
 * does not come back as a second write or reload.
 */
#include "client/screens/controls/TWkdbmemo.h"

#include "client/screens/controls/DesignHitTest.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"

#include <QMouseEvent>
#include <QScopedValueRollback>
#include <functional>

namespace kelu::client {

TWkdbmemo::TWkdbmemo(QWidget* parent) : QPlainTextEdit(parent), ControlLook(kColorInfoBk) {
    applyLook();
    // Tab moves on to the next field, as in every other control of a screen.
    setTabChangesFocus(true);
    connect(&link_, &FieldDataLink::dataChanged, this,
            guardedSlot(std::bind_front(&TWkdbmemo::showRecord, this)));
    connect(this, &QPlainTextEdit::textChanged, this,
            guardedSlot(std::bind_front(&TWkdbmemo::typed, this)));
}

void TWkdbmemo::SetShowDesign(bool on) {
    if (on == showDesign_) return;
    showDesign_ = on;
    if (on) {
        auto* handler = new DesignMouseHandler(this, [](const QWidget* w, const QPoint& g) {
            return static_cast<const TWkdbmemo*>(w)->nonClientHitTest(g);
        });
        handler->setObjectName("designMouse");
        installEventFilter(handler);
    } else if (auto* handler = findChild<DesignMouseHandler*>("designMouse")) {
        delete handler;
    }
}

int TWkdbmemo::nonClientHitTest(const QPoint& globalPos) const {
    const QPoint p = mapFromGlobal(globalPos);
    return DesignHitTest(p, size(), showDesign_, PlainHitTest(this, p));
}

void TWkdbmemo::mousePressEvent(QMouseEvent* event) {
    kelu::guarded([&] {
        if (event->button() == Qt::RightButton) emit rightButtonPressed(this);
        QPlainTextEdit::mousePressEvent(event);
    });
}

void TWkdbmemo::showRecord() {
    if (showing_) return;
    const QScopedValueRollback guard(showing_, true);
    const kelu::data::Field* f = field();
    const QString shown = f ? f->displayText() : QString();
    // setPlainText is skipped when the text already matches, so the field echoing typed text back
    // does not reset the cursor and undo history.
    if (toPlainText() != shown) setPlainText(shown);
}

void TWkdbmemo::typed() {
    if (showing_) return;
    const QScopedValueRollback guard(showing_, true);
    kelu::data::Field* f = field();
    // When the text cannot go into the field, the flag is lowered first so showRecord is not
    // blocked by it, and the field's own text replaces what was typed.
    if (isReadOnly() || !f || f->readOnly() || !link_.edit()) {
        showing_ = false;
        showRecord();
        return;
    }
    // showing_ is still set here, so a dataChanged raised by setValue does not reload the text
    // under the cursor.
    f->setValue(toPlainText());
}

} // namespace kelu::client
