#pragma once

#include <QString>
#include <optional>

namespace kelu::data {
class Connection;
}

namespace kelu::client {

// User passwords as they are kept in the database: salted Argon2id hashes in
// the library's own text form. A stored value without the hash prefix is a
// legacy plain password, which callers replace by its hash once it has been
// used successfully.
class PasswordHash {
public:
    // A new salted hash of password. Throws std::runtime_error when the
    // library cannot start or runs out of memory.
    static QString hash(const QString& password);
    // True when stored is a hash (it starts with "$argon2").
    static bool isHash(const QString& stored);
    // Starts making, in the background, the hash that a check for an unknown
    // code verifies against. Called at start-up; later calls do nothing.
    static void prepare();
    static bool decoyReady();
    // True when password is the one stored: a hash is verified by the
    // library; any other value is a legacy password and must equal password,
    // either exactly, without the blanks that pad a fixed-width column, or
    // both without the blanks around them.
    static bool verify(const QString& password, const QString& stored);
};

// One row of table kluser, values as stored.
struct KlUserRow {
    QString usercode;
    QString username;
    QString usermask;
    bool usermaskNull = false; // no password at all: nothing logs in
};

// The kluser row whose code is code: equal exactly, or once the stored code's
// padding blanks are dropped (no case folding). Throws DataError.
std::optional<KlUserRow> FindKlUser(kelu::data::Connection& connection, const QString& code);

// The row of code when password is its password, else nothing. Takes as long
// for an unknown code as for a wrong password, so a failed login does not
// tell which of the two was wrong. Throws DataError.
std::optional<KlUserRow> CheckKlUser(kelu::data::Connection& connection, const QString& code,
                                     const QString& password);

// Stores the hash of password for the user whose stored code is usercode.
// True when exactly one row was written. Throws DataError and, when hashing
// fails, std::runtime_error.
bool StoreKlUserPassword(kelu::data::Connection& connection, const QString& usercode,
                         const QString& password);

// After a successful check: replaces a legacy plain password by its hash.
// A failure leaves the legacy value for the next login and is not an error.
void UpgradeLegacyPassword(kelu::data::Connection& connection, const KlUserRow& user,
                           const QString& password);

} // namespace kelu::client
