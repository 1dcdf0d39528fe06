/*
 * Edits module groups and the menus assigned to each. Q_m lists the modules, while q_d lists the
 * current module's menus through its link to Ds_m, joined to the menu table for captions. Both
 * grids start read-only and become editable through new or edit. Save writes the module batch,
 * checks that each module with new or changed menus still exists, then writes the menu batch, all
 * in one transaction. Delete removes a module together with all its stored menus, and menus are
 * picked through TF_menuBrow, whose selected rows are copied into the item list.
 */
#include "manage/menu/Tf_menuGroup.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/toolbar/ScreenIcons.h"
#include "manage/ManageSupport.h"
#include "manage/Tdm_ManageDataModule.h"
#include "manage/menu/TF_menuBrow.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSource.h"
#include "platform/data/OwnTransaction.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelu::manage {

using kelu::client::ScreenIcon;
using kelu::client::TWkdbgrid;
using kelu::data::DataSet;
using kelu::data::DataSetState;
using kelu::data::UpdateStatus;

Tf_menuGroup::Tf_menuGroup(QWidget* parent)
    : QWidget(parent),
      Q_m(MakeQuery(this, "Q_m", QStringLiteral("Select * From SysMenuGroup\n"), Writing::Batch)),
      q_d(MakeQuery(this, "q_d",
                    QStringLiteral("Select s.mode,s.menuname,s.line,m.caption,m.simpcap,s.menutag "
                                   "from SysModName s join Sysmenu m on s.menuname=m.name where "
                                   "s.mode=:mode order by s.line"),
                    Writing::Batch)),
      Ds_m(new kelu::data::DataSource(Q_m, this)), Ds_d(new kelu::data::DataSource(q_d, this)),
      Wkdbgridm(new TWkdbgrid(this)), Wkdbgridd(new TWkdbgrid(this)), ToolBar1(new QToolBar(this)) {
    setObjectName("f_menuGroup");
    setWindowTitle(QStringLiteral("菜單模組維護"));
    Ds_m->setObjectName("Ds_m");
    // Linking to Ds_m is what makes the item list follow the current module.
    q_d->setDataSource(Ds_m);
    // Updates and deletes go to SysModName only, with each row identified by mode and menuname.
    q_d->setKeyFields("mode,menuname");
    q_d->setDeleteTableName("SysModName");
    q_d->setUpdateTable("SysModName");
    LabelFields(*Q_m, {{"Mode", "模組名稱"},
                       {"GroupName", "模組標題(繁)"},
                       {"ord", "排序碼"},
                       {"simpGName", "模組標題(簡)"}});
    LabelFields(*q_d,
                {{"mode", "模塊名稱"},
                 {"menuname", "菜單名稱"},
                 {"line", "排序碼"},
                 {"caption", "窗體標題"},
                 {"simpcap", "標題(簡)"}},
                {"mode", "menutag"});
    // The list is read back by the module's mode and the client joins its
    // menus by tag: a new item gets both where nothing gave them.
    q_d->beforePost = [this](DataSet& ds) {
        kelu::data::Field* mode = ds.fieldByName("mode");
        // A blank mode takes the current module's Mode, trimmed; with no module open, the field
        // stays blank.
        if (mode->asString().trimmed().isEmpty() && Q_m->active() && !Q_m->isEmpty())
            mode->setValue(Q_m->fieldByName("Mode")->asString().trimmed());
        kelu::data::Field* tag = ds.fieldByName("menutag");
        const QString name = ds.fieldByName("menuname")->asString().trimmed();
        // The tag is looked up only when missing, and a name that is not in the menu table leaves
        // it null.
        if (tag->isNull() && !name.isEmpty()) {
            const QVariant found = ManageConnec().scalar(
                QStringLiteral("select tag from Sysmenu where name=:name"), {{"name", name}});
            if (!found.isNull()) tag->setValue(found);
        }
    };

    Wkdbgridm->setObjectName("Wkdbgridm");
    Wkdbgridm->setDataSource(Ds_m);
    Wkdbgridm->SetReadOnlyColor(clMoneyGreen);
    Wkdbgridd->setObjectName("Wkdbgridd");
    Wkdbgridd->setDataSource(Ds_d);
    Wkdbgridd->SetReadOnlyColor(clMoneyGreen);
    Wkdbgridd->SetCustDeleteRecord(true);
    // Gives the menuname column the button whose editButtonClicked opens the picker.
    Wkdbgridd->SetEllipsis("menuname");
    // The captions come from the menu table, not from the item.
    for (const char* caption : {"caption", "simpcap"})
        kelu::client::SetColumnColor(Wkdbgridd, caption, clSkyBlue);
    // The filter sees focus entering the item grid, so a module still being typed can be posted
    // first.
    Wkdbgridd->installEventFilter(this);
    for (TWkdbgrid* grid : {Wkdbgridm, Wkdbgridd}) {
        PaintInfoBk(grid);
        grid->SetAppendRows(true);
    }
    connect(Wkdbgridd, &TWkdbgrid::editButtonClicked, this,
            guardedSlot([this] { WkdbgriddEditButtonClick(); }));

    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    AddNavigationActions(ToolBar1);
    ToolBar1->addSeparator();
    auto button = [this](const char* name, const QString& caption, const char* icon,
                         void (Tf_menuGroup::*slot)()) {
        QAction* action = ToolBar1->addAction(ScreenIcon(QLatin1String(icon)), caption);
        action->setObjectName(QLatin1String(name));
        // Each of these buttons calls its member slot through guardedSlot; exit is connected
        // straight to close.
        connect(action, &QAction::triggered, this, guardedSlot([this, slot] { (this->*slot)(); }));
        return action;
    };
    ToolButton5 =
        button("ToolButton5", QStringLiteral("新增"), "insert", &Tf_menuGroup::ToolButton5Click);
    ToolButton9 =
        button("ToolButton9", QStringLiteral("編輯"), "edit", &Tf_menuGroup::ToolButton9Click);
    ToolButton10 =
        button("ToolButton10", QStringLiteral("保存"), "save", &Tf_menuGroup::ToolButton10Click);
    ToolButton6 =
        button("ToolButton6", QStringLiteral("刪除"), "delete", &Tf_menuGroup::ToolButton6Click);
    ToolButton7 = ToolBar1->addAction(ScreenIcon("exit"), QStringLiteral("退出"));
    ToolButton7->setObjectName("ToolButton7");
    connect(ToolButton7, &QAction::triggered, this, &QWidget::close);

    auto* grids = new QHBoxLayout;
    grids->addWidget(Wkdbgridm, 2);
    grids->addWidget(Wkdbgridd, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar1);
    layout->addLayout(grids, 1);

    // Both grids start read-only. Only new and edit unlock them, and a finished save or delete
    // locks them again.
    setEditable(false);
    Q_m->open();
    q_d->open();
}

bool Tf_menuGroup::editable() const {
    // Reads only the module grid, since setEditable always sets both grids together.
    return !Wkdbgridm->ReadOnly();
}

void Tf_menuGroup::setEditable(bool on) {
    Wkdbgridm->setReadOnly(!on);
    Wkdbgridd->setReadOnly(!on);
}

bool Tf_menuGroup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Wkdbgridd && event->type() == QEvent::FocusIn)
        guarded([this] { WkdbgriddEnter(); });
    // The event is still passed on, so the grid takes focus as usual.
    return QWidget::eventFilter(watched, event);
}

void Tf_menuGroup::ToolButton5Click() {
    setEditable(true);
    Q_m->insert();
    // The new module has no items yet; the list follows it at once, not
    // only once the module row is posted.
    q_d->requery();
    // Focus goes to the module grid so the new module's fields are typed first.
    Wkdbgridm->setFocus();
}

void Tf_menuGroup::ToolButton9Click() {
    setEditable(true);
}

void Tf_menuGroup::ToolButton10Click() {
    // The item being typed is checked against its module as those left are.
    if (q_d->editing()) q_d->post();
    kelu::data::Connection& db = ManageConnec();
    kelu::data::OwnTransaction transaction(db);
    // The module batch is written inside the transaction, so new modules already exist when their
    // items are checked below.
    Q_m->updateBatch();
    // Items of a module another administrator deleted meanwhile would hang
    // under no button. Touching the module's row holds it until the commit,
    // so a delete running alongside waits for these items and takes them.
    const int modeField = q_d->fieldByName("mode")->index();
    QStringList modes;
    // Collects each distinct mode of inserted or modified item rows; for rows with modes A, A and
    // B, it touches A and B once each. Deleted rows are not checked.
    for (int row = 0; row < q_d->fetchedCount(); ++row) {
        const UpdateStatus status = q_d->updateStatusAt(row);
        const QString mode = q_d->valueAt(row, modeField).toString();
        if ((status == UpdateStatus::Inserted || status == UpdateStatus::Modified) &&
            !modes.contains(mode))
            modes.append(mode);
    }
    for (const QString& mode : modes) {
        if (db.execute(QStringLiteral("update SysMenuGroup set Mode=Mode where Mode=:mode"),
                       {{"mode", mode}}) == 0) {
            MessageService::instance().showMessage(
                QStringLiteral("模組 %1 已被其他使用者刪除,菜單沒有保存:"
                               "請關閉本畫面重新開啟,再把菜單加到現有的模組......")
                    .arg(mode.trimmed()),
                MessageService::Warning);
            return;
        }
    }
    q_d->updateBatch();
    transaction.commit();
    setEditable(false);
}

void Tf_menuGroup::ToolButton6Click() {
    if (!Q_m->active() || Q_m->isEmpty()) return;
    if (Q_m->editing()) Q_m->cancel();
    if (q_d->editing()) q_d->cancel();
    // oldValue is the stored Mode, read before the row is deleted; it is the key for the
    // server-side delete below.
    const QVariant mode = Q_m->fieldByName("Mode")->oldValue();
    // Items and module go in one transaction: a failure keeps both. The
    // module's row goes first: a save of items running alongside holds it,
    // and the items are deleted only once that save has ended.
    kelu::data::Connection& db = ManageConnec();
    try {
        kelu::data::OwnTransaction transaction(db);
        // Pending item changes are dropped, since the delete below removes the module's stored
        // items anyway.
        q_d->cancelBatch();
        Q_m->deleteRecord();
        Q_m->updateBatch();
        // Every stored item, also those another administrator added since
        // this list was read.
        if (!mode.isNull())
            db.execute(QStringLiteral("delete from SysModName where mode=:mode"), {{"mode", mode}});
        transaction.commit();
    } catch (...) {
        // On any failure the module row is restored in the list, and the error is passed on.
        Q_m->cancelBatch();
        throw;
    }
    // The item list is read again for whichever module is now current.
    q_d->requery();
    setEditable(false);
}

void Tf_menuGroup::WkdbgriddEnter() {
    // Posting a module that is still being typed makes it a real row in the list before items are
    // added under it.
    if (Q_m->editing()) Q_m->post();
}

void Tf_menuGroup::WkdbgriddEditButtonClick() {
    // Ignored while the grids are read-only, and a rejected picker changes nothing.
    if (Wkdbgridd->ReadOnly()) return;
    TF_menuBrow picker(this);
    if (MessageService::instance().runDialog(picker) != QDialog::Accepted) return;
    CopyPickedMenus(picker.Wkdbgrid, "name", "tag");
}

void Tf_menuGroup::CopyPickedMenus(TWkdbgrid* grid, const QString& sourceName,
                                   const QString& sourceTag) {
    DataSet* source = grid->dataSet();
    // Nothing happens unless the grid has an open source query.
    if (!source || !source->active()) return;
    QList<int> rows;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows())
        rows << index.row();
    // Rows are sorted so copies follow grid order, not click order. Picking rows 4 then 1 gives
    // [1, 4], read as record numbers 2 and 5, since setRecNo counts from 1.
    std::sort(rows.begin(), rows.end());
    for (int i = 0; i < rows.size(); ++i) {
        source->setRecNo(rows[i] + 1);
        // The first copy overwrites the current item, which is put into edit unless it is already
        // being edited.
        if (!q_d->editing()) q_d->edit();
        q_d->fieldByName("menuname")->setValue(source->fieldByName(sourceName)->value());
        q_d->fieldByName("menutag")->setValue(source->fieldByName(sourceTag)->value());
        // A new row is appended only between copies, so none is left empty after the last; an
        // empty selection changes nothing.
        if (i + 1 < rows.size()) q_d->append();
    }
}

} // namespace kelu::manage
