/*
 * Turns a database engine's error text into what the user is shown. Case-insensitive regular
 * expressions sort the text into kinds, and a matching kind puts its explanatory sentence before
 * the original message. Lost-connection texts are checked first, and their sentence depends on
 * whether ConnectionWatch holds a failed reconnect try. RefusalText picks out the errors the user
 * can act on: commit-lost and conflict errors bring their own message, and a lock text counts only
 * when it is not also a lost-connection text.
 */
#include "client/foundation/startup/EngineMessages.h"

#include "client/foundation/startup/ConnectionWatch.h"
#include "platform/data/DataError.h"

#include <QRegularExpression>
#include <algorithm>

namespace kelu::client {

namespace {

// UserErrorText tries the kinds in the order written and stops at the first match, so a message
// that matches two patterns gets the earlier kind's sentence.
struct Kind {
    const char* pattern; // the engines' texts, without regard to case
    const char* sentence;
};

const QString kLost = QStringLiteral(
    "與資料庫伺服器的連線已中斷：請確認伺服器已啟動、網路已接通，再操作一次時系統會重新連接。");

const char* const kLockPattern = "database is locked|lock timeout|deadlock";
const char* const kLockSentence = "資料正被其他使用者使用，這次沒有完成：請稍後再試。";

// The pattern is compiled again on every call. The match is a search anywhere in the message
// rather than a whole-text match, so a longer engine text that contains "duplicate key" still
// matches.
bool matches(const QString& message, const char* pattern) {
    const QRegularExpression re(QString::fromUtf8(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(message).hasMatch();
}

} // namespace

bool IsLostConnectionText(const QString& message) {
    return matches(message, "server closed the connection|terminating connection|"
                            "no connection to the server|could not connect to server|"
                            "connection to server .* failed|connection is bad|"
                            "server conn crashed|connection not open|"
                            "communication link failure|the connection is broken|"
                            "資料庫連線沒有開啟");
}

QString UserErrorText(const QString& message) {
    static const Kind kinds[] = {
        {"unique constraint failed|duplicate key|violation of primary key|violation of unique "
         "key|cannot insert duplicate key",
         "已有相同編號 (關鍵欄位) 的記錄，不能重複保存：請改用其他編號後再保存。"},
        {"value too long|would be truncated|numeric field overflow|out of range for type|"
         "out of range for integer|arithmetic overflow",
         "輸入的值超出了欄位可以存放的長度或範圍：請縮短或改正後再保存。"},
        {"readonly database|read-only transaction|read-only database|attempt to write a "
         "read-only|permission denied",
         "資料庫不允許寫入 (唯讀或沒有權限)，這次沒有保存：請檢查資料庫檔案或伺服器的權限。"},
        {"not null constraint failed|null value in column|cannot insert the value null",
         "有必須填寫的欄位是空的，這次沒有保存：請填寫後再保存。"},
        {"foreign key constraint|violates foreign key|conflicted with the reference",
         "這筆記錄與其他資料相關聯 (被引用或引用的資料不存在)：請先處理相關的資料。"},
        {kLockPattern, kLockSentence},
    };
    // A lost connection is tested before any kind. A text that holds both "permission denied" and
    // "server closed the connection" is therefore reported as a lost server, not as a write
    // refusal.
    if (IsLostConnectionText(message)) {
        const QString failure = ReconnectFailure();
        // ReconnectFailure is null while no reconnect try has failed since the last success, and
        // then the plain lost sentence is used. Otherwise the interval is shown in whole seconds,
        // at least 1: 5000 ms shows 5, and 800 ms gives 0, which is raised to 1. An empty failure
        // text falls back to the engine's message.
        if (failure.isNull()) return kLost + QLatin1Char('\n') + message;
        // A try to reconnect failed: the server cannot be reached now.
        return QStringLiteral("與資料庫伺服器的連線已中斷，目前連不上伺服器：請確認伺服器已啟動、"
                              "網路已接通。系統每 %1 秒最多重新連接一次，連上後再操作即可。\n%2")
            .arg(std::max<qint64>(1, ReconnectInterval().count() / 1000))
            .arg(failure.isEmpty() ? message : failure);
    }
    for (const Kind& k : kinds)
        if (matches(message, k.pattern))
            return QString::fromUtf8(k.sentence) + QLatin1Char('\n') + message;
    // A text that matches no kind is returned unchanged.
    return message;
}

QString RefusalText(const std::exception& error) {
    // Both say themselves what became of the work and what to do.
    if (const auto* lost = dynamic_cast<const kelu::data::CommitLostError*>(&error))
        return lost->message();
    if (const auto* conflict = dynamic_cast<const kelu::data::ConflictError*>(&error))
        return conflict->message();
    const auto* data = dynamic_cast<const kelu::data::DataError*>(&error);
    // A lock text that is also a lost-connection text is left out. Otherwise the exception hook
    // would show it as a refusal and return before it could mark the connection lost.
    if (data && matches(data->message(), kLockPattern) && !IsLostConnectionText(data->message()))
        return UserErrorText(data->message());
    // The hook tests the result with isNull, so every other error must give a null string, not
    // merely an empty one.
    return {};
}

} // namespace kelu::client
