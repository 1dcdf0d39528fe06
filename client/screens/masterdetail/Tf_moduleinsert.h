#pragma once

#include "client/foundation/dataset/LookupInto.h"
#include "client/screens/entry/TF_singinsert.h"

#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QSplitter;

namespace kelu::data {
class DataSet;
class DataSource;
class Field;
} // namespace kelu::data

namespace kelu::client {

class TWkdbgrid;

// The entry screen of a document with detail rows: the master record in the
// entry box, its detail rows in the grid Dbgd below. New detail rows take
// the master's key values and the next line number; Enter in a detail cell
// looks the typed code up, a double click explodes a bill of materials. Save
// writes the detail rows and the master in one transaction; Delete removes
// them together.
class Tf_moduleinsert : public TF_singinsert {
    Q_OBJECT
public:
    explicit Tf_moduleinsert(QWidget* parent = nullptr);
    ~Tf_moduleinsert() override;

    void OpenModuleForm(const QString& formName, const QString& caption);
    const QString& moduleFormName() const { return formName_; }

    void SetKeyFields() override;
    void SetFontName() override;
    void LoadFormDefinition() override;

    void TbinsertClick() override;
    void TbeditClick() override;
    void tbcancelClick() override;
    void ebpostClick() override;
    void ebdeleteClick() override;
    void tbexitClick() override;
    void tbprintClick() override;
    bool HasUnsavedChanges() const override;
    void SaveOnCloseQuery() override;
    void DropUnsavedChanges() override;

    void q_mAfterInsert();
    virtual void q_mAfterScroll();
    void Q_dNewRecord();
    void Q_dBeforePost();
    // False when a required master field is empty: the grid is not entered.
    bool dbgdEnter();
    void DbgdColEnter();
    void ColVisiClick();
    // Enter in the detail grid: the typed-value lookup of the selected column.
    void dbgdKeyDown(int key);
    // The lookup of the column's definition for the value in the current row.
    void LookupTypedValue(const QString& fieldName);
    void DbgdDblClick();

    // ---- lookup and explosion
    QString LookupParseSql(const QString& text);
    std::unique_ptr<kelu::data::DataSet> LookupOpenQuery(const QString& statement);
    void LookupCopyRows(kelu::data::DataSet& found, kelu::data::DataSet& target);
    void ParseBomSql(const QString& text);
    void PrepareBomQuery();
    const QString& bomStatement() const { return bomStatement_; }
    const QString& quantityField() const { return qtyField_; }
    const QString& lineField() const { return lineField_; }

    QSplitter* Splitter1;
    QTabWidget* PageControl2;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QWidget* TabSheet4;
    QWidget* TabSheet5;
    QWidget* TabSheet6;
    TWkdbgrid* Dbgd;
    TWkdbgrid* dbgdOne;
    TWkdbgrid* dbgdTwo;
    TWkdbgrid* dbgdThree;
    TWkdbgrid* dbgdFour;
    QMenu* Popmudle;
    TWkADOQuery* Q_d;
    TWkADOQuery* q_dOne;
    TWkADOQuery* q_dtwo;
    TWkADOQuery* q_dthree;
    TWkADOQuery* q_dfour;
    kelu::data::DataSource* ds_d;
    kelu::data::DataSource* Ds_done;
    kelu::data::DataSource* Ds_dtwo;
    kelu::data::DataSource* Ds_dthree;
    kelu::data::DataSource* Ds_dfour;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The detail datasets a save writes and a delete removes, in that order;
    // closed ones take no part.
    virtual std::vector<TWkADOQuery*> detailSets() const;
    DocumentParts documentParts() const override;
    // A detail line's empty field: its cell in the grid.
    void FocusEmptyField(const DocumentOutcome& outcome) override;
    void DropRefusedChanges() override;
    // Shift+Del on a detail line: the stored line goes at once, checked.
    void DeleteDetailLine();
    // After a refused save: the pending detail changes go.
    virtual void DiscardDetailChanges();
    // Master values into the fields of a new row named like the dataset's parameters.
    void CopyMasterValues(kelu::data::DataSet& detail);
    // Reopens a detail dataset for the current master record; false when a
    // parameter has no master field of its name.
    bool ReopenForMaster(TWkADOQuery& detail);
    void setDetailEditable(bool editable);
    // A new row at the end of a detail grid, the master's keys copied into it.
    void appendRow(TWkdbgrid* grid, TWkADOQuery* rows);
    // Entering an empty detail grid, Insert, and Down past the last row add a
    // row while the grid is editable; true when the event was used.
    bool handleGridKeys(TWkdbgrid* grid, TWkADOQuery* rows, QEvent* event);

    std::optional<QStringList> detailLookups_;

private:
    void buildDetailPages();
    void appendDetailRow();
    // The required-field warning for a detail field, its column selected.
    void warnEmptyDetailField(const kelu::data::Field& empty);

    QString formName_;
    QString detailRequired_;
    QString lineField_;
    QString qtyField_;
    QString bomText_;
    QString bomStatement_;
    LookupInto bomPairs_;
    LookupInto lookupPairs_;
    QString lookupField_;          // the column the running lookup searches with
    bool quietDetailPost_ = false; // no required-field warning for the post
    std::unique_ptr<kelu::data::DataSet> bomQuery_;
};

} // namespace kelu::client
