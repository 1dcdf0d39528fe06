/*
 * Edits the rows of the sql table: Q_m lists them by id in a read-only grid, the current text is
 * edited in DBMemo1, and each post or delete goes to the database at once. New rows get their id
 * from NextId on insert, and Q_mBeforePost checks that id again just before writing, in case
 * another workstation took it. The preview button runs the memo's text through RunPreview into
 * q_pri, which Wkdbgrid1 shows, and everything the preview did is rolled back.
 */
#include "manage/form/TF_sqledit.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/controls/TWkdbmemo.h"
#include "client/screens/toolbar/ScreenIcons.h"
#include "manage/ManageSupport.h"
#include "manage/Tdm_ManageDataModule.h"
#include "manage/form/SqlPreview.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelu::manage {

using kelu::client::ScreenIcon;
using kelu::data::DataSet;
using kelu::data::DataSetState;

TF_sqledit::TF_sqledit(QWidget* parent)
    : QWidget(parent),
      Q_m(MakeQuery(this, "Q_m", QStringLiteral("select * from sql order by id"), Writing::AtOnce)),
      Ds_m(new kelu::data::DataSource(Q_m, this)), q_pri(MakePlainQuery(this, "q_pri", {})),
      Ds_pri(new kelu::data::DataSource(q_pri, this)), Db(new kelu::client::TWkdbgrid(this)),
      DBMemo1(new kelu::client::TWkdbmemo(this)), Wkdbgrid1(new kelu::client::TWkdbgrid(this)),
      ToolBar1(new QToolBar(this)) {
    setObjectName("F_sqledit");
    setWindowTitle(QStringLiteral(" SQL語句編輯器"));
    // q_pri starts with no SQL; RunPreview sets its command text and opens it, so it only ever
    // holds preview results.
    q_pri->setReadOnly(true);
    LabelFields(*Q_m, {{"id", "SQLID號"}, {"sql", "SQL語句"}});

    Db->setObjectName("Db");
    // The list grid is read-only; the text itself is changed through the memo, which is bound to
    // the same data source.
    Db->setReadOnly(true);
    Db->setDataSource(Ds_m);
    PaintInfoBk(Db);
    DBMemo1->setObjectName("DBMemo1");
    DBMemo1->setFixedHeight(122);
    DBMemo1->setDataSource(Ds_m);
    PaintInfoBk(DBMemo1);
    Wkdbgrid1->setObjectName("Wkdbgrid1");
    Wkdbgrid1->setReadOnly(true);
    Wkdbgrid1->setDataSource(Ds_pri);
    Wkdbgrid1->setPopupMenu(nullptr);

    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    AddNavigationActions(ToolBar1);
    ToolBar1->addSeparator();
    auto button = [this](const char* name, const QString& caption, const QString& hint,
                         const char* icon) {
        QAction* action = ToolBar1->addAction(ScreenIcon(QLatin1String(icon)), caption);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        return action;
    };
    Tbinsert =
        button("Tbinsert", QStringLiteral("  新  增  "), QStringLiteral("新增一行記綠"), "insert");
    Tbedit = button("Tbedit", QStringLiteral("  編  輯  "), QStringLiteral("編輯當前行  "), "edit");
    ebdelete =
        button("ebdelete", QStringLiteral("  刪  除  "), QStringLiteral("刪 除  "), "delete");
    ToolButton2 = button("ToolButton2", QStringLiteral("預 覽"), QStringLiteral("預 覽"), "detail");
    ebpost = button("ebpost", QStringLiteral("  保  存  "), QStringLiteral("Post"), "save");
    ToolBar1->addSeparator();
    tbexit = button("tbexit", QStringLiteral("  退  出  "), QStringLiteral("退出當前窗體"), "exit");
    connect(Tbinsert, &QAction::triggered, this, guardedSlot([this] { TbinsertClick(); }));
    connect(ebdelete, &QAction::triggered, this, guardedSlot([this] { ebdeleteClick(); }));
    connect(ToolButton2, &QAction::triggered, this, guardedSlot([this] { ToolButton2Click(); }));
    connect(ebpost, &QAction::triggered, this, guardedSlot([this] { ebpostClick(); }));
    connect(tbexit, &QAction::triggered, this, &QWidget::close);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(DBMemo1);
    rightLayout->addWidget(Wkdbgrid1, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(Db);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    // Wide enough for the texts' first lines to tell them apart.
    splitter->setSizes({400, 600});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar1);
    layout->addWidget(splitter, 1);

    // The handler already on Q_m runs first and Q_mBeforePost after it, so the id check sees the
    // row as the earlier handlers left it.
    auto previous = Q_m->beforePost;
    Q_m->beforePost = [this, previous](DataSet& ds) {
        if (previous) previous(ds);
        Q_mBeforePost();
    };
    Q_m->open();
    DBMemo1->setDataField("sql");
    ShowOnOneLine(Db, "sql");
}

int TF_sqledit::NextId() {
    qlonglong highest =
        ManageConnec().scalar(QStringLiteral("select max(id) as id from sql")).toLongLong();
    // Rows typed here but not written yet (a refused save) hold ids too.
    if (Q_m->active() && Q_m->pendingCount() > 0 && !Q_m->editing()) {
        // The list is walked only when unwritten rows exist and none is being edited, and the
        // bookmark puts the current row back afterwards. Example: a stored max of 7 and an
        // unwritten row with id 8 give 9.
        const ControlsHeld held(Q_m);
        const kelu::data::Bookmark mark = Q_m->bookmark();
        for (Q_m->first(); !Q_m->eof(); Q_m->next())
            highest = std::max(highest, Q_m->fieldByName("id")->asInteger());
        if (Q_m->bookmarkValid(mark)) Q_m->gotoBookmark(mark);
    }
    return int(highest) + 1;
}

void TF_sqledit::TbinsertClick() {
    // The row being typed is written first, so that the next id counts it.
    if (Q_m->editing()) Q_m->post();
    // Posting first also matters because NextId skips its walk over unwritten rows while a row is
    // being edited.
    const int id = NextId();
    Q_m->insert();
    Q_m->fieldByName("id")->setValue(id);
}

void TF_sqledit::Q_mBeforePost() {
    // A new row whose id was taken meanwhile (another workstation) takes the
    // next free one instead of failing on the key.
    const bool stored = Q_m->state() == DataSetState::Edit &&
                        Q_m->updateStatus() != kelu::data::UpdateStatus::Inserted;
    // Only an edited row that is already stored keeps its id unchecked; a new row is checked,
    // including one inserted earlier and still unwritten.
    if (stored) return;
    kelu::data::Field* id = Q_m->fieldByName("id");
    // A null id, or one already in the table, is replaced by the larger of the table's max(id)+1
    // and the row's own id+1. Example: with id 8 taken and max(id) 8 the row gets 9; with id 8
    // taken and max(id) 12 it gets 13.
    if (id->isNull() || ManageConnec()
                                .scalar(QStringLiteral("select count(*) from sql where id=:id"),
                                        {{"id", id->value()}})
                                .toInt() > 0) {
        const qlonglong next =
            ManageConnec().scalar(QStringLiteral("select max(id) from sql")).toLongLong() + 1;
        id->setValue(std::max(next, id->asInteger() + 1));
    }
}

void TF_sqledit::ebpostClick() {
    if (Q_m->editing()) Q_m->post();
}

void TF_sqledit::ebdeleteClick() {
    // A closed or empty list has nothing to delete; otherwise the row goes only after a yes, and
    // the delete is written at once.
    if (!Q_m->active() || Q_m->isEmpty()) return;
    if (MessageService::instance().askYesNo(QStringLiteral("確定要刪除當前記錄嗎....?")))
        Q_m->deleteRecord();
}

void TF_sqledit::ToolButton2Click() {
    // The memo's current text is previewed, including typed changes that are not saved yet; a
    // refusal from PreviewRefusal comes back in the same string and is also shown as a warning.
    const QString error = RunPreview(ManageConnec(), *q_pri, DBMemo1->toPlainText());
    if (!error.isEmpty())
        MessageService::instance().showMessage(QStringLiteral("預覽失敗:\n") + error,
                                               MessageService::Warning);
}

} // namespace kelu::manage
