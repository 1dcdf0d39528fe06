// Saving a dataset's rows to a file of our own and loading them back.
// Layout: "KELURSET", a version, the payload, and a SHA-256 of the payload so
// that a damaged file is refused instead of read as something else.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace kelu::data {

namespace {
constexpr char kMagic[] = "KELURSET";
constexpr quint32 kVersion = 1;
constexpr auto kStreamVersion = QDataStream::Qt_6_0;
} // namespace

// The dataset must be in browse mode, and every row is fetched first so the file holds them all.
// The raw displayLabel_ and displayWidth_ are written rather than their derived values, so a
// default label or width stays a default after loading.
void DataSet::saveToFile(const QString& path) {
    checkBrowseMode();
    fetchAll();
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        out << quint32(fields_.size());
        for (const auto& f : fields_) {
            out << f->fieldName() << qint32(f->dataType()) << qint32(f->size()) << f->baseTable()
                << f->baseColumn() << f->displayLabel_ << qint32(f->displayWidth_) << f->editMask()
                << f->visible() << f->readOnly() << quint8(store_.columnKind(f->index()));
        }
        // Rows follow order_, the dataset's present order. Each cell is a null byte followed, when
        // not null, by its value in the form of the column's kind.
        out << quint64(order_.size());
        for (std::uint32_t row : order_) {
            for (int c = 0; c < int(fields_.size()); ++c) {
                const bool null = store_.isNull(row, c);
                out << quint8(null);
                if (null) continue;
                switch (store_.columnKind(c)) {
                case RecordStore::Kind::Int:
                    out << qint64(store_.intAt(row, c));
                    break;
                case RecordStore::Kind::Double:
                    out << store_.doubleAt(row, c);
                    break;
                case RecordStore::Kind::Text: {
                    const std::string_view t = store_.textAt(row, c);
                    out << QByteArray(t.data(), qsizetype(t.size()));
                    break;
                }
                case RecordStore::Kind::Blob:
                    out << store_.value(row, c).toByteArray();
                    break;
                case RecordStore::Kind::Variant:
                    out << store_.value(row, c);
                    break;
                }
            }
        }
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DataError(QStringLiteral("無法寫入 %1：請檢查資料夾的權限和磁碟空間。\n%2")
                            .arg(path, file.errorString()));
    QDataStream out(&file);
    out.setVersion(kStreamVersion);
    // The magic is 8 raw bytes with no terminator. The hash covers the payload bytes only.
    out.writeRawData(kMagic, 8);
    out << kVersion << payload << QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
    if (out.status() != QDataStream::Ok || !file.commit())
        throw DataError(QStringLiteral("無法寫入 %1：請檢查資料夾的權限和磁碟空間。\n%2")
                            .arg(path, file.errorString()));
}

void DataSet::loadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(
            QStringLiteral("無法讀取 %1：請檢查檔案的權限。\n%2").arg(path, file.errorString()));
    QDataStream in(&file);
    in.setVersion(kStreamVersion);
    char magic[8];
    // The magic is checked before anything else is read.
    if (in.readRawData(magic, 8) != 8 || memcmp(magic, kMagic, 8) != 0)
        throw DataError(QStringLiteral("%1 不是本系統保存的資料檔案。").arg(path));
    const auto damaged = [&path] {
        return DataError(
            QStringLiteral("%1 已損壞，無法讀取：請刪除這個檔案，系統會重新建立。").arg(path));
    };
    quint32 version = 0;
    QByteArray payload, hash;
    in >> version;
    // Older version numbers are accepted; only newer ones are refused.
    if (version > kVersion)
        throw DataError(
            QStringLiteral("%1 was saved by a newer version of the program.").arg(path));
    in >> payload >> hash;
    // A stream error or hash mismatch throws before any dataset state has changed.
    if (in.status() != QDataStream::Ok ||
        hash != QCryptographicHash::hash(payload, QCryptographicHash::Sha256))
        throw damaged();

    QDataStream rd(payload);
    rd.setVersion(kStreamVersion);
    quint32 fieldCount = 0;
    rd >> fieldCount;
    // Counts are checked against the bytes there are before anything is made
    // for them: a field takes at least kMinFieldBytes, a row a byte a field.
    constexpr quint64 kMinFieldBytes = 35;
    // Example: 1000 fields need at least 35000 payload bytes; fewer throws before saved is
    // allocated.
    if (quint64(fieldCount) * kMinFieldBytes > quint64(payload.size())) throw damaged();
    struct Saved {
        ColumnInfo info;
        QString label, mask;
        qint32 width = -1;
        bool visible = true, readOnly = false;
        quint8 kind = 0;
    };
    std::vector<Saved> saved(fieldCount);
    for (Saved& s : saved) {
        qint32 type = 0, size = 0;
        rd >> s.info.name >> type >> size >> s.info.baseTable >> s.info.baseColumn >> s.label >>
            s.width >> s.mask >> s.visible >> s.readOnly >> s.kind;
        s.info.type = FieldType(type);
        s.info.size = size;
    }
    quint64 rows = 0;
    rd >> rows;
    if (rd.status() != QDataStream::Ok) throw damaged();
    const quint64 left = quint64(payload.size() - rd.device()->pos());
    // Each row needs at least one null byte per field. With 3 fields and 30 bytes left, at most 10
    // rows pass. Rows with no fields are refused, which also avoids dividing by zero.
    if (rows > 0 && (fieldCount == 0 || rows > left / fieldCount)) throw damaged();

    // Only after the header and counts have passed are the open rows and fields replaced.
    close();
    resetRows();
    std::vector<ColumnInfo> cols;
    for (const Saved& s : saved)
        cols.push_back(s.info);
    makeFields(cols);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        Field& f = *fields_[i];
        f.displayLabel_ = saved[i].label;
        f.displayWidth_ = saved[i].width;
        f.editMask_ = saved[i].mask;
        f.visible_ = saved[i].visible;
        f.readOnly_ = saved[i].readOnly;
    }
    // The loop stops at the first stream error; the check below then discards the partial rows.
    for (quint64 r = 0; r < rows && rd.status() == QDataStream::Ok; ++r) {
        const std::size_t row = store_.appendRow();
        for (int c = 0; c < int(saved.size()); ++c) {
            quint8 null = 0;
            rd >> null;
            if (null) continue;
            // A cell's form comes from the kind saved for its column. An Int goes in raw only when
            // the new store's column is also Int.
            switch (RecordStore::Kind(saved[std::size_t(c)].kind)) {
            case RecordStore::Kind::Int: {
                qint64 v = 0;
                rd >> v;
                if (store_.columnKind(c) == RecordStore::Kind::Int)
                    store_.setRawInt(row, c, v);
                else
                    store_.setInt(row, c, v);
                break;
            }
            case RecordStore::Kind::Double: {
                double v = 0;
                rd >> v;
                store_.setDouble(row, c, v);
                break;
            }
            case RecordStore::Kind::Text: {
                QByteArray t;
                rd >> t;
                store_.setText(row, c, t.constData(), std::size_t(t.size()));
                break;
            }
            case RecordStore::Kind::Blob: {
                QByteArray b;
                rd >> b;
                store_.setBlob(row, c, b.constData(), std::size_t(b.size()));
                break;
            }
            case RecordStore::Kind::Variant: {
                QVariant v;
                rd >> v;
                store_.setValue(row, c, v);
                break;
            }
            }
        }
    }
    if (rd.status() != QDataStream::Ok) {
        resetRows();
        throw damaged();
    }
    // Every loaded row starts Unmodified. The store is compacted and the order rebuilt before the
    // new Browse state is announced.
    flags_.assign(store_.rowCount(), Unmodified);
    store_.compact();
    state_ = DataSetState::Browse;
    rebuildOrder();
    emit stateChanged(state_);
}

} // namespace kelu::data
