/*
 * Builds the control-panel designer window and runs its buttons. The constructor creates queries
 * on the system connection, then buildWindow lays out the widgets, then FormCreate switches the
 * panel's buttons to drag mode and fills the tree's top level. BuildModuleTree must open Q_limit
 * before any node is made, because addNode stores HasRight per node. Children of a node are
 * queried the first time it expands, and hasChildren decides whether a node gets an expand button.
 * Choosing a node or typing sets captionChosen_, which Apply consumes. done undoes the drag mode
 * and deletes the window.
 */
#include "client/foundation/controlpanel/TF_PicDes.h"

#include "client/foundation/captions/ClientFonts.h"
#include "client/foundation/controlpanel/TWkColorButton.h"
#include "client/foundation/controlpanel/Tpic.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>
#include <functional>
#include <stdexcept>

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::DataSource;

// QPointer, so it reads null once the window deleteLater'd in done has been destroyed.
QPointer<TF_PicDes> F_PicDes;

namespace {

// The three TData fields are kept on each item under these roles; NodeData reads them back.
constexpr int kNameRole = Qt::UserRole;
constexpr int kCaptionRole = Qt::UserRole + 1;
constexpr int kEnabledRole = Qt::UserRole + 2;

// The query is parented to owner and gets the system connection only when the data module exists;
// it is not opened here, since callers set its parameters first and then open it.
DataSet* makeQuery(QObject* owner, const char* name, const QString& sql) {
    auto* q = new DataSet(owner);
    q->setObjectName(QLatin1String(name));
    if (TSysDataModule* module = SysDataModule()) q->setConnection(module->SysConnect);
    q->setCommandText(sql);
    return q;
}

// The full int range means neither ShowButtonBox nor typing is ever clamped by the box itself.
QSpinBox* numberBox(const char* name) {
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(INT_MIN, INT_MAX);
    box->setAlignment(Qt::AlignRight);
    // The unbounded range would ask for room for ten digits and a sign.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    box->setMinimumWidth(56);
    return box;
}

// autoDefault off keeps a focused button from becoming the dialog's default, so Enter in the
// caption box clicks nothing.
QPushButton* button(const char* name, const QString& caption, const QIcon& icon) {
    auto* b = new QPushButton(icon, caption);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setMinimumWidth(50);
    return b;
}

// Child captions are "code title": the title only; without a blank, whole.
QString childCaption(const QString& caption) {
    const QString trimmed = caption.trimmed();
    // Example: "  A01 Orders  " trims to "A01 Orders", the blank sits at 3, and mid(4) gives
    // "Orders"; "Orders" has no blank and comes back whole.
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    return blank < 0 ? trimmed : trimmed.mid(blank + 1).trimmed();
}

} // namespace

// Ds_mod and Ds_m wrap Q_mod and Q_m, so they must be made after them; the header declares the
// queries before the sources, which keeps this initialisation order valid.
TF_PicDes::TF_PicDes(Tpic& panel, QWidget* parent)
    : Tf_ShowModalBasic(parent), TreeView(new QTreeWidget), Edit1(new QLineEdit),
      SpinEditlef(numberBox("SpinEditlef")), SpinEdittop(numberBox("SpinEdittop")),
      SpinEditwid(numberBox("SpinEditwid")), SpinEdithei(numberBox("SpinEdithei")),
      Q_mod(makeQuery(this, "Q_mod",
                      "select s.mode,s.menuname as name,m.caption,s.line \n"
                      "from Sysmenu m join Sysmodname s on  s.menuname=m.name \n"
                      "where mode=:mode \n"
                      "GROUP BY s.mode,s.menuname,m.caption,s.line \n"
                      "order by s.line")),
      Q_m(makeQuery(this, "Q_m",
                    "select prname,name,caption  from Sysmenu\nwhere prname=:name order by "
                    "height ")),
      Q_d(makeQuery(this, "Q_d", "select prname,name,caption from Sysmenu where prname=:name")),
      Q_limit(makeQuery(this, "Q_limit",
                        "select usercode,formname from kluserline where usercode=:usercode")),
      Q_SysConBtn(
          makeQuery(this, "Q_SysConBtn", "select * from SysConBtn \nwhere CurIndex=:CurIndex \n")),
      Ds_mod(new DataSource(Q_mod, this)), Ds_m(new DataSource(Q_m, this)), panel_(panel) {
    setObjectName("F_PicDes");
    setWindowTitle(QStringLiteral("系統操作介面設計器"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    Ds_mod->setObjectName("Ds_mod");
    Ds_m->setObjectName("Ds_m");
    // Published before the tree is filled, so code reached from the build can already find the
    // designer.
    F_PicDes = this;
    buildWindow();
    // Needs the widgets from buildWindow: it fills TreeView and touches the panel's buttons.
    FormCreate();
}

TF_PicDes::~TF_PicDes() = default;

void TF_PicDes::buildWindow() {
    setFont(MingFont(13));
    const QString infoBk = clInfoBk.name();
    // Every tree, line edit and number box gets the info background colour; buttons get tight
    // padding so five of them fit in one row.
    setStyleSheet(QStringLiteral("QTreeWidget, QLineEdit, QSpinBox { background-color: %1; }"
                                 " QPushButton { padding: 3px 2px; }")
                      .arg(infoBk));

    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setFixedHeight(337);
    TreeView->setDragEnabled(true);
    // Nodes are only dragged out, as copies, onto the panel; the tree takes no drops.
    TreeView->setDragDropMode(QAbstractItemView::DragOnly);
    TreeView->setDefaultDropAction(Qt::CopyAction);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            guardedSlot([this](QTreeWidgetItem* node) { TreeViewChange(node); }));
    connect(TreeView, &QTreeWidget::itemExpanded, this,
            guardedSlot([this](QTreeWidgetItem* node) { TreeViewExpanding(node); }));

    Edit1->setObjectName("Edit1");
    // Any change counts, including the setText in TreeViewChange, so choosing a node and typing
    // both mark the caption for the next Apply.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { captionChosen_ = true; });
    auto label = [](const char* name, const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto* boxes = new QGridLayout;
    boxes->setHorizontalSpacing(4);
    boxes->setVerticalSpacing(4);
    boxes->addWidget(label("Label1", QStringLiteral("顯示名稱："), Edit1), 0, 0);
    boxes->addWidget(Edit1, 0, 1, 1, 3);
    boxes->addWidget(label("Label2", QStringLiteral("左坐標："), SpinEditlef), 1, 0);
    boxes->addWidget(SpinEditlef, 1, 1);
    boxes->addWidget(label("Label3", QStringLiteral("頂點坐標："), SpinEdittop), 1, 2);
    boxes->addWidget(SpinEdittop, 1, 3);
    boxes->addWidget(label("Label4", QStringLiteral("寬度："), SpinEditwid), 2, 0);
    boxes->addWidget(SpinEditwid, 2, 1);
    boxes->addWidget(label("Label5", QStringLiteral("高度："), SpinEdithei), 2, 2);
    boxes->addWidget(SpinEdithei, 2, 3);
    boxes->setColumnStretch(1, 1);
    boxes->setColumnStretch(3, 1);

    QStyle* s = style();
    BitBtn5 = button("BitBtn5", QStringLiteral("圖片"), panel_.Image(22));
    BitBtn3 = button("BitBtn3", QStringLiteral("保存"), panel_.Image(8));
    BitBtn4 = button("BitBtn4", QStringLiteral("刪除"), panel_.Image(7));
    BitBtn1 =
        button("BitBtn1", QStringLiteral("應用"), s->standardIcon(QStyle::SP_DialogApplyButton));
    BitBtn2 =
        button("BitBtn2", QStringLiteral("退出"), s->standardIcon(QStyle::SP_DialogCloseButton));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(3);
    for (QPushButton* b : {BitBtn5, BitBtn3, BitBtn4, BitBtn1, BitBtn2})
        buttons->addWidget(b);
    connect(BitBtn1, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_PicDes::BitBtn1Click, this)));
    connect(BitBtn2, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_PicDes::BitBtn2Click, this)));
    connect(BitBtn3, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_PicDes::BitBtn3Click, this)));
    connect(BitBtn4, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_PicDes::BitBtn4Click, this)));
    connect(BitBtn5, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_PicDes::BitBtn5Click, this)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TreeView);
    auto* lower = new QVBoxLayout;
    lower->setContentsMargins(6, 8, 6, 8);
    lower->setSpacing(8);
    lower->addLayout(boxes);
    lower->addStretch();
    lower->addLayout(buttons);
    layout->addLayout(lower);
}

void TF_PicDes::FormCreate() {
    setGeometry(470, 39, 328, 495);
    // While the designer is open every button is enabled, whatever the user's rights, and is
    // dragged instead of clicked; done reverses both.
    for (TWkColorButton* b : panel_.Buttons()) {
        b->setEnabled(true);
        Tpic::SetDragAutomatic(b, true);
    }
    BuildModuleTree();
}

void TF_PicDes::BuildModuleTree() {
    TSysDataModule* module = SysDataModule();
    // Q_limit is opened first: HasRight returns false while it is not active, and addNode asks it
    // for every node. With no data module the user code is empty.
    Q_limit->close();
    Q_limit->setParamValue("usercode", module ? module->userCode().trimmed() : QString());
    Q_limit->open();
    Tmain* main = Tmain::instance();
    Q_mod->close();
    Q_mod->setParamValue("mode", main ? main->Mode() : QString());
    Q_mod->open();
    // Each Q_mod row is one top-level node; Ds_mod follows Q_mod's current row, so
    // hasChildren(Ds_mod) checks this row's items.
    for (Q_mod->first(); !Q_mod->eof(); Q_mod->next()) {
        const QString caption = Q_mod->fieldByName("caption")->asString().trimmed();
        QTreeWidgetItem* node =
            addNode(nullptr, Q_mod->fieldByName("name")->asString().trimmed(), caption);
        if (hasChildren(Ds_mod)) node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

QTreeWidgetItem* TF_PicDes::addNode(QTreeWidgetItem* parent, const QString& name,
                                    const QString& caption) {
    // A null parent puts the node at the top level of TreeView.
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
    node->setText(0, caption);
    node->setData(0, kNameRole, name);
    node->setData(0, kCaptionRole, caption);
    // The right is computed once, when the node is made, and kept on the item.
    node->setData(0, kEnabledRole, HasRight(name));
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    // Off by default; callers turn it on when Q_d finds children, so the user can expand a node
    // whose children are not loaded yet.
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    return node;
}

bool TF_PicDes::hasChildren(DataSource* master) {
    Q_d->close();
    // Q_d takes its :name parameter from the master's current row, so it must be reopened for
    // every row to answer for that row.
    Q_d->setDataSource(master);
    Q_d->open();
    return !Q_d->isEmpty();
}

void TF_PicDes::TreeViewExpanding(QTreeWidgetItem* node) {
    // A node that already has children was loaded before; this keeps each node's children from
    // being added twice.
    if (!node || node->childCount() > 0) return;
    Q_m->close();
    Q_m->setParamValue("name", NodeData(node).name);
    Q_m->open();
    // Ds_m follows Q_m's current row, so hasChildren(Ds_m) asks about the child being added.
    for (Q_m->first(); !Q_m->eof(); Q_m->next()) {
        QTreeWidgetItem* child = addNode(node, Q_m->fieldByName("name")->asString().trimmed(),
                                         childCaption(Q_m->fieldByName("caption")->asString()));
        if (hasChildren(Ds_m)) child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // A node without children drops its expand button.
    if (node->childCount() == 0) node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void TF_PicDes::TreeViewChange(QTreeWidgetItem* node) {
    if (!node) return;
    Edit1->setText(node->text(0));
    // setText emits no textChanged when the text is unchanged, so the flag is set here as well.
    captionChosen_ = true;
}

TData TF_PicDes::NodeData(const QTreeWidgetItem* node) {
    // A null node gives an empty name and caption with no right.
    if (!node) return {};
    return {node->data(0, kNameRole).toString(), node->data(0, kCaptionRole).toString(),
            node->data(0, kEnabledRole).toBool()};
}

bool TF_PicDes::HasSelectedNode() const {
    return TreeView->currentItem() != nullptr;
}

TData TF_PicDes::SelectedNode() const {
    return NodeData(TreeView->currentItem());
}

bool TF_PicDes::HasRight(const QString& name) const {
    if (!Q_limit->active()) return false;
    // Example: name " Orders " becomes "fOrders", which matches a formname row "FORDERS " once
    // trimmed, as the compare ignores case.
    const QString formName = "f" + name.trimmed();
    const kelu::data::Field* field = Q_limit->fieldByName("formname");
    // All rows are fetched first so that fetchedCount covers the whole result; each call scans
    // every row.
    Q_limit->fetchAll();
    for (int row = 0; row < Q_limit->fetchedCount(); ++row)
        if (Q_limit->valueAt(row, field->index())
                .toString()
                .trimmed()
                .compare(formName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TF_PicDes::OpenPanel(int index) {
    // BitBtn3Click saves under this index, and Q_SysConBtn is reopened on its stored rows.
    panelIndex_ = index;
    Q_SysConBtn->close();
    Q_SysConBtn->setParamValue("CurIndex", index);
    Q_SysConBtn->open();
}

void TF_PicDes::ShowButtonBox(const QRect& box) {
    SpinEditlef->setValue(box.left());
    SpinEdittop->setValue(box.top());
    SpinEditwid->setValue(box.width());
    SpinEdithei->setValue(box.height());
}

std::optional<QString> TF_PicDes::TakeChosenCaption() {
    // One-shot: a second call without a new choice returns nothing.
    if (!captionChosen_) return std::nullopt;
    captionChosen_ = false;
    return Edit1->text();
}

void TF_PicDes::BitBtn1Click() {
    TWkColorButton* selected = panel_.LastDragged.data();
    if (!selected) return;
    // FitButtonGeometry may change the boxes' values, so the boxes are refilled from the geometry
    // the button really got.
    selected->setGeometry(panel_.FitButtonGeometry(SpinEditlef->value(), SpinEdittop->value(),
                                                   SpinEditwid->value(), SpinEdithei->value()));
    ShowButtonBox(selected->geometry());
    if (const auto caption = TakeChosenCaption()) selected->setCaptionText(*caption);
}

void TF_PicDes::BitBtn2Click() {
    close();
}

void TF_PicDes::BitBtn4Click() {
    TWkColorButton* selected = panel_.LastDragged.data();
    if (!selected) return;
    // Found again by name; deleting the null a failed lookup gives does nothing. LastDragged is
    // cleared so later Apply, delete and picture clicks do nothing.
    delete panel_.FindButton(selected->objectName());
    panel_.LastDragged = nullptr;
}

void TF_PicDes::BitBtn5Click() {
    if (!panel_.LastDragged) return;
    QFileDialog dialog(this, QString(), QString(), QStringLiteral("All (*.BMP *.bmp)"));
    dialog.setObjectName("OpenPictureDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    const QStringList files = dialog.selectedFiles();
    // LastDragged is checked again after the dialog closes, as the button may be gone by then.
    if (files.isEmpty() || !panel_.LastDragged) return;
    QPixmap picture;
    if (!picture.load(files.first()))
        throw std::runtime_error(
            QStringLiteral("%1 不是可以讀取的圖片：請選擇 BMP、JPEG 或 PNG 圖片。")
                .arg(files.first())
                .toStdString());
    panel_.LastDragged->setGlyph(picture);
    panel_.LastDragged->update();
}

void TF_PicDes::done(int result) {
    for (TWkColorButton* b : panel_.Buttons()) {
        // Each button's enabled state goes back to the user's right to its form, and its clicks
        // work again.
        b->setEnabled(HasRight(b->objectName()));
        Tpic::SetDragAutomatic(b, false);
    }
    Tf_ShowModalBasic::done(result);
    // Hidden is as good as gone: the next design opens a new window.
    deleteLater();
}

} // namespace kelu::client
