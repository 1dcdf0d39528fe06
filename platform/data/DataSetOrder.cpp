// Filtering, sorting and searching the rows of a dataset on the client.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"

#include <algorithm>

namespace kelu::data {

namespace {

struct SortKey {
    int column;
    bool descending;
};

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

bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// One locate condition, prepared once so the scan does no conversions.
QString rightTrimmed(const QString& s) {
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
        --end;
    return s.left(end);
}

struct Probe {
    int column = 0;
    RecordStore::Kind kind = RecordStore::Kind::Variant;
    bool wantNull = false;
    QVariant value;  // converted to the field's type
    QByteArray utf8; // text columns
    QString text;    // text columns, for case-insensitive non-ASCII compares
    bool asciiProbe = true;
    std::int64_t i = 0;
    double d = 0;
};

} // namespace

void DataSet::setFilterFunction(std::function<bool(DataSet&)> accept) {
    filterFunction_ = std::move(accept);
    if (active() && filtered_) rebuildOrder();
}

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
    sort_ = sort.trimmed();
    if (active()) rebuildOrder();
}

bool DataSet::accepts(std::size_t row) {
    if (!filtered_ || !filterFunction_) return true;
    struct Restore {
        std::size_t& slot;
        ~Restore() { slot = SIZE_MAX; }
    } restore{filterRow_};
    filterRow_ = row;
    return filterFunction_(*this);
}

namespace {

// Sorts rows by one number column, each value taken out of the store once
// beside its row instead of at every comparison. Nulls come first ascending
// and last descending, equal values keep their order: as the store compares.
template <typename T, typename Get>
void sortByNumber(std::vector<std::uint32_t>& order, const RecordStore& store, int column,
                  bool descending, Get get) {
    struct Keyed {
        T key;
        std::uint32_t row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(order.size());
    std::vector<std::uint32_t> nulls;
    for (std::uint32_t row : order) {
        if (store.isNull(row, column))
            nulls.push_back(row);
        else
            keyed.push_back({get(row), row});
    }
    if (descending)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed& a, const Keyed& b) { return b.key < a.key; });
    else
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    auto out = order.begin();
    if (!descending) out = std::copy(nulls.begin(), nulls.end(), out);
    for (const Keyed& k : keyed)
        *out++ = k.row;
    if (descending) std::copy(nulls.begin(), nulls.end(), out);
}

} // namespace

void DataSet::applySort() {
    if (sort_.isEmpty()) return;
    const std::vector<SortKey> keys = parseSort(*this, sort_);
    if (keys.size() == 1) {
        const int c = keys[0].column;
        const bool desc = keys[0].descending;
        switch (store_.columnKind(c)) {
        case RecordStore::Kind::Int:
            sortByNumber<std::int64_t>(order_, store_, c, desc,
                                       [&](std::uint32_t r) { return store_.intAt(r, c); });
            return;
        case RecordStore::Kind::Double:
            sortByNumber<double>(order_, store_, c, desc,
                                 [&](std::uint32_t r) { return store_.doubleAt(r, c); });
            return;
        default:
            break;
        }
    }
    std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (const SortKey& k : keys) {
            const int c = store_.compare(a, b, k.column);
            if (c != 0) return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
}

void DataSet::rebuildOrder() {
    readRest();
    orderRows();
}

void DataSet::orderRows() {
    const std::size_t keep =
        pos_ >= 0 && std::size_t(pos_) < order_.size() ? order_[std::size_t(pos_)] : SIZE_MAX;
    order_.clear();
    order_.reserve(store_.rowCount());
    for (std::size_t r = 0; r < store_.rowCount(); ++r) {
        const auto status = flags_[r] & StatusMask;
        if (status == Deleted || status == Discarded) continue;
        if (accepts(r)) order_.push_back(std::uint32_t(r));
    }
    applySort();
    int p = keep == SIZE_MAX ? -1 : positionOfRow(keep);
    if (p < 0) p = order_.empty() ? -1 : 0;
    pos_ = p;
    bof_ = p <= 0;
    eof_ = order_.empty();
    notifyLayout();
}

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
        p.wantNull = values[i].isNull() || !values[i].isValid();
        if (!p.wantNull && p.kind != RecordStore::Kind::Text) {
            // A value that cannot be one of the field's values finds nothing.
            if (!f->convert(values[i], &p.value)) return false;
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
            p.text = trimmed ? rightTrimmed(values[i].toString()) : values[i].toString();
            p.utf8 = p.text.toUtf8();
            p.asciiProbe =
                isAscii(std::string_view(p.utf8.constData(), std::size_t(p.utf8.size())));
        }
        probes.push_back(std::move(p));
    }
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
                if (partial && have.size() > want.size()) {
                    if (!ci || (p.asciiProbe && isAscii(have.substr(0, want.size()))))
                        have = have.substr(0, want.size());
                }
                if (!ci) {
                    if (have != want) return false;
                } else if (p.asciiProbe && isAscii(have)) {
                    if (!asciiEqualsIgnoreCase(have, want)) return false;
                } else {
                    const QString h = QString::fromUtf8(have.data(), qsizetype(have.size()));
                    const bool ok = partial ? h.startsWith(p.text, Qt::CaseInsensitive)
                                            : h.compare(p.text, Qt::CaseInsensitive) == 0;
                    if (!ok) return false;
                }
                break;
            }
            default: {
                const QVariant v = store_.value(row, p.column);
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
