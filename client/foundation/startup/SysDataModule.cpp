/*
 * Holds the system connection and the queries built on it, and records the module constructed last
 * as the one that SysDataModule() and SysConnect() return. ConnectDatabase opens the connection
 * from the recorded connection string, reads the string again after a failure, and falls back to
 * the connection dialog. It then asks for a language when none is set and copies regional values
 * into the user's settings. The Prepare methods rewrite the menu and button statements for the
 * caption language, and userCode and userName read the current row of Q_UserLib.
 */
#include "client/foundation/startup/SysDataModule.h"

#include "client/foundation/captions/CaptionLanguage.h"
#include "client/foundation/captions/TF_Language.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/Tf_failed.h"
#include "platform/data/DataError.h"
#include "platform/gui/MessageService.h"

namespace kelu::client {

using kelu::data::Connection;
using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::DataSource;

namespace {

TSysDataModule*& currentModule() {
    static TSysDataModule* module = nullptr;
    return module;
}

// The regional values the start-up copies into the user's own settings.
const char* const kRegionalValues[] = {"s1159",      "s2359", "sTime",    "sTimeFormat",
                                       "sShortDate", "sDate", "sLongDate"};

} // namespace

// makeQuery gives each query SysConnect, so these initializers need SysConnect to be set first.
// Members are initialized in declaration order, not in the order written here. Q_menu starts with
// no statement; PrepareMenuQuery supplies one. Every object is parented to the module and is
// deleted with it.
TSysDataModule::TSysDataModule(QObject* parent)
    : QObject(parent), SysConnect(new Connection(this)),
      Q_UserLib(makeQuery("Q_UserLib",
                          "select d.username,d.dept_code,dl.* from kluser d ,kluserline dl where "
                          "d.usercode=dl.usercode\nand d.usercode=:usercode")),
      Ds_UserLib(new DataSource(Q_UserLib, this)),
      Q_SysFactory(makeQuery("Q_SysFactory", "select * from SysFactory")),
      Ds_SysFactory(new DataSource(Q_SysFactory, this)),
      Q_MenuLimit(makeQuery("Q_MenuLimit", "select * from kluserline where  usercode=:usercode and "
                                           "formname=:formname")),
      q_form(makeQuery("q_form", "select * from form")),
      Q_getname(makeQuery("Q_getname", "select * from Sysmenu where tag=:tag")),
      q_limit(makeQuery("q_limit", "select * from kluserline where usercode=:usercode and "
                                   "formname=:formname")),
      Q_menu(makeQuery("Q_menu", {})),
      q_menugroup(makeQuery("q_menugroup", "select * from SysMenuGroup order by "
                                           "ord")),
      Q_SysConBtn(makeQuery("Q_SysConBtn", "select * from SysConBtn where CurIndex=:CurIndex and "
                                           "usercode=:usercode")),
      Q_SysInf(makeQuery("Q_SysInf", "Select * From SysInf")) {
    setObjectName("SysDataModule");
    SysConnect->setObjectName("SysConnect");
    Ds_UserLib->setObjectName("Ds_UserLib");
    Ds_SysFactory->setObjectName("Ds_SysFactory");
    // The module constructed last becomes current, so a second module replaces the first.
    currentModule() = this;
}

TSysDataModule::~TSysDataModule() {
    // The pointer is cleared only when this module is still current. Destroying an older module
    // leaves a newer one in place.
    if (currentModule() == this) currentModule() = nullptr;
}

DataSet* TSysDataModule::makeQuery(const char* name, const QString& sql) {
    auto* q = new DataSet(this);
    q->setObjectName(QLatin1String(name));
    q->setConnection(SysConnect);
    // With an empty statement, no command text is set at all.
    if (!sql.isEmpty()) q->setCommandText(sql);
    return q;
}

QString TSysDataModule::ReadConnectionString() const {
    return ReadRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName");
}

void TSysDataModule::OpenSystemTables() {
    // Each table is closed and then opened, so it reads its rows afresh. A DataError from any of
    // them ends the loop and propagates to the caller.
    for (DataSet* q : {Q_SysFactory, q_menugroup, Q_SysInf}) {
        q->close();
        q->open();
    }
}

bool TSysDataModule::runConnectionDialog() {
    Tf_failed dialog(*this);
    // When the dialog is not accepted, the method returns false and the system tables stay
    // unopened.
    if (MessageService::instance().runDialog(dialog) != QDialog::Accepted) return false;
    OpenSystemTables();
    return true;
}

bool TSysDataModule::ConnectDatabase() {
    SysConnect->close();
    const QString recorded = ReadConnectionString();
    // With no recorded string, the dialog's answer is the result. The language and regional steps
    // below are then skipped.
    if (recorded.isEmpty()) return runConnectionDialog();

    bool result = true;
    try {
        SysConnect->open(recorded);
        OpenSystemTables();
    } catch (const DataError&) {
        try {
            // The string may have been fixed meanwhile by another program.
            SysConnect->open(ReadConnectionString());
            OpenSystemTables();
        } catch (const DataError&) {
            SysConnect->close();
            // The dialog's answer becomes the result. Exceptions other than DataError, and a
            // DataError from the dialog path, propagate to the caller.
            result = runConnectionDialog();
        }
    }

    // This step runs after each recorded-string path, even when the dialog was cancelled and
    // result is false.
    if (GetLanguage().isEmpty()) {
        TF_Language language;
        MessageService::instance().runDialog(language);
    }
    for (const char* name : kRegionalValues) {
        const QString value = ReadRegString(HKEY_CURRENT_CONFIG, kLanguageKey, name);
        // Empty values are not copied, so the user's existing setting for that name is kept.
        if (!value.isEmpty()) WriteRegString(HKEY_CURRENT_USER, kInternationalKey, name, value);
    }
    return result;
}

void TSysDataModule::PrepareMenuQuery() {
    QString caption;
    // Each choice names its column expression caption, so the statement's field name is the same
    // whatever the language.
    switch (currentCaptionLanguage()) {
    case CaptionLanguage::Simplified:
        caption = "m.simpcap as caption";
        break;
    case CaptionLanguage::English:
        caption = "m.name caption";
        break;
    case CaptionLanguage::Traditional:
        caption = "m.caption";
        break;
    }
    // Closed before the statement changes. The :mode parameter is left for the caller to set
    // before opening.
    Q_menu->close();
    Q_menu->setCommandText("select s.mode,s.menuname as name," + caption +
                           ",s.line,m.image from Sysmenu m join Sysmodname s on  s.MenuTag=m.tag "
                           "where mode=:mode order by s.line");
}

void TSysDataModule::PrepareConBtnQuery() {
    QString caption;
    switch (currentCaptionLanguage()) {
    case CaptionLanguage::Simplified:
        caption = "simpmcaption menucaption";
        break;
    case CaptionLanguage::English:
        caption = "menuname menucaption";
        break;
    case CaptionLanguage::Traditional:
        caption = "menucaption";
        break;
    }
    // Same scheme as PrepareMenuQuery: menucaption is the field name for every language, and
    // :CurIndex and :usercode stay for the caller.
    Q_SysConBtn->close();
    Q_SysConBtn->setCommandText(
        "select usercode,curindex,menuname," + caption +
        ",btnleft,btnright,btnpic,btnwide,btnheight,btnenabled from SysConBtn where "
        "CurIndex=:CurIndex and usercode=:usercode");
}

QString TSysDataModule::userCode() const {
    // Empty when the query is closed or has no rows, which is when eof and bof are both true. A
    // missing field also gives an empty string.
    if (!Q_UserLib->active() || (Q_UserLib->eof() && Q_UserLib->bof())) return {};
    const auto* f = Q_UserLib->findField("usercode");
    return f ? f->asString() : QString();
}

QString TSysDataModule::userName() const {
    if (!Q_UserLib->active() || (Q_UserLib->eof() && Q_UserLib->bof())) return {};
    const auto* f = Q_UserLib->findField("username");
    return f ? f->asString() : QString();
}

TSysDataModule* SysDataModule() {
    return currentModule();
}

Connection& SysConnect() {
    // Throws a DataError rather than returning a null reference, so a caller such as
    // OpenFormDefinition gets an error that can be reported.
    if (!currentModule()) throw DataError("程式還沒有連接資料庫：請重新啟動程式。");
    return *currentModule()->SysConnect;
}

bool HasSysConnection() {
    // False when there is no module or when its connection is closed. Unlike SysConnect, this
    // never throws.
    return currentModule() && currentModule()->SysConnect->isOpen();
}

} // namespace kelu::client
