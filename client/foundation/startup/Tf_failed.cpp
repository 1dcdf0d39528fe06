/*
 * Builds the connection dialog used when the start-up connection fails. The provider choice
 * decides which boxes are used: only the file path in Edit1 for SQLite, all four for the server
 * engines. REPLAY builds a string from the boxes, tests it on the dialog's own connection,
 * reconnects the module's shared connection, reopens q_menugroup and Q_SysFactory on it and
 * records the string. OK is enabled only when that whole chain succeeds; any failure shows one
 * message and does not enable it.
 */
#include "client/foundation/startup/Tf_failed.h"

#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace kelu::client {

using kelu::data::ConnectionString;
using kelu::data::Provider;

namespace {

QLabel* fieldLabel(const QString& text) {
    auto* label = new QLabel(text);
    // Fuchsia, bold on a white page: legible where the grey window was not.
    label->setStyleSheet("color: #ff00ff; font-weight: bold;");
    return label;
}

// Boxes take the info background and turn grey when disabled, which providerChanged does for
// SQLite.
QLineEdit* infoEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }"
                                       " QLineEdit:disabled { background-color: #e8e8e8; }")
                            .arg(clInfoBk.name()));
    edit->setMinimumWidth(260);
    return edit;
}

} // namespace

Tf_failed::Tf_failed(TSysDataModule& module, QWidget* parent)
    : QDialog(parent), cbProvider(new QComboBox), Edit1(infoEdit("Edit1")),
      Edit2(infoEdit("Edit2")), Edit3(infoEdit("Edit3")), Edit4(infoEdit("Edit4")),
      BitBtn3(new QPushButton("REPLAY")), BitBtn1(new QPushButton("OK")),
      BitBtn2(new QPushButton("CANCEL")), module_(module) {
    setObjectName("f_failed");
    setWindowTitle("INPUT CONNECT DATABASE PARAMETER");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // con is the dialog's private test connection, separate from the module's SysConnect.
    con.setObjectName("con");
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, Qt::white);
    setPalette(page);

    cbProvider->setObjectName("Provider");
    // Each item carries its Provider as an int, so currentData maps back to the enum.
    cbProvider->addItem(QStringLiteral("SQLite (資料庫檔案)"), int(Provider::SQLite));
    cbProvider->addItem(QStringLiteral("PostgreSQL (伺服器)"), int(Provider::PostgreSQL));
    cbProvider->addItem(QStringLiteral("SQL Server (伺服器)"), int(Provider::SqlServer));
    cbProvider->setStyleSheet(QStringLiteral("background-color: %1;").arg(clInfoBk.name()));
    Edit4->setEchoMode(QLineEdit::Password);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    const QList<QPair<QString, QWidget*>> rows = {{"Provider      :", cbProvider},
                                                  {"Server  Name:", Edit1},
                                                  {QStringLiteral("DataBName："), Edit2},
                                                  {QStringLiteral("Login   Name："), Edit3},
                                                  {QStringLiteral("password       ："), Edit4}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(fieldLabel(rows[r].first), r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }

    BitBtn3->setObjectName("BitBtn3");
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2->setObjectName("BitBtn2");
    // OK starts disabled until a REPLAY succeeds.
    BitBtn1->setEnabled(false);
    for (QPushButton* b : {BitBtn3, BitBtn1, BitBtn2}) {
        // With auto-default off, pressing Enter in a box does not press one of these buttons.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }

    auto* panel = new QFrame;
    panel->setObjectName("Panel1");
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, clMoneyGreen);
    panel->setPalette(pal);
    auto* buttons = new QHBoxLayout(panel);
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 20, 24, 16);
    body->addLayout(grid);
    layout->addLayout(body);
    layout->addWidget(panel);

    connect(cbProvider, &QComboBox::currentIndexChanged, this,
            guardedSlot(std::bind_front(&Tf_failed::providerChanged, this)));
    connect(BitBtn3, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_failed::BitBtn3Click, this)));
    connect(BitBtn1, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_failed::BitBtn1Click, this)));
    connect(BitBtn2, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_failed::BitBtn2Click, this)));
    // Called once so that the placeholder and the enabled boxes match the first provider before
    // any change.
    providerChanged();
    Edit1->setFocus();
}

void Tf_failed::providerChanged() {
    const auto p = kelu::data::Provider(cbProvider->currentData().toInt());
    Edit1->setPlaceholderText(p == Provider::SQLite ? QStringLiteral("資料庫檔案的路徑")
                                                    : QStringLiteral("主機[,連接埠]"));
    // A SQLite database needs only its file, so database, login and password are disabled.
    Edit2->setEnabled(p != Provider::SQLite);
    Edit3->setEnabled(p != Provider::SQLite);
    Edit4->setEnabled(p != Provider::SQLite);
}

QString Tf_failed::BuildConnectionString() const {
    ConnectionString cs;
    cs.provider = kelu::data::Provider(cbProvider->currentData().toInt());
    cs.password = Edit4->text();
    cs.userId = Edit3->text();
    cs.initialCatalog = Edit2->text();
    cs.dataSource = Edit1->text();
    // Disabled boxes still contribute their text; ConnectionString decides the layout of the
    // result.
    return cs.toString();
}

bool Tf_failed::SaveConnectionString(const QString& text) {
    return WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName", text);
}

void Tf_failed::BitBtn3Click() {
    try {
        const QString text = BuildConnectionString();
        // Testing on the private connection first means a bad string fails here, before the shared
        // connection is touched.
        con.open(text);
        MessageService::instance().showMessage(QStringLiteral("系統登陸成功......"));
        // The shared connection is reopened with the tested string, and the two system queries
        // that read through it are reopened in turn.
        module_.SysConnect->close();
        module_.SysConnect->open(text);
        for (kelu::data::DataSet* q : {module_.q_menugroup, module_.Q_SysFactory}) {
            q->close();
            q->open();
        }
        // A string that connected but could not be recorded still counts as a failure, so this
        // press does not enable OK.
        if (!SaveConnectionString(text))
            throw kelu::data::DataError("連接設定無法保存：請檢查設定資料夾的權限。");
        BitBtn1->setEnabled(true);
        BitBtn1->setFocus();
    } catch (const std::exception&) {
        MessageService::instance().showMessage(QStringLiteral("系統登陸失敗......"),
                                               MessageService::Warning);
    }
}

void Tf_failed::BitBtn1Click() {
    accept();
}

void Tf_failed::BitBtn2Click() {
    reject();
}

} // namespace kelu::client
