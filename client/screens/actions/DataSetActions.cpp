/*
 * Implements the shared dataset actions. For each class, UpdateTarget enables or disables the
 * action from the dataset's current state, and ExecuteTarget acts on that same dataset. Several
 * actions also depend on a clientHooks() function being installed. The approval actions check the
 * user's right and the saved status column, then write the change through DocumentWriter.
 * Afterwards they reopen the master list one record further on. A process-wide note of the last
 * change blocks a double click from changing two documents. AddDataSetActions builds the fourteen
 * actions from a table. RegisterDataSetActions installs that builder, two dataset finders and the
 * screen keys once.
 */
#include "client/screens/actions/DataSetActions.h"

#include "client/foundation/captions/FormatConvert.h"
#include "client/foundation/controlpanel/Tpic.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/TF_sysMask.h"
#include "client/screens/actions/ScreenKeys.h"
#include "client/screens/actions/TF_Image.h"
#include "client/screens/actions/Tf_linkform.h"
#include "client/screens/approval/ApprovalRights.h"
#include "client/screens/approval/DocumentStatus.h"
#include "client/screens/documents/DocumentWriter.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "client/screens/entry/Tf_singbasic.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/MessageService.h"
#include "platform/settings/Registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QPointer>

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::DataSetState;
using kelu::data::Field;

namespace {

// Returns null when the dataset is null or is not a TWkADOQuery.
TWkADOQuery* asQuery(DataSet* ds) {
    return qobject_cast<TWkADOQuery*>(ds);
}

bool isActive(DataSet* ds) {
    return ds && ds->active();
}

// True only for an open dataset that is also a TWkADOQuery.
bool activeQuery(DataSet* ds) {
    return isActive(ds) && asQuery(ds);
}

// The parent widget of the dialogs an action opens: the active window.
QWidget* dialogParent() {
    return Tmain::instance();
}

// The entry screen whose document the dataset is.
const Tf_singbasic* entryScreenOf(const DataSet* ds) {
    // The nearest Tf_singbasic ancestor decides the result. It is returned only when its q_m is
    // this very dataset; otherwise the result is null, and the search does not continue further
    // up.
    for (const QObject* o = ds; o; o = o->parent())
        if (const auto* screen = qobject_cast<const Tf_singbasic*>(o))
            return screen->q_m == ds ? screen : nullptr;
    return nullptr;
}

} // namespace

// ------------------------------------------------------------ captions

Tklaction::Tklaction(QObject* parent) : TDataSetAction(parent) {}

void Tklaction::UpdateTarget(DataSet* ds) {
    // Enabled only when a caption editor hook is installed, so the action never opens an editor
    // that is missing.
    setEnabled(activeQuery(ds) && bool(clientHooks().editFieldCaptions));
}

void Tklaction::ExecuteTarget(DataSet* ds) {
    TWkADOQuery* query = asQuery(ds);
    if (!query || !query->active() || !clientHooks().editFieldCaptions) return;
    const QString cbuser = TWkADOQuery::ReadRegistryString(
        kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey, QStringLiteral("cbuser"));
    // Only the exact value "N" opens the restricted editor without a password. Any other value,
    // including an empty one, requires the administrator password and then opens the full editor.
    if (cbuser == QLatin1String("N")) {
        clientHooks().editFieldCaptions(*query, false);
        return;
    }
    if (!query->connection() || !CheckAdminPassword(*query->connection())) return;
    clientHooks().editFieldCaptions(*query, true);
}

// ------------------------------------------------------------ approval

TApprovalAction::TApprovalAction(const char* status, QObject* parent)
    : TDataSetAction(parent), status_(status) {}

bool TApprovalAction::CanApprove(DataSet* ds) {
    // An empty dataset, or one in insert or edit state, disables all three approval actions.
    return isActive(ds) && ds->state() == DataSetState::Browse && !ds->isEmpty() &&
           ds->findField(QStringLiteral("status"));
}

void TApprovalAction::UpdateTarget(DataSet* ds) {
    setEnabled(CanApprove(ds));
}

QString TApprovalAction::TodayText() {
    const DateTimeSymbols symbols = DateTimeSymbols::regional();
    // Formats today at midnight with the regional short-date pattern, for date columns that store
    // text.
    return formatDateTime(QDateTime(QDate::currentDate(), QTime()), symbols.shortDate, symbols);
}

namespace {
// A single instance is shared by all three approval actions. The QPointer becomes null when its
// dataset is destroyed, so a deleted dataset can never match a later one.
struct LastApprovalChange {
    QPointer<DataSet> dataSet;
    QElapsedTimer since;
};
LastApprovalChange& lastApprovalChange() {
    static LastApprovalChange last;
    return last;
}
} // namespace

bool TApprovalAction::TooSoonAfterLastChange(const DataSet* ds) {
    const LastApprovalChange& last = lastApprovalChange();
    // With a 400 ms double-click interval, a change at 0 ms followed by a click on the same
    // dataset at 250 ms is ignored. A click at 500 ms, or on another dataset, goes ahead.
    return last.dataSet && last.dataSet == ds && last.since.isValid() &&
           last.since.elapsed() < QApplication::doubleClickInterval();
}

void TApprovalAction::NoteChange(DataSet* ds) {
    LastApprovalChange& last = lastApprovalChange();
    last.dataSet = ds;
    last.since.start();
}

void TApprovalAction::ExecuteTarget(DataSet* ds) {
    if (!CanApprove(ds)) return;
    // One click, one document: the second click of a double click would
    // change the next document, which the user has not seen.
    if (TooSoonAfterLastChange(ds)) return;
    // The screen's button may be hidden by the rights, but the action can be
    // reached otherwise: it asks for the right itself.
    if (!CheckApprovalRight(ApprovalRightsOf(ds), QLatin1String(status_))) return;
    Field* status = ds->findField(QStringLiteral("status"));
    if (!CheckStatusColumnIsSaved(*ds, *status)) return;
    const QString value = QLatin1String(status_);
    const bool audit = value == QLatin1String(kStatusAudited);
    // Auditing stamps fpdate; approving and cancelling use opdate.
    Field* date = ds->findField(audit ? QStringLiteral("fpdate") : QStringLiteral("opdate"));
    // A date the dataset does not save would be dropped silently: leave it.
    if (date && !IsSavedField(*ds, *date)) date = nullptr;

    DataSet* master = ds->dataSource() ? ds->dataSource()->dataSet() : nullptr;
    // n is the master list's current record number, or 0 when there is no open master behind the
    // dataset.
    const int n = master && master->active() ? master->recNo() : 0;

    QVariant dateValue;
    // Cancelling an approval leaves dateValue empty. Any other status gets today's date: as
    // regional text for string and memo columns, or as a QDate for other column types.
    if (date && value != QLatin1String(kStatusNotApproved))
        dateValue = date->dataType() == kelu::data::FieldType::String ||
                            date->dataType() == kelu::data::FieldType::Memo
                        ? QVariant(TodayText())
                        : QVariant(QDate::currentDate());
    // Written after the stored status is read, in one transaction; a status
    // another user changed meanwhile is not overwritten.
    DocumentParts parts;
    // Each later assignment replaces the earlier one. A bare dataset is the fallback, a query
    // supplies its own parts, and an entry screen that owns the dataset overrides both.
    parts.master = ds;
    if (TWkADOQuery* query = asQuery(ds)) parts = DocumentPartsOf(*query);
    // The entry screen showing it knows its lines: unsaved ones refuse the status.
    if (const Tf_singbasic* screen = entryScreenOf(ds)) parts = screen->documentParts();
    const DocumentOutcome outcome =
        DocumentWriter(parts).setStatus(*status, value, date, dateValue);
    if (outcome.refused())
        MessageService::instance().showMessage(outcome.message, MessageService::Warning);
    // Any outcome that is not done stops here, before the guard is armed and before anything is
    // reopened.
    if (!outcome.done()) return;

    struct Note {
        DataSet* ds;
        // The destructor records the change on every exit from this point, even if reopening the
        // list throws.
        ~Note() { NoteChange(ds); }
    } note{ds};
    if (master && master->active()) {
        master->disableControls();
        struct Enable {
            DataSet* m;
            // Re-enables the master's controls even when close() or open() throws.
            ~Enable() { m->enableControls(); }
        } enable{master};
        master->close();
        master->open();
        master->first();
        // By n, not n - 1: the list moves on to the next document.
        master->moveBy(n);
    } else {
        // Without a list behind it the dataset itself shows what was written.
        Trefrishaction::Refresh(*ds);
    }
}

TOpaction::TOpaction(QObject* parent) : TApprovalAction(kStatusApproved, parent) {}
TNaaction::TNaaction(QObject* parent) : TApprovalAction(kStatusNotApproved, parent) {}
TFpaction::TFpaction(QObject* parent) : TApprovalAction(kStatusAudited, parent) {}

// ------------------------------------------------------------ refresh

Trefrishaction::Trefrishaction(QObject* parent) : TDataSetAction(parent) {}

namespace {

// A refresh that failed leaves its dataset closed: the next one opens it.
bool refreshable(DataSet* ds) {
    if (!ds) return false;
    // A closed dataset can be refreshed only if it still has a non-blank statement to open. An
    // open dataset can be refreshed only while it is browsing, never during insert or edit.
    if (!ds->active()) return !ds->commandText().trimmed().isEmpty();
    return ds->state() == DataSetState::Browse;
}

} // namespace

void Trefrishaction::UpdateTarget(DataSet* ds) {
    setEnabled(refreshable(ds));
}

void Trefrishaction::ExecuteTarget(DataSet* ds) {
    if (refreshable(ds)) Refresh(*ds);
}

void Trefrishaction::Refresh(DataSet& ds) {
    // The bookmark is taken before close(), so the same record can be found again once the dataset
    // reopens.
    const kelu::data::Bookmark mark = ds.bookmark();
    ds.disableControls();
    struct Enable {
        DataSet& d;
        ~Enable() { d.enableControls(); }
    } enable{ds};
    ds.close();
    // Both the filtered flag and the filter text are cleared, so the reopened query shows every
    // row.
    if (TWkADOQuery* query = asQuery(&ds); query && !query->Filter().isEmpty()) {
        query->setFiltered(false);
        query->setFilter(QString());
    }
    ds.open();
    try {
        // The bookmark is used only if it is still valid; a jump that throws leaves the cursor
        // where open() put it.
        if (ds.bookmarkValid(mark)) ds.gotoBookmark(mark);
    } catch (...) {
        // The record is gone: the first record stays current.
    }
}

// ------------------------------------------------------------ picture

Tshowimageaction::Tshowimageaction(QObject* parent) : TDataSetAction(parent) {}

Tshowimageaction::~Tshowimageaction() {
    // The QPointer is null if the viewer was already destroyed, and deleting null does nothing.
    delete viewer_;
}

void Tshowimageaction::UpdateTarget(DataSet* ds) {
    TWkADOQuery* query = asQuery(ds);
    // Only the image field's name is checked here. ExecuteTarget also checks that the field
    // actually exists and says so when it does not.
    setEnabled(query && query->active() && query->state() == DataSetState::Browse &&
               !query->ImageField().trimmed().isEmpty());
}

void Tshowimageaction::ExecuteTarget(DataSet* ds) {
    TWkADOQuery* query = asQuery(ds);
    if (!query || !query->active()) return;
    if (!query->findField(query->ImageField().trimmed())) {
        MessageService::instance().showMessage(QStringLiteral("沒有可以顯示的圖片......"));
        return;
    }
    // The viewer stays after it closes, until the next one replaces it.
    delete viewer_;
    auto* viewer = new TF_Image(dialogParent());
    viewer_ = viewer;
    if (query->connection()) viewer->SetConnection(*query->connection());
    // The query is bound to the viewer's master source before OpenPicture, so the picture comes
    // from the current record.
    viewer->ds_qimagemaster->setDataSet(query);
    viewer->OpenPicture();
    MessageService::instance().runDialog(*viewer);
}

// ------------------------------------------------------------ detail data

TshowDetailData::TshowDetailData(QObject* parent) : TDataSetAction(parent) {}

void TshowDetailData::UpdateTarget(DataSet* ds) {
    TWkADOQuery* query = asQuery(ds);
    // Enabled only when the query has non-blank link SQL for the viewer to follow.
    setEnabled(query && query->active() && !query->LinkSql().trimmed().isEmpty());
}

void TshowDetailData::ExecuteTarget(DataSet* ds) {
    TWkADOQuery* query = asQuery(ds);
    if (!query || !query->active()) return;
    // The viewer lives on the stack and is destroyed as soon as its modal run ends.
    Tf_linkform viewer(dialogParent());
    viewer.ShowDetailOf(*query);
    MessageService::instance().runDialog(viewer);
}

// ------------------------------------------------------------ Excel, computed fields

TExportExcel::TExportExcel(QObject* parent) : TDataSetAction(parent) {}

void TExportExcel::UpdateTarget(DataSet* ds) {
    setEnabled(activeQuery(ds) && bool(clientHooks().exportToExcel));
}

void TExportExcel::ExecuteTarget(DataSet* ds) {
    if (TWkADOQuery* query = asQuery(ds); query && clientHooks().exportToExcel)
        clientHooks().exportToExcel(*query);
}

TcustDeffield::TcustDeffield(QObject* parent) : TDataSetAction(parent) {}

void TcustDeffield::UpdateTarget(DataSet* ds) {
    setEnabled(activeQuery(ds) && bool(clientHooks().editComputedFields));
}

void TcustDeffield::ExecuteTarget(DataSet* ds) {
    TWkADOQuery* query = asQuery(ds);
    if (!query || !query->active() || !clientHooks().editComputedFields) return;
    bool numeric = false;
    // The trimmed SQL id must parse as an integer. For example, "  42 " is accepted, while an
    // empty id or "A12" is refused with the warning below.
    query->SqlId().trimmed().toInt(&numeric);
    if (!numeric) {
        MessageService::instance().showMessage(
            QStringLiteral("此數據集沒有有效的SQL編號(%1),不能定義計算字段......")
                .arg(query->SqlId()),
            MessageService::Warning);
        return;
    }
    const std::optional<QString> fields = clientHooks().editComputedFields(*query);
    // An empty result means the editor was cancelled, and the dataset is left untouched. The
    // returned text is not used beyond this check.
    if (!fields) return;
    query->disableControls();
    // Re-enables the query's controls even if reopening it throws.
    struct Enable {
        DataSet* d;
        ~Enable() { d->enableControls(); }
    } enable{query};
    query->close();
    // The dataset splices the fields the editor stored into its base
    // statement as it opens: each definition checked, in the database's own
    // form, so the returned text itself never runs.
    query->setCommandText(query->BeWhere());
    query->open();
}

// ------------------------------------------------------------ the rest

Tprintaction::Tprintaction(QObject* parent) : TDataSetAction(parent) {}

void Tprintaction::UpdateTarget(DataSet* ds) {
    // Enabled on any open dataset, whether or not it is a query.
    setEnabled(isActive(ds));
}

Tcolvisibleaction::Tcolvisibleaction(QObject* parent) : TDataSetAction(parent) {}
Tklspfieldaction::Tklspfieldaction(QObject* parent) : TDataSetAction(parent) {}

// ------------------------------------------------------------ the list

void AddDataSetActions(QObject* list, TDataSetActionTarget& target) {
    // An image of -1 means the action has no picture, and a key equal to none means it has no
    // shortcut.
    struct Row {
        const char* name;
        TDataSetAction* (*make)(QObject*);
        const char* caption;
        const char* hint;
        int image;
        QKeyCombination key;
    };
    const QKeyCombination none{};
    const Row rows[] = {
        {"acFielter", [](QObject* p) -> TDataSetAction* { return new TFielteraction(p); },
         "數據過濾(排序)", "", 12, Qt::CTRL | Qt::Key_F},
        {"acField", [](QObject* p) -> TDataSetAction* { return new Tklaction(p); }, "字段",
         "字段定義", 20, none},
        {"acFind", [](QObject* p) -> TDataSetAction* { return new TFindaction(p); },
         "數據定位(記錄數)", "", 13, Qt::CTRL | Qt::Key_L},
        {"acOp", [](QObject* p) -> TDataSetAction* { return new TOpaction(p); }, "批準", "", 16,
         none},
        {"acNa", [](QObject* p) -> TDataSetAction* { return new TNaaction(p); }, "取消", "", 15,
         none},
        {"print", [](QObject* p) -> TDataSetAction* { return new Tprintaction(p); }, "列印", "", 10,
         Qt::CTRL | Qt::Key_P},
        {"acref", [](QObject* p) -> TDataSetAction* { return new Trefrishaction(p); }, "刷新", "",
         4, none},
        {"acFp", [](QObject* p) -> TDataSetAction* { return new TFpaction(p); }, "審核", "", 21,
         none},
        {"showimageaction", [](QObject* p) -> TDataSetAction* { return new Tshowimageaction(p); },
         "圖  片  顯  示", "", 22, Qt::CTRL | Qt::Key_I},
        {"colvisibleaction", [](QObject* p) -> TDataSetAction* { return new Tcolvisibleaction(p); },
         "顯示列屬性設定", "", -1, none},
        {"klspparaction", [](QObject* p) -> TDataSetAction* { return new Tklspfieldaction(p); },
         "存儲過程參數設定", "", -1, none},
        {"showDetailData", [](QObject* p) -> TDataSetAction* { return new TshowDetailData(p); },
         "聯  查  單  據", "", 30, Qt::CTRL | Qt::Key_B},
        {"ExportExcel", [](QObject* p) -> TDataSetAction* { return new TExportExcel(p); },
         "導出到 EXCEL", "", 31, Qt::CTRL | Qt::ALT | Qt::Key_E},
        {"custDeffield", [](QObject* p) -> TDataSetAction* { return new TcustDeffield(p); },
         "字段定義", "", 32, Qt::CTRL | Qt::Key_N},
    };
    Tmain* main = Tmain::instance();
    for (const Row& row : rows) {
        // Each action is created with the list as its parent.
        TDataSetAction* action = row.make(list);
        action->setObjectName(QLatin1String(row.name));
        action->setText(QString::fromUtf8(row.caption));
        const QString hint = QString::fromUtf8(row.hint);
        // Only acField has a hint of its own; every other action shows its caption as the tool
        // tip.
        action->setToolTip(hint.isEmpty() ? action->text() : hint);
        action->setProperty("category", QStringLiteral("CustDataSet"));
        // The image index is stored as a property either way. The icon itself is set only when the
        // list's parent is a Tpic panel.
        if (row.image >= 0) {
            action->setProperty("imageIndex", row.image);
            if (auto* panel = qobject_cast<Tpic*>(list->parent()))
                action->setIcon(panel->Image(row.image));
        }
        if (row.key != none) {
            action->setShortcut(QKeySequence(row.key));
            // Active wherever the main window is: its screens are inside it.
            if (main) main->addAction(action);
        }
        // The target receives the actions in table order.
        target.addAction(action);
    }
}

void RegisterDataSetActions() {
    // Guards the whole registration, so a second call installs nothing twice.
    static bool done = false;
    if (done) return;
    done = true;
    AddActionListBuilder(AddDataSetActions);
    // The entry box is a data-aware control of its own.
    AddDataSetFinder([](QWidget* w) -> DataSet* {
        auto* box = qobject_cast<TWkscrollbox*>(w);
        return box && box->datasource() ? box->datasource()->dataSet() : nullptr;
    });
    // An entry screen browsing its record keeps the box disabled: its tool
    // bar's actions act on the screen's record all the same.
    AddDataSetFinder([](QWidget* w) -> DataSet* {
        auto* screen = qobject_cast<Tf_singbasic*>(w);
        return screen ? screen->q_m : nullptr;
    });
    InstallScreenKeys();
}

} // namespace kelu::client
