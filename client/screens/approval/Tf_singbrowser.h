#pragma once

#include "client/screens/approval/TF_browbasic.h"

#include <memory>

class QLabel;

namespace kelu::client {

struct ConditionPanel;

// The browse-only screen (form type singbrowser): the rows of the
// definition's master statement, read-only, with the default condition and
// the current filter above them. Named "d" + the form name.
class Tf_singbrowser : public TF_browbasic {
    Q_OBJECT
public:
    explicit Tf_singbrowser(QWidget* parent = nullptr);
    ~Tf_singbrowser() override;

    void OpenForm(const QString& formName, const QString& caption);

    void Q_mAfterOpen() override;
    void Q_mFilterRecord() override;

    QFrame* Panel1;
    QLabel* Label3;
    QLabel* Label1;
    QLabel* Label4;

protected:
    void FormKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool shown_ = false;
    std::unique_ptr<ConditionPanel> conditions_;
};

// The dispatcher's factory for form type singbrowser.
void OpenSingBrowser(const QString& formName, const QString& caption);

} // namespace kelu::client
