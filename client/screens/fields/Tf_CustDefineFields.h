#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"

#include <QStringList>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kelu::client {

class TWkADOQuery;

// The computed-field editor: a user's own columns for one screen statement,
// each a name and an expression over the statement's numeric fields. OK
// replaces the user's stored set for the statement and captions the new
// columns in Sysfont.
class Tf_CustDefineFields : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit Tf_CustDefineFields(QWidget* parent = nullptr);

    void SetQuery(TWkADOQuery* query) { query_ = query; }
    void SetFormName(const QString& name) { formName_ = name; }
    void SetTableName(const QString& name) { tableName_ = name; }
    void SetSqlId(int id) { sqlId_ = id; }
    void SetCurUser(const QString& user) { curUser_ = user; }

    // "name1=expression1,name2=expression2" in list order; empty when none.
    QString GetDefinedFieldsText() const { return englishDefinitions_.join(','); }

    // What the lists hold, parallel to lbsf, lbdf and MmPre.
    const QStringList& sourceFieldNames() const { return sourceNames_; }
    const QStringList& englishDefinitions() const { return englishDefinitions_; }
    const QStringList& captionDefinitions() const { return captionDefinitions_; }
    const QStringList& columnNames() const { return columnNames_; }
    const QString& nameExpression() const { return nameExpression_; }

    void FillSourceFields();
    void LoadDefinedFields();

    void lbsfDblClick();
    void OperatorClick(QPushButton* button);
    void BitBtn3Click();
    void BtnAddClick();
    void BtneditClick();
    void BtnDeleteClick();
    void lbdfClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void BitBtn1Click();
    void BitBtn2Click();

    QLineEdit* edegname;
    QLineEdit* edchname;
    QListWidget* lbsf;
    QListWidget* lbdf;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QPushButton* btbadd;
    QPushButton* btbdesc;
    QPushButton* btbmul;
    QPushButton* btbdiv;
    QPushButton* btblefbrack;
    QPushButton* btbregbrack;
    QPushButton* BitBtn3;
    QPushButton* Btnedit;
    QPushButton* BtnAdd;
    QPushButton* BtnDelete;
    QPlainTextEdit* MmPre;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
    void FormShow() override;

private:
    bool inputsGiven() const;
    bool addDefinition();
    void removeDefinition(int index);
    void moveDefinition(int from, int to);
    void setShownExpression(const QString& text);
    void writeDefinitions();

    TWkADOQuery* query_ = nullptr;
    QString formName_, tableName_, curUser_;
    int sqlId_ = -1;

    QStringList sourceNames_;
    QStringList englishDefinitions_;
    QStringList captionDefinitions_;
    QStringList columnNames_;
    QString nameExpression_;
};

} // namespace kelu::client
