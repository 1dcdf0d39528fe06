/*
 * Implements the detail grid's two row-filling operations. The typed-value lookup opens the
 * statement once with "1=0" to learn its first column, then reopens it filtered on that column
 * with the typed text bound; the found rows are copied in, or the targets are cleared when nothing
 * came back. The explosion appends one detail record per result row, with values from
 * BomSourceValue shaped by fitTo, and then deletes the exploded record. Other parameters are bound
 * by BindFromRecord from the detail's current record, so that record must be positioned before any
 * of these run.
 */
#include "client/screens/masterdetail/DetailLookup.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Dialect.h"
#include "platform/data/Field.h"
#include "platform/data/SqlText.h"

#include <QRegularExpression>
#include <cmath>
#include <vector>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::Field;

namespace {

// Name of the parameter that carries the typed value. BindFromRecord is told to skip it, so it is
// never looked up as a detail field.
const QString kTypedParam = QStringLiteral("kelu_typed_value");

// A null or invalid value counts as 0, so an empty quantity or source column multiplies to 0
// instead of failing.
double number(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return 0;
    return v.toDouble();
}

// A product as the decimal it stands for: 0.3 * 3 is 0.9, not 0.8999....
double tidy(double v) {
    // Formats with 15 significant digits and parses the result back, which drops the binary noise
    // past the fifteenth digit: 0.8999999999999999 prints as "0.9" and reads back as 0.9.
    return QString::number(v, 'g', 15).toDouble();
}

// The value as the target field holds it: whole numbers are rounded there
// and only there.
QVariant fitTo(const Field& target, const QVariant& v) {
    // Only Integer targets holding a real value are changed; every other field type gets the value
    // exactly as given.
    if (target.dataType() != kelu::data::FieldType::Integer || v.isNull() || !v.isValid()) return v;
    bool ok = false;
    // A whole number as it is: a double would change one above 2^53.
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float) {
        // A text or integer such as "12345678901234567" parses straight to qint64 with no loss. A
        // text like "2.5" fails here and goes on to the double path.
        const qint64 whole = v.toString().trimmed().toLongLong(&ok);
        if (ok) return whole;
    }
    const double d = v.toDouble(&ok);
    // Values that are not numbers, infinite values, and values of magnitude 2^63 or more are
    // returned unchanged.
    if (!ok || !std::isfinite(d) || std::fabs(d) >= 9223372036854775807.0) return v;
    // llround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return QVariant(qint64(std::llround(d)));
}

} // namespace

QString AddLookupCondition(const QString& statement, const QString& condition) {
    return kelu::data::sqltext::addCondition(statement, condition);
}

void BindFromRecord(DataSet& query, const DataSet& record, const QString& skip) {
    for (auto& p : query.parameters()) {
        // The name comparison is case-insensitive. Every other parameter takes the value of the
        // current record's field with the same name.
        if (!skip.isEmpty() && p.name.compare(skip, Qt::CaseInsensitive) == 0) continue;
        p.value = record.fieldByName(p.name)->value();
    }
}

std::unique_ptr<DataSet> OpenDetailLookup(kelu::data::Connection& connection,
                                          const QString& statement, DataSet& detail,
                                          const QVariant& typed) {
    // The own-record parameters are plain parameters of the detail's fields.
    QString text = statement;
    // Rewrites ":d.name" and ":D.name" to ":name", so both spellings bind to the same detail
    // field.
    text.replace(QRegularExpression(QStringLiteral(":[dD]\\.")), QStringLiteral(":"));

    auto probe = std::make_unique<DataSet>();
    probe->setConnection(&connection);
    // The "1=0" condition returns no rows but still yields the select list's fields, which is all
    // the probe is used for. Open errors here propagate to the caller.
    probe->setCommandText(AddLookupCondition(text, "1=0"));
    BindFromRecord(*probe, detail);
    probe->open();
    if (probe->fieldCount() == 0)
        throw DataError(QStringLiteral("查詢語句沒有傳回任何欄位：%1").arg(text));
    QString column = probe->field(0)->fieldName();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A column name that is not a plain identifier (for example, one with a space) is quoted in
    // the connection's dialect before it goes into the condition.
    if (!plain.match(column).hasMatch()) column = connection.dialect().quoteIdentifier(column);

    // The typed text is a value, never part of the statement.
    auto found = std::make_unique<DataSet>();
    found->setConnection(&connection);
    // For a first column named code, the added condition reads "code = :kelu_typed_value".
    found->setCommandText(AddLookupCondition(text, column + " = :" + kTypedParam));
    found->setParamValue(kTypedParam, typed);
    // The typed parameter was set just above; skipping it keeps BindFromRecord from overwriting it
    // or failing on it as a field name.
    BindFromRecord(*found, detail, kTypedParam);
    try {
        // On failure the dataset is returned closed. CopyLookupRows sees it inactive and returns
        // 0.
        found->open();
    } catch (const DataError&) {
        // Reported as "nothing found" by the caller.
    }
    return found;
}

void ClearLookupTargets(DataSet& detail, const LookupInto& pairs, const QString& searched) {
    if (!detail.active()) return;
    for (const QString& name : pairs.targets) {
        Field* target = detail.findField(name);
        // The searched field keeps the typed text. Pairs whose target is not a field are skipped.
        if (!target || target->fieldName().compare(searched, Qt::CaseInsensitive) == 0) continue;
        // Fields that are already empty are passed over, so a record with nothing to clear is not
        // put into edit.
        if (target->isNull()) continue;
        if (!detail.editing()) detail.edit();
        // The read-only flag is lifted and is not set back afterwards.
        target->setReadOnly(false);
        target->setValue(QVariant());
    }
}

int CopyLookupRows(DataSet& found, DataSet& detail, const LookupInto& pairs) {
    // A closed search (one that failed to open) and an empty result both give 0.
    if (!found.active() || found.isEmpty()) return 0;
    auto copy = [&] {
        if (!detail.editing()) detail.edit();
        for (int i = 0; i < pairs.targets.size(); ++i) {
            Field* target = detail.findField(pairs.targets[i]);
            const Field* source = found.findField(pairs.sources[i]);
            if (!target || !source) continue;
            target->setReadOnly(false);
            target->setValue(source->value());
        }
    };
    found.first();
    const int count = found.recordCount();
    // A single row fills the current record and nothing is appended.
    if (count == 1) {
        copy();
        return 1;
    }
    // With several rows, each row fills the current record and append then starts the next. Three
    // found rows fill three records, leave one blank appended record, and return 3.
    for (found.first(); !found.eof(); found.next()) {
        copy();
        detail.append();
    }
    return count;
}

QVariant BomSourceValue(const DataSet& result, const QString& source, const QString& quantityField,
                        double quantity) {
    // Only the first '*' splits the text; "a*b*c" gives a = "a" and b = "b*c".
    const int star = source.indexOf('*');
    if (star < 0) return result.fieldByName(source.trimmed())->value();
    const QString a = source.left(star), b = source.mid(star + 1);
    // The halves are compared untrimmed. With quantity field "qty", quantity 3 and source
    // "qty*usage" where usage is 0.3, the product 0.8999999999999999 is tidied to 0.9.
    if (!quantityField.isEmpty() && a == quantityField)
        return tidy(number(result.fieldByName(b.trimmed())->value()) * quantity);
    if (!quantityField.isEmpty() && b == quantityField)
        return tidy(number(result.fieldByName(a.trimmed())->value()) * quantity);
    // When neither half is the quantity field, column a alone is returned as a number, with null
    // giving 0.
    return number(result.fieldByName(a.trimmed())->value());
}

bool QuantityMissing(const DataSet& detail, const QString& quantityField) {
    if (quantityField.isEmpty()) return false;
    const Field* f = detail.findField(quantityField);
    // An absent field counts as not missing. A null value or whitespace-only text counts as
    // missing.
    return f && (f->isNull() || f->asString().trimmed().isEmpty());
}

int ExplodeDetailRow(DataSet& result, DataSet& detail, const LookupInto& pairs,
                     const QString& quantityField) {
    // Nothing happens for an inactive or empty result, or for an empty detail.
    if (!result.active() || result.isEmpty() || detail.isEmpty()) return 0;
    // Pending edits of the current record are posted before its bookmark is taken.
    if (detail.editing()) detail.post();
    const Field* qtyField = quantityField.isEmpty() ? nullptr : detail.findField(quantityField);
    // The quantity is read once, from the exploded record, before any append moves away from it.
    const double quantity = qtyField ? number(qtyField->value()) : 0;
    const kelu::data::Bookmark exploded = detail.bookmark();

    std::vector<kelu::data::Bookmark> added;
    try {
        for (result.first(); !result.eof();) {
            detail.append();
            for (int i = 0; i < pairs.targets.size(); ++i) {
                Field* target = detail.fieldByName(pairs.targets[i]);
                target->setReadOnly(false);
                target->setValue(fitTo(
                    *target, BomSourceValue(result, pairs.sources[i], quantityField, quantity)));
            }
            result.next();
            // Each appended record is posted as soon as it is filled, and its bookmark is kept so
            // a later failure can find and remove it.
            detail.post();
            added.push_back(detail.bookmark());
        }
    } catch (...) {
        // Nothing of a half-done explosion stays in the batch.
        detail.cancel();
        // Removes the added records newest first, skipping any bookmark that is no longer valid.
        for (auto it = added.rbegin(); it != added.rend(); ++it) {
            if (!detail.bookmarkValid(*it)) continue;
            detail.gotoBookmark(*it);
            detail.deleteRecord();
        }
        if (detail.bookmarkValid(exploded)) detail.gotoBookmark(exploded);
        // The original exception is rethrown after the rollback.
        throw;
    }
    detail.gotoBookmark(exploded);
    // The exploded record is deleted only once every result row has been added. Four result rows
    // return 4.
    detail.deleteRecord();
    return int(added.size());
}

} // namespace kelu::client
