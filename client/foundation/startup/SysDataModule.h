#pragma once

#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

#include <QObject>
#include <QString>

namespace kelu::client {

// The client's one shared data module: the connection every screen works on
// and the handful of system queries the foundation shares. Creating one makes
// it the program's module (SysDataModule()); destroying it clears that again.
class TSysDataModule : public QObject {
    Q_OBJECT
public:
    explicit TSysDataModule(QObject* parent = nullptr);
    ~TSysDataModule() override;

    // The start-up connection with its silent retry and the connection
    // dialog; true to go on.
    bool ConnectDatabase();
    // The recorded connection string; empty when none is recorded.
    QString ReadConnectionString() const;
    // Q_SysFactory, q_menugroup and Q_SysInf, in that order.
    void OpenSystemTables();
    // Q_menu's statement in the current caption language (parameter mode).
    void PrepareMenuQuery();
    // Q_SysConBtn's statement in the current caption language (parameters
    // CurIndex and usercode).
    void PrepareConBtnQuery();

    // The logged-in user's code and name as stored (empty before the login).
    QString userCode() const;
    QString userName() const;

    kelu::data::Connection* const SysConnect;
    kelu::data::DataSet* const Q_UserLib;
    kelu::data::DataSource* const Ds_UserLib;
    kelu::data::DataSet* const Q_SysFactory;
    kelu::data::DataSource* const Ds_SysFactory;
    kelu::data::DataSet* const Q_MenuLimit;
    kelu::data::DataSet* const q_form;
    kelu::data::DataSet* const Q_getname;
    kelu::data::DataSet* const q_limit;
    kelu::data::DataSet* const Q_menu;
    kelu::data::DataSet* const q_menugroup;
    kelu::data::DataSet* const Q_SysConBtn;
    kelu::data::DataSet* const Q_SysInf;

private:
    kelu::data::DataSet* makeQuery(const char* name, const QString& sql);
    bool runConnectionDialog();
};

// The program's data module, or nullptr when none exists.
TSysDataModule* SysDataModule();
// Its connection; throws DataError when there is no data module.
kelu::data::Connection& SysConnect();
// True when a data module exists and its connection is open.
bool HasSysConnection();

} // namespace kelu::client
