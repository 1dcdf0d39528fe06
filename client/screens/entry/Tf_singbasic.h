#pragma once

#include "client/foundation/mainwindow/Tf_basic.h"
#include "client/screens/approval/ApprovalRights.h"
#include "client/screens/documents/DocumentWriter.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <optional>

class QFrame;
class QTabWidget;
class QToolButton;

namespace kelu::data {
class DataSet;
class DataSource;
class Field;
} // namespace kelu::data

namespace kelu::client {

class TWkADOQuery;
class TWkscrollbox;

// The base of the single-record screens: one master query q_m shown in the
// designable entry box dbgm, a toolbar that cycles between browsing and
// editing, function keys, save by batch update, cancel, delete by key, the
// close question, printing and the user's screen options.
class Tf_singbasic : public Tf_basic, public ApprovalRightsHolder {
    Q_OBJECT
public:
    explicit Tf_singbasic(QWidget* parent = nullptr);
    ~Tf_singbasic() override;

    // Does nothing here; screens with set-up of their own override it.
    virtual void InitForm(const QString& formName, const QString& caption);

    // ---- options
    const QString& GetPropFormName() const { return propFormName_; }
    void SetPropFormName(const QString& name) { propFormName_ = name; }
    void SetPropUserCode(const QString& code) { propUserCode_ = code; }
    const QString& propUserCode() const { return propUserCode_; }
    bool GetSaveAfterPrint() const { return saveAfPrint_; }
    void SetSaveAfterPrint(bool on) { saveAfPrint_ = on; }
    bool GetSaveAfterRefresh() const { return saveAfRef_; }
    void SetSaveAfterRefresh(bool on) { saveAfRef_ = on; }
    bool GetDeleteAfterRefresh() const { return deleAfRef_; }
    void SetDeleteAfterRefresh(bool on) { deleAfRef_ = on; }
    bool GetShowWarningForm() const { return inShowForm_; }
    void SetShowWarningForm(bool on) { inShowForm_ = on; }

    // ---- the form definition opened last
    // The sql of the control; empty after "窗體參數錯誤,請檢查......".
    QString GetControlSql(const QString& control);
    QString GetControlSqlOrEmpty(const QString& control);
    QString GetControlSqlTrimmed(const QString& control);
    QString GetControlConId(const QString& control);
    // Lines conid=sql of every row of the control; none when it has no row.
    std::optional<QStringList> GetControlList(const QString& control);
    static QString SqlBeforePrim(const QString& text);
    static QString SqlAfterPrim(const QString& text);
    QString GetMasterKeyFields();

    // ---- toolbar cycle and handlers
    void EnterEditMode();
    void LeaveEditMode();
    void TbrefreshClick();
    virtual void RefreshMaster();
    // Reads q_m again and stands on the same record (by its key fields).
    void ReloadRecord();
    virtual void TbinsertClick();
    virtual void TbeditClick();
    virtual void ebdeleteClick();
    virtual void ebpostClick();
    virtual void tbcancelClick();
    virtual void ToolButton2Click();
    virtual void tbprintClick();
    virtual void tbexitClick();

    // ---- default values
    void ApplyDefaultScript(const QString& script, kelu::data::DataSet& dataSet);
    QString RunScalarSql(const QString& sql);
    void StampNewRecord(kelu::data::DataSet& dataSet);

    // The entry box's layout: the workstation's cache file of dbgm's form
    // name, else its SysCustForm rows, else the default layout.
    void LoadEntryLayout();
    // The user's options of the property form name (SysFormProperty).
    void LoadScreenOptions();

    // True when the current record of q_m holds changes not yet written;
    // screens with detail rows count those too.
    virtual bool HasUnsavedChanges() const;
    // The save the close question's Yes runs: the screen's own save.
    virtual void SaveOnCloseQuery();
    // What the close question's No drops: every change not yet written.
    virtual void DropUnsavedChanges();
    // The close question on unsaved changes (Yes saves, No drops them);
    // true when it was asked and answered Yes.
    bool AskToSaveChanges();
    // Before the screen is made to show another document: with changes,
    // save, drop or stay; false while changes remain.
    bool MayShowAnotherDocument();

    // The document this screen saves and deletes: the current record of q_m
    // here, with required fields and detail rows where the screen has them.
    virtual DocumentParts documentParts() const;
    // Saves through the document writer and shows what it said; true when
    // written (or nothing was to be written).
    bool SaveDocument();
    // Deletes through the document writer and shows what it said; true when deleted.
    bool DeleteDocumentRecord();
    // Shows a refusal: its message, the focus on an empty required field,
    // the typed changes dropped for a document approved as read. False for a
    // refusal, true when done.
    bool ShowDocumentOutcome(const DocumentOutcome& outcome);
    // After the message of an empty required field: the keys go to it.
    virtual void FocusEmptyField(const DocumentOutcome& outcome);
    // After a save: the refresh and print options.
    void AfterSave();
    // The close question; false keeps the screen open.
    virtual bool FormCloseQuery();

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
    QToolButton* ToolButton2;
    QToolButton* tbprint;
    QToolButton* exec;
    QToolButton* btmang;
    QToolButton* tbexit;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    TWkscrollbox* dbgm;
    TWkADOQuery* q_m;
    kelu::data::DataSource* ds_m;
    kelu::data::DataSet* Q_FormProperty;

    // The approval rights the screen that opened this one granted (none
    // until then); the approval actions ask for them.
    ApprovalRights approvalRights() const override { return approvalRights_; }
    void SetApprovalRights(const ApprovalRights& rights) { approvalRights_ = rights; }
    // The control of the screen behind that takes the keys again when this
    // one is closed (the browse list, so that the main tool bar acts on it).
    void SetReturnFocus(QWidget* control) { returnFocus_ = control; }

protected:
    void FormClose() override;
    void FormKeyDown(QKeyEvent* event) override;
    virtual void FormShow();
    void q_mBeforeScroll();

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The show handler runs at every showing too (after the screen and its
    // subclass set their own captions, so that Sysfont rows win).
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // Acts like a click when the button is enabled and not hidden by rights.
    void pressButton(QToolButton* button);
    // A button the screen's form hides (not the rights): its key still acts.
    void keepKeyOf(QToolButton* button) { keyedHidden_.insert(button); }
    // Reopens Q_FormProperty for the trimmed user code and property form name.
    void reopenFormProperty();
    // A save refused because the document was approved when read: the
    // current edit goes (the detail screens drop their typed rows too).
    virtual void DropRefusedChanges();
    // After a delete: the next document, or none, and the buttons to match.
    void ShowAfterDelete();

private:
    QString propFormName_;
    QString propUserCode_;
    bool saveAfPrint_ = false;
    bool saveAfRef_ = false;
    bool deleAfRef_ = false;
    bool inShowForm_ = false;
    ApprovalRights approvalRights_;
    QSet<QToolButton*> keyedHidden_;
    QPointer<QWidget> returnFocus_;
};

// The entry screen a browse screen opened last, shared by all browse screens.
Tf_singbasic* CurrentEntryScreen();
void SetCurrentEntryScreen(Tf_singbasic* screen);

} // namespace kelu::client
