/*
 * Holds the helpers the tool's editors share. They build datasets on the data module's connection,
 * optionally writing each post and delete at once, and re-apply field labels and hidden fields
 * after every open. They also order grid columns and show cells on one line. A process-wide
 * pointer to the main window, set by SetEditorHost, decides where ShowEditor puts editors and
 * which navigation actions AddNavigationActions shares. Until that pointer is set, editors open as
 * separate windows and no navigation actions are added.
 */
#include "manage/ManageSupport.h"

#include "client/foundation/controlpanel/PanelActions.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/actions/DataSetActions.h"
#include "manage/Tdm_ManageDataModule.h"
#include "manage/Tf_main.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QWidget>

namespace kelu::manage {

using kelu::client::TWkADOQuery;
using kelu::data::DataSet;
using kelu::data::DataSetState;

namespace {

// A QPointer, so a destroyed main window reads as null rather than as a dangling pointer.
QPointer<Tf_main>& host() {
    static QPointer<Tf_main> main;
    return main;
}

class OneLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // simplified() turns line breaks and runs of blanks into single blanks and trims both ends, so
    // "select a\n  from b" shows as "select a from b".
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        return QStyledItemDelegate::displayText(value, locale).simplified();
    }
};

} // namespace

// ManageConnec() throws DataError when no data module exists, so one must be created first.
// Writing::Batch sets no hooks, which leaves changes pending until the caller's own save.
TWkADOQuery* MakeQuery(QObject* owner, const char* name, const QString& sql, Writing writing) {
    auto* q = new TWkADOQuery(owner);
    q->setObjectName(QLatin1String(name));
    q->setConnection(&ManageConnec());
    q->setCommandText(sql);
    if (writing == Writing::AtOnce) WriteAtOnce(*q);
    return q;
}

DataSet* MakePlainQuery(QObject* owner, const char* name, const QString& sql, Writing writing) {
    auto* q = new DataSet(owner);
    q->setObjectName(QLatin1String(name));
    q->setConnection(&ManageConnec());
    // An empty text leaves the command unset, for the caller to fill in later.
    if (!sql.isEmpty()) q->setCommandText(sql);
    if (writing == Writing::AtOnce) WriteAtOnce(*q);
    return q;
}

// Replaces any existing afterPost and afterDelete hooks, unlike LabelFields, which chains the
// afterOpen hook it finds.
void WriteAtOnce(DataSet& dataSet) {
    dataSet.afterPost = [](DataSet& ds) {
        try {
            ds.updateBatch();
        } catch (...) {
            // The typed values stay on screen, ready to be posted again.
            if (ds.pendingCount() > 0 && ds.state() == DataSetState::Browse) ds.edit();
            throw;
        }
    };
    dataSet.afterDelete = [](DataSet& ds) {
        try {
            ds.updateBatch();
        } catch (...) {
            // Dropping the pending changes brings the refused deleted row back before the
            // exception is rethrown.
            ds.cancelBatch();
            throw;
        }
    };
}

// Copies the labels and field names into the hook, because the initializer lists live only for
// this call. Fields not found by name are skipped, and a second call chains after the first, so
// its labels win.
void LabelFields(DataSet& dataSet, FieldLabels labels, std::initializer_list<const char*> hidden) {
    std::vector<std::pair<QString, QString>> named;
    for (const auto& [field, label] : labels)
        named.emplace_back(QString::fromUtf8(field), QString::fromUtf8(label));
    QStringList hide;
    for (const char* field : hidden)
        hide << QString::fromUtf8(field);
    auto previous = dataSet.afterOpen;
    dataSet.afterOpen = [named, hide, previous](DataSet& ds) {
        if (previous) previous(ds);
        for (const auto& [field, label] : named)
            if (auto* f = ds.findField(field)) f->setDisplayLabel(label);
        for (const QString& field : hide)
            if (auto* f = ds.findField(field)) f->setVisible(false);
        // The grids laid out their columns when the list opened; re-ordering
        // in place has them take the labels and hidden fields.
        const ControlsHeld held(&ds);
        ds.setSort(ds.sort());
    };
}

ControlsHeld::ControlsHeld(DataSet* dataSet) : dataSet_(dataSet) {
    dataSet_->disableControls();
}

ControlsHeld::~ControlsHeld() {
    dataSet_->enableControls();
}

void AddNavigationActions(QToolBar* toolBar) {
    if (Tf_main* main = host())
        toolBar->addActions(QList<QAction*>{main->DataSetFirst, main->DataSetPrior,
                                            main->DataSetNext, main->DataSetLast});
}

// Moves each listed field's column to the next visual position. Over columns a,b,c with fields
// {"b","a"}, b moves from position 1 to 0, giving b,a,c, and a is then already at position 1. An
// unknown field takes no position, and the order is re-applied on every model reset and layout
// change.
void OrderColumns(kelu::client::TWkdbgrid* grid, const QStringList& fields) {
    auto apply = [grid, fields] {
        QHeaderView* header = grid->horizontalHeader();
        int to = 0;
        for (const QString& name : fields) {
            const int logical = grid->dataModel()->columnOfField(name);
            if (logical < 0) continue;
            if (const int from = header->visualIndex(logical); from != to)
                header->moveSection(from, to);
            ++to;
        }
    };
    QObject::connect(grid->dataModel(), &QAbstractItemModel::modelReset, grid, apply);
    QObject::connect(grid->dataModel(), &QAbstractItemModel::layoutChanged, grid, apply);
    apply();
}

void ShowOnOneLine(QTableView* grid, const QString& fieldName) {
    // A grid whose model is not a DataSetModel, or has no such field, is left unchanged.
    const auto* model = qobject_cast<const kelu::data::DataSetModel*>(grid->model());
    const int column = model ? model->columnOfField(fieldName) : -1;
    if (column < 0) return;
    // The delegate is parented to the grid, which therefore owns it.
    grid->setItemDelegateForColumn(column, new OneLineDelegate(grid));
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideRight);
    grid->horizontalHeader()->setStretchLastSection(true);
}

void PaintInfoBk(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, clInfoBk);
    widget->setPalette(palette);
}

kelu::client::TDataSetAction* makeFindAction(QObject* parent) {
    auto* action = new kelu::client::TFindaction(parent);
    action->setObjectName("Findaction");
    action->setText(QStringLiteral("查找"));
    return action;
}

kelu::client::TDataSetAction* makeFilterAction(QObject* parent) {
    auto* action = new kelu::client::TFielteraction(parent);
    action->setObjectName("Fielteraction");
    action->setText(QStringLiteral("過濾"));
    return action;
}

void SetEditorHost(Tf_main* main) {
    host() = main;
}

// Every editor is deleted when closed. With a host it goes into the MDI area in a maximised frame
// that is also deleted on close; without one it shows as its own window.
void ShowEditor(QWidget* editor) {
    editor->setAttribute(Qt::WA_DeleteOnClose);
    if (Tf_main* main = host()) {
        QMdiSubWindow* sub = main->mdiArea()->addSubWindow(editor);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // An editor closing itself (its exit button) takes its frame along,
        // so that no empty window is left behind. Queued: when the frame is
        // being freed itself (its close box) the pointer is null by then.
        QObject::connect(editor, &QObject::destroyed, main,
                         guardedSlot([sub = QPointer<QMdiSubWindow>(sub)] {
                             // Null when the frame was already freed before this queued call ran.
                             if (!sub) return;
                             sub->hide();
                             delete sub.data();
                         }),
                         Qt::QueuedConnection);
        sub->showMaximized();
        return;
    }
    editor->show();
}

} // namespace kelu::manage
