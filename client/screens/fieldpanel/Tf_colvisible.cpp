/*
 * Dialog for choosing which grid columns are shown, one check box per dataset field.
 * ShowColumnSettings gives it the grid, the dataset and the form name, then runs it modally.
 * FormShow copies the grid's column state onto the boxes. Preview copies the boxes onto the
 * dataset's field flags, and OK copies them onto the grid's columns. Defaults stores the boxes as
 * this user's rows for the form in SysDbColVisible. Boxes are matched to grid columns and fields
 * by their distinct field names.
 */
#include "client/screens/fieldpanel/Tf_colvisible.h"

#include "client/foundation/captions/ClientFonts.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/fieldpanel/TcolPop.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Field.h"
#include "platform/data/OwnTransaction.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

namespace kelu::client {

using kelu::data::DataError;

namespace {

QPushButton* panelButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(0);
    // With Ignored as the horizontal policy, the layout sizes the six buttons without regard to
    // the length of their captions.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return b;
}

} // namespace

Tf_colvisible::Tf_colvisible(QWidget* parent) : Tf_ShowModalBasic(parent) {
    setObjectName("f_colvisible");
    setWindowTitle(QStringLiteral("列顯示屬性設置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(421, 287);

    colPop = new TcolPop(this);
    colPop->setObjectName("colPop");
    colPop->setFrameShape(QFrame::NoFrame);
    QPalette silver = colPop->palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    silver.setColor(QPalette::WindowText, clNavy);
    colPop->viewport()->setPalette(silver);
    colPop->viewport()->setAutoFillBackground(true);
    colPop->surface()->setPalette(silver);
    QFont navy = MingFont(15);
    colPop->surface()->setFont(navy);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(34);
    Panel1->setAutoFillBackground(true);
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, clMoneyGreen);
    Panel1->setPalette(p);
    BitBtn3 = panelButton(Panel1, "BitBtn3", QStringLiteral("全選"));
    BitBtn4 = panelButton(Panel1, "BitBtn4", QStringLiteral("清除"));
    BitBtn5 = panelButton(Panel1, "BitBtn5", QStringLiteral("默認值設定"));
    BitBtn6 = panelButton(Panel1, "BitBtn6", QStringLiteral("預覽"));
    BitBtn1 = panelButton(Panel1, "BitBtn1", QStringLiteral("確定"));
    BitBtn2 = panelButton(Panel1, "BitBtn2", QStringLiteral("關閉"));
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(4, 3, 4, 3);
    buttons->setSpacing(4);
    for (QPushButton* b : {BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn1, BitBtn2})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(colPop, 1);
    layout->addWidget(Panel1);

    connect(BitBtn1, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_colvisible::BitBtn1Click, this)));
    connect(BitBtn2, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_colvisible::BitBtn2Click, this)));
    connect(BitBtn3, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_colvisible::BitBtn3Click, this)));
    connect(BitBtn4, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_colvisible::BitBtn4Click, this)));
    connect(BitBtn5, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_colvisible::BitBtn5Click, this)));
    connect(BitBtn6, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_colvisible::BitBtn6Click, this)));

    Q_dbcolvisio = new TWkADOQuery(this);
    Q_dbcolvisio->setObjectName("Q_dbcolvisio");
    // The query gets the system connection only when a data module exists. It reads the rows for
    // one form and one user.
    if (TSysDataModule* dm = SysDataModule()) Q_dbcolvisio->setConnection(dm->SysConnect);
    Q_dbcolvisio->setCommandText(
        "select * from SysDbColVisible where formname=:formname and usercode=:usercode");
}

void Tf_colvisible::FormShow() {
    Tf_ShowModalBasic::FormShow();
    QTableView* grid = colPop->DbGrid();
    for (QCheckBox* box : colPop->checkBoxes()) {
        // A box with no grid column keeps the state its field's visible flag gave it.
        const int column = FindColumnIndex(grid, box->objectName());
        if (column >= 0) box->setChecked(!grid->isColumnHidden(column));
    }
}

void Tf_colvisible::BitBtn3Click() {
    for (QCheckBox* box : colPop->checkBoxes())
        if (box->isEnabled()) box->setChecked(true);
}

void Tf_colvisible::BitBtn4Click() {
    for (QCheckBox* box : colPop->checkBoxes())
        box->setChecked(false);
}

// Changes the dataset fields' visible flags rather than the grid columns. Close does not undo
// these changes.
void Tf_colvisible::BitBtn6Click() {
    kelu::data::DataSet* ds = colPop->DataSet();
    if (!ds) return;
    for (QCheckBox* box : colPop->checkBoxes())
        if (const int i = DistinctFieldIndex(*ds, box->objectName()); i >= 0)
            ds->field(i)->setVisible(box->isChecked());
    // The grid is redrawn only when its model is a DataSetModel.
    if (auto* model = qobject_cast<kelu::data::DataSetModel*>(colPop->DbGrid()->model()))
        model->refreshColumns();
}

void Tf_colvisible::BitBtn1Click() {
    // With only the placeholder there is nothing to hide, so OK just closes.
    if (colPop->hasGrid()) {
        QTableView* grid = colPop->DbGrid();
        for (QCheckBox* box : colPop->checkBoxes()) {
            const int column = FindColumnIndex(grid, box->objectName());
            if (column >= 0) grid->setColumnHidden(column, !box->isChecked());
        }
    }
    accept();
}

void Tf_colvisible::BitBtn2Click() {
    reject();
}

void Tf_colvisible::BitBtn5Click() {
    SaveDefaults();
}

void Tf_colvisible::SaveDefaults() {
    const TSysDataModule* dm = SysDataModule();
    const QString user = dm ? dm->userCode().trimmed() : QString();
    TWkADOQuery& q = *Q_dbcolvisio;
    // Closed first so the new parameters take effect when the query opens again.
    q.close();
    q.setParamValue("formname", formName_);
    q.setParamValue("usercode", user);
    try {
        q.open();
        q.first();
    } catch (const DataError&) {
        // As before: the writes below then report what is wrong.
    }
    const QList<QCheckBox*> boxes = colPop->checkBoxes();
    if (boxes.isEmpty()) return;
    // When the query failed to open or found no rows, every box is appended as a new row.
    const bool hadRows = q.active() && !q.isEmpty();
    for (QCheckBox* box : boxes) {
        const QString visible = box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
        // All three keys are compared without regard to case or surrounding blanks, so a stored
        // "FORMA " still matches "forma".
        if (hadRows && q.locate("formname;usercode;fieldname",
                                QVariantList{formName_, user, box->objectName()},
                                kelu::data::LocateCaseInsensitive | kelu::data::LocateTrimmed)) {
            q.edit();
        } else {
            q.append();
            q.fieldByName("formname")->setValue(formName_);
            q.fieldByName("usercode")->setValue(user);
            q.fieldByName("fieldname")->setValue(box->objectName());
        }
        q.fieldByName("visible")->setValue(visible);
        // Each post only stores the row in the query. Nothing reaches the database until
        // updateBatch runs.
        q.post();
    }
    // All boxes or none: a half-written set would mix old and new defaults.
    if (kelu::data::Connection* c = q.connection())
        kelu::data::InOwnTransaction(*c, [&] { q.updateBatch(); });
    else
        q.updateBatch();
}

void ShowColumnSettings(QTableView* grid, TWkADOQuery* dataSet, const QString& formName) {
    // The dialog lives on the stack and is destroyed when this function returns.
    Tf_colvisible dialog;
    dialog.colPop->SetDbGrid(grid);
    // The boxes are built here. Their checked state is synced with the grid later, in FormShow.
    dialog.colPop->SetDataSet(dataSet);
    // Set before the dialog runs, since Defaults stores its rows under this name.
    dialog.SetFormName(formName);
    kelu::MessageService::instance().runDialog(dialog);
}

} // namespace kelu::client
