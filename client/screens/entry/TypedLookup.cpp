#include "client/screens/entry/TypedLookup.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlText.h"
#include "platform/gui/MessageService.h"

#include <QRegularExpression>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
namespace sqltext = kelu::data::sqltext;

namespace {

// Adds a condition to a statement: inside its where clause when it has one,
// else as a new where clause ahead of any group or order clause.
QString withCondition(const QString& sql, const QString& condition) {
    const int where = sqltext::findKeyword(sql, "where");
    if (where >= 0) return sql.left(where + 5) + " (" + condition + ") and " + sql.mid(where + 5);
    int tail = -1;
    for (const char* word : {"group", "having", "order"}) {
        const int p = sqltext::findKeyword(sql, QLatin1String(word));
        if (p >= 0 && (tail < 0 || p < tail)) tail = p;
    }
    if (tail < 0) return sql + " where " + condition;
    return sql.left(tail) + " where " + condition + ' ' + sql.mid(tail);
}

} // namespace

void OpenOrRun(DataSet& q) {
    try {
        q.open();
    } catch (const kelu::data::NoResultSetError&) {
    } catch (const DataError&) {
        q.connection()->execute(q.commandText(), q.parameters());
    }
}

std::unique_ptr<DataSet> FindTypedValue(kelu::data::Connection& connection,
                                        const QString& statement, const QString& typed) {
    DataSet probe;
    probe.setConnection(&connection);
    probe.setCommandText(withCondition(statement, "1=0"));
    OpenOrRun(probe);
    if (!probe.active() || probe.fieldCount() == 0)
        throw DataError(
            QStringLiteral("查詢語句沒有傳回任何欄位：請檢查畫面定義。\n%1").arg(statement));
    QString column = probe.field(0)->fieldName();
    static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]*$");
    if (!plain.match(column).hasMatch()) column = connection.dialect().quoteIdentifier(column);

    // The typed text is a value, never part of the statement.
    auto q = std::make_unique<DataSet>();
    q->setConnection(&connection);
    q->setCommandText(withCondition(statement, column + "=:kelu_typed_value"));
    q->setParamValue("kelu_typed_value", typed);
    OpenOrRun(*q);
    if (!q->active() || q->isEmpty()) {
        kelu::MessageService::instance().showMessage(
            QStringLiteral("數據輸入錯誤,查找數據失敗......"), kelu::MessageService::Warning);
        return nullptr;
    }
    q->first();
    return q;
}

} // namespace kelu::client
