/*
 * Field reads and writes one column of the current record of its owning DataSet, reaching straight
 * into the dataset's state, edit buffer, staged values and record store. value() picks the source:
 * the edit buffer while editing with no filter row, otherwise the store at the current row. Writes
 * first pass requireWritable(); setValue converts through convert() into buffer_, while the typed
 * setAs* setters put a raw int, double, UTF-8 text or timecode into the column's staged_ entry
 * with no QVariant. Every write ends in changed(), which marks the column touched and the record
 * modified and notifies listeners. Text output prefers the store's exact text for doubles, so
 * digits past a double's precision come back as stored.
 */
#include "platform/data/Field.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/TypedValue.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace kelu::data {

namespace {
// The text as UTF-8 in out, whose room is used again: typed-in rows come
// one after another and most of their texts are short.
void toUtf8(const QString& text, std::string& out) {
    // Sized at one byte per UTF-16 unit, so pure ASCII is written in place. The first unit of 0x80
    // or above abandons the loop and reconverts the whole text. Example: "abc" gives 3 bytes; "aé"
    // stops at index 1 and becomes the 3-byte UTF-8 form.
    out.resize(std::size_t(text.size()));
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (in[i].unicode() >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            out.assign(utf8.constData(), std::size_t(utf8.size()));
            return;
        }
        out[std::size_t(i)] = char(in[i].unicode());
    }
}

// A whole number given as a value of another type. Integer types are taken
// as they are: a double holds only 53 bits, so going through one would
// change larger numbers.
qlonglong exactInteger(const QVariant& in, bool* ok) {
    // Integer types are read with toLongLong, which is exact for all of them; Bool gives 0 or 1.
    switch (in.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Bool:
        *ok = true;
        return in.toLongLong();
    // Unsigned values above LLONG_MAX fail rather than wrap: 2^63 gives ok false and 0.
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong u = in.toULongLong();
        *ok = u <= qulonglong(std::numeric_limits<qlonglong>::max());
        return *ok ? qlonglong(u) : 0;
    }
    default:
        break;
    }
    // Other types must be finite, whole and within range: 3.0 gives 3, while 3.5, infinity or 2^63
    // fail with 0.
    const double d = in.toDouble(ok);
    // 2^63 itself is out of range; every double below it in size is exact.
    constexpr double limit = 9223372036854775808.0;
    *ok = *ok && std::isfinite(d) && d >= -limit && d < limit && d == std::trunc(d);
    return *ok ? qlonglong(d) : 0;
}
} // namespace

QString fieldTypeName(FieldType t) {
    switch (t) {
    case FieldType::Unknown:
        return "Unknown";
    case FieldType::String:
        return "String";
    case FieldType::Memo:
        return "Memo";
    case FieldType::Integer:
        return "Integer";
    case FieldType::Float:
        return "Float";
    case FieldType::Boolean:
        return "Boolean";
    case FieldType::Date:
        return "Date";
    case FieldType::Time:
        return "Time";
    case FieldType::DateTime:
        return "DateTime";
    case FieldType::Blob:
        return "Blob";
    }
    return {};
}

Field::Field(DataSet* owner, int index, const ColumnInfo& info)
    : owner_(owner), index_(index), name_(info.name), type_(info.type), size_(info.size),
      baseTable_(info.baseTable), baseColumn_(info.baseColumn) {}

// An explicit width from setDisplayWidth wins; the default -1 means derive from the type. String
// uses its declared size, or 20 when the size is 0 or less.
int Field::displayWidth() const {
    if (displayWidth_ >= 0) return displayWidth_;
    switch (type_) {
    case FieldType::String:
        return size_ > 0 ? size_ : 20;
    case FieldType::Boolean:
        return 5;
    case FieldType::Date:
        return 10;
    case FieldType::DateTime:
        return 18;
    case FieldType::Time:
        return 8;
    default:
        return 10;
    }
}

// Inactive data gives an invalid QVariant. A set filterRow_ (not SIZE_MAX) makes even an editing
// dataset read the store. With no filter row, a position below 0 gives invalid.
QVariant Field::value() const {
    const DataSet& ds = *owner_;
    if (!ds.active()) return QVariant();
    const bool editing = ds.state_ == DataSetState::Edit || ds.state_ == DataSetState::Insert;
    if (editing && ds.filterRow_ == SIZE_MAX) return ds.bufferValue(std::size_t(index_));
    if (ds.filterRow_ == SIZE_MAX && ds.pos_ < 0) return QVariant();
    return ds.store_.value(ds.currentRow(), index_);
}

// Both a null and an invalid QVariant count as null.
bool Field::isNull() const {
    const QVariant v = value();
    return v.isNull() || !v.isValid();
}

QVariant Field::oldValue() const {
    const DataSet& ds = *owner_;
    if (!ds.active() || ds.pos_ < 0) return QVariant();
    return ds.originalValue(ds.currentRow(), index_);
}

// A null or invalid input always succeeds as a null value, for every field type.
bool Field::convert(const QVariant& in, QVariant* out) const {
    if (in.isNull() || !in.isValid()) {
        *out = QVariant();
        return true;
    }
    // Only text fields keep "" as a value; for a number, date or boolean it becomes null.
    if (type_ != FieldType::String && type_ != FieldType::Memo &&
        in.typeId() == QMetaType::QString && in.toString().isEmpty()) {
        // An emptied box clears a number or a date.
        *out = QVariant();
        return true;
    }
    bool ok = true;
    switch (type_) {
    case FieldType::Integer: {
        // Trimmed and parsed as a whole number: " 42 " gives 42, but "4.0" fails. out is still
        // written with 0 on failure.
        if (in.typeId() == QMetaType::QString) {
            const qlonglong v = in.toString().trimmed().toLongLong(&ok);
            *out = v;
            return ok;
        }
        *out = exactInteger(in, &ok);
        return ok;
    }
    case FieldType::Float: {
        if (in.typeId() == QMetaType::Double) {
            *out = in;
            return true;
        }
        // Significant digits are counted before any exponent, skipping leading zeros. Example:
        // "0.1234567890123456" has 16 and stays text, while "1234.5" has 5 and becomes a double.
        // ok still comes from the double parse.
        if (in.typeId() == QMetaType::QString) {
            // More digits than a double holds stay text, so they are written exactly.
            const QString s = in.toString().trimmed();
            const double d = s.toDouble(&ok);
            int digits = 0;
            for (QChar c : s) {
                if (c == 'e' || c == 'E') break;
                if (c.isDigit() && (digits > 0 || c != '0')) ++digits;
            }
            *out = digits > 15 ? QVariant(s) : QVariant(d);
            return ok;
        }
        *out = in.toDouble(&ok);
        return ok;
    }
    case FieldType::Boolean: {
        if (in.typeId() == QMetaType::QString) {
            const QString s = in.toString().trimmed().toLower();
            // Only these spellings are accepted, case-insensitively; anything else returns false
            // with out untouched.
            if (s == "true" || s == "1" || s == "y" || s == "yes")
                *out = true;
            else if (s == "false" || s == "0" || s == "n" || s == "no")
                *out = false;
            else
                return false;
            return true;
        }
        *out = in.toBool();
        return true;
    }
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time: {
        // A date, time or datetime passes through unchanged whichever of the three field types
        // this is, so a QDateTime given to a Date field stays a QDateTime.
        if (in.typeId() == QMetaType::QDate || in.typeId() == QMetaType::QDateTime ||
            in.typeId() == QMetaType::QTime) {
            *out = in;
            return true;
        }
        const QString s = in.toString().trimmed();
        // Time tries HH:mm:ss, then HH:mm. out is written even when both fail.
        if (type_ == FieldType::Time) {
            QTime t = QTime::fromString(s, "HH:mm:ss");
            if (!t.isValid()) t = QTime::fromString(s, "HH:mm");
            *out = t;
            return t.isValid();
        }
        // The order is ISO, then the two space-separated forms, then date-only forms taken as the
        // start of that day.
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid()) dt = QDateTime::fromString(s, "yyyy-MM-dd HH:mm:ss");
        if (!dt.isValid()) dt = QDateTime::fromString(s, "yyyy/MM/dd HH:mm:ss");
        if (!dt.isValid()) {
            QDate d = QDate::fromString(s, Qt::ISODate);
            if (!d.isValid()) d = QDate::fromString(s, "yyyy/MM/dd");
            if (d.isValid()) dt = d.startOfDay();
        }
        if (!dt.isValid()) return false;
        *out = type_ == FieldType::Date ? QVariant(dt.date()) : QVariant(dt);
        return true;
    }
    // Anything but a byte array is stored as the UTF-8 of its text.
    case FieldType::Blob:
        *out = in.typeId() == QMetaType::QByteArray ? in : QVariant(in.toString().toUtf8());
        return true;
    case FieldType::String:
    case FieldType::Memo:
        *out = in.typeId() == QMetaType::QString ? in : QVariant(in.toString());
        return true;
    case FieldType::Unknown:
        *out = in;
        return true;
    }
    // Reached only for a type_ value outside the enum's cases.
    return false;
}

// The state is checked before read-only, so a field outside Edit or Insert reports the state error
// first.
void Field::requireWritable() const {
    const DataSet& ds = *owner_;
    if (ds.state_ != DataSetState::Edit && ds.state_ != DataSetState::Insert)
        throw DataError(
            QStringLiteral("資料不在編輯或新增狀態，不能修改欄位「%1」：請先按編輯或新增。")
                .arg(name_));
    requireNotReadOnly();
}

QVariant Field::convertOrThrow(const QVariant& v) const {
    QVariant converted;
    if (!convert(v, &converted)) throw DataError(notAValueMessage(*this, v.toString()));
    return converted;
}

void Field::requireNotReadOnly() const {
    if (readOnly_) throw DataError(QStringLiteral("欄位「%1」是唯讀的，不能修改。").arg(name_));
}

// touched_ is indexed only when large enough. While a new record is being filled, nothing is
// notified. Otherwise the record is notified only when disableCount_ is nonzero or heard_ is set.
// The position is insertingAt() in Insert state, else pos_.
void Field::changed() {
    DataSet& ds = *owner_;
    if (std::size_t(index_) < ds.touched_.size()) ds.touched_[std::size_t(index_)] = true;
    ds.modified_ = true;
    if (ds.fillingNewRecord_) return;
    if (ds.disableCount_ || ds.heard_.load(std::memory_order_relaxed))
        ds.notifyRecord(ds.state_ == DataSetState::Insert ? ds.insertingAt() : ds.pos_);
}

// Conversion runs before the buffer is written, so a rejected value throws and leaves the buffer
// as it was. Resetting the staged kind to None drops any value a typed setter staged for this
// column.
void Field::setValue(const QVariant& v) {
    requireWritable();
    DataSet& ds = *owner_;
    ds.buffer_[std::size_t(index_)] = convertOrThrow(v);
    if (std::size_t(index_) < ds.staged_.size())
        ds.staged_[std::size_t(index_)].kind = DataSet::Staged::None;
    changed();
}

// Fields that are neither Integer nor Float fall back to setValue. A Float field stages the number
// as a double, so integers beyond 2^53 may round. buffer_ is not written here; the staged entry
// holds the value.
void Field::setAsInteger(qint64 v) {
    if (type_ != FieldType::Integer && type_ != FieldType::Float) return setValue(v);
    requireWritable();
    DataSet::Staged& s = owner_->staged_[std::size_t(index_)];
    if (type_ == FieldType::Integer) {
        s.kind = DataSet::Staged::Int;
        s.word = v;
    } else {
        s.kind = DataSet::Staged::Double;
        s.number = double(v);
    }
    changed();
}

// Only Float fields stage a double. An Integer field goes through setValue and exactInteger, so
// 2.0 is taken as 2 and 2.5 throws DataError.
void Field::setAsFloat(double v) {
    if (type_ != FieldType::Float) return setValue(v);
    requireWritable();
    DataSet::Staged& s = owner_->staged_[std::size_t(index_)];
    s.kind = DataSet::Staged::Double;
    s.number = v;
    changed();
}

// Text is staged as UTF-8 in the entry's own string, whose storage toUtf8 reuses.
void Field::setAsString(const QString& v) {
    if (type_ != FieldType::String && type_ != FieldType::Memo) return setValue(v);
    requireWritable();
    DataSet::Staged& s = owner_->staged_[std::size_t(index_)];
    s.kind = DataSet::Staged::Text;
    toUtf8(v, s.utf8);
    changed();
}

// An invalid datetime, or a field of no date kind, goes through setValue. Otherwise the staged
// word is a timecode of the date, the time or the whole value, chosen by the field type.
void Field::setAsDateTime(const QDateTime& v) {
    if (!v.isValid() ||
        (type_ != FieldType::DateTime && type_ != FieldType::Date && type_ != FieldType::Time))
        return setValue(v);
    requireWritable();
    DataSet::Staged& s = owner_->staged_[std::size_t(index_)];
    s.kind = DataSet::Staged::Stamp;
    s.word = type_ == FieldType::Date   ? timecode::fromDate(v.date())
             : type_ == FieldType::Time ? timecode::fromTime(v.time())
                                        : timecode::fromDateTime(v);
    changed();
}

// For a double, the exact stored text is preferred when there is one, so digits beyond what a
// double holds are shown as they were stored.
QString Field::asString() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::Double)
        if (const std::string* read = storedExactText()) return QString::fromStdString(*read);
    return formatValue(type_, v);
}

// The row choice follows value(). While editing, exact text exists only when the staged kind is
// Stored, and it is read at editRow_.
const std::string* Field::storedExactText() const {
    const DataSet& ds = *owner_;
    const std::size_t f = std::size_t(index_);
    const bool editing = ds.state_ == DataSetState::Edit || ds.state_ == DataSetState::Insert;
    if (editing && ds.filterRow_ == SIZE_MAX) {
        if (f >= ds.staged_.size() || ds.staged_[f].kind != DataSet::Staged::Stored) return nullptr;
        return ds.store_.exactText(ds.editRow_, index_);
    }
    if (ds.filterRow_ == SIZE_MAX && ds.pos_ < 0) return nullptr;
    return ds.store_.exactText(ds.currentRow(), index_);
}

// A string value uses the same spellings as convert; any other text reads as false.
bool Field::asBoolean() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == "true" || s == "1" || s == "y" || s == "yes";
    }
    return v.toBool();
}

// A plain date becomes its start of day; other types rely on toDateTime.
QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    return v.toDateTime();
}

QString Field::displayText() const {
    return asString();
}

// Doubles are printed with up to 15 significant digits, so 0.1+0.2 shows as "0.3". A datetime at
// midnight, or any datetime in a Date field, shows its date alone. Byte arrays show "(BLOB)" only
// for Blob fields; otherwise they are decoded as UTF-8.
QString Field::formatValue(FieldType type, const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return v.toDate().toString("yyyy/MM/dd");
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (type == FieldType::Date || dt.time() == QTime(0, 0))
            return dt.date().toString("yyyy/MM/dd");
        return dt.toString("yyyy/MM/dd HH:mm:ss");
    }
    case QMetaType::QTime:
        return v.toTime().toString("HH:mm:ss");
    case QMetaType::Bool:
        return v.toBool() ? "True" : "False";
    case QMetaType::QByteArray:
        if (type == FieldType::Blob) return "(BLOB)";
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

} // namespace kelu::data
