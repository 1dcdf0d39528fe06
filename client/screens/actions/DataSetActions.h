#pragma once

#include "client/foundation/controlpanel/PanelActions.h"
#include "client/screens/actions/TF_Image.h"

#include <QDate>
#include <QPointer>
#include <QString>

class QWidget;

namespace kelu::client {

class TWkADOQuery;

// The dataset actions of the shared action list. Each acts on the dataset of
// the focused grid or entry box of the active window (FocusedDataSet) and is
// enabled only while it can act on it.

// Ctrl+F: the filter and sort builder on the dataset.
class TFielteraction : public TDataSetAction {
    Q_OBJECT
public:
    explicit TFielteraction(QObject* parent);
    void UpdateTarget(kelu::data::DataSet* dataSet) override;
    void ExecuteTarget(kelu::data::DataSet* dataSet) override;
};

// Ctrl+L: the record locator on the dataset.
class TFindaction : public TDataSetAction {
    Q_OBJECT
public:
    explicit TFindaction(QObject* parent);
    void UpdateTarget(kelu::data::DataSet* dataSet) override;
    void ExecuteTarget(kelu::data::DataSet* dataSet) override;
};

// The field-caption editor: restricted when the workstation's "cbuser" is
// "N", else in full after the administrator password.
class Tklaction : public TDataSetAction {
    Q_OBJECT
public:
    explicit Tklaction(QObject* parent);
    void UpdateTarget(kelu::data::DataSet* dataSet) override;
    void ExecuteTarget(kelu::data::DataSet* dataSet) override;
};

// Approve, cancel an approval, audit: the status of the current record and
// its approval or audit date, written at once, then the master list reopened
// one record further on.
class TApprovalAction : public TDataSetAction {
    Q_OBJECT
public:
    // Records, browse state and a field "status".
    static bool CanApprove(kelu::data::DataSet* dataSet);
    void UpdateTarget(kelu::data::DataSet* dataSet) override;
    void ExecuteTarget(kelu::data::DataSet* dataSet) override;
    // Today as text in the regional short date format.
    static QString TodayText();

protected:
    TApprovalAction(const char* status, QObject* parent);

private:
    // A click that follows the last change of the same data set within the
    // double-click interval: the screen has not shown the next document yet.
    static bool TooSoonAfterLastChange(const kelu::data::DataSet* dataSet);
    static void NoteChange(kelu::data::DataSet* dataSet);

    const char* status_;
};

class TOpaction : public TApprovalAction {
    Q_OBJECT
public:
    explicit TOpaction(QObject* parent);
};

class TNaaction : public TApprovalAction {
    Q_OBJECT
public:
    explicit TNaaction(QObject* parent);
};

class TFpaction : public TApprovalAction {
    Q_OBJECT
public:
    explicit TFpaction(QObject* parent);
};

// Reopens the dataset (dropping its filter text) and returns to the record.
class Trefrishaction : public TDataSetAction {
    Q_OBJECT
public:
    explicit Trefrishaction(QObject* parent);
    void UpdateTarget(kelu::data::DataSet* dataSet) override;
    void ExecuteTarget(kelu::data::DataSet* dataSet) override;
    static void Refresh(kelu::data::DataSet& dataSet);
};

// Ctrl+I: the picture viewer on the current record's picture.
class Tshowimageaction : public TDataSetAction {
    Q_OBJECT
public:
    explicit Tshowimageaction(QObject* parent);
    ~Tshowimageaction() override;
    void UpdateTarget(kelu::data::DataSet* dataSet) override;
    void ExecuteTarget(kelu::data::DataSet* dataSet) override;
    TF_Image* Viewer() const { return viewer_; }

private:
    QPointer<TF_Image> viewer_;
};

// Ctrl+B: the detail viewer with the current record's detail rows.
class TshowDetailData : public TDataSetAction {
    Q_OBJECT
public:
    explicit TshowDetailData(QObject* parent);
    void UpdateTarget(kelu::data::DataSet* dataSet) override;
    void ExecuteTarget(kelu::data::DataSet* dataSet) override;
};

// Ctrl+Alt+E: the Excel export dialog.
class TExportExcel : public TDataSetAction {
    Q_OBJECT
public:
    explicit TExportExcel(QObject* parent);
    void UpdateTarget(kelu::data::DataSet* dataSet) override;
    void ExecuteTarget(kelu::data::DataSet* dataSet) override;
};

// Ctrl+N: the computed-field editor; on OK the dataset reopens from its base
// statement with the fields the editor stored.
class TcustDeffield : public TDataSetAction {
    Q_OBJECT
public:
    explicit TcustDeffield(QObject* parent);
    void UpdateTarget(kelu::data::DataSet* dataSet) override;
    void ExecuteTarget(kelu::data::DataSet* dataSet) override;
};

// Ctrl+P: enabled on an active dataset; printing belongs to each screen's
// own print item, so it does nothing.
class Tprintaction : public TDataSetAction {
    Q_OBJECT
public:
    explicit Tprintaction(QObject* parent);
    void UpdateTarget(kelu::data::DataSet* dataSet) override;
    void ExecuteTarget(kelu::data::DataSet*) override {}
};

// Column visibility and procedure parameters: entries of the list that no
// window links; they do nothing.
class Tcolvisibleaction : public TDataSetAction {
    Q_OBJECT
public:
    explicit Tcolvisibleaction(QObject* parent);
    void UpdateTarget(kelu::data::DataSet*) override {}
    void ExecuteTarget(kelu::data::DataSet*) override {}
};

class Tklspfieldaction : public TDataSetAction {
    Q_OBJECT
public:
    explicit Tklspfieldaction(QObject* parent);
    void UpdateTarget(kelu::data::DataSet*) override { setEnabled(true); }
    void ExecuteTarget(kelu::data::DataSet*) override {}
};

// Adds the fourteen actions to the control panel's list when it is built
// (names, captions, pictures, shortcuts), lets entry boxes offer their
// dataset to the actions and settles shortcut clashes in favour of the
// focused screen. The program calls it once before the control panel is
// created; calling it again changes nothing.
void RegisterDataSetActions();

// Builds the fourteen actions into a list now (what the control panel does).
void AddDataSetActions(QObject* actionList, TDataSetActionTarget& target);

} // namespace kelu::client
