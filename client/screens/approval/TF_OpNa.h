#pragma once

#include "client/foundation/mainwindow/Tf_basic.h"
#include "client/screens/approval/ApprovalRights.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

namespace kelu::data {
class DataSet;
class DataSource;
} // namespace kelu::data

namespace kelu::client {

struct ConditionPanel;
class TWkADOQuery;
class TWkdbgrid;
class TF_opdet;

// The approval screen (form type opna): the user selects rows of the grid
// and marks them approved, not approved or audited in one save; rows are
// coloured by status; a detail button opens the current row.
class TF_OpNa : public Tf_basic {
    Q_OBJECT
public:
    explicit TF_OpNa(QWidget* parent = nullptr);
    ~TF_OpNa() override;

    void OpenForm(const QString& formName, const QString& caption);
    void ApplyUserRights();
    void SetQueryUser();

    // Writes the status into every selected row in one batch; false (after
    // a message) when nothing could be written.
    bool SetSelectedStatus(const QString& status);
    void TbOpClick();
    void TbNaClick();
    void TbFpClick();
    void tbcancelClick();
    void dbDblClick();
    void tbprintClick();
    void N5Click();
    void tbexitClick();
    void q_browAfterOpen();
    void q_browAfterClose();
    void q_browFilterRecord();

    // The status column read at opening ("" without q_opfield).
    const QString& StatusField() const { return statusField_; }
    // The cell colours of a status value: brush and text, or none.
    struct StatusColors {
        QColor brush;
        QColor font;
    };
    static std::optional<StatusColors> ColorsOfStatus(const QVariant& value);
    // The detail views this screen opened, oldest first.
    QList<TF_opdet*> DetailViews() const;

    QFrame* ToolBar1;
    QToolButton* Tbfirst;
    QToolButton* Tbprior;
    QToolButton* Tbnext;
    QToolButton* tblast;
    QToolButton* Tbrefresh;
    QToolButton* TbOp;
    QToolButton* TbNa;
    QToolButton* TbFp;
    QToolButton* tbcancel;
    QToolButton* tbprint;
    QToolButton* tbexit;
    QFrame* Panel1;
    QLabel* Label3;
    QLabel* Label1;
    QLabel* Label4;
    TWkdbgrid* db;
    QMenu* PopOpNa;
    QAction* op;
    QAction* na;
    QAction* detail;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N4;
    QAction* N5;
    TWkADOQuery* q_brow;
    kelu::data::DataSource* ds_brow;
    kelu::data::DataSet* q_limit;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolBar();
    void buildPopup();
    // Popup items and keys act only where their buttons may.
    void syncPopupRights();
    QAction* popupItem(const char* name, const QString& caption, const QKeySequence& key,
                       std::function<void()> handler);

    QString statusField_;
    QString formName_;
    // As the rights row grants them; none until it has been read.
    ApprovalRights rights_;
    QList<QPointer<TF_opdet>> details_;
    bool shown_ = false;
    std::unique_ptr<ConditionPanel> conditions_;
};

// The dispatcher's factory for form type opna.
void OpenApprovalScreen(const QString& formName, const QString& caption);

} // namespace kelu::client
