/*
 * Collects the values of one statement's parameters as the parallel arrays libpq's parameter calls
 * take. Every value is appended to one string buffer, each followed by a NUL, with its offset,
 * length, format (0 text, 1 binary) and null flag kept side by side at the same index. add() picks
 * a text form by the QVariant's type, and only byte arrays go in binary. values() turns the
 * offsets into pointers, so call it after the last add and pass its result with lengths() and
 * formats(), all indexed alike up to count().
 */
#pragma once

#include "platform/data/DataError.h"
#include "platform/data/RecordStore.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace kelu::data {

// Parameter values as libpq takes them: text, except pictures in binary.
class PgParams {
public:
    void clear() {
        text_.clear();
        starts_.clear();
        lengths_.clear();
        formats_.clear();
        nulls_.clear();
    }
    void addNull() { push(std::string_view(), true, 0); }
    // libpq reads a text value up to its first NUL, and PostgreSQL text
    // cannot hold one: refused here rather than saved cut short.
    void addText(std::string_view t) {
        if (t.find('\0') != std::string_view::npos)
            throw DataError(QStringLiteral(
                "文字中含有 NUL 字元（代碼 0），PostgreSQL 無法存放：請刪去該字元後再保存。"));
        push(t, false, 0);
    }
    void addBinary(std::string_view b) { push(b, false, 1); }
    void add(const QVariant& v) {
        // A null or invalid QVariant becomes SQL NULL.
        if (v.isNull() || !v.isValid()) return addNull();
        switch (v.typeId()) {
        case QMetaType::Bool:
            return addText(v.toBool() ? "true" : "false");
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::LongLong:
        case QMetaType::Char:
            return addInt(v.toLongLong());
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULongLong:
            // Unsigned values are written from toULongLong, so 18446744073709551615 keeps its
            // digits instead of wrapping negative as it would through addInt().
            return addText(QByteArray::number(v.toULongLong()).toStdString());
        case QMetaType::Double:
        case QMetaType::Float:
            return addDouble(v.toDouble());
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // Format 1 sends the bytes as they are, with no escaping.
            return addBinary(std::string_view(b.constData(), std::size_t(b.size())));
        }
        case QMetaType::QDate:
            return addStamp(FieldType::Date, timecode::fromDate(v.toDate()));
        case QMetaType::QDateTime:
            return addStamp(FieldType::DateTime, timecode::fromDateTime(v.toDateTime()));
        case QMetaType::QTime:
            return addStamp(FieldType::Time, timecode::fromTime(v.toTime()));
        default: {
            const QByteArray t = v.toString().toUtf8();
            return addText(std::string_view(t.constData(), std::size_t(t.size())));
        }
        }
    }
    void addInt(std::int64_t v) {
        // 24 bytes hold the longest int64 text, the 20 characters of -9223372036854775808.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        addText(std::string_view(buf, std::size_t(r.ptr - buf)));
    }
    void addDouble(double v) {
        char buf[40];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        std::string_view t(buf, std::size_t(r.ptr - buf));
        // to_chars writes inf, -inf and nan, which PostgreSQL does not read: they become its own
        // Infinity, -Infinity and NaN.
        if (t == "inf") t = "Infinity";
        if (t == "-inf") t = "-Infinity";
        if (t == "nan") t = "NaN";
        addText(t);
    }
    void addStamp(FieldType type, std::int64_t v) {
        char buf[40];
        const int n = timecode::format(type, v, buf, sizeof buf);
        addText(std::string_view(buf, std::size_t(n)));
    }
    int count() const { return int(starts_.size()); }
    // Valid until the next add.
    const char* const* values() {
        // Pointers are rebuilt from offsets on each call because appending may reallocate text_
        // and move earlier values; a null gets nullptr.
        pointers_.resize(starts_.size());
        for (std::size_t i = 0; i < starts_.size(); ++i)
            pointers_[i] = nulls_[i] ? nullptr : text_.data() + starts_[i];
        return pointers_.data();
    }
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }

private:
    void push(std::string_view t, bool null, int format) {
        starts_.push_back(text_.size());
        text_.append(t);
        // The trailing NUL ends each text value for libpq; lengths_ leaves it out.
        text_.push_back('\0');
        lengths_.push_back(int(t.size()));
        formats_.push_back(format);
        nulls_.push_back(null);
    }
    std::string text_;
    std::vector<std::size_t> starts_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
    std::vector<char> nulls_;
    std::vector<const char*> pointers_;
};

} // namespace kelu::data
