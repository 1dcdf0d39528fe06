/*
 * Finds the rows of a lookup statement whose first column equals text the user typed. A first pass
 * opens the statement under a false condition to learn the name of its first column without
 * reading rows. A second pass opens it again with an equality condition on that column, and the
 * typed text goes in as a bound parameter. OpenOrRun lets a statement that cannot be opened as a
 * query still run as a command.
 */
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

// NoResultSetError is caught ahead of the general DataError and is swallowed. Any other DataError
// re-runs the command text with the same parameters on the connection. Either way q stays
// inactive, and callers test active() for that.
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
    // Under "1=0" the probe returns no rows, only its column list, so the first column's name
    // costs no fetch.
    probe.setCommandText(sqltext::addCondition(statement, "1=0"));
    OpenOrRun(probe);
    if (!probe.active() || probe.fieldCount() == 0)
        throw DataError(
            QStringLiteral("查詢語句沒有傳回任何欄位：請檢查畫面定義。\n%1").arg(statement));
    QString column = probe.field(0)->fieldName();
    static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]*$");
    // A name that is not a plain identifier, for example one with a space, is quoted by the
    // connection's dialect so it can stand on the left of the condition.
    if (!plain.match(column).hasMatch()) column = connection.dialect().quoteIdentifier(column);

    // The typed text is a value, never part of the statement.
    auto q = std::make_unique<DataSet>();
    q->setConnection(&connection);
    q->setCommandText(sqltext::addCondition(statement, column + "=:kelu_typed_value"));
    q->setParamValue("kelu_typed_value", typed);
    OpenOrRun(*q);
    // Both an inactive query (the statement ran as a command) and an empty result give the warning
    // and a null result.
    if (!q->active() || q->isEmpty()) {
        kelu::MessageService::instance().showMessage(
            QStringLiteral("數據輸入錯誤,查找數據失敗......"), kelu::MessageService::Warning);
        return nullptr;
    }
    // The caller receives the query standing on its first matching row.
    q->first();
    return q;
}

} // namespace kelu::client
