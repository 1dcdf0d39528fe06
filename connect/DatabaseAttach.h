#pragma once

#include "platform/data/ConnectionString.h"
#include "platform/data/Types.h"

#include <QString>

namespace kelu::data {
class Connection;
}

namespace kelu::connect {

// What the installer typed, as typed.
struct AttachRequest {
    QString server;
    QString login;
    QString password;
    QString database;
    QString dataFile;
    QString logFile;
};

// The server's attach procedure, run in catalog master. The names travel as
// values, so a quote in one is just a character of the name.
inline constexpr const char* kAttachStatement =
    "exec sp_attach_db @dbname = :dbname, @filename1 = :filename1, @filename2 = :filename2";

// The client's connection layout on the SQL Server provider with the
// catalog fixed to master. Built field by field, so a ";" or "=" in the
// password stays part of the password.
data::ConnectionString AttachConnection(const AttachRequest& request);
data::Params AttachParams(const AttachRequest& request);

// Runs the attach procedure on a connection already open in master. Throws
// DataError with the server's message when the server refuses.
void AttachDatabase(data::Connection& master, const AttachRequest& request);

} // namespace kelu::connect
