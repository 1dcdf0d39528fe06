#pragma once

#include "update/FolderCopy.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kelu::update {

// The updater's one window: a source folder (remembered between runs), and
// "確定" copies it over the program folder of the same name, beside which
// the updater itself lives. The copy runs beside the window, which shows how
// many files are written and cannot be closed meanwhile. After a successful
// copy the window closes, which ends the program; after a failure it stays
// for another try.
class Tf_KeluUpdate : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 238;
    static constexpr int kHeightWithNote = 325;

    // programDir: the folder this program runs from (empty: its own folder).
    explicit Tf_KeluUpdate(const QString& programDir = {}, QWidget* parent = nullptr);

    // The last source folder, empty when none is remembered.
    static QString ReadSourceDir();

    void BitBtn1Click();
    void OkClick();
    void ExitClick();
    void BitBtn2Click();

    // True once a copy has succeeded (the window is then closed).
    bool Updated() const { return updated_; }

    QLineEdit* Edit = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Exit = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QProgressBar* Progress = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    CopyOutcome copyWithProgress(const QString& source, const QString& target);

    QString programDir_;
    QString sourceDir_; // as read at start: where the folder chooser opens
    bool updated_ = false;
    bool copying_ = false;
};

} // namespace kelu::update
