#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"

#include <QList>
#include <QPointer>
#include <QVariant>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QWidget;

namespace kelu::data {
class Connection;
class DataSource;
} // namespace kelu::data

namespace kelu::client {

class TWkADOQuery;
class TWkdbgrid;

// The lookup browser: runs a lookup statement and lets the user pick one
// row, or several when multi-select is on.
class TF_sql : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit TF_sql(QWidget* owner = nullptr);
    ~TF_sql() override;

    void SetConnection(kelu::data::Connection* connection);
    // The statement's parameters take the values of the same-named fields
    // of this source's current record.
    void SetMasterSource(kelu::data::DataSource* source);
    kelu::data::DataSource* MasterSource() const { return master_; }
    void SetSqlText(const QString& sql);
    const QString& SqlText() const { return sql_; }
    void SetMultiSelect(bool on);
    bool MultiSelect() const { return multiSelect_; }
    // A parameter value the caller binds itself (the grid's ":d." parameters).
    void SetParamValue(const QString& name, const QVariant& value);
    int SqlId() const { return 0; }

    // The picked rows of dbgrid1 (0-based, in order).
    QList<int> selectedRows() const;

    TWkADOQuery* q_tmp;
    kelu::data::DataSource* DataSource1;
    TWkdbgrid* dbgrid1;
    QWidget* Panel1; // the search panel
    QLabel* Label1;  // 查詢字段：
    QComboBox* CbField;
    QLabel* Label2; // 查詢數值：
    QLineEdit* EdData;
    QPlainTextEdit* memo;
    QTabBar* TabSet1;
    QPushButton* Button2; // 確定
    QPushButton* BitBtn1; // 退出
    QPushButton* replace;

public slots:
    void Button2Click();
    void BitBtn1Click();
    void TabSet1Change(int index);
    // Enter in the search box: sort by the chosen field, find the first
    // record that begins with the text, pick it.
    void EdDataEnter();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void q_tmpAfterScroll();

    QPointer<kelu::data::Connection> connection_;
    QPointer<kelu::data::DataSource> master_;
    QString sql_;
    bool multiSelect_ = false;
    QList<QPair<QString, QVariant>> paramValues_;
};

} // namespace kelu::client
