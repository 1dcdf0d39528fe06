#pragma once

#include "client/foundation/mainwindow/Tf_basic.h"

#include <QString>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

namespace kelu::data {
class DataSource;
}

namespace kelu::client {

struct ConditionPanel;
struct DocumentParts;
class TWkADOQuery;
class TWkdbgrid;
class Tf_singbasic;
class TF_insert;

// The browse screen of the entry form types: the rows of the definition's
// browse query in a grid, a toolbar limited by the user's rights, and the
// entry screen of the form type opened over the current row.
class TF_insert : public Tf_basic {
    Q_OBJECT
public:
    explicit TF_insert(QWidget* parent = nullptr);
    ~TF_insert() override;

    // ---- set-up, in this order
    void SetFormName(const QString& formName);
    void SetFormType(const QString& formType) { formType_ = formType; }
    void SetUserCode(const QString& value) { userCode_ = value; }
    void LoadUserRights();
    void SetupBrowse();

    const QString& GetFormType() const { return formType_; }
    const QString& formName() const { return formName_; }
    const QString& userCode() const { return userCode_; }
    const QString& OpenMode() const { return openMode_; }

    // ---- the definition opened last
    QString GetControlSql(const QString& control);
    QString GetControlSqlId(const QString& control);
    QString GetControlConId(const QString& control);

    void OpenWithUserParams(TWkADOQuery& query, const QString& sql);
    static void ReopenQuery(TWkADOQuery& query, const QString& sql);
    static int FindColumnIndex(const TWkdbgrid* grid, const QString& fieldName);
    void setDef();
    // The two halves of setDef, for a caller that reads before its rows come.
    void loadDef();
    void showDef();
    void SetupDetailQuery();
    void LoadDetailDefinition();

    // ---- entry screens
    void OpenEntryForm(const QString& formType);
    // How an entry form type opens its screen: creates it (the caller puts it
    // into CurrentEntryScreen), sets it up and returns it; the browse screen
    // then copies the rights, sets the mode and shows it.
    using EntryOpener = std::function<Tf_singbasic*(TF_insert& browse)>;
    static void RegisterEntryForm(const QString& formType, EntryOpener opener);

    // ---- deleting
    void DeleteSingleRecord();
    void DeleteMasterDetail();
    // Deletes through the document writer and shows what it said.
    void DeleteDocumentOf(const DocumentParts& parts);

    // ---- handlers
    void TbinsertClick();
    void TbeditClick();
    void tbcancelClick();
    void ebdeleteClick();
    void TbrefreshClick();
    void tbexitClick();
    void N3Click();
    void setcolClick();
    void DbDblClick();
    void q_browAfterOpen();
    void q_browFilterRecord();

    // The rights of the kluserline row (False without one).
    bool approveRight() const { return opop_; }
    bool cancelRight() const { return naop_; }
    bool auditRight() const { return fpop_; }
    bool tabRight(int index) const { return index >= 1 && index <= 5 && ts_[index - 1]; }

    QFrame* ToolBar1;
    QToolButton* Tbfirst;
    QToolButton* Tbprior;
    QToolButton* Tbnext;
    QToolButton* tblast;
    QToolButton* Tbrefresh;
    QToolButton* Tbinsert;
    QToolButton* Tbedit;
    QToolButton* ebdelete;
    QToolButton* ebpost;
    QToolButton* tbcancel;
    QToolButton* tbprint;
    QToolButton* tbexit;
    QFrame* Panel1;
    QLabel* Label3;
    QLabel* Label1;
    QLabel* Label4;
    TWkdbgrid* Db;
    QMenu* Popup;
    QAction* N5;
    QAction* N7;
    QAction* N8;
    QAction* N9;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N6;
    QAction* setcol;
    QAction* N10;
    TWkADOQuery* q_brow;
    kelu::data::DataSource* Ds_Brow;
    TWkADOQuery* Q_d;
    TWkADOQuery* Q_dbcolvisio;

protected:
    void FormClose() override;
    void FormKeyDown(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolBar();
    void buildPopup();
    // Popup items act only where the buttons they stand for may.
    void syncPopupRights();
    // What to say where the list cannot delete: the screen that can.
    QString whereToDelete();
    // The entry screen over this list shows its current row: before the list
    // moves, its unsaved changes are saved or given up; false keeps the row.
    bool entryScreenLetsGo();
    // Moves an entry window that would cover the tool bar below it.
    void placeBelowToolBar(QWidget& entry) const;

    QString formName_, formType_, userCode_, openMode_;
    bool opop_ = false, naop_ = false, fpop_ = false;
    bool ts_[5] = {false, false, false, false, false};
    bool shown_ = false;
    std::unique_ptr<ConditionPanel> conditions_;
};

// The dispatcher's factory of the browse screen for one request.
void OpenBrowseScreen(const QString& formName, const QString& formType, const QString& caption);

} // namespace kelu::client
