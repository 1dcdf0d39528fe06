/*
 * Adds up to four further detail datasets to the master/detail screen, each paired with a grid and
 * three form-definition control names in a Sub entry. InitForm opens the module form, then
 * SetupSubDetails opens each sub that has a statement and records which are open in open_ and
 * which tabs show in shown_, from the rights in ts_. Every master scroll reopens the open subs for
 * the new master record. The insert, edit, cancel, post and delete handlers run the base handler,
 * then give the sub grids Dbgd's read-only state.
 */
#include "client/screens/multidetail/Tf_manyInsert.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/screens/approval/DocumentStatus.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/MessageService.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace kelu::client {

using kelu::data::DataSet;

Tf_manyInsert::Tf_manyInsert(QWidget* parent) : Tf_moduleinsert(parent) {
    setObjectName("f_manyInsert");
    Tbrefresh->hide();
    PageControl2->tabBar()->show();
    PageControl2->setTabText(0, QStringLiteral("detailmain"));
    PageControl2->setTabText(1, QStringLiteral("detailOne"));
    PageControl2->setTabVisible(0, true);
    PageControl2->setTabVisible(1, true);
    // All four sub datasets share one new-record handler, so each new row gets the master's key
    // values.
    for (TWkADOQuery* q : {q_dOne, q_dtwo, q_dthree, q_dfour})
        q->onNewRecord = [this](DataSet& d) { q_dOneNewRecord(d); };
    q_dOne->setTableName("q_done");
    q_dtwo->setTableName("q_dtwo");
    q_dthree->setTableName("q_dthree");
    q_dfour->setTableName("q_dfour");
    // The sub grids' events come to eventFilter, which hands them to handleGridKeys for adding
    // rows.
    for (TWkdbgrid* g : {dbgdOne, dbgdTwo, dbgdThree, dbgdFour})
        g->installEventFilter(this);
}

bool Tf_manyInsert::eventFilter(QObject* watched, QEvent* event) {
    // Only the sub whose grid was watched gets the event; if handleGridKeys does not use it, the
    // base filter sees it.
    for (const Sub& sub : subs())
        if (watched == sub.grid && handleGridKeys(sub.grid, sub.query, event)) return true;
    return Tf_moduleinsert::eventFilter(watched, event);
}

std::vector<Tf_manyInsert::Sub> Tf_manyInsert::subs() const {
    return {{q_dOne, dbgdOne, "q_done", "qdonetablename", "dbgdone"},
            {q_dtwo, dbgdTwo, "q_dtwo", "qdtwotablename", "dbgdtwo"},
            {q_dthree, dbgdThree, "q_dthree", "qdthreetablename", "dbgdthree"},
            {q_dfour, dbgdFour, "q_dfour", "qdfourtablename", "dbgdfour"}};
}

bool Tf_manyInsert::tabShown(int index) const {
    // Tab 0 is the main detail and 1 to 4 the subs; any other index, such as 5 or -1, gives false.
    return index >= 0 && index < 5 && shown_[index];
}

void Tf_manyInsert::InitForm(const QString& formName, const QString& caption) {
    Tf_moduleinsert::InitForm(formName, caption);
    OpenModuleForm(formName, caption);
    PageControl1->setTabText(0, GetFieldCaption("fmanyinsert", "tabsheet1"));
    for (int i = 0; i < 5; ++i)
        PageControl2->setTabText(
            i, GetFieldCaption("fmanyinsert", QStringLiteral("tabsheet%1").arg(i + 2)));
    for (TWkdbgrid* g : {Dbgd, dbgdOne, dbgdTwo, dbgdThree, dbgdFour})
        g->setReadOnly(true);
    SetupSubDetails();
}

bool Tf_manyInsert::setupSub(const Sub& sub, int tab, bool required) {
    const QString sql = GetControlSqlTrimmed(QLatin1String(sub.control));
    // Only the first sub is required: it is set up even with an empty statement, yet still returns
    // false below.
    if (sql.isEmpty() && !required) return false;
    OpenQuerySql(*sub.query, SqlBeforePrim(sql));
    sub.query->setFontName(q_m->FontName());
    sub.query->setDeleteTableName(GetControlConId(QLatin1String(sub.tableControl)));
    sub.query->setUpdateTable(sub.query->deleteTableName());
    // Without "prim" the definition is faulty: SqlAfterPrim says so.
    sub.query->setKeyFields(SqlAfterPrim(sql).trimmed());
    if (sql.isEmpty()) return false;
    // A sub with a statement is open, but its tab shows only if the rights flag for that tab is
    // set.
    shown_[tab] = ts_[tab];
    PageControl2->setTabVisible(tab, shown_[tab]);
    return true;
}

void Tf_manyInsert::SetupSubDetails() {
    shown_[0] = ts_[0];
    PageControl2->setTabVisible(0, shown_[0]);
    PageControl2->setTabVisible(1, ts_[1]);
    const std::vector<Sub> all = subs();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Sub i sits on tab i + 1, because tab 0 holds the main detail grid Dbgd.
        open_[i] = setupSub(all[i], int(i) + 1, i == 0);
        if (!open_[i]) {
            // A closed sub takes no part in detailSets, so save and delete skip it.
            all[i].query->close();
            shown_[i + 1] = false;
            PageControl2->setTabVisible(int(i) + 1, false);
        }
    }
    q_dOne->setMaxField(GetControlConId("q_doneLine"));
    for (const Sub& s : all)
        if (s.query->active()) MarkReadOnlyColumns(s.grid, *s.query);
    LoadSubGridLookups();
    // The first tab the user may see is the one shown; none leaves the pages empty.
    int first = -1;
    // With shown_ = {false, false, true, true, false}, first becomes 2 and that tab is selected.
    for (int i = 0; i < 5 && first < 0; ++i)
        if (shown_[i]) first = i;
    PageControl2->setVisible(first >= 0);
    if (first >= 0) PageControl2->setCurrentIndex(first);
    // The sub-details follow the master from the first record on.
    q_mAfterScroll();
}

void Tf_manyInsert::LoadSubGridLookups() {
    for (const Sub& s : subs()) {
        const std::optional<QStringList> list = GetControlList(QLatin1String(s.lookupControl));
        s.grid->SetLookupList(list ? *list : QStringList());
    }
}

void Tf_manyInsert::ReopenSubDetail(TWkADOQuery& dataSet) {
    // A dataset without parameters does not follow the master and keeps its rows.
    if (dataSet.parameters().isEmpty()) return;
    if (!ReopenForMaster(dataSet))
        throw kelu::data::DataError(
            QStringLiteral("Field '%1' not found.").arg(dataSet.parameters().front().name));
}

void Tf_manyInsert::ReopenDetail(TWkADOQuery& dataSet) {
    dataSet.disableControls();
    // The guard re-enables controls even when close or open throws.
    struct Enable {
        DataSet& ds;
        ~Enable() { ds.enableControls(); }
    } enable{dataSet};
    dataSet.close();
    dataSet.open();
}

void Tf_manyInsert::q_mAfterScroll() {
    Tf_moduleinsert::q_mAfterScroll();
    const std::vector<Sub> all = subs();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!open_[i]) continue;
        ReopenSubDetail(*all[i].query);
        MarkReadOnlyColumns(all[i].grid, *all[i].query);
    }
    ResetSubGrids();
}

void Tf_manyInsert::q_dOneNewRecord(DataSet& dataSet) {
    // Only datasets that are TWkADOQuery receive master values; any other dataset is left as it
    // is.
    if (auto* q = qobject_cast<TWkADOQuery*>(&dataSet)) CopyMasterValues(*q);
}

void Tf_manyInsert::ResetSubGrids() {
    for (TWkdbgrid* g : {dbgdOne, dbgdTwo, dbgdThree, dbgdFour})
        g->setReadOnly(Dbgd->ReadOnly());
}

void Tf_manyInsert::TbinsertClick() {
    Tf_moduleinsert::TbinsertClick();
    ResetSubGrids();
}

void Tf_manyInsert::TbeditClick() {
    Tf_moduleinsert::TbeditClick();
    const std::vector<Sub> all = subs();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (open_[i] && all[i].query->active() && !all[i].query->isEmpty()) all[i].query->edit();
    ResetSubGrids();
}

void Tf_manyInsert::tbcancelClick() {
    Tf_moduleinsert::tbcancelClick();
    ResetSubGrids();
}

std::vector<TWkADOQuery*> Tf_manyInsert::detailSets() const {
    std::vector<TWkADOQuery*> sets = Tf_moduleinsert::detailSets();
    const std::vector<Sub> all = subs();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (open_[i] && all[i].query->active()) sets.push_back(all[i].query);
    return sets;
}

void Tf_manyInsert::DiscardDetailChanges() {
    // The rows are read again, as the server has them.
    for (TWkADOQuery* d : detailSets())
        ReopenDetail(*d);
}

void Tf_manyInsert::ebpostClick() {
    // The guard resets the grids even when the base post throws after a refused save.
    struct Reset {
        Tf_manyInsert* s;
        ~Reset() { s->ResetSubGrids(); }
    } reset{this};
    Tf_moduleinsert::ebpostClick();
}

void Tf_manyInsert::ebdeleteClick() {
    Tf_moduleinsert::ebdeleteClick();
    ResetSubGrids();
}

} // namespace kelu::client
