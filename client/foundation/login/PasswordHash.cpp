/*
 * Hashes and checks user passwords with libsodium's Argon2 string format and reads and writes them
 * in table kluser. A login goes through CheckKlUser, which finds the row and verifies the
 * password; for an unknown code, a missing password or a legacy plain value it also verifies
 * against a decoy hash, so every failure pays about one Argon2 check. The decoy is made once on a
 * background thread shared by prepare and decoyHash. After a success, UpgradeLegacyPassword
 * replaces a plain stored value by its hash through StoreKlUserPassword.
 */
#include "client/foundation/login/PasswordHash.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <future>
#include <mutex>
#include <sodium.h>
#include <stdexcept>

namespace kelu::client {

namespace {

Q_LOGGING_CATEGORY(lcPassword, "kelu.password")

void ensureSodium() {
    // The static makes sodium_init run once; if it failed, every later call throws again rather
    // than retrying.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("密碼程式庫無法啟動：請重新安裝程式。");
}

// Only trailing blanks are dropped, the padding of a fixed-width column; leading blanks stay,
// unlike trimmed().
QString withoutPadding(const QString& value) {
    qsizetype end = value.size();
    while (end > 0 && value.at(end - 1) == QLatin1Char(' '))
        --end;
    return value.left(end);
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    // Lengths are compared first because sodium_memcmp needs equal-sized buffers; it then takes
    // the same time wherever the bytes differ.
    return a.size() == b.size() &&
           sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// Verified against when a code is unknown, so that both failures cost the
// same. Made once, in the background from start-up on: made at the first
// failure, it would make that one failure cost twice as much.
std::shared_future<QString>& decoyFuture() {
    static std::shared_future<QString> decoy;
    return decoy;
}
std::once_flag decoyStarted;

const QString& decoyHash() {
    // Starts the decoy here if start-up never did; get() then waits for it, and rethrows if making
    // it threw.
    PasswordHash::prepare();
    return decoyFuture().get();
}

} // namespace

QString PasswordHash::hash(const QString& password) {
    ensureSodium();
    const QByteArray plain = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), static_cast<unsigned long long>(plain.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("記憶體不足，無法處理密碼：請關閉其他程式後再試。");
    // crypto_pwhash_str writes a NUL-terminated ASCII string, which fromLatin1 reads up to the
    // NUL.
    return QString::fromLatin1(out);
}

void PasswordHash::prepare() {
    std::call_once(decoyStarted, [] {
        decoyFuture() = std::async(std::launch::async, [] {
                            return PasswordHash::hash(QStringLiteral("decoy"));
                        }).share();
    });
}

bool PasswordHash::decoyReady() {
    auto& f = decoyFuture();
    // Before prepare() the future is not valid, so this is false rather than blocking.
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool PasswordHash::isHash(const QString& stored) {
    return stored.trimmed().startsWith(QLatin1String("$argon2"));
}

bool PasswordHash::verify(const QString& password, const QString& stored) {
    ensureSodium();
    const QByteArray plain = password.toUtf8();
    if (isHash(stored)) {
        // Both library calls need NUL-terminated C strings; the byte arrays supply that
        // terminator.
        const QByteArray encoded = stored.trimmed().toLatin1(); // NUL-terminated
        return crypto_pwhash_str_verify(encoded.constData(), plain.constData(),
                                        static_cast<unsigned long long>(plain.size())) == 0;
    }
    // The login trims what is typed, so a legacy value with blanks around it
    // was meant to be typed without them.
    return sameBytes(stored.toUtf8(), plain) || sameBytes(withoutPadding(stored).toUtf8(), plain) ||
           sameBytes(stored.trimmed().toUtf8(), password.trimmed().toUtf8());
}

std::optional<KlUserRow> FindKlUser(kelu::data::Connection& connection, const QString& code) {
    // The database may compare codes without regard to case; the login does not.
    kelu::data::DataSet rows;
    rows.setConnection(&connection);
    rows.setCommandText(QStringLiteral(
        "select usercode, username, usermask from kluser where usercode = :usercode"));
    rows.setParamValue(QStringLiteral("usercode"), code);
    rows.open();
    // Several rows may come back when the database compares loosely; the first one whose code
    // matches exactly or without trailing blanks wins, so a stored "Admin" is skipped for the code
    // "admin".
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString stored = rows.fieldByName(QStringLiteral("usercode"))->asString();
        if (stored == code || withoutPadding(stored) == code) {
            const kelu::data::Field* mask = rows.fieldByName(QStringLiteral("usermask"));
            return KlUserRow{stored, rows.fieldByName(QStringLiteral("username"))->asString(),
                             mask->asString(), mask->isNull()};
        }
    }
    return std::nullopt;
}

std::optional<KlUserRow> CheckKlUser(kelu::data::Connection& connection, const QString& code,
                                     const QString& password) {
    const std::optional<KlUserRow> user = FindKlUser(connection, code);
    // Unless the row holds a real hash, the decoy verification supplies the Argon2 cost; a legacy
    // compare alone would be nearly instant.
    const bool hashed = user && !user->usermaskNull && PasswordHash::isHash(user->usermask);
    if (!hashed) PasswordHash::verify(password, decoyHash()); // costs what a real check costs
    if (!user || user->usermaskNull || !PasswordHash::verify(password, user->usermask))
        return std::nullopt;
    return user;
}

bool StoreKlUserPassword(kelu::data::Connection& connection, const QString& usercode,
                         const QString& password) {
    const QString hashed = PasswordHash::hash(password);
    const qint64 written = connection.execute(
        QStringLiteral("update kluser set usermask = :usermask "
                       "where usercode = :usercode"),
        {{QStringLiteral("usermask"), hashed}, {QStringLiteral("usercode"), usercode}});
    // Zero rows (an unknown code) or more than one both count as failure.
    return written == 1;
}

void UpgradeLegacyPassword(kelu::data::Connection& connection, const KlUserRow& user,
                           const QString& password) {
    // Already a hash: nothing to upgrade.
    if (!user.usermaskNull && PasswordHash::isHash(user.usermask)) return;
    try {
        if (!StoreKlUserPassword(connection, user.usercode, password))
            qCWarning(lcPassword) << "a legacy password was not replaced: no single row";
    } catch (const std::exception&) {
        // Never the password or the statement's values in the log.
        qCWarning(lcPassword) << "a legacy password could not be replaced by its hash";
    }
}

} // namespace kelu::client
