/*
 * Turns one line of the filter builder (field, operator, typed value) into the SQL text that runs
 * and the text the user reads. The operator is checked against filterOperators(). The typed value
 * is read as a value of the field's type by readValue and written as a literal of the dialect by
 * literalOf, so a value never reaches the statement as raw text. The other functions work on whole
 * statements: buildDefaultStatement adds a condition to a command's where clause, and
 * spellNulCharacters rewrites NUL characters left inside the quoted values.
 */
#include "client/foundation/dataset/FilterCondition.h"

#include "client/foundation/captions/FormatConvert.h"
#include "platform/data/Dialect.h"
#include "platform/data/Field.h"
#include "platform/data/SqlText.h"

namespace kelu::client {

using kelu::data::Dialect;
using kelu::data::Field;
using kelu::data::FieldType;
using kelu::data::Provider;
namespace sqltext = kelu::data::sqltext;

const QStringList& filterOperators() {
    static const QStringList ops{
        "=", ">", ">=", "<", "<=", "<>", "like", "not like", "in", "not in"};
    return ops;
}

namespace {

// Names such as Amount or _x pass bare; one with a space or a leading digit, such as "Order Date",
// goes through the dialect's quoting.
bool isPlainIdentifier(const QString& s) {
    if (s.isEmpty() || !(s[0].isLetter() || s[0] == '_')) return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == '_')) return false;
    return true;
}

// The typed text as a value of the field's type, or an invalid QVariant.
QVariant readValue(const Field& f, const QString& typed) {
    const QString text = typed.trimmed();
    switch (f.dataType()) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown:
        // Text fields keep the value exactly as typed, spaces included; the trimmed copy is used
        // only for parsing numbers, dates and the other types.
        return typed;
    case FieldType::Blob:
        // A Blob cannot be compared with a typed value, so any text for it fails as invalid.
        return {};
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case FieldType::Float: {
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    default:
        break;
    }
    if (text.isEmpty()) return {};
    QVariant out;
    // Field::convert is tried first; a failed or null conversion falls through to the regional
    // short date, and any other type then fails.
    if (f.convert(text, &out) && !out.isNull()) return out;
    // The user's own short date format.
    if (f.dataType() == FieldType::Date || f.dataType() == FieldType::DateTime) {
        const DateTimeSymbols symbols = DateTimeSymbols::regional();
        const QDate d = QDate::fromString(text, toQtDateTimeFormat(symbols.shortDate, symbols));
        if (d.isValid())
            return f.dataType() == FieldType::Date ? QVariant(d) : QVariant(d.startOfDay());
    }
    return {};
}

// PostgreSQL text cannot hold a NUL (false); elsewhere the value stays whole.
bool literalOf(const QVariant& v, const Dialect& d, QString* out) {
    // PostgreSQL gets the words true and false; other dialects write a bool through their own
    // literal().
    if (v.typeId() == QMetaType::Bool && d.provider() == Provider::PostgreSQL) {
        *out = v.toBool() ? "true" : "false";
        return true;
    }
    if (d.provider() == Provider::PostgreSQL && v.typeId() == QMetaType::QString &&
        v.toString().contains(QChar(0)))
        return false;
    *out = d.literal(v);
    return true;
}

} // namespace

bool buildConditionLine(const Field& f, const QString& caption, const QString& op,
                        const QString& value, const Dialect& dialect, ConditionLine* out,
                        QString* error) {
    if (!filterOperators().contains(op)) {
        *error = QStringLiteral("%1 is not a condition the filter knows......").arg(op);
        return false;
    }
    const QString name =
        isPlainIdentifier(f.fieldName()) ? f.fieldName() : dialect.quoteIdentifier(f.fieldName());
    auto invalid = [&](const QString& v) {
        *error = QStringLiteral("'%1' is not a valid value for %2......").arg(v, caption);
        return false;
    };
    auto withNul = [&] {
        *error = QStringLiteral("%1 的條件值含有 NUL 字元（代碼 0），此資料庫的文字不能存放它,"
                                "請刪去該字元......")
                     .arg(caption);
        return false;
    };
    QString literal;
    if (op == "like" || op == "not like") {
        // Only % and _ are special, on the server as in the client's filter.
        if (!literalOf(QVariant(value), dialect, &literal)) return withNul();
        literal += dialect.likeEscape();
    } else if (op == "in" || op == "not in") {
        QStringList items;
        // Empty pieces are skipped, so "1,,2" gives (1, 2); a single piece that is not a valid
        // value rejects the whole line and is named in the message.
        for (const QString& piece : value.split(',')) {
            if (piece.trimmed().isEmpty()) continue;
            const QVariant v =
                readValue(f, f.dataType() == FieldType::String ? piece.trimmed() : piece);
            if (!v.isValid()) return invalid(piece.trimmed());
            QString item;
            if (!literalOf(v, dialect, &item)) return withNul();
            items << item;
        }
        // A value made only of commas and blanks gives no items and is refused.
        if (items.isEmpty()) return invalid(value);
        literal = '(' + items.join(", ") + ')';
    } else {
        const QVariant v = readValue(f, value);
        if (!v.isValid()) return invalid(value);
        if (!literalOf(v, dialect, &literal)) return withNul();
    }
    // For caption Amount, operator >= and value 10, the caption reads "Amount >= 10" and the
    // condition "Amount >= 10" with 10 written as the dialect's integer literal.
    out->caption = caption + ' ' + op + ' ' + value;
    out->condition = name + ' ' + op + ' ' + literal;
    return true;
}

QString buildDefaultStatement(const QString& commandText, const QString& condition) {
    const QString& t = commandText;
    // A negative position means the keyword was not found; group is looked for first because an
    // order clause comes after it.
    int tail = sqltext::findKeyword(t, "group");
    if (tail < 0) tail = sqltext::findKeyword(t, "order");
    const QString head = tail < 0 ? t : t.left(tail);
    const QString tailText = tail < 0 ? QString() : t.mid(tail);
    const int w = sqltext::findKeyword(head, "where");
    const QString front = w < 0 ? head : head.left(w);
    QString where = w < 0 ? QString() : head.mid(w);
    if (where.isEmpty()) {
        if (!condition.isEmpty()) where = "Where " + condition;
    } else if (!condition.isEmpty()) {
        where = where.left(5) + " (" + where.mid(5).trimmed() + ") and (" + condition + ')';
    }
    return front + ' ' + where + ' ' + tailText;
}

QString spellNulCharacters(const QString& statement, const Dialect& dialect) {
    if (!statement.contains(QChar(0))) return statement;
    QString out = statement;
    // A quoted 'a', NUL, 'b' becomes 'a' || char(0) || 'b' on SQLite; other engines join with +
    // and reopen the string as N'.
    return out.replace(QChar(0), dialect.provider() == Provider::SQLite
                                     ? QStringLiteral("' || char(0) || '")
                                     : QStringLiteral("' + char(0) + N'"));
}

QString joinLines(const QStringList& lines) {
    QString out;
    // Every line gets a line break, the last one too; an empty list gives an empty string.
    for (const QString& l : lines)
        out += l + '\n';
    return out;
}

} // namespace kelu::client
