#include "manage/form/SqlPreview.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlText.h"

namespace kelu::manage {

using kelu::data::DataError;
using kelu::data::NoResultSetError;
namespace sqltext = kelu::data::sqltext;

namespace {

bool startsWithAny(const QString& statement, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (sqltext::startsWithKeyword(statement, QLatin1String(word))) return true;
    return false;
}

bool isQuery(const QString& statement) {
    return startsWithAny(statement, {"select", "with", "values"});
}

bool isPlainChange(const QString& statement) {
    return startsWithAny(statement, {"insert", "update", "delete"});
}

// What a statement can leave in the session that no rollback undoes. On
// PostgreSQL that is a session-level advisory lock (pg_advisory_lock and its
// kin work in a read-only transaction too); settings made with set_config
// are undone by the rollback itself, and a query cannot move a sequence in a
// read-only transaction. This tool takes no advisory lock of its own, so
// every one held now came from the preview. DISCARD ALL would release them
// as well, but it cannot run inside the transaction that may still be open
// and would drop the connection's prepared statements with them.
void ReleaseSessionState(kelu::data::Connection& db) {
    if (db.provider() == kelu::data::Provider::PostgreSQL)
        db.execute(QStringLiteral("select pg_advisory_unlock_all()"));
}

} // namespace

QString PreviewRefusal(const QString& text) {
    const QStringList statements = sqltext::splitStatements(text);
    if (statements.size() > 1)
        return QStringLiteral("預覽一次只執行一條語句：這段文字有 %1 條語句，請分開預覽。")
            .arg(statements.size());
    if (statements.isEmpty()) return {};
    const QString& statement = statements.first();
    if (!isQuery(statement) && !isPlainChange(statement))
        return QStringLiteral("預覽只執行查詢（select、with、values）或新增、修改、刪除"
                              "（insert、update、delete）語句；交易控制、設定、程序區塊、"
                              "copy 和其他命令都不在預覽中執行。");
    return {};
}

QString RunPreview(kelu::data::Connection& db, kelu::data::DataSet& result, const QString& text) {
    result.close();
    result.setCommandText(text);
    if (const QString refused = PreviewRefusal(text); !refused.isEmpty()) return refused;
    const QStringList statements = sqltext::splitStatements(text);
    if (statements.isEmpty()) return {};
    const QString& statement = statements.first();
    result.setCommandText(statement);

    const QString mark = QStringLiteral("kelu_preview");
    const bool own = db.beginTransIfNone();
    QString error;
    try {
        if (!own) db.execute(db.dialect().savepoint(mark));
        // Sequences ignore a rollback; a read-only transaction refuses to
        // move them. A savepoint's rollback undoes the setting too.
        if (db.provider() == kelu::data::Provider::PostgreSQL && isQuery(statement))
            db.execute(QStringLiteral("set transaction read only"));
        try {
            result.open();
            result.fetchAll();
        } catch (const NoResultSetError&) {
            // It ran; there is nothing to show.
        }
    } catch (const DataError& e) {
        error = e.message();
    }
    if (!error.isEmpty()) result.close();
    try {
        if (own)
            db.rollbackTrans();
        else
            db.execute(db.dialect().rollbackToSavepoint(mark));
    } catch (const DataError& e) {
        if (error.isEmpty()) error = e.message();
    }
    try {
        ReleaseSessionState(db);
    } catch (const DataError& e) {
        if (error.isEmpty()) error = e.message();
    }
    return error;
}

} // namespace kelu::manage
