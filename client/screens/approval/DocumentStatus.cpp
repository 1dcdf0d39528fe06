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
    if (!status) return false;
    // Case matters here, unlike the approval screen's colours.
    const QString value = status->asString().trimmed();
    return value == QLatin1String(kStatusApproved) || value == QLatin1String(kStatusAudited);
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

bool StoredDocumentApproved(DataSet& dataSet, const QString& table, const QString& keyFields) {
    kelu::data::Connection* db = dataSet.connection();
    const Field* status = dataSet.findField(QStringLiteral("status"));
    if (!db || !db->isOpen() || !status || !dataSet.active() || dataSet.isEmpty()) return false;
    if (dataSet.state() == kelu::data::DataSetState::Insert ||
        dataSet.updateStatus() == kelu::data::UpdateStatus::Inserted)
        return false;
    const QString stored = db->canonicalTable(table);
    if (stored.isEmpty()) return false;
    const QStringList columns = db->columns(stored);
    const QString statusColumn = columnNamed(
        columns, status->baseColumn().isEmpty() ? status->fieldName() : status->baseColumn());
    if (statusColumn.isEmpty()) return false;
    const kelu::data::Dialect& d = db->dialect();
    QStringList conditions;
    kelu::data::Params params;
    for (const QString& piece : keyFields.split(',')) {
        const QString name = unquoted(piece);
        if (name.isEmpty()) continue;
        const QString column = columnNamed(columns, name);
        const Field* key = dataSet.findField(name);
        if (column.isEmpty() || !key) return false;
        const QString param = QStringLiteral("k%1").arg(conditions.size());
        conditions << d.quoteIdentifier(column) + "=:" + param;
        params.append(kelu::data::Param(param, key->oldValue()));
    }
    if (conditions.isEmpty()) return false;
    QString sql = "select " + d.quoteIdentifier(statusColumn) + " from " +
                  d.quoteIdentifier(stored) + " where " + conditions.join(" and ");
    if (db->provider() == kelu::data::Provider::PostgreSQL && db->inTransaction())
        sql += " for update";
    const QString value = db->scalar(sql, params).toString().trimmed();
    return value == QLatin1String(kStatusApproved) || value == QLatin1String(kStatusAudited);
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
