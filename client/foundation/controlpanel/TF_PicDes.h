#pragma once

#include "client/foundation/captions/Tf_ShowModalBasic.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <optional>

class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelu::data {
class DataSet;
class DataSource;
} // namespace kelu::data

namespace kelu::client {

class Tpic;

// What a node of the designer's menu tree stands for.
struct TData {
    QString name;         // the Sysmenu name, trimmed
    QString caption;      // the node's text
    bool enabled = false; // the user's right to the item's screen
};

// The control-panel designer: the menu items of the current module in a
// tree, dragged onto the panel as buttons; the selected button's caption,
// position, size and picture; and the save of the panel's buttons for the
// user under the panel index it was opened for. Stays on top, not modal;
// while it is open the panel's buttons are dragged instead of clicked.
class TF_PicDes : public Tf_ShowModalBasic {
    Q_OBJECT
public:
    explicit TF_PicDes(Tpic& panel, QWidget* parent = nullptr);
    ~TF_PicDes() override;

    // The panel index to save under; reads its stored rows.
    void OpenPanel(int index);
    int PanelIndex() const { return panelIndex_; }

    static TData NodeData(const QTreeWidgetItem* node);
    bool HasSelectedNode() const;
    TData SelectedNode() const;
    // The user has the right to open form "f" + name.
    bool HasRight(const QString& name) const;
    // The number boxes show a button's place and size.
    void ShowButtonBox(const QRect& box);
    // The caption box's text when the user chose a node or typed since a
    // caption was last given to a button; nothing otherwise, so that moving
    // a button keeps the caption it has.
    std::optional<QString> TakeChosenCaption();

    // Apply, exit, save, delete, picture.
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void TreeViewChange(QTreeWidgetItem* node);
    void TreeViewExpanding(QTreeWidgetItem* node);

    QTreeWidget* TreeView;
    QLineEdit* Edit1;
    QSpinBox* SpinEditlef;
    QSpinBox* SpinEdittop;
    QSpinBox* SpinEditwid;
    QSpinBox* SpinEdithei;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;

    kelu::data::DataSet* Q_mod;
    kelu::data::DataSet* Q_m;
    kelu::data::DataSet* Q_d;
    kelu::data::DataSet* Q_limit;
    kelu::data::DataSet* Q_SysConBtn;
    kelu::data::DataSource* Ds_mod;
    kelu::data::DataSource* Ds_m;

public slots:
    // Every way of closing ends here: the buttons take their rights back
    // and click again.
    void done(int result) override;

private:
    void FormCreate();
    void BuildModuleTree();
    void buildWindow();
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& name, const QString& caption);
    // Q_d reopened over the current row of master: has the item children?
    bool hasChildren(kelu::data::DataSource* master);
    void writeButtons(const QHash<QString, QList<QVariant>>& kept);

    Tpic& panel_;
    int panelIndex_ = 0;
    bool captionChosen_ = false;
};

// The designer opened last (null when there is none).
extern QPointer<TF_PicDes> F_PicDes;

} // namespace kelu::client
