#pragma once

#include "client/screens/controls/ControlLook.h"
#include "client/screens/storedprocedure/TWkAdoStoredProc.h"
#include "platform/data/Connection.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <optional>

class QMenu;

namespace kelu::data {
class DataSet;
struct Param;
} // namespace kelu::data

namespace kelu::client {

class ControlDragger;
class TWkLabel;
class TWkParmEdit;
class TWkSpParcheckbox;
class TWkbitBtn;

// The parameter panel of the stored-procedure screen: one label and one
// input (edit or check box) per parameter of its procedure, with pick
// buttons, laid out by default, from a cache file or from the SysCustForm
// rows of the procedure's FontName, and designable on screen.
class TpanelStore : public QScrollArea {
    Q_OBJECT
public:
    enum LayoutSource { FromTable = 0, FromFile = 1 };

    explicit TpanelStore(QWidget* owner = nullptr);
    ~TpanelStore() override;

    // ---- properties
    TWkAdoStoredProc* ProcName() const { return proc_; }
    void SetProcName(TWkAdoStoredProc* proc) { proc_ = proc; }
    int Col() const { return col_; }
    void SetCol(int col) { col_ = col < 1 ? 1 : col; }
    kelu::data::Connection* connect() const { return connect_; }
    void Setconnect(kelu::data::Connection* c) { connect_ = c; }
    const QString& filename() const { return filename_; }
    void Setfilename(const QString& path) { filename_ = path; }
    bool ShowDsign() const { return showDsign_; }
    void SetShowDsign(bool on) { showDsign_ = on; }
    // Lines "parameter name=pick SQL"; not owned, copied.
    void SetPickSqls(const QStringList& list) { pickSqls_ = list; }

    // ---- run time
    void SetActive(bool value);
    void LoadParamCaptions();
    void BuildDefaultLayout();
    TWkLabel* AddParamLabel(kelu::data::Param& p, int cell, int top, int left,
                            kelu::data::DataSet* row);
    TWkParmEdit* AddParamEdit(kelu::data::Param& p, int cell, int top, int left,
                              kelu::data::DataSet* row);
    TWkSpParcheckbox* AddParamCheckBox(kelu::data::Param& p, int cell, int top, int left,
                                       kelu::data::DataSet* row);
    TWkbitBtn* AddPickButton(kelu::data::Param& p, int cell, int top, int left,
                             kelu::data::DataSet* row);
    void LoadParamValues();
    // Control values into the parameters, then the procedure runs. A text
    // that does not convert to its parameter's type stops it with a message
    // naming the parameter (false); a failing procedure throws DataError.
    bool ExecuteProc();
    void PickParamValue(const QString& parameterName);
    // Sets the mapping lists; returns the query text.
    QString ParseLookupSql(const QString& text);
    QString pickSql(const QString& parameterName) const;

    // ---- layouts
    bool LoadLayout(int source);
    bool LoadLayoutFromFile(const QString& path);
    void SaveToTable();
    void SaveLayoutToFile();
    void SaveLayout();
    bool IsDesigning() const { return designing_; }
    bool layoutLoaded() const { return layoutLoaded_; }

    // ---- design menus
    void DesignClick();
    void ResetClick();
    void InputSysValueClick();
    void InsertClick();
    void SaveClick();
    void ShowResultClick();
    void ParametersDefineClick();
    void AlignClick();
    void RedockClick();
    void DeleteClick();
    void LeaveDesignMode();

    QMenu* designMenu() const { return designMenu_; }
    QMenu* controlMenu() const { return controlMenu_; }
    ControlDragger* dragger() const { return dragger_; }
    QWidget* selectedControl() const { return selected_; }
    TColor panelColor() const { return color_; }

    QWidget* surface() const { return surface_; }
    QList<QWidget*> controls() const;
    QWidget* findControl(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Caption {
        QString fieldName, caption, readOnly, editMask;
    };
    const Caption* captionOf(const QString& parameterName) const;
    // How a date parameter's edit writes and reads its value: in the order of
    // its edit mask, or as given without one.
    QString dateFormat(const QString& parameterName, const QString& otherwise) const;
    bool ready();
    void clearControls();
    void setPanelColor(TColor c);
    void fitSurface();
    void bindControl(QWidget* control);
    void typedLookup(TWkParmEdit* edit);
    void focusNext(QWidget* from);
    void buildMenus();
    void makeDesignable(QWidget* control);

    QWidget* surface_;
    QPointer<TWkAdoStoredProc> proc_;
    int col_ = 3;
    QPointer<kelu::data::Connection> connect_;
    QString filename_;
    bool showDsign_ = true;
    std::optional<QStringList> pickSqls_;
    QStringList targets_, sources_;
    QList<Caption> captions_;
    // Where the next default control goes.
    QPointer<TWkLabel> lastLabel_;
    QPointer<QWidget> lastInput_;
    int lastInputHeight_ = 0;
    int lowestBottom_ = 0;

    QMenu* designMenu_;
    QMenu* controlMenu_;
    ControlDragger* dragger_;
    QPointer<QWidget> selected_;
    bool designing_ = false;
    bool layoutLoaded_ = false;
    TColor color_ = kColorBtnFace;
    TColor savedColor_ = kColorBtnFace;
};

} // namespace kelu::client
