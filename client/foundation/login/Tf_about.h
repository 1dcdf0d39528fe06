#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

namespace kelu::client {

// The about box: the product's name and version and a contact address that
// starts a new e-mail in the user's mail program.
class Tf_about : public QDialog {
    Q_OBJECT
public:
    explicit Tf_about(QWidget* parent = nullptr);

    // Opens a link with the desktop's handler; tests replace it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static UrlOpener SetUrlOpenerForTesting(UrlOpener opener);

    QLabel* Label6() const { return label6_; }

    // The contact address the box shows and opens.
    static const QString kContactAddress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Label6Click();
    void Label6MouseEnter();
    void Label6MouseLeave();
    void setContactColor(const QColor& color);

    QLabel* label6_;
    QPushButton* exit_;
};

} // namespace kelu::client
