/*
 * A small dialog that initialises the stock of one warehouse: the user picks a warehouse code in
 * Dsfloca, reads the warning in Memo1 and presses execute, which runs iniistock and reports the
 * outcome the procedure returns. Exit only closes the dialog.
 */
#include "client/screens/procedures/Tf_initstock.h"

#include "client/screens/fieldpanel/TDsFieldpanel.h"
#include "client/screens/procedures/ProcedureCall.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelu::client {

Tf_initstock::Tf_initstock(QWidget* parent) : QDialog(parent) {
    setObjectName("f_initstock");
    setWindowTitle(QStringLiteral("庫存數據初始化"));
    // A title bar with a close button and system menu, without minimise or maximise hints, at a
    // fixed starting size.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(299, 191);

    Dsfloca = new TDsFieldpanel(this);
    Dsfloca->setObjectName("Dsfloca");
    Dsfloca->setKeyField("loca_code");
    Dsfloca->setLabCap(QStringLiteral("倉區編號："));
    Dsfloca->SetSqlText("select * from loca");
    Dsfloca->setDataType(kelu::data::FieldType::Unknown);
    // The panel places its parts itself; the layout gives it room for them.
    Dsfloca->setFixedSize(230, 30);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    // The memo carries the warning on the info background; it takes no input.
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette info = Memo1->palette();
    info.setColor(QPalette::Base, clInfoBk);
    Memo1->setPalette(info);
    Memo1->setPlainText(QStringLiteral("警告!:\n"
                                       "      庫存數據初始化一經執行,開倉單將不能修改,同\n"
                                       "一倉區也不能進行第二次初始化,請注意檢查開倉單\n"
                                       "據......"));
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    // Both buttons sit right-aligned at the bottom, after the stretch.
    BitBtn1 = MakePanelButton(Panel1, "BitBtn1", QStringLiteral("執行"));
    BitBtn2 = MakePanelButton(Panel1, "BitBtn2", QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Dsfloca);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Panel1);

    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guardedSlot([this] { BitBtn2Click(); }));
}

void Tf_initstock::BitBtn1Click() {
    // Initialisation cannot be undone: it runs on the warehouse shown, and
    // only on one that exists.
    const std::optional<QString> checked = Dsfloca->CheckedKey();
    // No key, no call: nothing is run and nothing is said.
    if (!checked) return;
    const QString& code = *checked;
    const QVariant result = RunStoredProcedure("iniistock", {{"loca_code", code}});
    // A null result counts as 0, which, like any value other than -1 or 1, shows no message at
    // all; 1 for warehouse A01 gives "倉區:A01:初始化成功......", and -1 gives the already-initialised
    // text.
    const int value = result.isNull() ? 0 : result.toInt();
    auto& messages = kelu::MessageService::instance();
    if (value == -1)
        messages.showMessage(QStringLiteral("倉區:") + code +
                             QStringLiteral(":已經初始化,初始化失敗......"));
    else if (value == 1)
        messages.showMessage(QStringLiteral("倉區:") + code + QStringLiteral(":初始化成功......"));
}

void Tf_initstock::BitBtn2Click() {
    close();
}

} // namespace kelu::client
