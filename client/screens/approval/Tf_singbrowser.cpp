/*
 * Runs the browse-only screen on the TF_browbasic base. The constructor points the popup's print
 * item at this screen's own print handler and puts the shared condition panel into the base
 * layout. OpenForm takes the master and linked statements from the form definition into Q_m. It
 * reads the column visibility before the rows are fetched and applies it once the query has
 * reopened. After each open or filter the condition panel shows the current condition, and
 * captions are translated once, on the first show. OpenSingBrowser builds a screen, opens it and
 * shows it maximized.
 */
#include "client/screens/approval/Tf_singbrowser.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/mainwindow/Tf_repare.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SysRoutines.h"
#include "client/screens/toolbar/ConditionPanel.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelu::client {

Tf_singbrowser::Tf_singbrowser(QWidget* parent) : TF_browbasic(parent) {
    setObjectName("f_singbrowser");
    Q_m->setTableName(QStringLiteral("Q_m"));
    ebexec->hide();
    tbprint->setToolTip(QStringLiteral("列    印"));
    // Browsing only, one cell at a time.
    Dbgm->setSelectionBehavior(QAbstractItemView::SelectItems);

    // The popup's print item prints the screen, not through the shared action.
    N3->disconnect();
    // N3->disconnect() drops N3's own outgoing connections, and this line drops the shared print
    // action's connections into N3, so only the connection made below remains.
    if (QAction* shared = SharedAction("print")) shared->disconnect(N3);
    N3->setText(QStringLiteral("列           印"));
    N3->setEnabled(true);
    N3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // Ctrl+P acts only while the grid has the focus, because the action is added to Dbgm on the
    // next line.
    N3->setShortcutContext(Qt::WidgetShortcut);
    Dbgm->addAction(N3);
    connect(N3, &QAction::triggered, this, kelu::guardedSlot([this] { tbprintClick(); }));

    conditions_ = std::make_unique<ConditionPanel>(this);
    Panel1 = conditions_->Panel1;
    Panel1->setFixedHeight(34);
    Label3 = conditions_->Label3;
    Label1 = conditions_->Label1;
    Label4 = conditions_->Label4;
    // Index 1 places the condition panel directly below the first item of the base layout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, Panel1);
}

Tf_singbrowser::~Tf_singbrowser() = default;

void Tf_singbrowser::OpenForm(const QString& formName, const QString& caption) {
    ShowPreparing();
    // Draws the wait message before the blocking work below starts.
    repaint();
    // HidePreparing runs whenever OpenForm leaves, also through an exception.
    struct Hide {
        ~Hide() { HidePreparing(); }
    } hide;
    const QString name = QStringLiteral("d") + formName;
    setObjectName(name);
    Q_m->setFontName(name);
    Q_m->setUserName(CurrentUserCode());
    setWindowTitle(caption);
    kelu::data::DataSet& definition = FormDefQuery();
    AssignUserAndSqlId(definition, *Q_m, QStringLiteral("q_m"));
    Q_m->setLinkSql(GetControlSql(definition, QStringLiteral("q_d")).trimmed());
    Q_m->setBeWhere(GetControlSql(definition, QStringLiteral("q_m")).trimmed());
    // Read before the rows come: on SQL Server a statement run while they
    // arrive would first make the connection take all of them.
    LoadColumnVisibility();
    PreloadCaptions({"finsert", "fmain", "fsingbrowser"});
    ReopenQuery(*Q_m, Q_m->BeWhere());
    ShowColumnVisibility();
}

void Tf_singbrowser::Q_mAfterOpen() {
    TF_browbasic::Q_mAfterOpen();
    conditions_->ShowOpened(*Q_m);
}

void Tf_singbrowser::Q_mFilterRecord() {
    TF_browbasic::Q_mFilterRecord();
    conditions_->ShowFiltered(*Q_m);
}

void Tf_singbrowser::showEvent(QShowEvent* event) {
    TF_browbasic::showEvent(event);
    if (shown_) return;
    // Set before translating, so later shows skip the translation.
    shown_ = true;
    TranslateCaptions("fsingbrowser");
}

void Tf_singbrowser::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape goes through the exit button, so it does whatever that button's click does.
        tbexit->click();
        return;
    }
    TF_browbasic::FormKeyDown(event);
}

void OpenSingBrowser(const QString& formName, const QString& caption) {
    auto* screen = new Tf_singbrowser;
    screen->OpenForm(formName, caption);
    ShowScreenMaximized(screen);
}

} // namespace kelu::client
