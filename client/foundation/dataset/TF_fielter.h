#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"

#include <QPointer>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kelu::client {

class TWkADOQuery;

// The filter builder: condition lines on the fields of a dataset, applied as
// its client-side filter, kept as the user's default statement, or dropped
// by reloading the screen's own statement.
class TF_fielter : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit TF_fielter(QWidget* owner = nullptr);

    // Nothing happens without a dataset.
    void SetDataSet(TWkADOQuery* dataSet);
    void SetFontName(const QString& name) { fontName_ = name; }
    const QString& FontName() const { return fontName_; }
    TWkADOQuery* Q_filter() const { return filter_; }

    // The two forms of the lines: what mcon shows, and the conditions that run.
    const QStringList& captionLines() const { return captions_; }
    const QStringList& conditionLines() const { return conditions_; }

    QLabel* Label1;
    QComboBox* Cbfield;
    QLabel* Label2;
    QComboBox* Cbcon;
    QLabel* Label3;
    QLineEdit* Cbdata;
    QGroupBox* GroupBox1;  // 操作選項
    QPushButton* BitBtn3;  // 新增
    QPushButton* BitBtn6;  // 刪除
    QPushButton* BitBtn7;  // (
    QPushButton* BitBtn8;  // )
    QPushButton* BitBtn10; // AND
    QPushButton* BitBtn11; // OR
    QGroupBox* GroupBox2;  // 組合條件預覽
    QPlainTextEdit* mcon;
    QPlainTextEdit* memCon;
    QPushButton* BitBtn5; // 設為默認值
    QPushButton* BitBtn4; // 導入系統值
    QPushButton* BitBtn9; // 預纜
    QPushButton* BitBtn1; // 確定
    QPushButton* BitBtn2; // 退出

public slots:
    void BitBtn1Click();  // OK
    void BitBtn2Click();  // exit
    void BitBtn3Click();  // add a condition line
    void BitBtn4Click();  // reload the screen's own statement
    void BitBtn5Click();  // save as the user's default
    void BitBtn6Click();  // remove the last line
    void BitBtn7Click();  // (
    void BitBtn8Click();  // )
    void BitBtn9Click();  // preview
    void BitBtn10Click(); // AND
    void BitBtn11Click(); // OR

protected:
    void FormShow() override;
    void FormKeyDown(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appendLine(const QString& caption, const QString& condition);
    void showLines();
    bool applyFilter();

    QPointer<TWkADOQuery> filter_;
    QString fontName_;
    QStringList captions_;
    QStringList conditions_;
};

} // namespace kelu::client
