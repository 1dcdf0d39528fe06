/*
 * Turns a typed attach request into connection settings for the server's master catalog and into
 * the bound values of the attach statement, then runs that statement on a connection that is
 * already open.
 */
#include "connect/DatabaseAttach.h"

#include "platform/data/Connection.h"

namespace kelu::connect {

data::ConnectionString AttachConnection(const AttachRequest& request) {
    data::ConnectionString cs;
    cs.provider = data::Provider::SqlServer;
    cs.password = request.password;
    cs.persistSecurityInfo = true;
    cs.userId = request.login;
    cs.initialCatalog = QStringLiteral("master");
    cs.dataSource = request.server;
    return cs;
}

data::Params AttachParams(const AttachRequest& request) {
    // These keys match the placeholders of kAttachStatement one for one.
    return {{"dbname", request.database},
            {"filename1", request.dataFile},
            {"filename2", request.logFile}};
}

void AttachDatabase(data::Connection& master, const AttachRequest& request) {
    master.execute(QString::fromLatin1(kAttachStatement), AttachParams(request));
}

} // namespace kelu::connect
