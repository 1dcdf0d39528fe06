#pragma once

#include "platform/data/Connection.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kelu::client {

class TSysDataModule;

// The connection dialog: the user types provider, server (or database file),
// database, login and password; REPLAY tests the string on a connection of
// its own, connects the shared connection with it and records it; OK is
// enabled only after such a test succeeded.
class Tf_failed : public QDialog {
    Q_OBJECT
public:
    explicit Tf_failed(TSysDataModule& module, QWidget* parent = nullptr);

    // Records the connection string (value "ServerName" of the Erp key, in the
    // owner-only settings file). False when it could not be written.
    static bool SaveConnectionString(const QString& text);
    // The string built from the boxes, in the stored layout.
    QString BuildConnectionString() const;

    QComboBox* cbProvider; // the database engine
    QLineEdit* Edit1;      // server, or the database file
    QLineEdit* Edit2;      // database
    QLineEdit* Edit3;      // login
    QLineEdit* Edit4;      // password
    QPushButton* BitBtn3;  // REPLAY
    QPushButton* BitBtn1;  // OK
    QPushButton* BitBtn2;  // CANCEL

    void BitBtn3Click();
    void BitBtn1Click();
    void BitBtn2Click();

private:
    void providerChanged();

    TSysDataModule& module_;
    kelu::data::Connection con;
};

} // namespace kelu::client
