/*
 * Holds the parameter edit and check box of the stored-procedure panel; SetParm gives the edit a
 * starting text by parameter type.
 */
#include "client/screens/storedprocedure/TWkParmEdit.h"

#include "platform/data/Types.h"

#include <QDate>

namespace kelu::client {

using kelu::data::FieldType;

TWkParmEdit::TWkParmEdit(QWidget* parent) : QLineEdit(parent), ControlLook(kColorWindow) {
    setFlat(true);
}

void TWkParmEdit::SetParm(kelu::data::Param* parameter) {
    parm_ = parameter;
    // A null parameter leaves the text as it was.
    if (!parameter) return;
    switch (parameter->type) {
    case FieldType::String:
        setText(QString());
        break;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        // Time parameters also start with today's date here.
        setText(QDate::currentDate().toString("yyyy-MM-dd"));
        break;
    case FieldType::Integer:
    case FieldType::Float:
        setText("0");
        break;
    case FieldType::Boolean:
        setText("false");
        break;
    // Other types keep whatever text the edit already had.
    default:
        break;
    }
}

void TWkParmEdit::setPasswordChar(QChar c) {
    passwordChar_ = c;
    // A null character switches masking off and any other character masks the text; the character
    // itself is only kept for passwordChar().
    setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

TWkSpParcheckbox::TWkSpParcheckbox(QWidget* parent)
    : QCheckBox(parent), ControlLook(kColorDefault) {}

} // namespace kelu::client
