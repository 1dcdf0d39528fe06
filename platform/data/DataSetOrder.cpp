// Filtering, sorting and searching the rows of a dataset on the client.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <utility>

namespace kelu::data {

namespace {

struct SortKey {
    int column;
    bool descending;
};

// Each comma-separated part is one key. A trailing "asc" or "desc" word, in any case, sets the
// direction, and the other words, joined by single spaces, name the field. Example: "Name desc,
// Age" gives Name descending, then Age ascending. Empty parts are skipped, and an unknown field
// throws DataError.
std::vector<SortKey> parseSort(const DataSet& ds, const QString& sort) {
    std::vector<SortKey> keys;
    for (const QString& part : sort.split(',', Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty()) continue;
        bool desc = false;
        if (words.size() > 1) {
            const QString dir = words.takeLast();
            if (dir.compare("desc", Qt::CaseInsensitive) == 0)
                desc = true;
            else if (dir.compare("asc", Qt::CaseInsensitive) != 0)
                words.append(dir);
        }
        // A last word that is not a direction was put back, so "Due Date" names the field "Due
        // Date". A lone "desc" names a field called desc.
        const QString name = words.join(' ');
        Field* f = ds.findField(name);
        if (!f) throw DataError(QStringLiteral("無法排序：沒有欄位「%1」。").arg(name));
        keys.push_back({f->index(), desc});
    }
    return keys;
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
}

// Only A to Z are folded, so both inputs must already be known to be ASCII.
bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// One locate condition, prepared once so the scan does no conversions.
QString rightTrimmed(const QString& s) {
    // Strips only trailing U+0020 spaces, e.g. "ab  " becomes "ab". Tabs and other blanks stay.
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
        --end;
    return s.left(end);
}

// One locate condition, prepared once so the row scan does no conversions. Which members are
// filled depends on kind: i and d for numbers, utf8, text and asciiProbe for text, and value for
// the non-text kinds.
struct Probe {
    int column = 0;
    RecordStore::Kind kind = RecordStore::Kind::Variant;
    bool wantNull = false;
    QVariant value;  // converted to the field's type
    QByteArray utf8; // text columns
    QString text;    // text columns, for case-insensitive non-ASCII compares
    // True when the probe's UTF-8 holds only ASCII bytes. Only then can case-insensitive compares
    // work byte by byte.
    bool asciiProbe = true;
    std::int64_t i = 0;
    double d = 0;
};

} // namespace

// The function is stored at once, but the order is rebuilt only while the dataset is active and
// filtering is on. Otherwise it applies at the next rebuild.
void DataSet::setFilterFunction(std::function<bool(DataSet&)> accept) {
    filterFunction_ = std::move(accept);
    if (active() && filtered_) rebuildOrder();
}

// An unchanged flag returns early, so no rebuild runs.
void DataSet::setFiltered(bool on) {
    if (filtered_ == on) return;
    filtered_ = on;
    if (active()) {
        checkBrowseMode();
        rebuildOrder();
    }
}

void DataSet::setSort(const QString& sort) {
    if (active()) {
        parseSort(*this, sort); // an unknown field fails before anything changes
        checkBrowseMode();
    }
    // While inactive, the text is stored unchecked, and a bad field name throws later, when
    // applySort parses it.
    sort_ = sort.trimmed();
    if (active()) rebuildOrder();
}

bool DataSet::accepts(std::size_t row) {
    if (!filtered_ || !filterFunction_) return true;
    // Whatever the filter does, filterRow_ goes back to SIZE_MAX on return or throw. The filter
    // reads the row under test through filterRow_.
    struct Restore {
        std::size_t& slot;
        ~Restore() { slot = SIZE_MAX; }
    } restore{filterRow_};
    filterRow_ = row;
    return filterFunction_(*this);
}

namespace {

// A row beside a key whose unsigned order is the column's order.
struct KeyedRow {
    std::uint64_t key;
    std::uint32_t row;
};

// Sorts by key keeping equal keys in their order: a least-significant-digit
// radix sort, which passes over the rows a few times instead of comparing
// them n log n times; digits that are the same in every key are skipped.
// Returns rows or spare, whichever holds the sorted rows.
KeyedRow* sortKeyed(KeyedRow* rows, KeyedRow* spare, std::size_t n) {
    // Below 256 rows, the counting tables would cost more than a comparison sort.
    if (n < 256) {
        std::stable_sort(rows, rows + n,
                         [](const KeyedRow& a, const KeyedRow& b) { return a.key < b.key; });
        return rows;
    }
    // Eleven-bit digits give six digits for 64 bits, (64 + 10) / 11, and 2048 buckets each.
    constexpr int kBits = 11;
    constexpr int kDigits = (64 + kBits - 1) / kBits;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    std::uint64_t any = 0, all = ~std::uint64_t(0);
    for (std::size_t i = 0; i < n; ++i) {
        any |= rows[i].key;
        all &= rows[i].key;
    }
    // A bit is set here only where keys disagree. A digit with no such bit sorts nothing and gets
    // no pass, so keys all below 2048 need just one pass. If every key is equal there are no
    // passes, and rows is returned untouched.
    const std::uint64_t varying = any ^ all;
    int shifts[kDigits];
    int passes = 0;
    for (int d = 0; d < kDigits; ++d)
        if ((varying >> (d * kBits)) & (kBuckets - 1)) shifts[passes++] = d * kBits;
    // The histograms for all passes are filled in a single sweep over the rows.
    std::vector<std::uint32_t> counts(std::size_t(passes) * kBuckets);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = rows[i].key;
        for (int p = 0; p < passes; ++p)
            ++counts[p * kBuckets + ((k >> shifts[p]) & (kBuckets - 1))];
    }
    for (int p = 0; p < passes; ++p) {
        const int shift = shifts[p];
        std::uint32_t* next = &counts[p * kBuckets];
        std::uint32_t sum = 0;
        // Turns counts into each bucket's first slot, e.g. counts 3, 0, 2 become 0, 3, 3.
        for (std::size_t b = 0; b < kBuckets; ++b)
            sum += std::exchange(next[b], sum);
        // Rows are scattered in their current order, which keeps equal digits stable, as LSD radix
        // sort needs.
        for (std::size_t i = 0; i < n; ++i)
            spare[next[(rows[i].key >> shift) & (kBuckets - 1)]++] = rows[i];
        // After each pass the sorted data is in what was spare, so an odd number of passes returns
        // the caller's spare block.
        std::swap(rows, spare);
    }
    return rows;
}

// Number keys: the sign bit flipped for integers; for doubles, negative
// ones inverted whole, so that the bits' unsigned order is the numbers'.
std::uint64_t intKey(std::int64_t v) {
    // Flipping the sign bit puts negatives below positives: -1 maps to 0x7FFF...F and 0 to
    // 0x8000...0.
    return std::uint64_t(v) ^ (std::uint64_t(1) << 63);
}

std::uint64_t doubleKey(double v) {
    // Both zeros get one key.
    if (v == 0) v = 0; // -0 equals 0
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Positive numbers get the sign bit set, so they sit above all negatives. Negative numbers are
    // inverted, so larger magnitudes give smaller keys.
    return bits >> 63 ? ~bits : bits | (std::uint64_t(1) << 63);
}

// Eight bytes of a text from offset, big-endian, zeros past its end.
std::uint64_t textKey(std::string_view t, std::size_t offset) {
    unsigned char bytes[8] = {};
    if (t.size() > offset)
        std::memcpy(bytes, t.data() + offset, std::min<std::size_t>(8, t.size() - offset));
    // Read big-endian, the eight bytes compare as unsigned numbers in the same order as the bytes
    // compare one by one.
    return qFromBigEndian<std::uint64_t>(bytes);
}

// Puts runs of equal keys among text keys taken at offset in the texts'
// byte order, eight bytes further each round. Zero bytes past a text's end
// tie it with a longer text that goes on with zeros: the shorter one first.
void refineTextTies(KeyedRow* rows, KeyedRow* spare, std::size_t n, std::size_t offset,
                    const RecordStore& store, int column, bool descending) {
    const auto text = [&](const KeyedRow& k) { return store.textAt(k.row, column); };
    // Walks maximal runs of rows with equal keys. Only runs of two or more need more work.
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && rows[j].key == rows[i].key)
            ++j;
        if (j - i > 1) {
            const std::string_view first = text(rows[i]);
            bool same = true, longer = false;
            for (std::size_t k = i; k < j; ++k) {
                const std::string_view t = text(rows[k]);
                same = same && t == first;
                longer = longer || t.size() > offset + 8;
            }
            // Identical texts need nothing more, since the radix passes kept their order.
            if (same) {
                // Equal texts stay in their order.
            } else if (!longer) {
                // Every text ends within the eight bytes just compared, so equal keys mean equal
                // bytes up to the zero padding. Length decides: shorter first ascending, longer
                // first descending.
                std::stable_sort(rows + i, rows + j, [&](const KeyedRow& a, const KeyedRow& b) {
                    return descending ? text(b).size() < text(a).size()
                                      : text(a).size() < text(b).size();
                });
            } else {
                // Keys for the next eight bytes, complemented for descending as in sortByColumn.
                // Texts that end earlier get the all-zero padding key.
                for (std::size_t k = i; k < j; ++k) {
                    const std::uint64_t key = textKey(text(rows[k]), offset + 8);
                    rows[k].key = descending ? ~key : key;
                }
                // sortKeyed may leave the run in the spare block, so it is copied back before
                // recursing on the run alone.
                if (sortKeyed(rows + i, spare + i, j - i) != rows + i)
                    std::copy(spare + i, spare + j, rows + i);
                refineTextTies(rows + i, spare + i, j - i, offset + 8, store, column, descending);
            }
        }
        i = j;
    }
}

// Orders the rows by one column, rows with equal values keeping the order
// they had. Nulls come first ascending and last descending, as the store
// compares.
void sortByColumn(std::vector<std::uint32_t>& order, const RecordStore& store, int column,
                  bool descending) {
    // Kinds without a packed key use the store's compare in a stable comparison sort.
    const RecordStore::Kind kind = store.columnKind(column);
    if (kind != RecordStore::Kind::Int && kind != RecordStore::Kind::Double &&
        kind != RecordStore::Kind::Text) {
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = store.compare(a, b, column);
            return descending ? c > 0 : c < 0;
        });
        return;
    }
    // Left uninitialised: every slot is written before it is read.
    const std::unique_ptr<KeyedRow[]> keyBlock(new KeyedRow[order.size()]);
    const std::unique_ptr<KeyedRow[]> spareBlock(new KeyedRow[order.size()]);
    KeyedRow* keyed = keyBlock.get();
    std::size_t n = 0;
    std::vector<std::uint32_t> nulls;
    // Null rows are gathered in their current order and never keyed.
    for (std::uint32_t row : order) {
        if (store.isNull(row, column)) {
            nulls.push_back(row);
            continue;
        }
        std::uint64_t key;
        if (kind == RecordStore::Kind::Int)
            key = intKey(store.intAt(row, column));
        else if (kind == RecordStore::Kind::Double)
            key = doubleKey(store.doubleAt(row, column));
        else
            key = 0; // below, once the bytes all texts begin with are known
        // Complementing the key reverses the order while keeping equal keys equal, so the radix
        // sort stays stable for descending too.
        keyed[n++] = {descending ? ~key : key, row};
    }
    if (kind == RecordStore::Kind::Text && n > 0) {
        // Texts are keyed past the bytes they all begin with.
        const std::string_view first = store.textAt(keyed[0].row, column);
        // Shrinks offset to the longest prefix shared by every text. Example: apple, apricot,
        // apron give 2, so the keys start at the third byte.
        std::size_t offset = first.size();
        for (std::size_t i = 1; i < n; ++i) {
            const std::string_view t = store.textAt(keyed[i].row, column);
            if (t.size() >= offset && std::memcmp(t.data(), first.data(), offset) == 0) continue;
            offset = std::size_t(
                std::mismatch(first.begin(), first.begin() + std::min(offset, t.size()), t.begin())
                    .first -
                first.begin());
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t key = textKey(store.textAt(keyed[i].row, column), offset);
            keyed[i].key = descending ? ~key : key;
        }
        // The spare block for refinement is whichever block does not hold the sorted rows.
        KeyedRow* sorted = sortKeyed(keyed, spareBlock.get(), n);
        KeyedRow* spare = sorted == keyed ? spareBlock.get() : keyed;
        refineTextTies(sorted, spare, n, offset, store, column, descending);
        keyed = sorted;
    } else {
        keyed = sortKeyed(keyed, spareBlock.get(), n);
    }
    // Nulls plus keyed rows are exactly the rows in order, so writing them back fills it
    // completely.
    auto out = order.begin();
    if (!descending) out = std::copy(nulls.begin(), nulls.end(), out);
    for (std::size_t i = 0; i < n; ++i)
        *out++ = keyed[i].row;
    if (descending) std::copy(nulls.begin(), nulls.end(), out);
}

} // namespace

// Sorting by the last key, then by each one before it, each sort keeping
// the order of equal values, orders by all the keys.
void DataSet::applySort() {
    // Example: "A, B desc" first sorts by B descending, then stably by A, so A decides and B
    // breaks ties.
    if (sort_.isEmpty()) return;
    const std::vector<SortKey> keys = parseSort(*this, sort_);
    for (auto k = keys.rbegin(); k != keys.rend(); ++k)
        sortByColumn(order_, store_, k->column, k->descending);
}

void DataSet::rebuildOrder() {
    // readRest runs first, so the rows it reads are included in the new order.
    readRest();
    orderRows();
}

void DataSet::orderRows() {
    // Remembers the store row under the cursor, so the same record can be found again after
    // reordering.
    const std::size_t keep =
        pos_ >= 0 && std::size_t(pos_) < order_.size() ? order_[std::size_t(pos_)] : SIZE_MAX;
    order_.clear();
    order_.reserve(store_.rowCount());
    const bool filtering = filtered_ && filterFunction_;
    for (std::size_t r = 0; r < store_.rowCount(); ++r) {
        const auto status = flags_[r] & StatusMask;
        // Rows marked Deleted or Discarded never enter the order.
        if (status == Deleted || status == Discarded) continue;
        if (!filtering || accepts(r)) order_.push_back(std::uint32_t(r));
    }
    applySort();
    // If the remembered row was filtered out or there was none, the cursor goes to the first row,
    // or to -1 when nothing is left.
    int p = keep == SIZE_MAX ? -1 : positionOfRow(keep);
    if (p < 0) p = order_.empty() ? -1 : 0;
    pos_ = p;
    bof_ = p <= 0;
    eof_ = order_.empty();
    notifyLayout();
}

// Finds the first row in the current filtered and sorted order where every key field matches. On
// success it moves there and returns true. A failed search leaves the position as it was. Key
// field names are separated by semicolons and need one value each, or DataError is thrown.
bool DataSet::locate(const QString& keyFields, const QVariantList& values, LocateOptions options) {
    checkBrowseMode();
    const QStringList names = keyFields.split(';', Qt::SkipEmptyParts);
    if (names.size() != values.size()) throw DataError("查找時每個關鍵欄位都需要一個值。");
    const bool ci = options & LocateCaseInsensitive;
    const bool partial = options & LocatePartialKey;
    const bool trimmed = options & LocateTrimmed;
    std::vector<Probe> probes;
    for (int i = 0; i < names.size(); ++i) {
        Field* f = fieldByName(names[i].trimmed());
        Probe p;
        p.column = f->index();
        p.kind = store_.columnKind(p.column);
        // An invalid or null value matches only null fields, and a null field never matches a
        // non-null value.
        p.wantNull = values[i].isNull() || !values[i].isValid();
        if (!p.wantNull && p.kind != RecordStore::Kind::Text) {
            // A value that cannot be one of the field's values finds nothing.
            if (!f->convert(values[i], &p.value)) return false;
            // The value is stored in a one-row scratch store of the field's type, so the probe
            // holds the integer just as stored rows hold it. A value that does not come out as the
            // Int kind finds nothing.
            if (p.kind == RecordStore::Kind::Int) {
                RecordStore probeStore;
                probeStore.addColumn(f->dataType());
                probeStore.appendRow();
                probeStore.setValue(0, 0, p.value);
                if (probeStore.columnKind(0) != RecordStore::Kind::Int) return false;
                p.i = probeStore.intAt(0, 0);
            }
            p.d = p.value.toDouble();
        } else if (!p.wantNull) {
            // LocateTrimmed right-trims the probe here and each stored text in the scan, so
            // trailing spaces on either side are ignored.
            p.text = trimmed ? rightTrimmed(values[i].toString()) : values[i].toString();
            p.utf8 = p.text.toUtf8();
            p.asciiProbe =
                isAscii(std::string_view(p.utf8.constData(), std::size_t(p.utf8.size())));
        }
        probes.push_back(std::move(p));
    }
    // readRest runs after the probes are built, so a bad value has already returned false before
    // this point.
    readRest();
    auto matches = [&](std::size_t row) {
        for (const Probe& p : probes) {
            const bool isNull = store_.isNull(row, p.column);
            if (p.wantNull) {
                if (!isNull) return false;
                continue;
            }
            if (isNull) return false;
            switch (p.kind) {
            case RecordStore::Kind::Int:
                if (store_.intAt(row, p.column) != p.i) return false;
                break;
            case RecordStore::Kind::Double:
                if (store_.doubleAt(row, p.column) != p.d) return false;
                break;
            case RecordStore::Kind::Text: {
                std::string_view have = store_.textAt(row, p.column);
                if (trimmed)
                    while (!have.empty() && have.back() == ' ')
                        have.remove_suffix(1);
                const std::string_view want(p.utf8.constData(), std::size_t(p.utf8.size()));
                // For a partial match, the stored text is cut to the probe's byte length. With
                // case-insensitive matching this is done only when the probe and the cut bytes are
                // ASCII, so no UTF-8 character is split. Example: probe ab, stored ABC, ci,
                // partial: cut to AB, which matches. A stored text shorter than the probe is not
                // cut and fails on length.
                if (partial && have.size() > want.size()) {
                    if (!ci || (p.asciiProbe && isAscii(have.substr(0, want.size()))))
                        have = have.substr(0, want.size());
                }
                if (!ci) {
                    if (have != want) return false;
                } else if (p.asciiProbe && isAscii(have)) {
                    if (!asciiEqualsIgnoreCase(have, want)) return false;
                } else {
                    // Non-ASCII case-insensitive compares decode the stored text to QString and
                    // let Qt fold case.
                    const QString h = QString::fromUtf8(have.data(), qsizetype(have.size()));
                    const bool ok = partial ? h.startsWith(p.text, Qt::CaseInsensitive)
                                            : h.compare(p.text, Qt::CaseInsensitive) == 0;
                    if (!ok) return false;
                }
                break;
            }
            default: {
                const QVariant v = store_.value(row, p.column);
                // Other kinds compare as strings when any option is set, and otherwise by QVariant
                // equality.
                if (partial || ci || trimmed) {
                    const QString h = trimmed ? rightTrimmed(v.toString()) : v.toString();
                    const QString w =
                        trimmed ? rightTrimmed(p.value.toString()) : p.value.toString();
                    const auto cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                    if (partial ? !h.startsWith(w, cs) : h.compare(w, cs) != 0) return false;
                } else if (v != p.value) {
                    return false;
                }
            }
            }
        }
        return true;
    };
    // The scan follows order_, so rows hidden by the filter are never found, and the first match
    // in sort order wins.
    for (std::size_t i = 0; i < order_.size(); ++i) {
        if (matches(order_[i])) {
            moveTo(int(i));
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

} // namespace kelu::data
