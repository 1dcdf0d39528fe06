/*
 * Keeps query results column by column. Each column has a kind derived from its FieldType, per-row
 * null flags and one vector for that kind. Texts are copied into per-column arena blocks and
 * referenced by packed spans, and values a stored word would round keep their text as an exact
 * text beside the word. A write the kind cannot hold turns the whole column into QVariants.
 * appendRow() grows every column, while the appendOther* calls fill one column at a time and
 * dropUnended() trims back to complete rows. Dates and times travel as timecode integers, and rows
 * can be compared, copied between stores and folded into digests.
 */
#include "platform/data/RecordStore.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kelu::data {

namespace {
// Milliseconds in a day. A date-time code is a Julian day times this, plus the milliseconds since
// midnight.
constexpr std::int64_t kMsPerDay = 86400000;
// Text lives in blocks doubling from 4 KB to 2 MB, so a small result holds
// little more than its text; a longer text gets a block
// of its own and the length field's top value, the block's size standing for
// its length.
constexpr std::size_t kFirstBlock = std::size_t(4) << 10;
// For short texts each new block doubles the last one's size, from 4 KB up to this cap. The tenth
// block is the first to reach 2 MB.
constexpr std::size_t kBlockSize = std::size_t(2) << 20;
constexpr int kFieldBits = 21;
// A span packs three 21-bit fields into one word: the block index from bit 42, the offset from bit
// 21 and the length in the low bits. The all-ones length, 2097151, marks a text with a block of
// its own.
constexpr std::uint64_t kLongText = (std::uint64_t(1) << kFieldBits) - 1;
} // namespace

// Frees blocks that come from allocateBlock() and growBlock(), which use malloc and realloc.
void LargeFree::operator()(void* p) const {
    std::free(p);
}

// Resizes a block and keeps its bytes. A zero size still asks for one byte, so a null return
// always means failure. Failure throws std::bad_alloc, and realloc leaves the old block allocated.
void* growBlock(void* p, std::size_t bytes) {
    void* q = std::realloc(p, bytes ? bytes : 1);
    if (!q) throw std::bad_alloc();
    return q;
}

void* allocateBlock(std::size_t bytes) {
    // Plain pages: a huge page is zeroed whole when first touched, which
    // cost more than the page faults it saves while a large result is read.
    void* p = std::malloc(bytes ? bytes : 1);
    // Zero sizes were raised to one byte, so a null pointer here only means the allocation failed.
    if (!p) throw std::bad_alloc();
    return p;
}

namespace timecode {

std::int64_t fromDate(const QDate& d) {
    // A date's code is its Julian day number, so consecutive days get consecutive codes.
    return d.toJulianDay();
}
QDate toDate(std::int64_t v) {
    return QDate::fromJulianDay(v);
}

std::int64_t fromTime(const QTime& t) {
    return t.msecsSinceStartOfDay();
}
QTime toTime(std::int64_t v) {
    return QTime::fromMSecsSinceStartOfDay(int(v));
}

// Wall-clock time, independent of the time zone, so a stored 02:30 stays
// 02:30 on any workstation. Values come back without a zone (marked UTC),
// which also spares a time-zone lookup per value.
std::int64_t fromDateTime(const QDateTime& dt) {
    // Example: 2000-01-01 00:00:01.5 is Julian day 2451545, so its code is 2451545 × 86400000 +
    // 1500.
    return dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
}
QDateTime toDateTime(std::int64_t v) {
    // C++ division truncates toward zero, so a negative code leaves a negative remainder, which is
    // moved into the previous day. Example: v = -1 gives day 0 and ms -1, which is corrected to
    // day -1 at 86399999 ms (23:59:59.999).
    std::int64_t day = v / kMsPerDay;
    std::int64_t ms = v % kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

namespace {
// Reads exactly n decimal digits at pos. It fails, leaving *out untouched, when the text is too
// short or any of those characters is not a digit.
bool digits(std::string_view s, std::size_t pos, std::size_t n, int* out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

// Reads HH:MM, with optional :SS and fraction, to the very end of s. Trailing characters fail, as
// do an hour over 23 and a minute or second over 59. Fraction digits become milliseconds. Example:
// "12:34:56.7891" gives 45296789 ms and sets *finer, because the nonzero fourth digit is below
// what the code holds.
bool parseTime(std::string_view s, std::size_t pos, std::int64_t* ms, bool* finer) {
    int h = 0, m = 0, sec = 0, frac = 0;
    if (!digits(s, pos, 2, &h) || pos + 2 >= s.size() || s[pos + 2] != ':' ||
        !digits(s, pos + 3, 2, &m))
        return false;
    std::size_t p = pos + 5;
    if (p < s.size() && s[p] == ':') {
        if (!digits(s, p + 1, 2, &sec)) return false;
        p += 3;
        if (p < s.size() && s[p] == '.') {
            std::size_t q = p + 1;
            // Scales 100, 10 and 1 weight the first three fraction digits. From the fourth digit
            // on the scale stays 0, so extra digits add nothing.
            int scale = 100;
            while (q < s.size() && s[q] >= '0' && s[q] <= '9') {
                if (scale == 0 && s[q] != '0') *finer = true;
                frac += (s[q] - '0') * scale;
                scale /= 10;
                ++q;
            }
            p = q;
        }
    }
    if (p != s.size() || h > 23 || m > 59 || sec > 59) return false;
    *ms = ((h * 60 + m) * 60 + sec) * 1000LL + frac;
    return true;
}
} // namespace

// Reads YYYY-MM-DD, a time, or a date followed by ' ' or 'T' and a time, after dropping trailing
// spaces. The date must be a real calendar day, so 2024-02-30 fails. For a Date column the time
// part is checked but dropped, so "2024-01-02 00:00:00" reads as that day. A null finer is pointed
// at a local, so callers may pass none.
bool parse(FieldType type, std::string_view s, std::int64_t* out, bool* finer) {
    bool cut = false;
    if (!finer) finer = &cut;
    *finer = false;
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (type == FieldType::Time) return parseTime(s, 0, out, finer);
    int y = 0, mo = 0, d = 0;
    // digits() only proves four characters, so the size check guards the reads of s[4] and s[7]
    // that follow it.
    if (!digits(s, 0, 4, &y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, &mo) ||
        s[7] != '-' || !digits(s, 8, 2, &d))
        return false;
    const QDate date(y, mo, d);
    if (!date.isValid()) return false;
    std::int64_t ms = 0;
    if (s.size() > 10) {
        if ((s[10] != ' ' && s[10] != 'T') || !parseTime(s, 11, &ms, finer)) return false;
    }
    if (type == FieldType::Date) {
        *out = date.toJulianDay();
    } else {
        *out = date.toJulianDay() * kMsPerDay + ms;
    }
    return true;
}

// Writes a code in the form parse() reads back: YYYY-MM-DD, HH:MM:SS, or YYYY-MM-DD HH:MM:SS with
// .mmm added only when the milliseconds are not zero. Times drop their milliseconds. It returns
// the length written, as snprintf does.
int format(FieldType type, std::int64_t v, char* out, std::size_t size) {
    if (type == FieldType::Time) {
        const std::int64_t s = v / 1000;
        return std::snprintf(out, size, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60),
                             int(s % 60));
    }
    std::int64_t day = type == FieldType::Date ? v : v / kMsPerDay;
    std::int64_t ms = type == FieldType::Date ? 0 : v % kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    // The civil date of a day, worked out here instead of through QDate: a
    // save formats every date it binds. Years before 1 (Qt has no year 0)
    // go through QDate.
    const std::int64_t z = day - 2440588 + 719468; // days since 0000-03-01
    // Trace for z = 0: era 0, doe 0, yoe 0, doy 0 and mp 0, which gives day 1, month 3 and year 0.
    // That is the 0000-03-01 the count starts from, and because its year is below 1 it then goes
    // through QDate. The era uses floor division so negative z still gives a doe in range.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    int d = int(doy - (153 * mp + 2) / 5 + 1);
    int m = int(mp < 10 ? mp + 3 : mp - 9);
    int y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
    if (y < 1) QDate::fromJulianDay(day).getDate(&y, &m, &d);
    const std::int64_t s = ms / 1000;
    // The common case written digit by digit: a save formats every date it binds.
    if (y >= 0 && y <= 9999 && size >= 24) {
        auto put = [](char* p, int v, int width) {
            for (int i = width - 1; i >= 0; --i, v /= 10)
                p[i] = char('0' + v % 10);
        };
        put(out, y, 4);
        out[4] = '-';
        put(out + 5, m, 2);
        out[7] = '-';
        put(out + 8, d, 2);
        if (type == FieldType::Date) {
            out[10] = '\0';
            return 10;
        }
        out[10] = ' ';
        put(out + 11, int(s / 3600), 2);
        out[13] = ':';
        put(out + 14, int(s / 60 % 60), 2);
        out[16] = ':';
        put(out + 17, int(s % 60), 2);
        if (ms % 1000 == 0) {
            out[19] = '\0';
            return 19;
        }
        out[19] = '.';
        put(out + 20, int(ms % 1000), 3);
        out[23] = '\0';
        return 23;
    }
    if (type == FieldType::Date) return std::snprintf(out, size, "%04d-%02d-%02d", y, m, d);
    if (ms % 1000)
        return std::snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d,
                             int(s / 3600), int(s / 60 % 60), int(s % 60), int(ms % 1000));
    return std::snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, int(s / 3600),
                         int(s / 60 % 60), int(s % 60));
}

// Says whether text that parse() accepted is exactly what format() would write for v, judged by
// length and separator alone. "2024-01-02 03:04:05.000" is not, because format() leaves out a zero
// fraction. A 'T' separator, a Date text with a time part and "12:34:56.5" in a Time column are
// not either.
bool canonical(FieldType type, std::string_view s, std::int64_t v) {
    switch (type) {
    case FieldType::Date:
        return s.size() == 10;
    case FieldType::Time:
        return s.size() == 8;
    default:
        if (s.size() < 19 || s[10] != ' ') return false;
        return s.size() == 19 || (s.size() == 23 && s[19] == '.' && v % 1000 != 0);
    }
}

} // namespace timecode

namespace {
// Significant digits of a decimal number's text; a double holds 15 exactly.
int significantDigits(std::string_view s) {
    // Counts digits after any leading zeros, stopping at an exponent. "0.00123" has 3 and
    // "12345678901234567.5" has 18.
    int n = 0;
    bool leading = true;
    for (char ch : s) {
        if (ch == 'e' || ch == 'E') break;
        if (ch < '0' || ch > '9') continue;
        if (leading && ch == '0') continue;
        leading = false;
        ++n;
    }
    return n;
}
// Texts with more significant digits than this also keep their text, since the double would round
// them.
constexpr int kExactDigits = 15;
} // namespace

// Booleans, dates, times and date-times all live in the integer store, as 0/1 or as timecode
// codes. Unknown and any type not listed fall back to QVariant.
RecordStore::Kind RecordStore::kindFor(FieldType t) {
    switch (t) {
    case FieldType::Integer:
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return Kind::Int;
    case FieldType::Float:
        return Kind::Double;
    case FieldType::String:
    case FieldType::Memo:
        return Kind::Text;
    case FieldType::Blob:
        return Kind::Blob;
    case FieldType::Unknown:
        return Kind::Variant;
    }
    return Kind::Variant;
}

// Drops every column, text arenas included, along with the row count.
void RecordStore::clear() {
    columns_.clear();
    rows_ = 0;
}

// A column added to a store that already has rows starts with rows_ nulls, so it is as long as the
// complete rows.
void RecordStore::addColumn(FieldType type) {
    Column c;
    c.type = type;
    c.kind = kindFor(type);
    c.nulls.resize(rows_, true);
    switch (c.kind) {
    case Kind::Int:
        c.ints.resize(rows_);
        break;
    case Kind::Double:
        c.doubles.resize(rows_);
        break;
    case Kind::Text:
        c.spans.resize(rows_);
        break;
    case Kind::Blob:
        c.blobs.resize(rows_);
        break;
    case Kind::Variant:
        c.variants.resize(rows_);
        break;
    }
    columns_.push_back(std::move(c));
}

// Only the blob and variant vectors are reserved here.
void RecordStore::reserve(std::size_t rows) {
    for (Column& c : columns_) {
        if (c.kind == Kind::Blob) c.blobs.reserve(rows);
        if (c.kind == Kind::Variant) c.variants.reserve(rows);
    }
}

// Adds one null slot to every column and returns the new row's index, which is the row count
// before it.
std::size_t RecordStore::appendRow() {
    for (Column& c : columns_) {
        c.nulls.push_back(true);
        switch (c.kind) {
        case Kind::Int:
            c.ints.push_back(0);
            break;
        case Kind::Double:
            c.doubles.push_back(0);
            break;
        case Kind::Text:
            c.spans.push_back(0);
            break;
        case Kind::Blob:
            c.blobs.emplace_back();
            break;
        case Kind::Variant:
            c.variants.emplace_back();
            break;
        }
    }
    return rows_++;
}

namespace {
// Adds a null flag and an empty slot in the kind's own vector, so both stay the same length.
template <typename Column> void pushDefault(Column& c, RecordStore::Kind kind) {
    c.nulls.push_back(true);
    switch (kind) {
    case RecordStore::Kind::Int:
        c.ints.push_back(0);
        break;
    case RecordStore::Kind::Double:
        c.doubles.push_back(0);
        break;
    case RecordStore::Kind::Text:
        c.spans.push_back(0);
        break;
    case RecordStore::Kind::Blob:
        c.blobs.emplace_back();
        break;
    case RecordStore::Kind::Variant:
        c.variants.emplace_back();
        break;
    }
}
} // namespace

// The appendOther*, appendBlob and appendVariant calls fill one column at a time and leave rows_
// unchanged. The row they write is that column's new last slot, and dropUnended() removes any slot
// beyond rows_.
void RecordStore::appendOtherNull(int col) {
    pushDefault(columns_[col], columns_[col].kind);
}

void RecordStore::appendOtherInt(int col, std::int64_t v) {
    pushDefault(columns_[col], columns_[col].kind);
    setInt(columns_[col].nulls.size() - 1, col, v);
}

void RecordStore::appendOtherDouble(int col, double v) {
    pushDefault(columns_[col], columns_[col].kind);
    setDouble(columns_[col].nulls.size() - 1, col, v);
}

// Dates a stored word holds exactly go straight to their place: a large
// result is mostly these and texts.
void RecordStore::appendOtherText(int col, const char* utf8, std::size_t len) {
    Column& c = columns_[col];
    std::int64_t v = 0;
    bool inForm = false;
    // Only a canonical date text takes this path: the code is stored alone, with no exact text.
    // Any other text goes through setTextAsRead().
    if (readStamp(c, std::string_view(utf8, len), &v, &inForm) && inForm) {
        c.ints.push_back(v);
        c.nulls.push_back(false);
        return;
    }
    pushDefault(c, c.kind);
    setTextAsRead(c.nulls.size() - 1, col, utf8, len);
}

// Succeeds only for Date, Time and DateTime columns still held as integers, and only for text
// parse() reads to the millisecond. *inForm then says whether format() would write that text back
// unchanged.
bool RecordStore::readStamp(const Column& c, std::string_view text, std::int64_t* v, bool* inForm) {
    if (c.kind != Kind::Int ||
        (c.type != FieldType::DateTime && c.type != FieldType::Date && c.type != FieldType::Time))
        return false;
    bool finer = false;
    if (!timecode::parse(c.type, text, v, &finer) || finer) return false;
    *inForm = timecode::canonical(c.type, text, *v);
    return true;
}

void RecordStore::appendBlob(int col, const void* data, std::size_t len) {
    Column& c = columns_[col];
    pushDefault(c, c.kind);
    setBlobAsRead(c.nulls.size() - 1, col, data, len);
}

void RecordStore::setTextAsRead(std::size_t row, int col, const char* utf8, std::size_t len) {
    Column& c = columns_[col];
    std::int64_t v = 0;
    bool inForm = false;
    const std::string_view text(utf8, len);
    // Example: "2024-01-02 03:04:05.000" in a DateTime column stores the code and keeps the text
    // as its exact text. A canonical date, text that does not parse, and columns of other types
    // all go to setText().
    if (readStamp(c, text, &v, &inForm) && !inForm) {
        // Shown as the date it is, found again by the text stored.
        dropExact(c, row);
        c.ints[row] = v;
        c.exact[row] = std::string(text);
        c.nulls.set(row, false);
        return;
    }
    setText(row, col, utf8, len);
}

void RecordStore::setBlobAsRead(std::size_t row, int col, const void* data, std::size_t len) {
    Column& c = columns_[col];
    if (c.kind == Kind::Text) {
        // Bytes in a text column stay bytes, which is what the engine compares.
        dropExact(c, row);
        // The column becomes Variant, with every earlier row converted, before this row's bytes
        // are stored.
        toVariant(col);
        columns_[col].variants[row] = QByteArray(static_cast<const char*>(data), qsizetype(len));
        columns_[col].nulls.set(row, false);
        return;
    }
    setBlob(row, col, data, len);
}

void RecordStore::appendVariant(int col, const QVariant& v) {
    Column& c = columns_[col];
    pushDefault(c, c.kind);
    setVariant(c.nulls.size() - 1, col, v);
}

// A null or invalid QVariant becomes a null. Any other value first turns the whole column into a
// Variant column.
void RecordStore::setVariant(std::size_t row, int col, const QVariant& v) {
    if (v.isNull() || !v.isValid()) {
        setNull(row, col);
        return;
    }
    toVariant(col);
    columns_[col].variants[row] = v;
    columns_[col].nulls.set(row, false);
}

// Int, Double and Text slots keep their old words under the null flag, while blob and variant
// slots are emptied.
void RecordStore::setNull(std::size_t row, int col) {
    Column& c = columns_[col];
    dropExact(c, row);
    c.nulls.set(row, true);
    if (c.kind == Kind::Blob) c.blobs[row].clear();
    if (c.kind == Kind::Variant) c.variants[row] = QVariant();
}

void RecordStore::setInt(std::size_t row, int col, std::int64_t v) {
    Column& c = columns_[col];
    dropExact(c, row);
    switch (c.kind) {
    case Kind::Int:
        // Booleans store 0 or 1, so 5 is kept as 1.
        if (c.type == FieldType::Boolean) v = v != 0;
        if (c.type == FieldType::Date || c.type == FieldType::DateTime ||
            c.type == FieldType::Time) {
            // A number in a date column is not a date we can read: keep it as it is.
            toVariant(col);
            c.variants[row] = QVariant(qlonglong(v));
            break;
        }
        c.ints[row] = v;
        break;
    case Kind::Double:
        c.doubles[row] = double(v);
        break;
    // Text columns get the decimal text, so 42 is stored as "42".
    case Kind::Text: {
        const QByteArray t = QByteArray::number(qlonglong(v));
        setTextSpan(c, row, t.constData(), std::size_t(t.size()));
        break;
    }
    case Kind::Blob:
        c.blobs[row] = QByteArray::number(qlonglong(v));
        break;
    case Kind::Variant:
        c.variants[row] = QVariant(qlonglong(v));
        break;
    }
    c.nulls.set(row, false);
}

void RecordStore::setDouble(std::size_t row, int col, double v) {
    Column& c = columns_[col];
    dropExact(c, row);
    switch (c.kind) {
    case Kind::Double:
        c.doubles[row] = v;
        break;
    case Kind::Text: {
        // Written with fifteen significant digits in 'g' form, so 0.1 is stored as "0.1" and not
        // as its longer binary expansion.
        const QByteArray t = QByteArray::number(v, 'g', 15);
        setTextSpan(c, row, t.constData(), std::size_t(t.size()));
        break;
    }
    case Kind::Int:
        // Only an Integer column takes a whole double, so 3.0 is stored as 3. A value like 3.5, or
        // any double in a Boolean or date column, turns the column into Variant.
        if (c.type == FieldType::Integer && v == double(std::int64_t(v))) {
            c.ints[row] = std::int64_t(v);
            break;
        }
        toVariant(col);
        c.variants[row] = v;
        break;
    case Kind::Blob:
        toVariant(col);
        c.variants[row] = v;
        break;
    case Kind::Variant:
        c.variants[row] = v;
        break;
    }
    c.nulls.set(row, false);
}

void RecordStore::setTextSpan(Column& c, std::size_t row, const char* utf8, std::size_t len) {
    c.spans[row] = placeText(c, utf8, len);
}

// Copies text into the column's arena and returns its span. Text of kLongText bytes or more gets a
// block of exactly its length. Shorter text goes at blockUsed in the last block, or starts a new
// block when it would not fit.
std::uint64_t RecordStore::placeText(Column& c, const char* utf8, std::size_t len) {
    if (len >= kLongText) {
        c.blocks.push_back(makeBlock<char>(len));
        c.blockSizes.push_back(len);
        std::memcpy(c.blocks.back().get(), utf8, len);
        // The next short text must not share the dedicated block.
        c.blockUsed = len;
        // The offset bits stay 0, and textIn() reads the whole block by its recorded size.
        return (std::uint64_t(c.blocks.size() - 1) << (2 * kFieldBits)) | kLongText;
    }
    // The new block is 4 KB at first, then twice the last block's size with a 2 MB cap, and never
    // smaller than the text itself.
    if (c.blocks.empty() || c.blockUsed + len > c.blockSizes.back()) {
        std::size_t size = kFirstBlock;
        if (!c.blockSizes.empty())
            size = std::min(kBlockSize, std::max(size, c.blockSizes.back() * 2));
        // A text longer than the next block would have been still fits a
        // block of its own size (below kLongText, so its offsets stay in range).
        size = std::max(size, len);
        c.blocks.push_back(makeBlock<char>(size));
        c.blockSizes.push_back(size);
        c.blockUsed = 0;
    }
    std::memcpy(c.blocks.back().get() + c.blockUsed, utf8, len);
    const std::uint64_t span = (std::uint64_t(c.blocks.size() - 1) << (2 * kFieldBits)) |
                               (std::uint64_t(c.blockUsed) << kFieldBits) | len;
    c.blockUsed += len;
    return span;
}

// Stores UTF-8 text in the column's own form when it parses. Otherwise the column becomes Variant
// and keeps the text as a QString.
void RecordStore::setText(std::size_t row, int col, const char* utf8, std::size_t len) {
    Column& c = columns_[col];
    dropExact(c, row);
    switch (c.kind) {
    case Kind::Text:
        setTextSpan(c, row, utf8, len);
        break;
    case Kind::Int: {
        std::int64_t v = 0;
        if (c.type == FieldType::Date || c.type == FieldType::DateTime ||
            c.type == FieldType::Time) {
            bool finer = false;
            // Text with digits below a millisecond is not rounded into a code; like unparsed text,
            // it falls through to the Variant path.
            if (timecode::parse(c.type, std::string_view(utf8, len), &v, &finer) && !finer) {
                c.ints[row] = v;
                break;
            }
        } else {
            bool ok = false;
            // Surrounding whitespace is trimmed first, so " 12 " reads as 12. "12a" fails, and the
            // column turns Variant.
            v = QByteArray(utf8, qsizetype(len)).trimmed().toLongLong(&ok);
            if (ok) {
                c.ints[row] = c.type == FieldType::Boolean ? v != 0 : v;
                break;
            }
        }
        toVariant(col);
        columns_[col].variants[row] = QString::fromUtf8(utf8, qsizetype(len));
        break;
    }
    case Kind::Double: {
        bool ok = false;
        const QByteArray text = QByteArray(utf8, qsizetype(len)).trimmed();
        const double v = text.toDouble(&ok);
        if (ok) {
            c.doubles[row] = v;
            // Example: "12345678901234567.5" has 18 significant digits, so its text is kept beside
            // the rounded double.
            if (significantDigits(std::string_view(text.constData(), std::size_t(text.size()))) >
                kExactDigits)
                c.exact[row] = text.toStdString();
            break;
        }
        toVariant(col);
        columns_[col].variants[row] = QString::fromUtf8(utf8, qsizetype(len));
        break;
    }
    case Kind::Blob:
        c.blobs[row] = QByteArray(utf8, qsizetype(len));
        break;
    case Kind::Variant:
        c.variants[row] = QString::fromUtf8(utf8, qsizetype(len));
        break;
    }
    columns_[col].nulls.set(row, false);
}

void RecordStore::setBlob(std::size_t row, int col, const void* data, std::size_t len) {
    Column& c = columns_[col];
    dropExact(c, row);
    const QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    if (c.kind == Kind::Blob) {
        c.blobs[row] = bytes;
    } else if (c.kind == Kind::Text) {
        setTextSpan(c, row, bytes.constData(), len);
    } else {
        toVariant(col);
        columns_[col].variants[row] = bytes;
    }
    columns_[col].nulls.set(row, false);
}

void RecordStore::setValue(std::size_t row, int col, const QVariant& v) {
    if (v.isNull() || !v.isValid()) {
        setNull(row, col);
        return;
    }
    Column& c = columns_[col];
    dropExact(c, row);
    if (c.kind == Kind::Variant) {
        c.variants[row] = v;
        c.nulls.set(row, false);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::ULongLong:
        setInt(row, col, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        setDouble(row, col, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        setBlob(row, col, b.constData(), std::size_t(b.size()));
        return;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        // Integer and Boolean columns, and text and blob ones, get the date's string form through
        // setText() below.
        if (c.kind == Kind::Int && c.type != FieldType::Integer && c.type != FieldType::Boolean) {
            if (c.type == FieldType::Date)
                c.ints[row] = timecode::fromDate(v.toDate());
            else if (c.type == FieldType::Time)
                c.ints[row] = timecode::fromTime(v.toTime());
            else if (v.typeId() == QMetaType::QDate)
                c.ints[row] = timecode::fromDateTime(v.toDate().startOfDay());
            else
                c.ints[row] = timecode::fromDateTime(v.toDateTime());
            c.nulls.set(row, false);
            return;
        }
        break;
    default:
        break;
    }
    // Every other value, a QString among them, is stored by its string form and parsed by
    // setText() for the column's kind.
    const QByteArray t = v.toString().toUtf8();
    setText(row, col, t.constData(), std::size_t(t.size()));
}

std::string_view RecordStore::textAt(std::size_t row, int col) const {
    return textIn(columns_[col], row);
}

// A span of 0 in a column with no blocks yet reads as empty text. Example: (1 << 42) | (100 << 21)
// | 5 reads 5 bytes at offset 100 of block 1.
std::string_view RecordStore::textIn(const Column& c, std::size_t row) {
    const std::uint64_t span = c.spans[row];
    if (c.blocks.empty()) return {};
    const std::size_t block = span >> (2 * kFieldBits);
    const std::uint64_t len = span & kLongText;
    // A long text's length is its block's size, because the length field holds only the marker.
    if (len == kLongText) return std::string_view(c.blocks[block].get(), c.blockSizes[block]);
    return std::string_view(c.blocks[block].get() + ((span >> kFieldBits) & kLongText), len);
}

// A null gives an invalid QVariant. Integer codes turn into QDate, QTime or QDateTime by column
// type, and a Boolean turns into bool.
QVariant RecordStore::value(std::size_t row, int col) const {
    const Column& c = columns_[col];
    if (c.nulls.get(row)) return QVariant();
    switch (c.kind) {
    case Kind::Int:
        switch (c.type) {
        case FieldType::Boolean:
            return c.ints[row] != 0;
        case FieldType::Date:
            return timecode::toDate(c.ints[row]);
        case FieldType::Time:
            return timecode::toTime(c.ints[row]);
        case FieldType::DateTime:
            return timecode::toDateTime(c.ints[row]);
        default:
            return qlonglong(c.ints[row]);
        }
    case Kind::Double:
        return c.doubles[row];
    case Kind::Text: {
        const std::string_view t = textAt(row, col);
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    case Kind::Blob:
        return c.blobs[row];
    case Kind::Variant:
        return c.variants[row];
    }
    return QVariant();
}

// When the row has an exact text, it comes back as a QString in place of the rounded value.
QVariant RecordStore::exactValue(std::size_t row, int col) const {
    if (const std::string* t = exactText(row, col)) return QString::fromStdString(*t);
    return value(row, col);
}

// Nulls sort before any value and equal each other. Int columns compare codes, which keeps dates
// and times in time order, and texts compare by bytes. Variants that Qt's ordering cannot rank
// fall back to comparing their string forms.
int RecordStore::compare(std::size_t a, std::size_t b, int col) const {
    const Column& c = columns_[col];
    const bool na = c.nulls.get(a), nb = c.nulls.get(b);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    switch (c.kind) {
    case Kind::Int:
        return c.ints[a] < c.ints[b] ? -1 : (c.ints[a] > c.ints[b] ? 1 : 0);
    case Kind::Double:
        return c.doubles[a] < c.doubles[b] ? -1 : (c.doubles[a] > c.doubles[b] ? 1 : 0);
    case Kind::Text: {
        const int r = textAt(a, col).compare(textAt(b, col));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case Kind::Blob: {
        const int r = c.blobs[a].compare(c.blobs[b]);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case Kind::Variant: {
        const auto r = QVariant::compare(c.variants[a], c.variants[b]);
        if (r == QPartialOrdering::Less) return -1;
        if (r == QPartialOrdering::Greater) return 1;
        if (r == QPartialOrdering::Equivalent) return 0;
        return c.variants[a].toString().compare(c.variants[b].toString());
    }
    }
    return 0;
}

// Each row's exactValue() is taken before the exact texts and typed vectors are cleared, so every
// row keeps its value and an exact text becomes that row's QString. A setter that calls this then
// writes into the variants slot.
void RecordStore::toVariant(int col) {
    Column& c = columns_[col];
    if (c.kind == Kind::Variant) return;
    std::vector<QVariant> vs(c.nulls.size());
    for (std::size_t r = 0; r < c.nulls.size(); ++r)
        vs[r] = exactValue(r, col);
    c.exact.clear();
    c.kind = Kind::Variant;
    c.variants = std::move(vs);
    c.ints.clear();
    c.doubles.clear();
    c.spans.clear();
    c.blocks.clear();
    c.blockSizes = {};
    c.blockUsed = 0;
    c.blobs = {};
}

// Cuts every column back to rows_, dropping values appended past the last complete row along with
// their exact texts.
void RecordStore::dropUnended() {
    for (Column& c : columns_) {
        c.nulls.truncate(rows_);
        c.ints.truncate(rows_);
        c.doubles.truncate(rows_);
        // The texts' bytes stay in the arena, unreferenced.
        c.spans.truncate(rows_);
        if (c.blobs.size() > rows_) c.blobs.resize(rows_);
        if (c.variants.size() > rows_) c.variants.resize(rows_);
        std::erase_if(c.exact, [&](const auto& e) { return e.first >= rows_; });
    }
}

// Gives back spare capacity in the blob and variant vectors only.
void RecordStore::compact() {
    for (Column& c : columns_) {
        c.blobs.shrink_to_fit();
        c.variants.shrink_to_fit();
    }
}

namespace {
// Folded in for a null, so that a null and a stored 0 give different words.
constexpr std::uint64_t kNullWord = 0x9e3779b97f4a7c15ULL;

std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
std::uint64_t load4(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
// Multiplies, then folds the high half into the low half, so each input bit spreads over the word.
std::uint64_t mix(std::uint64_t h) {
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 32);
}

// Bytes as one word. Short texts, which most are, take a few loads that may
// overlap and never reach past the end: every row read through a server
// cursor is folded, so no byte-wise copy of a length only known here.
std::uint64_t bytesWord(const char* s, std::size_t len) {
    // The length seeds a, so texts whose sampled bytes agree but whose lengths differ, such as "a"
    // and "aa", still give different words.
    std::uint64_t a = (len + 1) * kNullWord, b = 0;
    std::uint64_t x = 0, y = 0;
    if (len >= 8) {
        const char* p = s;
        std::size_t n = len;
        // Example with 20 bytes: one 16-byte round leaves n = 4. y then loads bytes 12 to 19, and
        // x takes the same value as y.
        for (; n > 16; p += 16, n -= 16) {
            a = mix(a ^ load8(p));
            b = mix(b ^ load8(p + 8));
        }
        // What is left, 1 to 16 bytes, within the last 16 (or all) of them.
        y = load8(s + len - 8);
        x = n > 8 ? load8(p) : y;
    } else if (len >= 4) {
        // For 4 to 7 bytes the first four and the last four are taken, and they overlap whenever
        // the length is under 8.
        x = load4(s) << 32 | load4(s + len - 4);
    } else if (len > 0) {
        const auto* u = reinterpret_cast<const unsigned char*>(s);
        // For 1 to 3 bytes the first, middle and last bytes are taken; with 2 bytes the middle
        // byte is the last one.
        x = std::uint64_t(u[0]) << 16 | std::uint64_t(u[len / 2]) << 8 | u[len - 1];
    }
    a = mix(a ^ x);
    b = mix(b ^ y ^ 0xc4ceb9fe1a85ec53ULL);
    return a ^ (b >> 1 | b << 63);
}
} // namespace

// Folds rows [from, to) into digest. Each row's hash is built from every column's word, with that
// row's exact text folded in first. An empty range returns digest unchanged.
std::size_t RecordStore::foldRowDigests(std::size_t from, std::size_t to,
                                        std::size_t digest) const {
    if (to <= from) return digest;
    // Column by column: each column's kind is looked at once, and its
    // values are read in the order they lie.
    std::vector<std::uint64_t> hs(to - from, 0xcbf29ce484222325ULL);
    for (int col = 0; col < columnCount(); ++col) {
        const Column& c = columns_[col];
        const bool exact = !c.exact.empty();
        auto fold = [&](auto wordOf) {
            for (std::size_t row = from; row < to; ++row) {
                std::uint64_t& h = hs[row - from];
                std::uint64_t word = kNullWord;
                if (!c.nulls.get(row)) {
                    word = wordOf(row);
                    if (exact)
                        if (const std::string* e = exactText(row, col))
                            h = mix(h ^ bytesWord(e->data(), e->size()));
                }
                // Adding col makes equal words in different columns count apart, so moving a value
                // to another column changes the hash.
                h = mix(h ^ word) + std::uint64_t(col);
            }
        };
        switch (c.kind) {
        case Kind::Int:
            fold([&](std::size_t row) { return std::uint64_t(c.ints[row]); });
            break;
        case Kind::Double:
            fold([&](std::size_t row) {
                std::uint64_t word;
                // The double's bits are folded as they are, so 0.0 and -0.0 give different words.
                std::memcpy(&word, &c.doubles[row], sizeof word);
                return word;
            });
            break;
        case Kind::Text:
            fold([&](std::size_t row) {
                const std::string_view t = textIn(c, row);
                return bytesWord(t.data(), t.size());
            });
            break;
        case Kind::Blob:
            fold([&](std::size_t row) {
                return bytesWord(c.blobs[row].constData(), std::size_t(c.blobs[row].size()));
            });
            break;
        case Kind::Variant:
            fold([&](std::size_t row) {
                // A variant is folded by its UTF-8 string form.
                const QByteArray t = c.variants[row].toString().toUtf8();
                return bytesWord(t.constData(), std::size_t(t.size()));
            });
            break;
        }
    }
    // Rows are combined in order, so the same rows in another order give another digest.
    for (std::uint64_t h : hs)
        digest = (digest ^ h) * 0x100000001b3ULL + 1;
    return digest;
}

// Counts each text arena at its full block sizes, unreferenced bytes included, and the blob and
// variant vectors by capacity. Heap data held inside a QVariant is not counted.
std::size_t RecordStore::memoryBytes() const {
    std::size_t total = sizeof(*this);
    for (const Column& c : columns_) {
        std::size_t arena = 0;
        for (std::size_t b : c.blockSizes)
            arena += b;
        total += sizeof(Column) + c.nulls.memoryBytes() + c.ints.memoryBytes() +
                 c.doubles.memoryBytes() + c.spans.memoryBytes() + arena +
                 c.blobs.capacity() * sizeof(QByteArray) + c.variants.capacity() * sizeof(QVariant);
        for (const QByteArray& b : c.blobs)
            total += std::size_t(b.capacity());
    }
    return total;
}

} // namespace kelu::data

namespace kelu::data {

// With no conversion where both columns hold the same kind.
void RecordStore::copyValue(const RecordStore& from, std::size_t fromRow, std::size_t toRow,
                            int col) {
    if (from.isNull(fromRow, col)) {
        setNull(toRow, col);
        return;
    }
    const auto kind = from.columnKind(col);
    // A value kept beside its stored word as its text goes over as that
    // text, which this column keeps beside the same word.
    if (const std::string* exact = from.exactText(fromRow, col)) {
        // With the same kind, the text is read again here, which restores the same word and exact
        // text. A column of another kind gets the text as a QString through setValue().
        if (kind == columnKind(col))
            setTextAsRead(toRow, col, exact->data(), exact->size());
        else
            setValue(toRow, col, from.exactValue(fromRow, col));
        return;
    }
    // Int, Double and Text of the same kind copy their words. Blob and Variant go through value()
    // below.
    if (kind == columnKind(col)) {
        switch (kind) {
        case Kind::Int:
            setRawInt(toRow, col, from.intAt(fromRow, col));
            return;
        case Kind::Double:
            setDouble(toRow, col, from.doubleAt(fromRow, col));
            return;
        case Kind::Text: {
            const std::string_view t = from.textAt(fromRow, col);
            setText(toRow, col, t.data(), t.size());
            return;
        }
        default:
            break;
        }
    }
    // A Variant source goes through setVariant(), which keeps the value's own type. Every other
    // source converts through setValue().
    if (kind == Kind::Variant)
        setVariant(toRow, col, from.value(fromRow, col));
    else
        setValue(toRow, col, from.value(fromRow, col));
}

// Both stores must have the same columns in the same order, because from.columns_ is indexed by
// this store's column count. Returns the index of the first appended row.
std::size_t RecordStore::appendRowsFrom(const RecordStore& from, const std::size_t* rows,
                                        std::size_t n) {
    const std::size_t first = rows_;
    // Column by column: one look at each column's kind, then its values in a
    // row. A column of another kind or with exact texts goes through
    // copyValue(), once the rows are there.
    std::vector<int> rest;
    for (int col = 0; col < columnCount(); ++col) {
        Column& c = columns_[std::size_t(col)];
        const Column& f = from.columns_[std::size_t(col)];
        const bool direct = f.kind == c.kind && f.exact.empty() &&
                            (f.kind == Kind::Int || f.kind == Kind::Double || f.kind == Kind::Text);
        if (!direct) rest.push_back(col);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t r = rows[i];
            // Direct columns copy words, or copy texts into this store's arena. Every other column
            // gets a null placeholder now, which copyValue() fills below.
            if (!direct || f.nulls.get(r)) {
                pushDefault(c, c.kind);
                continue;
            }
            switch (c.kind) {
            case Kind::Int:
                c.ints.push_back(f.ints[r]);
                break;
            case Kind::Double:
                c.doubles.push_back(f.doubles[r]);
                break;
            default: {
                const std::string_view t = from.textAt(r, col);
                c.spans.push_back(placeText(c, t.data(), t.size()));
                break;
            }
            }
            c.nulls.push_back(false);
        }
    }
    rows_ += n;
    // copyValue() writes row first + i from rows[i] into the placeholder slots pushed above.
    for (int col : rest)
        for (std::size_t i = 0; i < n; ++i)
            copyValue(from, rows[i], first + i, col);
    return first;
}

// Two nulls match. When either side keeps an exact text, both must have one and the texts must be
// equal. Otherwise the column kinds must match, so 5 in an Int column and 5.0 in a Double column
// differ.
bool RecordStore::sameValue(const RecordStore& other, std::size_t otherRow, std::size_t row,
                            int col) const {
    const bool a = isNull(row, col), b = other.isNull(otherRow, col);
    if (a || b) return a == b;
    const std::string* ea = exactText(row, col);
    const std::string* eb = other.exactText(otherRow, col);
    if (ea || eb) return ea && eb && *ea == *eb;
    if (columnKind(col) != other.columnKind(col)) return false;
    switch (columnKind(col)) {
    case Kind::Int:
        return intAt(row, col) == other.intAt(otherRow, col);
    case Kind::Double:
        return doubleAt(row, col) == other.doubleAt(otherRow, col);
    case Kind::Text:
        return textAt(row, col) == other.textAt(otherRow, col);
    case Kind::Blob:
        return columns_[col].blobs[row] == other.columns_[col].blobs[otherRow];
    case Kind::Variant:
        return columns_[col].variants[row] == other.columns_[col].variants[otherRow];
    }
    return false;
}

} // namespace kelu::data
