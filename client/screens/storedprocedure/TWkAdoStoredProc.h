#pragma once

#include "platform/data/Connection.h"
#include "platform/data/Types.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace kelu::data {
class Connection;
}

namespace kelu::client {

// A stored procedure of the database with its parameter list as the server
// reports it (index 0 the return value, names with "@"). FontName is the key
// of the Sysfont rows and stored layouts of its parameters.
class TWkAdoStoredProc : public QObject {
    Q_OBJECT
public:
    // FontName starts as the owner's name.
    explicit TWkAdoStoredProc(QObject* owner = nullptr);

    kelu::data::Connection* connection() const { return connection_; }
    void setConnection(kelu::data::Connection* c) { connection_ = c; }
    // The procedure's name.
    const QString& commandText() const { return commandText_; }
    void setCommandText(const QString& name) { commandText_ = name.trimmed(); }
    const QString& FontName() const { return fontName_; }
    void SetFontName(const QString& value) { fontName_ = value; }

    kelu::data::Params& parameters() { return params_; }
    // A parameter by name, without regard to case; nullptr when none.
    kelu::data::Param* findParam(const QString& name);
    // Asks the server for the parameter list again; values are lost.
    void refreshParameters();
    // Runs the procedure with the parameters' values; throws DataError.
    void execProc();

private:
    QPointer<kelu::data::Connection> connection_;
    QString commandText_;
    QString fontName_;
    kelu::data::Params params_;
};

} // namespace kelu::client
