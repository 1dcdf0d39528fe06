#pragma once

#include "client/screens/controls/ControlLook.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSource.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <optional>

class QMenu;

namespace kelu::data {
class DataSet;
class Field;
} // namespace kelu::data

namespace kelu::client {

class ControlDragger;
class TWkdbedit;
class TWkdbimage;

// The designable entry box of the single-record screens: at run time it lays
// out labels, edits, memos, check boxes, pictures and lookup buttons for the
// record of its data source, from a layout cache file, from the SysCustForm
// rows of its form name, or as a default grid of the visible fields. It also
// carries the record's lookups (F9, the "..." buttons, Enter in an edit), the
// date picker of date fields and the picture menu.
class TWkscrollbox : public QScrollArea {
    Q_OBJECT
public:
    enum LayoutSource { FromTable = 0, FromFile = 1 };

    // formname starts as the owner form's name.
    explicit TWkscrollbox(QWidget* owner = nullptr);
    ~TWkscrollbox() override;

    // ---- properties
    const QString& formname() const { return formName_; }
    void setFormname(const QString& name) { formName_ = name; }
    int Cols() const { return cols_; }
    void setCols(int cols) { cols_ = cols < 1 ? 1 : cols; }
    kelu::data::DataSource* datasource() const { return dataSource_; }
    void setDatasource(kelu::data::DataSource* source) { dataSource_ = source; }
    kelu::data::Connection* Connect() const { return connection_; }
    void setConnect(kelu::data::Connection* connection) { connection_ = connection; }
    bool active() const { return active_; }
    // True on an empty box builds the default layout.
    void setActive(bool on);
    bool showDesign() const { return showDesign_; }
    void setShowDesign(bool on) { showDesign_ = on; }
    const QString& fileneme() const { return fileName_; }
    void setFileneme(const QString& path) { fileName_ = path; }

    // ---- layouts
    // Rebuilds the controls from the stored rows; true when a row was read.
    bool LoadLayout(int source);
    bool LoadLayoutFromFile(const QString& path);
    // The default grid of the dataset's visible fields, Cols to a row.
    void BuildDefaultLayout();
    // Lines "fieldname=lookup text"; nullptr for none.
    void SetLookupSqls(const QStringList* list);
    // While designing: leaves design mode and replaces the box's rows in
    // SysCustForm, all or nothing.
    void SaveToTable();
    // Writes the cache file from the table; the file is replaced only once
    // the new one is complete. Throws DataError for a path outside the cache
    // folder.
    void ExportToFile();
    void SaveLayout();
    bool IsDesigning() const { return designing_; }

    // ---- design mode
    // The design menu's items.
    void DesignClick();
    void ResetClick();
    void InputSysValueClick();
    void InsertClick();
    void SaveClick();
    void ShowResultClick();
    // The control menu's items.
    void AlignClick();
    void RedockClick();
    void DeleteClick();
    // Docks floating controls back and makes every control fixed again.
    void LeaveDesignMode();
    ControlDragger* dragger() const { return dragger_; }

    // ---- state shared with the designer
    void SetDesigning(bool on);
    bool layoutLoaded() const { return layoutLoaded_; }
    int contentHeight() const { return contentHeight_; }
    TColor boxColor() const { return color_; }
    void setBoxColor(TColor c);
    TColor savedColor() const { return savedColor_; }
    QMenu* designMenu() const { return designMenu_; }
    QMenu* controlMenu() const { return controlMenu_; }
    QMenu* pictureMenu() const { return pictureMenu_; }
    QWidget* selectedControl() const { return selected_; }
    TWkdbimage* selectedPicture() const;

    // ---- controls
    QWidget* surface() const { return surface_; }
    // The controls in the box's order: labels first, then the others, each
    // group in the order they were placed.
    QList<QWidget*> controls() const;
    // A control by name, without regard to case.
    QWidget* findControl(const QString& name) const;
    // Puts typed text that has not reached its field yet into the record;
    // throws DataError when a field cannot take it.
    void UpdateRecord();

    // ---- lookups
    // The lookup text of a field; empty when it has none.
    QString lookupText(const QString& fieldName) const;
    // F9 or a "..." button: the date picker or the lookup browser for a field.
    void FieldLookup(kelu::data::Field* field);
    // Enter in an edit with a lookup text: finds the typed value.
    void TypedValueLookup(TWkdbedit* edit);
    void TypedValueLookup(const QString& fieldName, const QString& typed);

    // The picture menu's items.
    void PictureImport();
    void PictureExport();
    void PictureDelete();
    void PictureReset();

    static const QString kLookupHint;
    static const QString kPictureHint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    kelu::data::DataSet* dataSet() const;
    QStringList readOnlySource() const;
    bool isReadOnlyField(const QStringList& readOnly, const QString& fieldName) const;
    void clearControls();
    void finishBuild();
    void fitSurface();
    void buildFromRow(kelu::data::DataSet& rows, const QStringList& readOnly, int* lastBottom);
    void bindKeys(QWidget* control);
    void bindSelect(QWidget* control);
    void bindPicture(TWkdbimage* picture);
    void buttonClicked(const QString& fieldName);
    void focusNext(QWidget* from, bool editsOnly);
    void beginEditing();
    void applyBoxColor();
    void buildMenus();
    void insertedDragEnded(QWidget* control);

    QWidget* surface_;
    QString formName_;
    int cols_ = 3;
    QPointer<kelu::data::DataSource> dataSource_;
    QPointer<kelu::data::Connection> connection_;
    bool active_ = false;
    bool showDesign_ = false;
    QString fileName_;

    std::optional<QStringList> lookupList_;
    QStringList targets_, sources_; // the pairs of the lookup text parsed last
    QMenu* designMenu_;
    QMenu* controlMenu_;
    QMenu* pictureMenu_;
    ControlDragger* dragger_;
    QPointer<QWidget> selected_;
    QPointer<TWkdbimage> selectedPicture_;
    bool designing_ = false;
    TColor color_ = kColorBtnFace;
    TColor savedColor_ = kColorBtnFace;
    bool layoutLoaded_ = false;
    int contentHeight_ = 0;
};

} // namespace kelu::client
