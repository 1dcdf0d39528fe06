/*
 * Reads values out of a screen-definition dataset by control name, splits stored statements at the
 * word "prim", finds the table a statement reads, and runs statements on the shared connection.
 * The three GetControl readers all go through controlValue, which reads rows by position rather
 * than by moving the cursor, and trimmedText then turns a null value into an empty text.
 * OpenOrExecute falls back to running a statement as a command when opening it fails.
 */
#include "client/foundation/startup/SysRoutines.h"

#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlText.h"
#include "platform/gui/MessageService.h"

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
namespace sqltext = kelu::data::sqltext;

namespace {

// The value of column `column` in the first row whose control matches.
QVariant controlValue(DataSet& query, const QString& control, const char* column) {
    // An inactive dataset, or one lacking either column, yields a null value, which the callers
    // turn into an empty text.
    if (!query.active()) return {};
    const auto* controlField = query.findField("control");
    const auto* valueField = query.findField(QLatin1String(column));
    if (!controlField || !valueField) return {};
    // All rows are fetched first so that fetchedCount covers the whole result and not only what
    // was loaded so far.
    query.fetchAll();
    const QString wanted = control.trimmed();
    for (int pos = 0; pos < query.fetchedCount(); ++pos) {
        const QString c = query.valueAt(pos, controlField->index()).toString().trimmed();
        // Both sides are trimmed and compared without case, so a wanted " Edit1" matches a row
        // reading "edit1 ".
        if (c.compare(wanted, Qt::CaseInsensitive) == 0)
            return query.valueAt(pos, valueField->index());
    }
    return {};
}

QString trimmedText(const QVariant& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

} // namespace

QString GetControlConId(DataSet& query, const QString& control) {
    return trimmedText(controlValue(query, control, "conid"));
}

QString GetControlSqlId(DataSet& query, const QString& control) {
    return trimmedText(controlValue(query, control, "sqlid"));
}

QString GetControlSql(DataSet& query, const QString& control) {
    return trimmedText(controlValue(query, control, "sql"));
}

QString SqlBeforePrim(const QString& text) {
    const int p = sqltext::findKeyword(text, "prim");
    return p < 0 ? text : text.left(p);
}

QString SqlAfterPrim(const QString& text) {
    const int p = sqltext::findKeyword(text, "prim");
    if (p < 0) {
        MessageService::instance().showMessage(QStringLiteral("窗體參數錯誤,請檢查......"),
                                               MessageService::Warning);
        return {};
    }
    // Four is the length of "prim", so the result starts just after the word: "select a from t
    // prim id" gives " id".
    return text.mid(p + 4);
}

QString GetSqlTableName(const QString& sql) {
    const int f = sqltext::findKeyword(sql, "from");
    if (f < 0) return {};
    // The same arithmetic as above: the table text starts right after "from".
    const int start = f + 4;
    int end = -1;
    // Keywords are tried in this order, not by position, and "order" is looked for only when there
    // is no "where"; "select * from t1 order by a" finds no "where", cuts at "order" and gives
    // "t1".
    for (const char* word : {"where", "order", "group"}) {
        end = sqltext::findKeyword(sql, QLatin1String(word), start);
        if (end >= 0) break;
    }
    return (end < 0 ? sql.mid(start) : sql.mid(start, end - start)).trimmed();
}

QString GetSqlTableName(const DataSet& query) {
    return GetSqlTableName(query.commandText());
}

QString CurrentUserCode() {
    const TSysDataModule* dm = SysDataModule();
    return dm ? dm->userCode().trimmed() : QString();
}

void ExecSysSql(const QString& sql) {
    SysConnect().execute(sql);
}

void OpenOrExecute(DataSet& query) {
    try {
        query.open();
    } catch (const kelu::data::NoResultSetError&) {
        // It ran; running it again would do its work twice.
    } catch (const DataError&) {
        if (!query.connection()) throw;
        // The command runs with the dataset's own bound parameters; a dataset without a connection
        // rethrows the open error instead.
        query.connection()->execute(query.commandText(), query.parameters());
    }
}

} // namespace kelu::client
