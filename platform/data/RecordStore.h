#pragma once

#include "platform/data/Types.h"

#include <QByteArray>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace kelu::data {

// The blocks a store's columns grow by.
struct LargeFree {
    void operator()(void* p) const;
};
void* allocateBlock(std::size_t bytes);
// The block at p made `bytes` long, its contents kept; p is then no longer
// valid. On failure p stays as it was and std::bad_alloc is thrown.
void* growBlock(void* p, std::size_t bytes);
template <typename T> using BlockPtr = std::unique_ptr<T[], LargeFree>;
template <typename T> BlockPtr<T> makeBlock(std::size_t count) {
    return BlockPtr<T>(static_cast<T*>(allocateBlock(count * sizeof(T))));
}

// A growing array in fixed chunks: appending never moves what is stored, so
// reading a large result costs no copies and no doubled peak memory.
template <typename T> class Chunked {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr std::size_t kShift = 21 - (sizeof(T) == 8 ? 3 : sizeof(T) == 4 ? 2 : 0);
    static constexpr std::size_t kChunk = std::size_t(1) << kShift;

    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return chunks_[i >> kShift][i & (kChunk - 1)]; }
    const T& operator[](std::size_t i) const { return chunks_[i >> kShift][i & (kChunk - 1)]; }
    void push_back(T v) {
        if (cur_ == end_) grow();
        *cur_++ = v;
        ++size_;
    }
    void resize(std::size_t n, T v = T()) {
        while (size_ < n)
            push_back(v);
    }
    // Drops the values from n on.
    void truncate(std::size_t n) {
        if (n >= size_) return;
        size_ = n;
        if (chunks_.size() == 1) {
            cur_ = chunks_[0].get() + n;
            end_ = chunks_[0].get() + firstCapacity_;
            return;
        }
        // With more than one chunk every chunk is whole.
        chunks_.resize((n >> kShift) + 1);
        cur_ = chunks_.back().get() + (n & (kChunk - 1));
        end_ = chunks_.back().get() + kChunk;
    }
    void clear() {
        chunks_.clear();
        size_ = 0;
        firstCapacity_ = 0;
        cur_ = end_ = nullptr;
    }
    std::size_t memoryBytes() const {
        if (chunks_.empty()) return 0;
        return (firstCapacity_ + (chunks_.size() - 1) * kChunk) * sizeof(T);
    }

private:
    // The first chunk doubles as small results need, so it is never more than
    // twice what it holds; later ones are allocated whole, so nothing already
    // stored moves again.
    void grow() {
        if (!chunks_.empty() && chunks_.size() == 1 && firstCapacity_ < kChunk) {
            const std::size_t cap = std::min(kChunk, firstCapacity_ * 2);
            // Grown in place where it can be: a large one moves by its page
            // mapping, its pages neither copied nor touched afresh.
            T* bigger = static_cast<T*>(growBlock(chunks_[0].get(), cap * sizeof(T)));
            static_cast<void>(chunks_[0].release());
            chunks_[0].reset(bigger);
            firstCapacity_ = cap;
            cur_ = chunks_[0].get() + size_;
            end_ = chunks_[0].get() + cap;
            return;
        }
        const std::size_t cap = chunks_.empty() ? 16 : kChunk;
        if (chunks_.empty()) firstCapacity_ = cap;
        chunks_.push_back(makeBlock<T>(cap));
        cur_ = chunks_.back().get();
        end_ = cur_ + cap;
    }

    std::vector<BlockPtr<T>> chunks_;
    std::size_t size_ = 0;
    std::size_t firstCapacity_ = 0;
    T* cur_ = nullptr;
    T* end_ = nullptr;
};

// Null marks, one bit a row.
class NullBits {
public:
    bool get(std::size_t i) const { return (words_[i >> 6] >> (i & 63)) & 1; }
    void set(std::size_t i, bool v) {
        if (v)
            words_[i >> 6] |= std::uint64_t(1) << (i & 63);
        else
            words_[i >> 6] &= ~(std::uint64_t(1) << (i & 63));
    }
    // Bits past the last are 0, so a value that is there costs no write.
    void push_back(bool v) {
        if ((size_ & 63) == 0) words_.push_back(0);
        if (v) set(size_, true);
        ++size_;
    }
    void resize(std::size_t n, bool v) {
        while (size_ < n)
            push_back(v);
    }
    void truncate(std::size_t n) {
        if (n >= size_) return;
        words_.truncate((n + 63) >> 6);
        if (n & 63) words_[n >> 6] &= (std::uint64_t(1) << (n & 63)) - 1;
        size_ = n;
    }
    std::size_t size() const { return size_; }
    std::size_t memoryBytes() const { return words_.memoryBytes(); }

private:
    Chunked<std::uint64_t> words_;
    std::size_t size_ = 0;
};

// The rows of a dataset, stored column by column so that a large table costs
// little more than its raw values: numbers and dates as 8-byte words, text as
// UTF-8 in one arena per column. Rows are addressed by a stable index.
class RecordStore {
public:
    enum class Kind : std::uint8_t { Int, Double, Text, Blob, Variant };

    void clear();
    void addColumn(FieldType type);
    int columnCount() const { return int(columns_.size()); }
    std::size_t rowCount() const { return rows_; }
    FieldType columnType(int col) const { return columns_[col].type; }
    Kind columnKind(int col) const { return columns_[col].kind; }
    void reserve(std::size_t rows);

    // A new row of nulls; returns its index.
    std::size_t appendRow();

    // Reading a result: one value per column in column order, then endRow().
    // The common cases inline: a large result calls these for every value.
    void appendNull(int col) {
        Column& c = columns_[col];
        if (c.kind == Kind::Text) {
            c.spans.push_back(0);
            c.nulls.push_back(true);
        } else if (c.kind == Kind::Int) {
            c.ints.push_back(0);
            c.nulls.push_back(true);
        } else {
            appendOtherNull(col);
        }
    }
    void appendInt(int col, std::int64_t v) {
        Column& c = columns_[col];
        if (c.kind == Kind::Int && c.type == FieldType::Integer) {
            c.ints.push_back(v);
            c.nulls.push_back(false);
        } else if (c.kind == Kind::Double) { // whole numbers in a decimal column
            c.doubles.push_back(double(v));
            c.nulls.push_back(false);
        } else {
            appendOtherInt(col, v);
        }
    }
    void appendDouble(int col, double v) {
        Column& c = columns_[col];
        if (c.kind == Kind::Double) {
            c.doubles.push_back(v);
            c.nulls.push_back(false);
        } else {
            appendOtherDouble(col, v);
        }
    }
    void appendText(int col, const char* utf8, std::size_t len) {
        Column& c = columns_[col];
        if (c.kind == Kind::Text) {
            c.spans.push_back(placeText(c, utf8, len));
            c.nulls.push_back(false);
        } else {
            appendOtherText(col, utf8, len);
        }
    }
    void appendBlob(int col, const void* data, std::size_t len);
    // A date or date and time of a year 1 to 9999 by its day (Julian) and
    // its stored word, what the text in the store's own form would give;
    // false, nothing appended, where the column holds no such word.
    bool appendStamp(int col, std::int64_t julian, std::int64_t v) {
        Column& c = columns_[col];
        // 0001-01-01 to 9999-12-31.
        if (c.kind != Kind::Int || (c.type != FieldType::Date && c.type != FieldType::DateTime) ||
            julian < 1721426 || julian > 5373484)
            return false;
        c.ints.push_back(v);
        c.nulls.push_back(false);
        return true;
    }
    // A value kept exactly as given; the column becomes a variant column.
    void appendVariant(int col, const QVariant& v);
    void endRow() { ++rows_; }
    // Values may also be appended column by column, n rows' worth each.
    void endRows(std::size_t n) { rows_ += n; }
    // Drops the values appended since the last row ended (a read that failed
    // part way), so every column holds rowCount() values again.
    void dropUnended();

    void setNull(std::size_t row, int col);
    void setInt(std::size_t row, int col, std::int64_t v);
    // The stored word of an Int-kind column as it is (dates and times in their code).
    void setRawInt(std::size_t row, int col, std::int64_t v) {
        dropExact(columns_[col], row);
        columns_[col].ints[row] = v;
        columns_[col].nulls.set(row, false);
    }
    void setDouble(std::size_t row, int col, double v);
    // A value kept exactly as given; the column becomes a variant column.
    void setVariant(std::size_t row, int col, const QVariant& v);
    // UTF-8 text; a date or time column parses it.
    void setText(std::size_t row, int col, const char* utf8, std::size_t len);
    void setBlob(std::size_t row, int col, const void* data, std::size_t len);
    // A value as the engine stores it (a row read back after a save): kept
    // so that binding it gives the engine that very value again, as
    // appending a row read keeps it.
    void setTextAsRead(std::size_t row, int col, const char* utf8, std::size_t len);
    void setBlobAsRead(std::size_t row, int col, const void* data, std::size_t len);
    // Whether this row's value is the very one other holds (same kind,
    // same word or text, same exact text).
    bool sameValue(const RecordStore& other, std::size_t otherRow, std::size_t row, int col) const;
    // Copies one value of another store with the same column types.
    void copyValue(const RecordStore& from, std::size_t fromRow, std::size_t toRow, int col);
    // New rows holding n rows of another store with the same column types,
    // as copyValue() would copy each value into a new row; returns the first
    // one's index. Columns of the same kind take their values as they are.
    std::size_t appendRowsFrom(const RecordStore& from, const std::size_t* rows, std::size_t n);
    // Converts the value to the column's type; a value that does not fit turns
    // the column into a variant column rather than lose it.
    void setValue(std::size_t row, int col, const QVariant& v);

    bool isNull(std::size_t row, int col) const { return columns_[col].nulls.get(row); }
    QVariant value(std::size_t row, int col) const;
    // A number or a time whose text is more precise than its stored word
    // (numeric digits past a double's, microseconds) keeps that text, which
    // is what saving compares and writes; null when the word is exact.
    const std::string* exactText(std::size_t row, int col) const {
        const Column& c = columns_[col];
        if (c.exact.empty()) return nullptr;
        const auto it = c.exact.find(row);
        return it == c.exact.end() ? nullptr : &it->second;
    }
    // value(), or the exact text as a QString where there is one.
    QVariant exactValue(std::size_t row, int col) const;
    // Raw access for sorting and searching without building QVariants.
    std::int64_t intAt(std::size_t row, int col) const { return columns_[col].ints[row]; }
    double doubleAt(std::size_t row, int col) const { return columns_[col].doubles[row]; }
    std::string_view textAt(std::size_t row, int col) const;

    // -1, 0, 1; nulls sort first.
    int compare(std::size_t a, std::size_t b, int col) const;

    // Gives back what growing the columns reserved; call when fetching ends.
    void compact();
    // Folds the values of rows [from, to), in order, into digest: the same
    // number for the same values however they were read.
    std::size_t foldRowDigests(std::size_t from, std::size_t to, std::size_t digest) const;
    // Bytes held, for measuring.
    std::size_t memoryBytes() const;

    static Kind kindFor(FieldType t);

private:
    struct Column {
        FieldType type = FieldType::Unknown;
        Kind kind = Kind::Variant;
        NullBits nulls;
        Chunked<std::int64_t> ints;         // Int: integers, booleans, dates, times
        Chunked<double> doubles;            // Double
        Chunked<std::uint64_t> spans;       // Text: block << 40 | offset << 20 | length
        std::vector<BlockPtr<char>> blocks; // Text arena, never moved once written
        std::vector<std::size_t> blockSizes;
        std::size_t blockUsed = 0;                          // bytes used in the last block
        std::vector<QByteArray> blobs;                      // Blob
        std::vector<QVariant> variants;                     // Variant
        std::unordered_map<std::size_t, std::string> exact; // rows whose word is not exact
    };
    static void dropExact(Column& c, std::size_t row) {
        if (!c.exact.empty()) c.exact.erase(row);
    }

    void appendOtherNull(int col);
    void appendOtherInt(int col, std::int64_t v);
    void appendOtherDouble(int col, double v);
    void appendOtherText(int col, const char* utf8, std::size_t len);
    void toVariant(int col);
    // A date or time column's text as its word; false where the column holds
    // none or the text is none it holds exactly. *inForm: the text is the
    // form the store writes.
    static bool readStamp(const Column& c, std::string_view text, std::int64_t* v, bool* inForm);
    void setTextSpan(Column& c, std::size_t row, const char* utf8, std::size_t len);
    static std::string_view textIn(const Column& c, std::size_t row);
    // Copies a text into the column's arena; returns its span.
    static std::uint64_t placeText(Column& c, const char* utf8, std::size_t len);

    std::vector<Column> columns_;
    std::size_t rows_ = 0;
};

// Date and time values travel as 64-bit words in the store.
namespace timecode {
std::int64_t fromDate(const QDate& d);
std::int64_t fromDateTime(const QDateTime& dt); // wall-clock milliseconds
std::int64_t fromTime(const QTime& t);
QDate toDate(std::int64_t v);
QDateTime toDateTime(std::int64_t v);
QTime toTime(std::int64_t v);
// "YYYY-MM-DD[ HH:MM[:SS[.fff]]]" or "HH:MM[:SS[.fff]]"; false when the text is not one.
// Digits past the milliseconds are cut; *finer tells whether any of them was not 0.
bool parse(FieldType type, std::string_view text, std::int64_t* out, bool* finer = nullptr);
// The stored text form ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS[.fff]", "HH:MM:SS");
// returns its length.
int format(FieldType type, std::int64_t v, char* out, std::size_t size);
// Whether text, which parse() read as v, is what format() writes for v: a
// stored value in another form is kept as its text, which is what finds it.
bool canonical(FieldType type, std::string_view text, std::int64_t v);
} // namespace timecode

} // namespace kelu::data
