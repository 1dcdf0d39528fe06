/*
 * Edits the form table screen by screen: q_m lists the Sysmenu items read-only, and q_d holds the
 * form rows whose name is the current item's formname. Detail rows are added by appending in
 * DBGrid1 and removed with Ctrl+Delete. Changes collect in q_d's batch until the save button
 * writes them with updateBatch or cancel discards them. Each posted row is stamped with the
 * master's formname. The sqlid column's ellipsis opens TF_sqlbrow only while pickerOpen_ is set:
 * it starts set, a save clears it and Edit sets it again.
 */
#include "manage/form/Tf_form.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "manage/ManageSupport.h"
#include "manage/form/TF_sqlbrow.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QKeyEvent>
#include <QTabWidget>
#include <utility>

namespace kelu::manage {

using kelu::data::DataSet;
using kelu::data::DataSetState;

// The choices offered in the type column's pick list.
const QStringList Tf_form::kFormTypes = {
    "singinsert", "singbrowser", "moduleinsert", "manyinsert", "modulebrowser", "singedit",
    "moduleedit", "formsp",      "FqueryPar",    "f_threequ",  "opna",          "bomrpt",
    "help",       "about",       "mondend",      "initstock",  "image",         "CalcPrice"};

// The choices offered in the control column's pick list.
const QStringList Tf_form::kControlNames = {"q_brow",
                                            "q_m",
                                            "q_d",
                                            "qbtablename",
                                            "tablename",
                                            "qdtablename",
                                            "qdonetablename",
                                            "qdtwotablename",
                                            "qdthreetablename",
                                            "qdfourtablename",
                                            "q_third",
                                            "q_sp",
                                            "dbgm",
                                            "dbgd",
                                            "q_mafterinsert",
                                            "q_mnewrecord",
                                            "q_mafterinsert1",
                                            "q_mafterinsert2",
                                            "q_calcshow",
                                            "q_op",
                                            "q_opfield",
                                            "q_dline",
                                            "imagefield",
                                            "q_sppar",
                                            "bomsql",
                                            "q_dqty",
                                            "QmIsNull",
                                            "QdIsNull",
                                            "Createsql",
                                            "freeSql",
                                            "q_done",
                                            "q_dtwo",
                                            "q_dthree",
                                            "q_dfour",
                                            "dbgdone",
                                            "dbgdtwo",
                                            "dbgdthree",
                                            "dbgdfour",
                                            "q_doneline",
                                            "q_dtwoline",
                                            "q_dthreeline",
                                            "q_dfourline"};

Tf_form::Tf_form(QWidget* parent)
    : TF_formbasic(QStringLiteral("select * from Sysmenu  order by prname,height"),
                   QStringLiteral("select * from form where name=:formname"), parent),
      DBGrid1(new kelu::client::TWkdbgrid(this)) {
    setObjectName("f_form");
    setWindowTitle(QStringLiteral("窗體編輯器"));
    // There is no insert or delete button: rows are appended in DBGrid1 and deleted with
    // Ctrl+Delete through eventFilter.
    Tbinsert->setVisible(false);
    ebdelete->setVisible(false);
    Tbedit->setText(QStringLiteral("編輯"));
    tbcancel->setText(QStringLiteral("放棄"));
    connect(Tbrefresh, &QAction::triggered, this, guardedSlot([this] { TbrefreshClick(); }));
    connect(Tbedit, &QAction::triggered, this, guardedSlot([this] { TbeditClick(); }));
    connect(ebpost, &QAction::triggered, this, guardedSlot([this] { ebpostClick(); }));
    connect(tbcancel, &QAction::triggered, this, guardedSlot([this] { tbcancelClick(); }));

    // The menu list only chooses the screen; nothing typed there is written.
    q_m->setReadOnly(true);
    Wkdbgrid->setReadOnly(true);
    LabelFields(*q_m,
                {{"prname", "父件名稱"},
                 {"name", "菜單名稱"},
                 {"caption", "窗體標題(繁)"},
                 {"formname", "窗體名稱"},
                 {"height", "排序碼"},
                 {"HasChild", "是否包括子項"}},
                {"command", "Tag", "simpcap", "image", "ShortCut"});
    // q_d's rows are matched on all five of these fields, and its writes and deletes go to the
    // form table.
    q_d->setKeyFields("name,type,control,conid,sqlid");
    q_d->setDeleteTableName("form");
    q_d->setUpdateTable("form");
    LabelFields(*q_d,
                {{"type", "窗體類型"},
                 {"control", "控件類型/ID"},
                 {"conid", "子控件類型/ID"},
                 {"sqlid", "SqlId"}},
                {"name", "id"});
    // Form types and control names are short: columns as wide as the table
    // allows (30 and 40 characters) pushed the form type out of sight
    // whenever the grid scrolled to the last column.
    q_d->afterOpen = [labelled = q_d->afterOpen](DataSet& ds) {
        // The widths are set first, and the handler that was on afterOpen before runs after them.
        for (const auto& [field, width] :
             {std::pair{"type", 14}, {"control", 17}, {"conid", 16}, {"sqlid", 6}})
            if (kelu::data::Field* f = ds.findField(QLatin1String(field)))
                f->setDisplayWidth(width);
        if (labelled) labelled(ds);
    };
    // Each posted detail row takes its name from the master, so it shows up under the same screen
    // when q_d is reopened with :formname.
    q_d->beforePost = [this](DataSet&) { q_dBeforePost(); };

    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setDataSource(ds_d);
    DBGrid1->SetPickList("type", kFormTypes, 20);
    DBGrid1->SetPickList("control", kControlNames, 20);
    DBGrid1->SetAppendRows(true);
    // The sqlid cell gets an ellipsis button; its editButtonClicked signal opens the SQL picker.
    DBGrid1->SetEllipsis("sqlid");
    DBGrid1->installEventFilter(this);
    PaintInfoBk(DBGrid1);
    PageControl2->addTab(DBGrid1, {});
    connect(DBGrid1, &kelu::client::TWkdbgrid::editButtonClicked, this,
            guardedSlot([this] { dbgdEditButtonClick(); }));

    FormCreate();
}

void Tf_form::FormCreate() {
    // q_m is reopened before q_d, so q_d opens with :formname taken from a master that is already
    // open.
    q_m->close();
    q_m->open();
    q_d->close();
    q_d->open();
}

void Tf_form::TbrefreshClick() {
    // Only the menu list is reread; q_d follows its current row through ds_m.
    const ControlsHeld held(q_m);
    q_m->close();
    q_m->open();
}

void Tf_form::TbeditClick() {
    // Entering edit mode also turns the sqlid picker on; an empty detail list is left as it is,
    // and its rows are then appended in the grid.
    pickerOpen_ = true;
    if (!q_d->isEmpty() && !q_d->editing()) q_d->edit();
}

void Tf_form::ebpostClick() {
    // All pending detail changes are written in one batch; the picker is turned off only once
    // updateBatch returns.
    q_d->updateBatch();
    pickerOpen_ = false;
}

void Tf_form::tbcancelClick() {
    // The row being edited is cancelled first, and then every unwritten change in the batch is
    // discarded.
    if (q_d->editing()) q_d->cancel();
    q_d->cancelBatch();
}

void Tf_form::q_dBeforePost() {
    // The formname is trimmed before use; with no master row, the name is left empty.
    q_d->fieldByName("name")->setValue(q_m->active() && !q_m->isEmpty()
                                           ? q_m->fieldByName("formname")->asString().trimmed()
                                           : QString());
}

void Tf_form::dbgdEditButtonClick() {
    // The click is ignored while the picker is off (after a save, until Edit) or while the detail
    // list is not open.
    if (!pickerOpen_ || !q_d->active()) return;
    TF_sqlbrow picker(this);
    if (MessageService::instance().runDialog(picker) != QDialog::Accepted) return;
    // An accepted picker with no rows gives no id to take.
    if (picker.q_sql->isEmpty()) return;
    // The id goes into the row being edited; otherwise it goes into a fresh row when the list is
    // empty, or into the current row once that row is put into edit.
    if (!q_d->editing()) q_d->isEmpty() ? q_d->append() : q_d->edit();
    q_d->fieldByName("sqlid")->setValue(picker.q_sql->fieldByName("id")->value());
}

bool Tf_form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl+Delete with no other modifier deletes a row.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            guarded([this] {
                if (!q_d->active() || q_d->isEmpty()) return;
                if (MessageService::instance().askOkCancel(QStringLiteral("刪除這一行嗎?")))
                    q_d->deleteRecord();
            });
            // The key is consumed even when nothing was deleted, so the grid never handles
            // Ctrl+Delete itself.
            return true;
        }
    }
    return TF_formbasic::eventFilter(watched, event);
}

} // namespace kelu::manage
