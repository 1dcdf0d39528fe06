#pragma once

#include "connect/DatabaseAttach.h"

#include <QWidget>
#include <functional>
#include <memory>

class QFileDialog;
class QLineEdit;
class QPushButton;

namespace kelu::data {
class Connection;
}

namespace kelu::connect {

// The attachment tool's one window: server, login and password, the name of
// the database and its data and log files; "應用" connects to the server's
// master catalog and attaches the files. A failure is shown by the exception
// hook and the window stays; success shows nothing.
class Tf_connect : public QWidget {
    Q_OBJECT
public:
    // How the connection is opened; tests put a stand-in engine behind it.
    using Opener = std::function<void(data::Connection&, const data::ConnectionString&)>;

    explicit Tf_connect(QWidget* parent = nullptr);
    ~Tf_connect() override;

    void setOpener(Opener opener) { opener_ = std::move(opener); }
    AttachRequest Request() const;

    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn2Click();
    void BitBtn1Click();

    QLineEdit* etServerName = nullptr;
    QLineEdit* etusername = nullptr;
    QLineEdit* Etmask = nullptr;
    QLineEdit* etDatabase = nullptr;
    QLineEdit* EtMdf = nullptr;
    QLineEdit* EtLdf = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QFileDialog* OpenDialog = nullptr;
    // Stays open after an attachment until the program ends.
    std::unique_ptr<data::Connection> ADOConnection;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    // Runs the open dialog; on OK the chosen file goes into edit.
    void chooseFile(QLineEdit* edit);

    Opener opener_;
};

} // namespace kelu::connect
