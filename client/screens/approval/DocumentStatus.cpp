/*
 * Decides whether a document is approved, from the loaded record or by reading its stored row
 * again, and builds the means to address that row. MatchStoredKey matches key fields against the
 * table's columns without regard to case and builds a parameterised condition. ReadStoredDocument
 * and OpenStoredRow run that condition. SavedTable and IsSavedField tell which table a dataset
 * saves to and whether a field belongs to it. SetFieldValue and CheckStatusColumnIsSaved support
 * writing the status.
 */
#include "client/screens/approval/DocumentStatus.h"

#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/gui/MessageService.h"

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::Field;

bool IsApprovedDocument(const DataSet& dataSet) {
    // A closed dataset is never approved.
    if (!dataSet.active()) return false;
    const Field* status = dataSet.findField(QStringLiteral("status"));
    // Case matters here, unlike the approval screen's colours.
    return status && IsApprovedStatus(status->asString());
}

bool RefuseChangeOfApprovedDocument(const DataSet& dataSet, DocumentChange change) {
    if (!IsApprovedDocument(dataSet)) return false;
    SayDocumentApproved(change);
    return true;
}

void SayDocumentApproved(DocumentChange change) {
    MessageService::instance().showMessage(
        change == DocumentChange::Save
            ? QStringLiteral("單據已經批準(審核),不能進行修改操作......")
            : QStringLiteral("數據已經批準(審核),不能進行修改操作......"),
        MessageService::Warning);
}

namespace {

QString unquoted(QString name) {
    name = name.trimmed();
    // Strips one enclosing pair after trimming: ` [Doc No] ` becomes `Doc No`, while `[a` stays as
    // it is.
    if (name.size() >= 2 && ((name.front() == '"' && name.back() == '"') ||
                             (name.front() == '[' && name.back() == ']')))
        name = name.mid(1, name.size() - 2);
    return name;
}

QString columnNamed(const QStringList& columns, const QString& name) {
    // Returns the database's spelling of the column, or empty when the table has none.
    for (const QString& c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return c;
    return {};
}

} // namespace

QStringList KeyNames(const QString& keyFields) {
    QStringList out;
    for (const QString& piece : keyFields.split(','))
        if (const QString name = unquoted(piece); !name.isEmpty()) out << name;
    return out;
}

QString SavedTable(const DataSet& rows, const QString& table) {
    if (!table.trimmed().isEmpty()) return table.trimmed();
    if (!rows.updateTableSetting().trimmed().isEmpty()) return rows.updateTableSetting().trimmed();
    // With no explicit or configured table, a dataset without fields yields an empty name.
    return rows.fieldCount() > 0 ? rows.field(0)->baseTable() : QString();
}

StoredKey MatchStoredKey(const DataSet& record, const QString& table, const QString& keyFields,
                         const std::function<QVariant(const Field&)>& valueOf) {
    StoredKey key;
    kelu::data::Connection* db = record.connection();
    const QString wanted = unquoted(table);
    // The key is returned unusable, with an empty storedTable.
    if (!db || !db->isOpen() || wanted.isEmpty()) return key;
    const auto info = db->tableInfo(wanted);
    if (!info) return key;
    key.storedTable = info->name;
    const QStringList names =
        keyFields.trimmed().isEmpty() ? info->primaryKey : KeyNames(keyFields);
    QStringList terms;
    for (const QString& name : names) {
        const QString column = columnNamed(info->columns, name);
        const Field* field = record.findField(name);
        if (column.isEmpty() || !field) {
            // The first missing name stops the loop and leaves where empty.
            key.missingKey = name;
            return key;
        }
        // Values travel as parameters k0, k1 and so on; for example, "docno,line" becomes
        // docno=:k0 and line=:k1, each name quoted by the dialect.
        const QString param = QStringLiteral("k%1").arg(key.params.size());
        terms << db->dialect().quoteIdentifier(column) + "=:" + param;
        key.params.append(kelu::data::Param(param, valueOf(*field)));
    }
    key.where = terms.join(" and ");
    return key;
}

std::unique_ptr<DataSet> OpenStoredRow(const DataSet& record, const StoredKey& key) {
    kelu::data::Connection* db = record.connection();
    auto row = std::make_unique<DataSet>();
    // The caller must pass a usable key, since the connection and table are used unchecked.
    row->setConnection(db);
    row->setUpdateTable(key.storedTable);
    row->setCommandText("select * from " + db->dialect().quoteIdentifier(key.storedTable) +
                        " where " + key.where);
    for (const auto& p : key.params)
        row->setParamValue(p.name, p.value);
    row->open();
    return row;
}

bool IsApprovedStatus(const QString& value) {
    const QString v = value.trimmed();
    return v == QLatin1String(kStatusApproved) || v == QLatin1String(kStatusAudited);
}

bool StoredDocument::approved() const {
    return state == Present && IsApprovedStatus(status);
}

StoredDocument ReadStoredDocument(DataSet& dataSet, const QString& table, const QString& keyFields,
                                  const QString& statusField) {
    StoredDocument out;
    kelu::data::Connection* db = dataSet.connection();
    if (!db || !db->isOpen() || !dataSet.active() || dataSet.isEmpty()) return out;
    // A record being inserted, or inserted but not yet saved, has no stored row, so the state
    // stays Unknown.
    if (dataSet.state() == kelu::data::DataSetState::Insert ||
        dataSet.updateStatus() == kelu::data::UpdateStatus::Inserted)
        return out;
    const StoredKey key = MatchStoredKey(dataSet, SavedTable(dataSet, table), keyFields,
                                         [](const Field& f) { return f.oldValue(); });
    if (!key.usable()) return out;
    const Field* status = statusField.isEmpty() ? nullptr : dataSet.findField(statusField);
    // The status field's base column is preferred over its name; when the table lacks it, only the
    // row's existence is checked.
    const QString statusColumn =
        status ? columnNamed(db->columns(key.storedTable), status->baseColumn().isEmpty()
                                                               ? status->fieldName()
                                                               : status->baseColumn())
               : QString();
    const kelu::data::Dialect& d = db->dialect();
    // The status when there is one, else any value that is never null.
    const QString read = statusColumn.isEmpty()
                             ? QStringLiteral("1")
                             : "coalesce(" + d.quoteIdentifier(statusColumn) + ",'')";
    QString sql =
        "select " + read + " from " + d.quoteIdentifier(key.storedTable) + " where " + key.where;
    if (db->provider() == kelu::data::Provider::PostgreSQL && db->inTransaction())
        sql += " for update";
    const QVariant value = db->scalar(sql, key.params);
    // When no row matches, the result is invalid or null, which means Missing.
    if (!value.isValid() || value.isNull()) {
        out.state = StoredDocument::Missing;
        return out;
    }
    out.state = StoredDocument::Present;
    if (!statusColumn.isEmpty()) out.status = value.toString().trimmed();
    return out;
}

bool StoredDocumentApproved(DataSet& dataSet, const QString& table, const QString& keyFields) {
    // Without a "status" field or explicit key fields the answer is false and nothing is queried.
    if (!dataSet.active() || !dataSet.findField(QStringLiteral("status")) ||
        keyFields.trimmed().isEmpty())
        return false;
    return ReadStoredDocument(dataSet, table, keyFields).approved();
}

bool IsSavedField(DataSet& dataSet, const Field& field) {
    kelu::data::Connection* db = dataSet.connection();
    if (!db || dataSet.fieldCount() == 0) return false;
    const QString wanted = SavedTable(dataSet);
    if (wanted.isEmpty()) return false;
    const QString table = db->canonicalTable(wanted);
    // A table the connection cannot resolve means the field is not saved.
    if (table.isEmpty()) return false;
    bool anyBase = false;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        anyBase = anyBase || !dataSet.field(i)->baseTable().isEmpty();
    // When any field carries a base table, base tables decide; otherwise the field's name is
    // compared with the table's columns.
    if (anyBase) return field.baseTable().compare(table, Qt::CaseInsensitive) == 0;
    for (const QString& column : db->columns(table))
        if (column.compare(field.fieldName(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

void SetFieldValue(Field& field, const QVariant& value) {
    const bool locked = field.readOnly();
    field.setReadOnly(false);
    // The destructor restores the read-only flag even when setValue throws.
    struct Relock {
        Field& f;
        bool locked;
        ~Relock() { f.setReadOnly(locked); }
    } relock{field, locked};
    field.setValue(value);
}

bool CheckStatusColumnIsSaved(DataSet& dataSet, const Field& field) {
    if (IsSavedField(dataSet, field)) return true;
    MessageService::instance().showMessage(
        QStringLiteral("狀態欄 %1 不是所保存資料表的欄位(例如來自關聯的其他表),"
                       "無法寫入審批狀態,請檢查窗體定義......")
            .arg(field.fieldName()),
        MessageService::Warning);
    return false;
}

} // namespace kelu::client
