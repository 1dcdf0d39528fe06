/*
 * Builds the messages shown when typed text cannot go into a field. Text the field cannot convert
 * to its type gets a message naming the field's caption and the kind of value it holds. String
 * text longer than the field's size gets a message giving the limit and the typed length.
 */
#include "platform/data/TypedValue.h"

#include "platform/data/Field.h"

namespace kelu::data {

QString valueKindName(FieldType t) {
    switch (t) {
    case FieldType::Integer:
        return QStringLiteral("整數");
    case FieldType::Float:
        return QStringLiteral("數值");
    case FieldType::Date:
    case FieldType::DateTime:
        return QStringLiteral("日期 (如 2024/02/29)");
    case FieldType::Time:
        return QStringLiteral("時間");
    case FieldType::Boolean:
        return QStringLiteral("是否值 (True/False)");
    default:
        return QStringLiteral("值");
    }
}

QString notAValueMessage(const Field& field, const QString& text) {
    return QStringLiteral("「%1」不是「%2」可以存放的%3，請改正後再輸入。")
        .arg(text, field.displayLabel(), valueKindName(field.dataType()));
}

QString typedValueRefusal(const Field& field, const QString& typed) {
    QVariant converted;
    // converted is only used to test that the text reads as the field's type.
    if (!field.convert(typed, &converted)) return notAValueMessage(field, typed);
    // A size of 0 sets no limit.
    if (field.dataType() == FieldType::String && field.size() > 0) {
        // Counted as the server counts: characters, not UTF-16 units.
        const qsizetype length = typed.toUcs4().size();
        if (length > field.size())
            return QStringLiteral("「%1」最多只能存放 %2 個字，輸入的有 %3 個字，請改短後再輸入。")
                .arg(field.displayLabel())
                .arg(field.size())
                .arg(length);
    }
    // An empty string means the text is accepted.
    return {};
}

} // namespace kelu::data
