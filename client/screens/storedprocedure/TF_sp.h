#pragma once

#include "client/screens/approval/TF_browbasic.h"

#include <QStringList>

class QSplitter;

namespace kelu::client {

class TpanelStore;
class TWkAdoStoredProc;

// The stored-procedure screen (form type formsp): the parameter panel of
// one procedure above the grid of a result query read again after each run.
class TF_sp : public TF_browbasic {
    Q_OBJECT
public:
    explicit TF_sp(QWidget* parent = nullptr);
    ~TF_sp() override;

    // Set-up while the screen's form definition is open.
    void OpenForm(const QString& formName, const QString& caption);
    // Runs the procedure and reads the result again; a failing procedure
    // shows its error and the result stays as it was.
    void ebexecClick();

    void RunFreeSql();
    void RunCreateSql();
    void LoadPickSqls();
    void LoadPanelLayout();
    void AssignParamDefaults(const QString& script, TWkAdoStoredProc& proc);

    TpanelStore* panelStore;
    QSplitter* Splitter1;
    TWkAdoStoredProc* sp;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shown_ = false;
    QString freeSql_, createSql_;
    QStringList pickSqls_;
};

// Opens the screen of a formsp definition as an MDI child.
void OpenProcedureScreen(const QString& formName, const QString& caption);

} // namespace kelu::client
