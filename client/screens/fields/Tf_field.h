#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTableView;

namespace kelu::data {
class DataSet;
class DataSetModel;
} // namespace kelu::data

namespace kelu::client {

class TWkADOQuery;

// The field-caption editor: the Sysfont rows of one dataset (captions,
// flags, widths, masks), seeded when there are none, previewed on the live
// dataset and written only by "replace". Restricted, only the display widths
// can be changed; EnableFullEdit opens every column.
class Tf_field : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit Tf_field(QWidget* parent = nullptr);
    ~Tf_field() override;

    void EnableFullEdit();
    bool fullEdit() const { return fullEdit_; }
    void OpenDefinition(TWkADOQuery& dataSet);

    void SeedFieldRows();
    void SetFlagOnAllRows(const QString& name, bool ticked);
    void TabSet1Change(int index);
    void Button2Click();
    void BitBtn1Click();
    void Button1Click();

    kelu::data::DataSet* q_field;
    kelu::data::DataSet* q_cap;
    QTableView* DBGrid1;
    QPlainTextEdit* MmSql;
    QTabBar* TabSet1;
    QCheckBox* cbreadonly;
    QCheckBox* cbvisible;
    QPushButton* Button2;
    QPushButton* BitBtn1;
    QPushButton* Button1;

protected:
    void FormShow() override;
    void FormKeyDown(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void labelGridColumns();
    // Keeps the grid's current row in step with q_field before acting on it.
    void postPending();

    TWkADOQuery* dataSet_ = nullptr;
    QString formName_, tableName_;
    bool fullEdit_ = false;
    kelu::data::DataSetModel* model_;
};

} // namespace kelu::client
