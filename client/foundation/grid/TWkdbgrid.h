#pragma once

#include <QColor>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTableView>

namespace kelu::data {
class DataSet;
class DataSetModel;
class DataSource;
class Field;
} // namespace kelu::data

namespace kelu::client {

class TF_sql;

// The data grid of the screens and tool dialogs: a click on a title sorts,
// the "sys" popup opens the locator and the filter builder, the ellipsis
// button (or F9) picks a date or fills fields from a lookup, Shift+Del
// deletes the record by its key fields, and the read-only columns of Sysfont
// are locked. Most of it needs a TWkADOQuery; on another dataset it is a
// plain grid.
class TWkdbgrid : public QTableView {
    Q_OBJECT
public:
    explicit TWkdbgrid(QWidget* owner = nullptr);
    ~TWkdbgrid() override;

    void setDataSource(kelu::data::DataSource* source);
    kelu::data::DataSource* dataSource() const { return source_; }
    kelu::data::DataSet* dataSet() const;
    kelu::data::DataSetModel* dataModel() const { return model_; }

    // ---- properties
    QColor ReadOnlyColor() const { return readOnlyColor_; }
    void SetReadOnlyColor(const QColor& color) { readOnlyColor_ = color; }
    bool CustDeleteRecord() const { return custDeleteRecord_; }
    void SetCustDeleteRecord(bool on) { custDeleteRecord_ = on; }
    // A read-only grid edits nothing and offers no picker.
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    // While the grid is editable, the Insert key inserts a row and moving
    // down from the last row appends one.
    bool AppendRows() const { return appendRows_; }
    void SetAppendRows(bool on) { appendRows_ = on; }

    // Asked before a click or key takes the dataset to another row; false
    // keeps it where it is.
    void SetRowLeaveCheck(std::function<bool()> check) { rowLeaveCheck_ = std::move(check); }

    // The grid's own popup menu, named "sys"; other grids may share it.
    QMenu* sys() const { return sys_; }
    QMenu* PopupMenu() const;
    void setPopupMenu(QMenu* menu);

    // ---- lookups
    // Lines "field=lookup text"; each field's column gets the ellipsis button.
    void SetLookupList(const QStringList& lines);
    const QStringList& LookupList() const { return lookupList_; }
    QString lookupTextOf(const QString& fieldName) const;
    // The last parse of a lookup text.
    QString LookupSqlText;
    QStringList LookupTargets;
    QStringList LookupSources;
    void ParseLookupSql(const QString& text);
    // Fills the grid's dataset from the rows picked in the browser.
    void CopyLookupValues(TF_sql& browser);

    // ---- columns (by field name, without regard to case)
    int FindColumn(const QString& fieldName) const;
    void ApplyReadOnlyColumns();
    bool columnReadOnly(const QString& fieldName) const;
    bool hasEllipsis(const QString& fieldName) const;
    QStringList pickList(const QString& fieldName) const;
    // A column's own pick list (any text may still be typed; dropDownRows
    // rows drop down, 0 for the default) and ellipsis button, for grids
    // whose screen handles the button itself.
    void SetPickList(const QString& fieldName, const QStringList& items, int dropDownRows = 0);
    int pickListRows(const QString& fieldName) const;
    void SetEllipsis(const QString& fieldName);
    kelu::data::Field* selectedField() const;

    // ---- actions
    void ShowLocator();
    void ShowFilter();
    void TitleClickSort(int column);
    // The ellipsis action: date picker or lookup browser for the selected field.
    void EditButtonClick();

    // A value typed into the editor that its field cannot hold: the editor
    // stays open with it and the message is shown as a warning.
    void RejectTypedValue(QWidget* editor, const QString& message);

    // What is typed in an open cell goes into its row, wherever the keys are;
    // false when the cell refused it (told, and kept open with the text).
    bool CommitOpenEditor() {
        closeOpenEditor(true);
        return state() != EditingState;
    }

signals:
    // Runs first in the ellipsis action: the screen's own handler.
    void editButtonClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // The dataset opened (or closed): Boolean columns get the pick list
    // False/True, date columns the ellipsis button.
    virtual void LinkActive(bool active);

private:
    void BuildPopupMenu();
    void followDataSet();
    // Back to the dataset's row after a move it refused, shown as chosen.
    void returnToDataSet();
    void checkLink();
    void sizeColumns();
    void sizeColumnsNowAndLater();
    void closeOpenEditor(bool commit = false);
    // The Insert key or moving down from the last row: true when a row was added.
    bool addRowByKey(const QKeyEvent* event);

    QPointer<kelu::data::DataSource> source_;
    QString sizedColumns_; // the columns sizeColumns measured last
    kelu::data::DataSetModel* model_;
    QMenu* sys_ = nullptr;
    QPointer<QMenu> popup_;
    QColor readOnlyColor_;
    bool custDeleteRecord_ = false;
    bool readOnly_ = false;
    bool appendRows_ = false;
    bool linkActive_ = false;
    bool following_ = false;
    int userColumn_ = 0; // the column of the cell the user made current last
    QStringList lookupList_;
    QHash<QString, bool> locked_;           // lower-case field name
    QHash<QString, bool> ellipsis_;         // lower-case field name
    QHash<QString, QStringList> pickLists_; // lower-case field name
    QHash<QString, int> pickListRows_;      // lower-case field name
    QList<QMetaObject::Connection> links_;
    QPointer<QWidget> rejectedEditor_;
    QString rejectedMessage_;
    bool warningShown_ = false;
    bool keptEditor_ = false;
    std::function<bool()> rowLeaveCheck_;
};

} // namespace kelu::client
