/*
 * A labelled input that can check its value against a lookup statement or let the user pick one.
 * SetSqlText turns on the "..." button. The button opens the date picker for date fields, or a
 * browser over the lookup, and copies the chosen row's key field into the edit. Focus changes on
 * the edit are caught by an event filter that recolours the panel. CheckedKey runs the lookup as a
 * subquery with the typed value bound as a parameter. It returns the key as the database holds it,
 * or nothing after a warning.
 */
#include "client/screens/fieldpanel/TDsFieldpanel.h"

#include "client/foundation/captions/FormatConvert.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TF_date.h"
#include "client/foundation/grid/TF_sql.h"
#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/Connection.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <functional>

namespace kelu::client {

using kelu::data::FieldType;

TDsFieldpanel::TDsFieldpanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    resize(190, 27);
    label_ = new QLabel(this);
    label_->setObjectName("label");
    label_->setAutoFillBackground(true);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("edit");
    button_ = new QToolButton(this);
    button_->setObjectName("button");
    button_->setText(QStringLiteral("..."));
    button_->setAutoRaise(true);

    // At the initial width of 190 a third is 63. The edit starts at x = 64 and is 121 wide, and
    // the label spans x = 2 to 65.
    const int third = width() / 3;
    edit_->setGeometry(third + 1, 3, 121, edit_->sizeHint().height());
    label_->setGeometry(2, 3, third, edit_->height() + 2);
    // The button sits at x = 121 + 63 = 184 with zero width, so it takes no space until SetSqlText
    // sizes it.
    button_->setGeometry(edit_->width() + label_->width(), 3, 0, edit_->height());
    button_->hide();
    setEditColor(clInfoBk);

    // The filter watches the edit's focus events so the panel can show which field is active.
    edit_->installEventFilter(this);
    connect(button_, &QToolButton::clicked, this,
            guardedSlot(std::bind_front(&TDsFieldpanel::ButtonClick, this)));
}

void TDsFieldpanel::setLabCap(const QString& caption) {
    labCap_ = caption;
    label_->setText(caption);
}

QString TDsFieldpanel::Text() const {
    return edit_->text();
}

void TDsFieldpanel::SetText(const QString& text) {
    edit_->setText(text);
}

std::optional<QString> TDsFieldpanel::CheckedKey() {
    const QString shown = Text().trimmed();
    QString name = labCap_.trimmed();
    // Trailing full-width (U+FF1A) and ASCII colons are stripped so the label reads as a field
    // name inside the message. Example: "Customer:" becomes "Customer".
    while (name.endsWith(QChar(0xFF1A)) || name.endsWith(':'))
        name.chop(1);
    auto& messages = kelu::MessageService::instance();
    if (shown.isEmpty()) {
        messages.showMessage(name + QStringLiteral("未輸入,請輸入或按「...」選擇......"),
                             kelu::MessageService::Warning);
        edit_->setFocus();
        return std::nullopt;
    }
    // Without a lookup, the trimmed text is accepted without checking.
    if (sqlText_.isEmpty()) return shown;
    // The lookup's own statement decides what exists, whatever table it reads.
    const QVariant key = SysConnect().scalar("select k." + keyField_ + " from (" + sqlText_ +
                                                 ") k where k." + keyField_ + " = :value",
                                             {{"value", shown}});
    // A null result means no row matched the value.
    if (key.isNull()) {
        messages.showMessage(name + QStringLiteral("「") + shown +
                                 QStringLiteral("」不存在,請重新輸入或按「...」選擇......"),
                             kelu::MessageService::Warning);
        edit_->setFocus();
        edit_->selectAll();
        return std::nullopt;
    }
    const QString stored = key.toString();
    // The database may match a value written differently from the stored key, for example with
    // other blanks around it. The edit is overwritten so the user sees the value the owner
    // receives.
    if (stored != Text()) SetText(stored);
    return stored;
}

void TDsFieldpanel::SetSqlText(const QString& sql) {
    sqlText_ = sql;
    // An empty statement is only stored; the button is left as it is.
    if (sql.isEmpty()) return;
    button_->show();
    // With the label 63 wide, a 17 wide button at x = 108 + 63 = 171 fits beside an edit narrowed
    // to 108.
    button_->resize(17, button_->height());
    edit_->resize(108, edit_->height());
    button_->move(edit_->width() + label_->width(), button_->y());
}

void TDsFieldpanel::setPanelColor(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
}

void TDsFieldpanel::setEditColor(const QColor& c) {
    QPalette p = edit_->palette();
    p.setColor(QPalette::Base, c);
    edit_->setPalette(p);
}

void TDsFieldpanel::EditEnter() {
    // A read-only edit only gets a grey field. An editable one turns the panel red around it to
    // mark the focus.
    if (edit_->isReadOnly())
        setEditColor(clBtnFace);
    else
        setPanelColor(Qt::red);
    // The label keeps a button-face background so it does not take on the panel's red.
    QPalette p = label_->palette();
    p.setColor(QPalette::Window, clBtnFace);
    label_->setPalette(p);
    button_->setAutoRaise(false);
}

void TDsFieldpanel::EditExit() {
    if (edit_->isReadOnly())
        setEditColor(clBtnFace);
    else
        setPanelColor(clBtnFace);
    button_->setAutoRaise(true);
}

bool TDsFieldpanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn) EditEnter();
        if (event->type() == QEvent::FocusOut) EditExit();
    }
    // The base result is returned, so focus events still reach the edit.
    return QFrame::eventFilter(watched, event);
}

void TDsFieldpanel::ButtonClick() {
    PickValue();
}

void TDsFieldpanel::PickValue() {
    auto& messages = kelu::MessageService::instance();
    // Date types are checked before the lookup, so a date field always opens the picker, even when
    // it has a statement.
    if (dataType_ == FieldType::Date || dataType_ == FieldType::DateTime) {
        TF_date picker(this);
        if (messages.runDialog(picker) == QDialog::Accepted)
            SetText(formatDateTime(picker.SelectedDate, "ddddd", DateTimeSymbols::regional()));
        return;
    }
    if (sqlText_.isEmpty()) return;
    TF_sql browser(this);
    browser.SetSqlText(sqlText_);
    // The browser gets the system connection only when a data module exists.
    if (TSysDataModule* dm = SysDataModule()) browser.SetConnection(dm->SysConnect);
    browser.SetMultiSelect(false);
    if (messages.runDialog(browser) != QDialog::Accepted) return;
    kelu::data::DataSet* result = browser.q_tmp;
    // An inactive result means nothing was chosen. A result without the key field also leaves the
    // edit unchanged.
    if (!result->active()) return;
    if (const kelu::data::Field* f = result->findField(keyField_)) SetText(f->asString());
}

} // namespace kelu::client
