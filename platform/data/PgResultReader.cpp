#include "platform/data/PgResultReader.h"

#include "platform/data/RecordStore.h"

#include <QString>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <libpq-fe.h>
#include <limits>
#include <new>
#include <stdexcept>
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
    case kInt2:
        r.binary_ = Binary::Int2;
        break;
    case kInt4:
        r.binary_ = Binary::Int4;
        break;
    case kInt8:
        r.binary_ = Binary::Int8;
        break;
    case kOid:
        r.binary_ = Binary::Oid;
        break;
    case kBool:
        r.binary_ = Binary::Boolean;
        break;
    case kFloat8:
        r.binary_ = Binary::Double;
        break;
    case kNumeric:
        r.binary_ = Binary::Numeric;
        break;
    case kDate:
        r.binary_ = Binary::Date;
        break;
    case kTimestamp:
        r.binary_ = Binary::Stamp;
        break;
    case kBytea:
        r.binary_ = Binary::Bytes;
        break;
    case kText:
    case kVarchar:
    case kBpchar:
    case kName:
        r.binary_ = Binary::Text;
        break;
    default:
        break;
    }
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

bool PgColumnReader::readsBinary(Oid type) {
    return forType(type).binary_ != Binary::None;
}

namespace {
std::uint16_t be16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t(u[0] << 8 | u[1]);
}
// One load each, as a million-row read wants.
inline std::uint32_t be32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    return v;
}
inline std::uint64_t be64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// Julian day of 2000-01-01, where PostgreSQL's binary dates and times count from.
constexpr std::int64_t kPgEpochDay = 2451545;
constexpr std::int64_t kUsPerDay = 86400000000LL;

// The civil date of a Julian day, as PostgreSQL reckons it (year 0 is 1 BC).
void civil(std::int64_t julian, int* y, int* m, int* d) {
    const std::int64_t z = julian - 2440588 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(std::int64_t(yoe) + era * 400 + (*m <= 2));
}

// The text PostgreSQL writes for a date (ISO style), its time of day in
// microseconds after it when us >= 0.
int pgDateText(std::int64_t julian, std::int64_t us, char* out, std::size_t size) {
    int y = 0, m = 0, d = 0;
    civil(julian, &y, &m, &d);
    const bool bc = y <= 0;
    int n = std::snprintf(out, size, "%04d-%02d-%02d", bc ? 1 - y : y, m, d);
    if (us >= 0) {
        const std::int64_t s = us / 1000000;
        n += std::snprintf(out + n, size - std::size_t(n), " %02d:%02d:%02d", int(s / 3600),
                           int(s / 60 % 60), int(s % 60));
        if (const std::int64_t frac = us % 1000000) {
            n += std::snprintf(out + n, size - std::size_t(n), ".%06d", int(frac));
            while (out[n - 1] == '0')
                --n;
        }
    }
    if (bc) n += std::snprintf(out + n, size - std::size_t(n), " BC");
    return n;
}

// A numeric's header in binary form: base-10000 digits follow it.
struct NumericHead {
    int ndigits, weight;
    std::uint16_t sign;
    int dscale;
};
// In one load: a million-row read takes it for every numeric.
NumericHead numericHead(const char* p) {
    const std::uint64_t head = be64(p);
    return {std::int16_t(head >> 48), std::int16_t(head >> 32), std::uint16_t(head >> 16),
            int(head & 0xffff)};
}

// The text PostgreSQL writes for a numeric in binary form.
std::string pgNumericText(const char* p, std::size_t len) {
    if (len < 8) return {};
    const auto [ndigits, weight, sign, dscale] = numericHead(p);
    if (sign == 0xC000) return "NaN";
    if (sign == 0xD000) return "Infinity";
    if (sign == 0xF000) return "-Infinity";
    if (len < 8 + 2 * std::size_t(std::max(ndigits, 0))) return {};
    auto digit = [&](int i) { return i >= 0 && i < ndigits ? int(be16(p + 8 + 2 * i)) : 0; };
    // Four decimal digits of a base-10000 digit; the leading ones only
    // where they are not zeros (one zero at least).
    auto put = [](std::string& out, int d, bool leading) {
        const char four[4] = {char('0' + d / 1000), char('0' + d / 100 % 10),
                              char('0' + d / 10 % 10), char('0' + d % 10)};
        int from = 0;
        if (leading)
            while (from < 3 && four[from] == '0')
                ++from;
        out.append(four + from, std::size_t(4 - from));
    };
    std::string out;
    out.reserve(std::size_t(std::max(weight + 1, 1)) * 4 + std::size_t(dscale) + 6);
    if (sign == 0x4000) out += '-';
    if (weight < 0)
        out += '0';
    else
        for (int i = 0; i <= weight; ++i)
            put(out, digit(i), i == 0);
    if (dscale > 0) {
        out += '.';
        const std::size_t point = out.size();
        for (int i = weight + 1; out.size() - point < std::size_t(dscale); ++i)
            put(out, digit(i), false);
        out.resize(point + std::size_t(dscale));
    }
    return out;
}

// A numeric of at most 15 significant digits, all of them at or after the
// point's place (so none a double would round), as the double its text
// gives: the digits and a power of ten are exact, and one division rounds
// once, as parsing the text does. False where the text must be read.
bool numericDouble(const char* p, std::size_t len, double* v) {
    // At most four base-10000 digits: 8 to 16 bytes.
    if (len < 8 || len > 16) return false;
    const auto [ndigits, weight, sign, dscale] = numericHead(p);
    if ((sign != 0 && sign != 0x4000) || ndigits < 0 || len != 8 + 2 * std::size_t(ndigits))
        return false;
    std::int64_t n = 0;
    int last = 0;
    for (int i = 0; i < ndigits; ++i) {
        last = be16(p + 8 + 2 * i);
        if (last > 9999) return false;
        n = n * 10000 + last;
    }
    // Decimal places the digits reach; none may be left of the units.
    const int places = 4 * (ndigits - weight - 1);
    if (n >= 1000000000000000LL || places < 0 || places > 22) return false;
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Digits past the scale would not be in the text. Fewer than four of
    // them (the usual scales of money and quantities) are the last digit's
    // lowest, which a division by a constant tells.
    switch (places - dscale) {
    case 1:
        if (last % 10 != 0) return false;
        break;
    case 2:
        if (last % 100 != 0) return false;
        break;
    case 3:
        if (last % 1000 != 0) return false;
        break;
    default:
        if (places > dscale + 15) return false;
        if (places > dscale) {
            std::int64_t cut = 1;
            for (int i = dscale; i < places; ++i)
                cut *= 10;
            if (n % cut != 0) return false;
        }
    }
    const double x = double(n) / kTens[places];
    *v = sign == 0x4000 ? -x : x;
    return true;
}
} // namespace

template <typename Take>
void PgColumnReader::eachValue(RecordStore& store, int col, const PGresult* r, int from, int to,
                               Take take) {
    for (int row = from; row < to; ++row) {
        // Only an empty value can be a null.
        const int len = PQgetlength(r, row, col);
        if (len == 0 && PQgetisnull(r, row, col))
            store.appendNull(col);
        else
            take(PQgetvalue(r, row, col), std::size_t(len));
    }
}

void PgColumnReader::appendBinaryRows(RecordStore& store, int col, const PGresult* r, int from,
                                      int to) const {
    // The common types in loops of their own; anything else, and any value
    // of an unexpected size, as appendBinary() reads it.
    auto other = [&](const char* s, std::size_t len) { appendBinary(store, col, s, len); };
    // Integers of `size` bytes, each read by `word`.
    auto integers = [&](std::size_t size, auto word) {
        eachValue(store, col, r, from, to, [&](const char* s, std::size_t len) {
            if (len == size)
                store.appendInt(col, word(s));
            else
                other(s, len);
        });
    };
    switch (binary_) {
    case Binary::Int4:
        return integers(4, [](const char* s) { return std::int64_t(std::int32_t(be32(s))); });
    case Binary::Int8:
        return integers(8, [](const char* s) { return std::int64_t(be64(s)); });
    case Binary::Double:
        return eachValue(store, col, r, from, to, [&](const char* s, std::size_t len) {
            if (len != 8) return other(s, len);
            const std::uint64_t bits = be64(s);
            double v = 0;
            std::memcpy(&v, &bits, sizeof v);
            store.appendDouble(col, v);
        });
    case Binary::Numeric:
        return eachValue(store, col, r, from, to, [&](const char* s, std::size_t len) {
            double v = 0;
            if (read_ == Read::Numeric && numericDouble(s, len, &v))
                store.appendDouble(col, v);
            else
                other(s, len);
        });
    case Binary::Stamp:
        return eachValue(store, col, r, from, to, [&](const char* s, std::size_t len) {
            if (len != 8) return other(s, len);
            const std::int64_t v = std::int64_t(be64(s));
            // Whole seconds after 2000: the rest (and infinity) as appendBinary() reads them.
            const std::int64_t days = v / kUsPerDay, us = v % kUsPerDay;
            if (v < 0 || us % 1000000 != 0 ||
                !store.appendStamp(col, days + kPgEpochDay,
                                   (days + kPgEpochDay) * 86400000 + us / 1000))
                other(s, len);
        });
    case Binary::Text:
        return eachValue(store, col, r, from, to,
                         [&](const char* s, std::size_t len) { store.appendText(col, s, len); });
    default:
        return eachValue(store, col, r, from, to, other);
    }
}

void PgColumnReader::appendBinary(RecordStore& store, int col, const char* s,
                                  std::size_t len) const {
    AppendSink sink{store, col};
    switch (binary_) {
    case Binary::Int2:
        if (len == 2) return sink.integer(std::int16_t(be16(s)));
        break;
    case Binary::Int4:
        if (len == 4) return sink.integer(std::int32_t(be32(s)));
        break;
    case Binary::Int8:
        if (len == 8) return sink.integer(std::int64_t(be64(s)));
        break;
    case Binary::Oid:
        if (len == 4) return sink.integer(be32(s));
        break;
    case Binary::Boolean:
        if (len == 1) return sink.integer(s[0] != 0);
        break;
    case Binary::Double:
        if (len == 8) {
            const std::uint64_t bits = be64(s);
            double v = 0;
            std::memcpy(&v, &bits, sizeof v);
            return sink.number(v);
        }
        break;
    case Binary::Numeric: {
        double v = 0;
        if (read_ == Read::Numeric && numericDouble(s, len, &v)) return sink.number(v);
        const std::string text = pgNumericText(s, len);
        if (!text.empty()) return read(sink, text.data(), text.size());
        break;
    }
    case Binary::Date: {
        if (len != 4) break;
        const std::int32_t days = std::int32_t(be32(s));
        if (days == std::numeric_limits<std::int32_t>::max()) return sink.text("infinity", 8);
        if (days == std::numeric_limits<std::int32_t>::min()) return sink.text("-infinity", 9);
        const std::int64_t julian = days + kPgEpochDay;
        if (store.appendStamp(col, julian, julian)) return;
        char text[48];
        return sink.text(text, std::size_t(pgDateText(julian, -1, text, sizeof text)));
    }
    case Binary::Stamp: {
        if (len != 8) break;
        const std::int64_t v = std::int64_t(be64(s));
        if (v == std::numeric_limits<std::int64_t>::max()) return sink.text("infinity", 8);
        if (v == std::numeric_limits<std::int64_t>::min()) return sink.text("-infinity", 9);
        std::int64_t days = v / kUsPerDay, us = v % kUsPerDay;
        if (us < 0) {
            us += kUsPerDay;
            --days;
        }
        const std::int64_t julian = days + kPgEpochDay;
        // Whole seconds are the common case; the store keeps anything finer
        // beside its word as the text, written as the server writes it.
        if (us % 1000000 == 0 && store.appendStamp(col, julian, julian * 86400000 + us / 1000))
            return;
        char text[64];
        return sink.text(text, std::size_t(pgDateText(julian, us, text, sizeof text)));
    }
    case Binary::Bytes:
        return sink.bytes(s, len);
    case Binary::Text:
        return sink.text(s, len);
    case Binary::None:
        break;
    }
    throw std::runtime_error("a value in binary form that its type does not allow");
}

} // namespace kelu::data
