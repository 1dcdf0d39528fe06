#include "platform/data/PgResultReader.h"

#include "platform/data/RecordStore.h"

#include <QString>
#include <charconv>
#include <libpq-fe.h>
#include <new>
#include <string>

namespace kelu::data {

namespace {
// Type numbers of the built-in types (pg_type.oid), fixed since forever.
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kChar = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kMoney = 790,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kTimeTz = 1266,
    kNumeric = 1700,
    kUuid = 2950,
};

// A double holds 15 significant digits exactly; longer numerics stay text.
bool fitsDouble(const char* s, std::size_t len) {
    int digits = 0;
    bool leading = true;
    for (std::size_t i = 0; i < len; ++i) {
        const char ch = s[i];
        if (ch < '0' || ch > '9') {
            if (ch == 'e' || ch == 'E') break;
            continue;
        }
        if (leading && ch == '0') continue;
        leading = false;
        ++digits;
    }
    // Trailing zeros after the point are not significant either.
    if (digits > 15 && std::string_view(s, len).find('.') != std::string_view::npos) {
        std::size_t end = len;
        while (end > 0 && s[end - 1] == '0') {
            --end;
            --digits;
        }
    }
    return digits <= 15;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}
} // namespace

PgColumnReader PgColumnReader::forType(Oid type) {
    PgColumnReader r;
    switch (type) {
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
        r.read_ = Read::Integer;
        break;
    case kBool:
        r.read_ = Read::Boolean;
        break;
    case kFloat4:
    case kFloat8:
        r.read_ = Read::Double;
        break;
    case kNumeric:
    case kMoney:
        r.read_ = Read::Numeric;
        break;
    case kDate:
    case kTime:
    case kTimestamp:
        r.read_ = Read::Stamp;
        break;
    case kTimestampTz:
    case kTimeTz:
        r.read_ = Read::StampZone;
        break;
    case kBytea:
        r.read_ = Read::Bytes;
        break;
    default:
        r.read_ = Read::Text;
    }
    return r;
}

FieldType PgColumnReader::fieldType(Oid type, int modifier, int* size) {
    *size = 0;
    switch (type) {
    case kBool:
        return FieldType::Boolean;
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
        return FieldType::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
    case kMoney:
        return FieldType::Float;
    case kDate:
        return FieldType::Date;
    case kTime:
    case kTimeTz:
        return FieldType::Time;
    case kTimestamp:
    case kTimestampTz:
        return FieldType::DateTime;
    case kBytea:
        return FieldType::Blob;
    case kText:
    case kBpchar:
    case kVarchar:
        if (modifier > 4) *size = modifier - 4;
        return FieldType::String;
    case kChar:
    case kName:
    default:
        // Names, codes and types without a text form of their own (uuid, json).
        return FieldType::String;
    }
}

ColumnCompare PgColumnReader::compareFor(Oid type) {
    switch (type) {
    case kTimestampTz:
        // Read as the session's wall clock, its offset dropped.
        return ColumnCompare::AsWallClock;
    case kTimeTz:
        return ColumnCompare::AsTimeOfDay;
    case kBool:
    case kBytea:
    case kChar:
    case kName:
    case kInt8:
    case kInt2:
    case kInt4:
    case kText:
    case kOid:
    case kFloat4:
    case kFloat8:
    case kMoney:
    case kBpchar:
    case kVarchar:
    case kDate:
    case kTime:
    case kTimestamp:
    case kNumeric:
    case kUuid:
        return ColumnCompare::Plain;
    default:
        // json, xml and the geometric types have no "=" or one that is not
        // sameness (box compares areas); every type has its text form.
        return ColumnCompare::AsText;
    }
}

namespace {
// Where read values go: the end of the store, or a row it holds.
struct AppendSink {
    RecordStore& store;
    int col;
    void integer(std::int64_t v) { store.appendInt(col, v); }
    void number(double v) { store.appendDouble(col, v); }
    void text(const char* s, std::size_t n) { store.appendText(col, s, n); }
    void bytes(const void* b, std::size_t n) { store.appendBlob(col, b, n); }
};
struct PutSink {
    RecordStore& store;
    std::size_t row;
    int col;
    void integer(std::int64_t v) { store.setInt(row, col, v); }
    void number(double v) { store.setDouble(row, col, v); }
    void text(const char* s, std::size_t n) { store.setTextAsRead(row, col, s, n); }
    void bytes(const void* b, std::size_t n) { store.setBlobAsRead(row, col, b, n); }
};
} // namespace

void PgColumnReader::append(RecordStore& store, int col, const char* s, std::size_t len) const {
    AppendSink sink{store, col};
    read(sink, s, len);
}

void PgColumnReader::put(RecordStore& store, std::size_t row, int col, const char* s,
                         std::size_t len) const {
    PutSink sink{store, row, col};
    read(sink, s, len);
}

template <typename Sink>
void PgColumnReader::read(Sink& sink, const char* s, std::size_t len) const {
    switch (read_) {
    case Read::Integer: {
        std::int64_t v = 0;
        const auto r = std::from_chars(s, s + len, v);
        if (r.ec == std::errc() && r.ptr == s + len)
            sink.integer(v);
        else
            sink.text(s, len);
        return;
    }
    case Read::Boolean:
        sink.integer(len > 0 && s[0] == 't');
        return;
    case Read::Numeric:
        // The store keeps the text of a number a double would round beside it.
        if (!fitsDouble(s, len)) {
            sink.text(s, len);
            return;
        }
        [[fallthrough]];
    case Read::Double: {
        double v = 0;
        const auto r = std::from_chars(s, s + len, v);
        if (r.ec == std::errc() && r.ptr == s + len)
            sink.number(v);
        else
            sink.text(s, len);
        return;
    }
    case Read::StampZone: {
        // The session's own wall clock: the offset after the time goes.
        std::size_t end = len;
        for (std::size_t i = len; i > 8; --i) {
            if (s[i - 1] == '+' || s[i - 1] == '-') {
                end = i - 1;
                break;
            }
            if (s[i - 1] == ':' || s[i - 1] == ' ' || s[i - 1] == '.') continue;
            if (s[i - 1] < '0' || s[i - 1] > '9') break;
        }
        sink.text(s, end);
        return;
    }
    case Read::Bytes: {
        if (len >= 2 && s[0] == '\\' && s[1] == 'x') {
            std::string bytes((len - 2) / 2, '\0');
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = char(hexValue(s[2 + 2 * i]) << 4 | hexValue(s[3 + 2 * i]));
            sink.bytes(bytes.data(), bytes.size());
            return;
        }
        // The older escaped form, which the session may ask for.
        std::size_t n = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
        if (!bytes) throw std::bad_alloc();
        sink.bytes(bytes, n);
        PQfreemem(bytes);
        return;
    }
    case Read::Stamp:
        // Parsed by the store, which keeps the text where it has more than
        // milliseconds.
    case Read::Text:
        sink.text(s, len);
        return;
    }
}

} // namespace kelu::data
