/*
 * Builds and drives the stored-procedure screen: a TpanelStore of parameter controls sits in a
 * splitter above the inherited grid of the result query Q_m. OpenForm must run while the screen's
 * form definition is open, because it reads every SQL, pick list and procedure name from
 * FormDefQuery(). It runs the definition's free and create SQL, sets the procedure, opens the
 * result, lays out the panel and writes the default values. ebexecClick then runs the procedure
 * through the panel and reads the grid again, and the destructor runs the free SQL once more.
 */
#include "client/screens/storedprocedure/TF_sp.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "client/screens/entry/DefaultScripts.h"
#include "client/screens/entry/LayoutCache.h"
#include "client/screens/storedprocedure/TWkAdoStoredProc.h"
#include "client/screens/storedprocedure/TpanelStore.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QFile>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;

TF_sp::TF_sp(QWidget* parent) : TF_browbasic(parent) {
    setObjectName("F_sp");
    tbprint->setText(QStringLiteral("列印"));
    tbprint->setToolTip(QStringLiteral("列    印"));

    // The procedure takes this screen as owner, so its FontName starts as "F_sp" until OpenForm
    // sets it to the form name.
    sp = new TWkAdoStoredProc(this);
    sp->setObjectName("sp");
    sp->setConnection(&SysConnect());
    Q_m->setConnection(&SysConnect());
    // Column captions are filed under the list's name.
    Q_m->setTableName(QStringLiteral("Q_m"));
    panelStore = new TpanelStore(Panel2);
    panelStore->setObjectName("panelStore");
    panelStore->SetProcName(sp);
    panelStore->SetCol(3);
    panelStore->Setconnect(&SysConnect());
    panelStore->SetShowDsign(true);
    QFont f = panelStore->font();
    f.setPixelSize(15);
    panelStore->setFont(f);
    // The parameter panel stands above the result grid, the two split.
    auto* panelLayout = qobject_cast<QVBoxLayout*>(Panel2->layout());
    // Dbgm is taken out of Panel2's layout first so the splitter can hold it instead.
    panelLayout->removeWidget(Dbgm);
    Splitter1 = new QSplitter(Qt::Vertical, Panel2);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(2);
    Splitter1->addWidget(panelStore);
    Splitter1->addWidget(Dbgm);
    // Only the grid takes extra height when the splitter grows; the panel keeps its size.
    Splitter1->setStretchFactor(1, 1);
    panelLayout->addWidget(Splitter1);

    connect(ebexec, &QToolButton::clicked, this, kelu::guardedSlot([this] { ebexecClick(); }));
}

void TF_sp::showEvent(QShowEvent* event) {
    TF_browbasic::showEvent(event);
    // Captions are translated on the first show only; later shows, such as after restoring the
    // window, skip it.
    if (shown_) return;
    shown_ = true;
    // The caption set it shares with the browse-only screen.
    TranslateCaptions("fsingbrowser");
}

TF_sp::~TF_sp() {
    // The definition's free SQL runs again when the screen goes, inside kelu::guarded.
    kelu::guarded([this] { RunFreeSql(); });
}

void TF_sp::RunFreeSql() {
    // A definition with no free SQL, or only blanks, runs nothing; a database error is swallowed
    // so set-up and tear-down go on.
    if (freeSql_.trimmed().isEmpty()) return;
    try {
        SysConnect().execute(freeSql_);
    } catch (const DataError&) {
    }
}

void TF_sp::RunCreateSql() {
    if (createSql_.trimmed().isEmpty()) return;
    try {
        SysConnect().execute(createSql_);
    } catch (const DataError&) {
    }
}

// Collects the definition's rows whose control is q_sppar (any case, blanks trimmed) as
// "conid=sql" lines, e.g. conid "@dept" and sql "select code from dept" give "@dept=select code
// from dept"; the panel finds a parameter's pick SQL by the text before the first "=". An unopened
// definition or a missing column leaves the list empty and the panel untouched.
void TF_sp::LoadPickSqls() {
    DataSet& q = FormDefQuery();
    pickSqls_.clear();
    if (!q.active()) return;
    const auto* c = q.findField("control");
    const auto* conid = q.findField("conid");
    const auto* sql = q.findField("sql");
    if (!c || !conid || !sql) return;
    q.fetchAll();
    for (int pos = 0; pos < q.fetchedCount(); ++pos) {
        // compare gives non-zero for any other control name, so those rows are skipped.
        if (q.valueAt(pos, c->index()).toString().trimmed().compare("q_sppar", Qt::CaseInsensitive))
            continue;
        pickSqls_ << q.valueAt(pos, conid->index()).toString().trimmed() + '=' +
                         q.valueAt(pos, sql->index()).toString().trimmed();
    }
    if (!pickSqls_.isEmpty()) panelStore->SetPickSqls(pickSqls_);
}

void TF_sp::LoadPanelLayout() {
    // A form name that could leave the layout folder gets no cache file.
    panelStore->Setfilename(LayoutCacheFilePath(objectName()));
    const QString file = panelStore->filename();
    // A cached layout file wins; otherwise the layout stored in the table, and when that fails
    // SetActive(true) reads the parameter list, which builds the default layout on an empty panel.
    if (!file.isEmpty() && QFile::exists(file)) {
        panelStore->LoadLayout(TpanelStore::FromFile);
        return;
    }
    if (!panelStore->LoadLayout(TpanelStore::FromTable)) panelStore->SetActive(true);
}

// Feeds each name/value pair of a default script to the procedure: the name is looked up without
// regard to case and, when found, gets the value as text; returning false tells ApplyDefaultScript
// that no parameter matched.
void TF_sp::AssignParamDefaults(const QString& script, TWkAdoStoredProc& proc) {
    ApplyDefaultScript(script, [&proc](const QString& name, const QString& value) {
        kelu::data::Param* p = proc.findParam(name);
        if (p) p->value = value;
        return p != nullptr;
    });
}

void TF_sp::OpenForm(const QString& formName, const QString& caption) {
    DataSet& def = FormDefQuery();
    freeSql_ = GetControlSql(def, "freeSql");
    createSql_ = GetControlSql(def, "Createsql");
    // The free SQL runs before the create SQL, and both run before the result query is opened.
    RunFreeSql();
    RunCreateSql();
    setObjectName(formName);
    setWindowTitle(caption);
    // The form name becomes the key of the procedure's Sysfont rows and stored layout, and of the
    // result list's captions.
    sp->SetFontName(formName);
    Q_m->setFontName(formName);
    LoadPickSqls();
    // The conid of the q_sp control row is taken as the procedure's name.
    sp->setCommandText(GetControlConId(def, "q_sp"));
    const QString result = GetControlSql(def, "q_m");
    // The four scripts are applied in this order, so a later script overrides a value an earlier
    // one set for the same parameter.
    const QStringList scripts{
        GetControlSql(def, "q_mafterinsert"), GetControlSql(def, "q_mnewrecord"),
        GetControlSql(def, "q_mafterinsert1"), GetControlSql(def, "q_mafterinsert2")};
    try {
        // A result query that fails to open leaves the grid empty, but the screen still opens.
        ReopenQuery(*Q_m, result);
    } catch (const DataError&) {
    }
    // A stored "N" for cbuser turns off the panel's design mode for this user.
    if (ReadRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "cbuser") == QLatin1String("N"))
        panelStore->SetShowDsign(false);
    // The layout is loaded before the default scripts write parameter values and before
    // LoadParamValues runs.
    LoadPanelLayout();
    for (const QString& script : scripts)
        AssignParamDefaults(script, *sp);
    panelStore->LoadParamValues();
    // A column the user hid stays hidden from the first showing, not only
    // after the first run.
    ApplyColumnVisibility();
}

void TF_sp::ebexecClick() {
    // ran stays false when ExecuteProc reports that it did not run, and then the grid is not read
    // again.
    bool ran = false;
    {
        // The cursor goes back to normal when this block ends, before the grid is refreshed.
        WaitCursor wait;
        try {
            ran = panelStore->ExecuteProc();
        } catch (const DataError& e) {
            // On a database error the message is shown and the refresh is skipped, so the grid
            // keeps its old rows.
            MessageService::instance().showMessage(
                QStringLiteral("存儲過程執行失敗：%1").arg(e.message()), MessageService::Warning);
            return;
        }
    }
    if (ran) TbrefreshClick();
}

void OpenProcedureScreen(const QString& formName, const QString& caption) {
    // A definition that cannot be set up leaves no half-built screen behind.
    auto owned = std::make_unique<TF_sp>();
    owned->OpenForm(formName, caption);
    TF_sp* screen = owned.release();
    ShowScreenMaximized(screen);
}

} // namespace kelu::client
