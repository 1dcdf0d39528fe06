#include "client/screens/approval/DocumentStatus.h"

#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/gui/MessageService.h"

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::Field;

bool IsApprovedDocument(const DataSet& dataSet) {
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
    if (name.size() >= 2 && ((name.front() == '"' && name.back() == '"') ||
                             (name.front() == '[' && name.back() == ']')))
        name = name.mid(1, name.size() - 2);
    return name;
}

QString columnNamed(const QStringList& columns, const QString& name) {
    for (const QString& c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return c;
    return {};
}

} // namespace

bool IsApprovedStatus(const QString& value) {
    const QString v = value.trimmed();
    return v == QLatin1String(kStatusApproved) || v == QLatin1String(kStatusAudited);
}

bool StoredDocument::approved() const {
    return state == Present && IsApprovedStatus(status);
}

namespace {

QString savedTable(DataSet& dataSet) {
    if (!dataSet.updateTableSetting().trimmed().isEmpty())
        return dataSet.updateTableSetting().trimmed();
    return dataSet.fieldCount() > 0 ? dataSet.field(0)->baseTable() : QString();
}

} // namespace

StoredDocument ReadStoredDocument(DataSet& dataSet, const QString& table, const QString& keyFields,
                                  const QString& statusField) {
    StoredDocument out;
    kelu::data::Connection* db = dataSet.connection();
    if (!db || !db->isOpen() || !dataSet.active() || dataSet.isEmpty()) return out;
    if (dataSet.state() == kelu::data::DataSetState::Insert ||
        dataSet.updateStatus() == kelu::data::UpdateStatus::Inserted)
        return out;
    const QString wanted = table.trimmed().isEmpty() ? savedTable(dataSet) : table.trimmed();
    const QString stored = wanted.isEmpty() ? QString() : db->canonicalTable(unquoted(wanted));
    if (stored.isEmpty()) return out;
    const QStringList columns = db->columns(stored);
    const Field* status = statusField.isEmpty() ? nullptr : dataSet.findField(statusField);
    const QString statusColumn =
        status ? columnNamed(columns, status->baseColumn().isEmpty() ? status->fieldName()
                                                                     : status->baseColumn())
               : QString();
    QStringList keys = keyFields.split(',');
    if (keyFields.trimmed().isEmpty()) keys = db->primaryKey(stored);
    const kelu::data::Dialect& d = db->dialect();
    QStringList conditions;
    kelu::data::Params params;
    for (const QString& piece : keys) {
        const QString name = unquoted(piece);
        if (name.isEmpty()) continue;
        const QString column = columnNamed(columns, name);
        const Field* key = dataSet.findField(name);
        if (column.isEmpty() || !key) return out;
        const QString param = QStringLiteral("k%1").arg(conditions.size());
        conditions << d.quoteIdentifier(column) + "=:" + param;
        params.append(kelu::data::Param(param, key->oldValue()));
    }
    if (conditions.isEmpty()) return out;
    // The status when there is one, else any value that is never null.
    const QString read = statusColumn.isEmpty()
                             ? QStringLiteral("1")
                             : "coalesce(" + d.quoteIdentifier(statusColumn) + ",'')";
    QString sql = "select " + read + " from " + d.quoteIdentifier(stored) + " where " +
                  conditions.join(" and ");
    if (db->provider() == kelu::data::Provider::PostgreSQL && db->inTransaction())
        sql += " for update";
    const QVariant value = db->scalar(sql, params);
    if (!value.isValid() || value.isNull()) {
        out.state = StoredDocument::Missing;
        return out;
    }
    out.state = StoredDocument::Present;
    if (!statusColumn.isEmpty()) out.status = value.toString().trimmed();
    return out;
}

bool StoredDocumentApproved(DataSet& dataSet, const QString& table, const QString& keyFields) {
    if (!dataSet.active() || !dataSet.findField(QStringLiteral("status")) ||
        keyFields.trimmed().isEmpty())
        return false;
    return ReadStoredDocument(dataSet, table, keyFields).approved();
}

bool IsSavedField(DataSet& dataSet, const Field& field) {
    kelu::data::Connection* db = dataSet.connection();
    if (!db || dataSet.fieldCount() == 0) return false;
    const QString wanted = !dataSet.updateTableSetting().trimmed().isEmpty()
                               ? dataSet.updateTableSetting().trimmed()
                               : dataSet.field(0)->baseTable();
    if (wanted.isEmpty()) return false;
    const QString table = db->canonicalTable(wanted);
    if (table.isEmpty()) return false;
    bool anyBase = false;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        anyBase = anyBase || !dataSet.field(i)->baseTable().isEmpty();
    if (anyBase) return field.baseTable().compare(table, Qt::CaseInsensitive) == 0;
    for (const QString& column : db->columns(table))
        if (column.compare(field.fieldName(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

void SetFieldValue(Field& field, const QVariant& value) {
    const bool locked = field.readOnly();
    field.setReadOnly(false);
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
