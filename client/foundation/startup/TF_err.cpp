/*
 * Builds the modal error dialog that the exception hook fills in: two read-only lines for the
 * failing screen and the operator, and a read-only red text area for the message under its
 * error-code caption. The caller reads the result: "退出系統" accepts the dialog and "關閉" rejects it.
 */
#include "client/foundation/startup/TF_err.h"

#include "client/foundation/captions/ClientFonts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelu::client {

TF_err::TF_err(QWidget* parent)
    : Tf_ShowModalBasic(parent), Edit2(new QLineEdit), Edit1(new QLineEdit),
      mmErr(new QPlainTextEdit), ok(new QPushButton(QStringLiteral("退出系統"))),
      cancel(new QPushButton(QStringLiteral("關閉"))) {
    setObjectName("F_err");
    setWindowTitle(QStringLiteral("系統錯誤"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(MingFont(13));
    // Labels are dark red; the message area gets its own red text below.
    setStyleSheet("QLabel { color: #800000; }");
    Edit2->setObjectName("Edit2");
    Edit1->setObjectName("Edit1");
    mmErr->setObjectName("mmErr");
    ok->setObjectName("ok");
    cancel->setObjectName("cancel");
    // All three boxes are read-only because the dialog only reports what the caller puts in them.
    Edit2->setReadOnly(true);
    Edit1->setReadOnly(true);
    mmErr->setReadOnly(true);
    mmErr->setStyleSheet("color: red;");

    auto* form = new QFormLayout;
    auto* formLabel = new QLabel(QStringLiteral("錯誤窗體名稱:"));
    formLabel->setObjectName("Label1");
    auto* userLabel = new QLabel(QStringLiteral("當前操作員:"));
    userLabel->setObjectName("Label2");
    form->addRow(formLabel, Edit2);
    form->addRow(userLabel, Edit1);
    auto* codeLabel = new QLabel(QStringLiteral("系統錯誤代碼"));
    codeLabel->setObjectName("Label3");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(codeLabel);
    layout->addWidget(mmErr, 1);
    layout->addLayout(buttons);
    resize(460, 320);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Close is both the default button and the focused one, so pressing Enter returns to the
    // program instead of ending it.
    cancel->setDefault(true);
    cancel->setFocus();
}

} // namespace kelu::client
