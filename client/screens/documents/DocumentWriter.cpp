#include "client/screens/documents/DocumentWriter.h"

#include "client/foundation/dataset/LineNumbers.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/startup/EngineMessages.h"
#include "client/screens/approval/DocumentStatus.h"
#include "client/screens/documents/DocumentNumbers.h"
#include "client/screens/entry/DefaultScripts.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/OwnTransaction.h"

#include <algorithm>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::DataSetState;
using kelu::data::Field;
using kelu::data::UpdateStatus;

namespace {

const QString kSaveApproved = QStringLiteral("單據已經批準(審核),不能進行修改操作......");
const QString kDeleteApproved = QStringLiteral("數據已經批準(審核),不能進行修改操作......");
const QString kRenumbered =
    QStringLiteral("單號或行號已被其他使用者使用,已改用新的號碼,請再按保存。");
const QString kMasterChanged =
    QStringLiteral("這張單據讀出後已被其他使用者修改,這次什麼都沒有保存,畫面上輸入的資料都還在。"
                   "請記下要改的內容,按放棄後重新查詢這張單據,再輸入一次。");

DocumentOutcome outcome(DocumentOutcome::Kind kind, const QString& message = {}) {
    DocumentOutcome o;
    o.kind = kind;
    o.message = message;
    return o;
}

kelu::data::Connection& connectionOf(DataSet& ds) {
    kelu::data::Connection* c = ds.connection();
    if (!c || !c->isOpen()) throw DataError(QStringLiteral("這個畫面沒有資料庫連線。"));
    return *c;
}

// A commit of the document whose answer was lost is settled by the server
// first: the rows it stored are then no longer pending, the others are.
void settleEarlierCommit(DataSet& ds) {
    kelu::data::Connection* c = ds.connection();
    if (c && c->isOpen()) c->settleUnsettledCommit();
}

// An appended row the user typed nothing into is not a document line.
void postOrDropBlankRow(DataSet& d) {
    if (d.state() == DataSetState::Insert && !d.modified())
        d.cancel();
    else if (d.editing())
        d.post();
}

bool hasPending(DataSet& d) {
    return d.active() && ((d.editing() && d.modified()) || d.pendingCount() > 0);
}

// The stored row of the current record, found by the key as read.
std::unique_ptr<DataSet> storedRowAsRead(DataSet& record, const QString& table,
                                         const QString& keyFields) {
    connectionOf(record); // says so when the screen has no connection
    if (KeyNames(keyFields).isEmpty())
        throw DataError(QStringLiteral("無法刪除資料行:畫面定義沒有指定鍵欄位。"));
    const StoredKey key =
        MatchStoredKey(record, table, keyFields, [](const Field& f) { return f.oldValue(); });
    if (key.storedTable.isEmpty())
        throw DataError(QStringLiteral("無法刪除資料行:資料庫中沒有資料表 %1,請檢查畫面定義。")
                            .arg(table.trimmed()));
    if (!key.missingKey.isEmpty())
        throw DataError(QStringLiteral("無法刪除資料行:%1 不是資料表 %2 的欄位,請檢查畫面定義。")
                            .arg(key.missingKey, table.trimmed()));
    return OpenStoredRow(record, key);
}

} // namespace

DocumentAction StatusAction(const QString& status) {
    const QString s = status.trimmed();
    if (s == QLatin1String(kStatusApproved)) return DocumentAction::Approve;
    if (s == QLatin1String(kStatusAudited)) return DocumentAction::Audit;
    return DocumentAction::CancelApproval;
}

void CommitDocumentWrite(kelu::data::OwnTransaction& transaction, kelu::data::Connection& db,
                         DocumentAction action) {
    using kelu::data::CommitLostError;
    try {
        transaction.commit();
    } catch (const CommitLostError& e) {
        struct Words {
            const char* doing;   // what was under way
            const char* notDone; // what stayed as it was
            const char* unknown; // what cannot be told
        };
        static const Words words[] = {
            {"刪除", "這張單據沒有刪除", "無法確定這張單據是否已經刪除"},
            {"刪除明細行", "這一行沒有刪除", "無法確定這一行是否已經刪除"},
            {"批準", "單據沒有批準", "無法確定單據是否已經批準"},
            {"取消批準", "單據的批準沒有取消", "無法確定單據的批準是否已經取消"},
            {"審核", "單據沒有審核", "無法確定單據是否已經審核"},
        };
        const Words& w = words[static_cast<int>(action)];
        const QString doing = QString::fromUtf8(w.doing);
        // The engine's own words, when the connection gave them, stay below.
        const QString detail = e.message().section(QLatin1Char('\n'), 1);
        QString text;
        if (e.outcome() == CommitLostError::Outcome::NotCommitted)
            text = QStringLiteral("%1時與資料庫伺服器的連線中斷了，%2：請重新查詢後再%1一次。")
                       .arg(doing, QString::fromUtf8(w.notDone));
        else if (db.isOpen())
            text = QStringLiteral("%1時與資料庫伺服器的連線中斷了，%2：請先重新查詢，看過單據現在"
                                  "的內容再決定是否再%1。")
                       .arg(doing, QString::fromUtf8(w.unknown));
        else
            text = QStringLiteral("%1時與資料庫伺服器的連線中斷了，現在也連不上伺服器，%2：請在"
                                  "伺服器恢復後先重新查詢，看過單據現在的內容再決定是否再%1。")
                       .arg(doing, QString::fromUtf8(w.unknown));
        if (!detail.isEmpty()) text += QLatin1Char('\n') + detail;
        throw CommitLostError(e.outcome(), text);
    }
}

QString DeleteFailureText(const std::exception& error, bool withLines) {
    const QString refusal = RefusalText(error);
    if (!refusal.isNull()) return refusal;
    const auto* data = dynamic_cast<const DataError*>(&error);
    const QString message = data ? data->message() : QString::fromUtf8(error.what());
    return QStringLiteral("刪除數據錯誤......\n%1:%2")
        .arg(withLines ? QStringLiteral("單據與明細都沒有刪除")
                       : QStringLiteral("沒有刪除任何記錄"),
             UserErrorText(message));
}

DocumentParts DocumentPartsOf(TWkADOQuery& rows) {
    DocumentParts parts;
    parts.master = &rows;
    parts.table = rows.deleteTableName();
    parts.keyFields = rows.keyFields();
    return parts;
}

DocumentWriter::DocumentWriter(DocumentParts parts) : parts_(std::move(parts)) {
    if (!parts_.master) throw DataError(QStringLiteral("這個畫面沒有單據資料。"));
}

const DocumentParts::Detail* DocumentWriter::detailOf(const DataSet& rows) const {
    for (const DocumentParts::Detail& d : parts_.details)
        if (d.rows == &rows) return &d;
    return nullptr;
}

bool DocumentWriter::refusedByStored(DocumentOutcome& out, bool deleting) {
    const StoredDocument stored =
        ReadStoredDocument(*parts_.master, parts_.table, parts_.keyFields);
    if (stored.state == StoredDocument::Missing) {
        out =
            outcome(DocumentOutcome::MasterGone,
                    deleting ? QStringLiteral("沒有刪除任何記錄:這筆記錄已被其他使用者刪除或修改,"
                                              "請重新查詢後再試。")
                             : QStringLiteral("這張單據已被其他使用者刪除,這次什麼都沒有保存:"
                                              "輸入的內容還在畫面上,可以放棄或重新輸入為新單據。"));
        return true;
    }
    if (stored.approved()) {
        out = outcome(DocumentOutcome::Approved, deleting ? kDeleteApproved : kSaveApproved);
        return true;
    }
    return false;
}

void DocumentWriter::checkDetailsBelongToMaster() {
    DataSet& m = *parts_.master;
    for (const DocumentParts::Detail& detail : parts_.details) {
        DataSet& d = *detail.rows;
        d.fetchAll();
        for (const auto& p : d.parameters()) {
            const Field* master = m.findField(p.name);
            const Field* own = d.findField(p.name);
            if (!master || !own) continue;
            const QString want = m.isEmpty() ? QString() : master->asString().trimmed();
            const QByteArray wantText = want.toUtf8();
            const kelu::data::RecordStore& store = d.store();
            const int column = own->index();
            const bool text = store.columnKind(column) == kelu::data::RecordStore::Kind::Text;
            // Lines a filter hides are saved too.
            for (std::uint32_t row : d.liveRows()) {
                if (d.updateStatusOfRow(row) == UpdateStatus::Unmodified) continue;
                // The stored text as the master has it, read where it lies.
                if (text && !want.isEmpty() && !store.isNull(row, column) &&
                    store.textAt(row, column) ==
                        std::string_view(wantText.constData(), std::size_t(wantText.size())))
                    continue;
                const QString have = store.value(row, column).toString().trimmed();
                if (have != want)
                    throw DataError(
                        QStringLiteral("無法保存:明細中有不屬於這張單據的資料行(%1 為 %2,單據為 "
                                       "%3)。請放棄後重新輸入這些資料行。")
                            .arg(own->fieldName(), have, want));
            }
        }
    }
}

Field* DocumentWriter::emptyRequiredOfLines(const DocumentParts::Detail& detail, bool editedOnly) {
    DataSet& d = *detail.rows;
    if (detail.requiredFields.isEmpty() || !d.active()) return nullptr;
    if (d.editing() && d.modified())
        if (Field* empty = FindEmptyRequiredField(detail.requiredFields, d)) return empty;
    if (editedOnly) return nullptr;
    for (int pos = 0; pos < d.fetchedCount(); ++pos) {
        if (pos == d.insertingAt() || (d.editing() && pos == d.currentPosition())) continue;
        const UpdateStatus status = d.updateStatusAt(pos);
        if (status != UpdateStatus::Inserted && status != UpdateStatus::Modified) continue;
        if (Field* empty = FindEmptyRequiredField(detail.requiredFields, d, pos)) {
            d.gotoBookmark(d.bookmarkAt(pos));
            return empty;
        }
    }
    return nullptr;
}

DocumentOutcome DocumentWriter::save() {
    DataSet& m = *parts_.master;
    if (!m.active()) return outcome(DocumentOutcome::Nothing);
    settleEarlierCommit(m);
    // A line in edit that lacks a required field stays in edit, as typed.
    for (const DocumentParts::Detail& d : parts_.details)
        if (d.rows->active() && !emptyRequiredOfLines(d, true)) postOrDropBlankRow(*d.rows);
    if (IsApprovedDocument(m)) {
        DocumentOutcome o = outcome(DocumentOutcome::Approved, kSaveApproved);
        o.asRead = true;
        return o;
    }
    bool pending = m.editing() || m.pendingCount() > 0;
    for (const DocumentParts::Detail& d : parts_.details)
        pending = pending || hasPending(*d.rows);
    if (!pending) return outcome(DocumentOutcome::Nothing);
    // Checked before the post: the record stays as it is typed, in its state.
    auto emptyField = [](const Field& empty, DataSet* rows) {
        DocumentOutcome o =
            outcome(DocumentOutcome::EmptyField, QStringLiteral("字段：") + empty.displayLabel() +
                                                     QStringLiteral("的內容不能為空,請輸入"));
        o.field = empty.fieldName();
        o.rows = rows;
        return o;
    };
    if (!m.isEmpty())
        if (Field* empty = FindEmptyRequiredField(parts_.requiredFields, m))
            return emptyField(*empty, nullptr);
    for (const DocumentParts::Detail& d : parts_.details)
        if (Field* empty = emptyRequiredOfLines(d, false)) return emptyField(*empty, d.rows);
    if (m.editing()) m.post();
    checkDetailsBelongToMaster();
    kelu::data::Connection& db = connectionOf(m);
    DocumentOutcome out = outcome(DocumentOutcome::Done);
    bool committing = false;
    try {
        kelu::data::OwnTransaction transaction(db);
        if (refusedByStored(out, false)) return out;
        // The lines first, then the master, sent together: one wait.
        std::vector<DataSet*> sets;
        for (const DocumentParts::Detail& d : parts_.details)
            if (d.rows->active()) sets.push_back(d.rows);
        sets.push_back(&m);
        DataSet* failing = nullptr;
        try {
            // Nothing runs between the save and the commit.
            DataSet::updateBatches(sets, &failing, transaction.began());
        } catch (const kelu::data::ConflictError&) {
            // The stored master is there (read under lock above) but not as
            // it was read: another user saved the document meanwhile.
            if (failing != &m) throw;
            return outcome(DocumentOutcome::MasterChanged, kMasterChanged);
        }
        committing = true;
        transaction.commit();
    } catch (const kelu::data::CommitLostError&) {
        // Its own rows may be stored: they are no number another user holds.
        throw;
    } catch (const DataError&) {
        // A commit that failed says itself whether anything was stored; it is
        // never taken for a number another user holds.
        if (committing) throw;
        DocumentOutcome retry = afterFailedSave();
        if (retry.kind == DocumentOutcome::Done) throw;
        return retry;
    }
    return out;
}

DocumentOutcome DocumentWriter::afterFailedSave() {
    // New numbers only where a stored row holds one of the new keys. A save
    // of this very document whose answer was lost is settled by the server
    // before any save, so such a row is always another user's.
    bool taken = false;
    try {
        taken = NewNumbersTaken(parts_);
    } catch (const std::exception&) {
        return outcome(DocumentOutcome::Done); // the save's own error is the one to report
    }
    if (!taken) return outcome(DocumentOutcome::Done);
    bool renumbered = false;
    try {
        renumbered = TakeFreeNumbers(parts_);
    } catch (const std::exception&) {
        return outcome(DocumentOutcome::Done);
    }
    if (!renumbered) return outcome(DocumentOutcome::Done);
    return outcome(DocumentOutcome::Renumbered, kRenumbered);
}

DocumentOutcome DocumentWriter::remove() {
    DataSet& m = *parts_.master;
    if (!m.active() || m.isEmpty()) return outcome(DocumentOutcome::Nothing);
    settleEarlierCommit(m);
    if (IsApprovedDocument(m)) {
        DocumentOutcome o = outcome(DocumentOutcome::Approved, kDeleteApproved);
        o.asRead = true;
        return o;
    }
    // A document never stored has nothing to delete on the server.
    if (m.state() == DataSetState::Insert) {
        m.cancel();
        return outcome(DocumentOutcome::Done);
    }
    if (m.updateStatus() == UpdateStatus::Inserted) {
        m.deleteRecord();
        for (const DocumentParts::Detail& d : parts_.details)
            if (d.rows->active()) d.rows->cancelBatch();
        return outcome(DocumentOutcome::Done);
    }
    kelu::data::Connection& db = connectionOf(m);
    DocumentOutcome out = outcome(DocumentOutcome::Done);
    {
        kelu::data::OwnTransaction transaction(db);
        if (refusedByStored(out, true)) return out;
        // Read again inside the delete: lines another user added since the
        // screen read them belong to the document as well.
        for (const DocumentParts::Detail& d : parts_.details) {
            if (!d.rows->active() && d.rows->commandText().trimmed().isEmpty()) continue;
            // Only the table the definition names: never whatever the
            // statement happens to read first.
            if (d.table.trimmed().isEmpty())
                throw DataError(QStringLiteral(
                    "無法刪除資料行:畫面定義沒有指定明細的刪除資料表,請檢查畫面定義。"));
            std::unique_ptr<DataSet> now = ReadStoredLines(parts_, d, true);
            now->setUpdateTable(d.table.trimmed());
            now->first();
            while (!now->isEmpty())
                now->deleteRecord();
            now->updateBatch();
        }
        std::unique_ptr<DataSet> row = storedRowAsRead(
            m, parts_.table.trimmed().isEmpty() ? m.updateTableSetting() : parts_.table,
            parts_.keyFields);
        if (row->isEmpty())
            throw kelu::data::ConflictError(
                QStringLiteral("找不到這張單據:它已被其他使用者刪除或修改,這次沒有刪除任何記錄:"
                               "請重新查詢後再試。"));
        row->deleteRecord();
        row->updateBatch();
        CommitDocumentWrite(transaction, db, DocumentAction::Delete);
    }
    // Lines typed for the deleted document have no master to be saved with.
    for (const DocumentParts::Detail& d : parts_.details)
        if (d.rows->active()) d.rows->cancelBatch();
    // The screen reads its rows again: the deleted one is not shown as if stored.
    if (m.canModify()) m.cancelBatch();
    return out;
}

DocumentOutcome DocumentWriter::removeLine(DataSet& detail) {
    if (!detail.active() || detail.isEmpty()) return outcome(DocumentOutcome::Nothing);
    settleEarlierCommit(detail);
    // A line not stored yet only leaves the screen.
    if (detail.state() == DataSetState::Insert) {
        detail.cancel();
        return outcome(DocumentOutcome::Done);
    }
    if (detail.updateStatus() == UpdateStatus::Inserted) {
        detail.deleteRecord();
        return outcome(DocumentOutcome::Done);
    }
    if (IsApprovedDocument(*parts_.master)) {
        DocumentOutcome o = outcome(DocumentOutcome::Approved, kDeleteApproved);
        o.asRead = true;
        return o;
    }
    const DocumentParts::Detail* own = detailOf(detail);
    const QString table = own ? own->table : QString();
    const QString keys = own ? own->keyFields : QString();
    kelu::data::Connection& db = connectionOf(detail);
    if (detail.editing()) detail.post();
    // With typed lines the others keep their numbers on the server until the
    // next save; otherwise the lines after it are renumbered with the delete.
    // The line going may be pending itself (a cell merely entered posts it):
    // that is no typed line.
    const bool typed =
        detail.pendingCount() > (detail.updateStatus() == UpdateStatus::Unmodified ? 0 : 1);
    DocumentOutcome out = outcome(DocumentOutcome::Done);
    if (typed) {
        kelu::data::OwnTransaction transaction(db);
        if (refusedByStored(out, true)) return out;
        std::unique_ptr<DataSet> row = storedRowAsRead(
            detail, table.trimmed().isEmpty() ? detail.updateTableSetting() : table, keys);
        if (row->isEmpty() ||
            !StoredRowHolds(*row, detail, [](const Field& f) { return f.oldValue(); }))
            throw kelu::data::ConflictError(
                QStringLiteral("這一行讀出後已被其他使用者修改或刪除 (行號可能已重新編排),"
                               "這次沒有刪除:請放棄後重新查詢。"));
        row->deleteRecord();
        row->updateBatch();
        CommitDocumentWrite(transaction, db, DocumentAction::DeleteLine);
        detail.dropRecord();
        return out;
    }
    detail.deleteRecord();
    // The lines after it close the gap (as the screen's own dataset does).
    if (const Field* line =
            own && !own->lineField.trimmed().isEmpty() ? detail.findField(own->lineField) : nullptr)
        RenumberLines(detail, line->index());
    try {
        kelu::data::OwnTransaction transaction(db);
        if (refusedByStored(out, true)) {
            detail.cancelBatch();
            return out;
        }
        detail.updateBatch();
        CommitDocumentWrite(transaction, db, DocumentAction::DeleteLine);
    } catch (...) {
        detail.cancelBatch();
        throw;
    }
    return out;
}

DocumentOutcome DocumentWriter::setStatus(Field& status, const QString& value, Field* date,
                                          const QVariant& dateValue) {
    DataSet& m = *parts_.master;
    if (!m.active() || m.isEmpty()) return outcome(DocumentOutcome::Nothing);
    settleEarlierCommit(m);
    // Unsaved edits would go along unchecked with the status, and unsaved
    // lines would be dropped when the screen reads the document again.
    bool pending = hasPending(m);
    for (const DocumentParts::Detail& d : parts_.details)
        pending = pending || hasPending(*d.rows);
    if (pending)
        return outcome(DocumentOutcome::Pending,
                       QStringLiteral("單據有尚未保存的修改:請先保存或放棄,再批準、取消或審核。"));
    const QString asRead = status.oldValue().toString().trimmed();
    kelu::data::Connection& db = connectionOf(m);
    DocumentOutcome out = outcome(DocumentOutcome::Done);
    try {
        kelu::data::OwnTransaction transaction(db);
        const StoredDocument stored =
            ReadStoredDocument(m, parts_.table, parts_.keyFields, status.fieldName());
        if (stored.state == StoredDocument::Missing)
            return outcome(DocumentOutcome::MasterGone,
                           QStringLiteral("找不到這張單據:它已被其他使用者刪除,請重新查詢。"));
        if (stored.state == StoredDocument::Present && stored.status != asRead)
            return outcome(DocumentOutcome::StatusChanged,
                           QStringLiteral("單據的狀態已被其他使用者改為「%1」,這次沒有更改:"
                                          "請重新查詢後再試。")
                               .arg(stored.status));
        m.edit();
        SetFieldValue(status, value);
        if (date) SetFieldValue(*date, dateValue);
        m.updateBatch();
        CommitDocumentWrite(transaction, db, StatusAction(value));
    } catch (...) {
        // Nothing is written: the record shows what is stored.
        if (m.active()) m.cancelBatch();
        throw;
    }
    return out;
}

} // namespace kelu::client
