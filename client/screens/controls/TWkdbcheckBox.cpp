/*
 * Binds a check box to a field through a field link. Record changes set the tick from the field's
 * boolean value, and a click writes the opposite value into the field instead of just flipping the
 * box.
 */
#include "client/screens/controls/TWkdbcheckBox.h"

#include "platform/data/Field.h"
#include "platform/gui/Application.h"

#include <QMouseEvent>
#include <functional>
#include <utility>

namespace kelu::client {

namespace {

// The value a click gives the field. A text column keeps the words it holds
// for yes and no, spelled in its own case: a char(1) flag cannot take "false".
QVariant toggledValue(const kelu::data::Field& f) {
    const bool on = !f.isNull() && f.asBoolean();
    if (f.dataType() != kelu::data::FieldType::String &&
        f.dataType() != kelu::data::FieldType::Memo)
        return !on;
    static constexpr std::pair<const char*, const char*> kWords[] = {
        {"y", "n"}, {"yes", "no"}, {"true", "false"}, {"1", "0"}};
    const QString now = f.asString().trimmed();
    for (const auto& [yes, no] : kWords) {
        const bool wasYes = now.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0;
        if (!wasYes && now.compare(QLatin1String(no), Qt::CaseInsensitive) != 0) continue;
        const QString next = QLatin1String(wasYes ? no : yes);
        // Example: "yes" gives "no" and "Y" gives "N", while "True" gives "FALSE", because mixed
        // case counts as not lower case.
        return now == now.toLower() ? next : next.toUpper();
    }
    // Text that is in none of the pairs, including empty text, gets an upper-case flag chosen from
    // the field's boolean reading.
    return on ? QStringLiteral("N") : QStringLiteral("Y");
}

} // namespace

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
    // The base toggle is never called, so the tick changes only when the written value comes back
    // through showRecord.
    if (readOnly_ || !f || f->readOnly() || !link_.edit()) return;
    f->setValue(toggledValue(*f));
}

void TWkdbcheckBox::showRecord() {
    const kelu::data::Field* f = field();
    const bool on = f && !f->isNull() && f->asBoolean();
    if (isChecked() != on) setChecked(on);
}

} // namespace kelu::client
