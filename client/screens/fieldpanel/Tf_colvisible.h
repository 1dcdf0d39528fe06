#pragma once

#include "client/foundation/captions/Tf_ShowModalBasic.h"

class QFrame;
class QTableView;
class QPushButton;

namespace kelu::client {

class TcolPop;
class TWkADOQuery;

// The column-settings dialog over one grid: tick the fields to show, preview
// them, apply them to the grid, or keep them as the user's defaults.
class Tf_colvisible : public Tf_ShowModalBasic {
    Q_OBJECT
public:
    explicit Tf_colvisible(QWidget* parent = nullptr);

    // The grid key the defaults are stored under.
    void SetFormName(const QString& formName) { formName_ = formName; }
    const QString& formName() const { return formName_; }

    TcolPop* colPop;
    QFrame* Panel1;
    QPushButton* BitBtn3; // 全選
    QPushButton* BitBtn4; // 清除
    QPushButton* BitBtn5; // 默認值設定
    QPushButton* BitBtn6; // 預覽
    QPushButton* BitBtn1; // 確定
    QPushButton* BitBtn2; // 關閉
    TWkADOQuery* Q_dbcolvisio;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();

protected:
    void FormShow() override;
    // Stores the boxes as the user's defaults for the grid key.
    void SaveDefaults();

private:
    QString formName_;
};

// Opens the dialog over a grid and its dataset, the defaults under formName.
void ShowColumnSettings(QTableView* grid, TWkADOQuery* dataSet, const QString& formName);

} // namespace kelu::client
