/*
 * Builds a modal date dialog: a date label between four step buttons, a month calendar below them,
 * and OK and exit buttons at the bottom. takeCalendarDate copies the calendar's selected date, at
 * the start of the day, into SelectedDate and the label; it runs at construction, on calendar
 * clicks, after each step and on OK. OK and a double click on the calendar accept the dialog, and
 * exit rejects it. An event filter on the calendar and its child widgets turns Enter into a move
 * of focus to OK, so a key press never picks a date directly.
 */
#include "client/foundation/grid/TF_date.h"

#include "client/foundation/captions/FormatConvert.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace kelu::client {

namespace {

QToolButton* speedButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    // Auto-raise buttons show flat until the pointer is over them.
    b->setAutoRaise(true);
    return b;
}

// A date with a time of midnight shows as a date only.
QString dateTimeText(const QDateTime& value) {
    const DateTimeSymbols symbols = DateTimeSymbols::regional();
    // Values from takeCalendarDate start at the start of the day, so they normally take the
    // date-only format.
    return formatDateTime(value, value.time() == QTime(0, 0) ? "ddddd" : "c", symbols);
}

} // namespace

TF_date::TF_date(QWidget* owner) : Tf_CompBasic(owner) {
    setObjectName("F_date");
    setWindowTitle(QStringLiteral("系統日期"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* top = new QWidget(this);
    top->setObjectName("padateTop");
    SpeedButton1 = speedButton(top, "SpeedButton1", QStringLiteral("<<"));
    SpeedButton2 = speedButton(top, "SpeedButton2", QStringLiteral("<"));
    padate = new QLabel(top);
    padate->setObjectName("padate");
    padate->setAlignment(Qt::AlignCenter);
    SpeedButton3 = speedButton(top, "SpeedButton3", QStringLiteral(">"));
    SpeedButton4 = speedButton(top, "SpeedButton4", QStringLiteral(">>"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(SpeedButton1);
    topLayout->addWidget(SpeedButton2);
    topLayout->addWidget(padate, 1);
    topLayout->addWidget(SpeedButton3);
    topLayout->addWidget(SpeedButton4);

    cal = new QCalendarWidget(this);
    cal->setObjectName("cal");
    // Weeks begin on Sunday, whatever the locale.
    cal->setFirstDayOfWeek(Qt::Sunday);
    // Opens on today; takeCalendarDate at the end of the constructor copies today into
    // SelectedDate and the label.
    cal->setSelectedDate(QDate::currentDate());
    QPalette p = cal->palette();
    p.setColor(QPalette::Base, clInfoBk);
    cal->setPalette(p);

    button1 = new QPushButton(QStringLiteral("確定"), this);
    button1->setObjectName("button1");
    Button2 = new QPushButton(QStringLiteral("退出"), this);
    Button2->setObjectName("Button2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(cal, 1);
    layout->addLayout(buttons);

    connect(cal, &QCalendarWidget::clicked, this,
            guardedSlot(std::bind_front(&TF_date::calClick, this)));
    // With Enter swallowed by the filter below, activated comes from a double click.
    connect(cal, &QCalendarWidget::activated, this,
            guardedSlot(std::bind_front(&TF_date::Button1Click, this)));
    connect(button1, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_date::Button1Click, this)));
    connect(Button2, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_date::Button2Click, this)));
    connect(SpeedButton1, &QToolButton::clicked, this,
            guardedSlot(std::bind_front(&TF_date::SpeedButton1Click, this)));
    connect(SpeedButton2, &QToolButton::clicked, this,
            guardedSlot(std::bind_front(&TF_date::SpeedButton2Click, this)));
    connect(SpeedButton3, &QToolButton::clicked, this,
            guardedSlot(std::bind_front(&TF_date::SpeedButton3Click, this)));
    connect(SpeedButton4, &QToolButton::clicked, this,
            guardedSlot(std::bind_front(&TF_date::SpeedButton4Click, this)));
    // Enter on the calendar goes to OK; only a double click picks at once.
    const auto children = cal->findChildren<QWidget*>();
    // Only the child widgets that exist now are filtered; the calendar itself is filtered as well.
    for (QWidget* w : children)
        w->installEventFilter(this);
    cal->installEventFilter(this);
    // As the default button, OK is clicked by an Enter that reaches it once the filter has moved
    // focus there.
    button1->setDefault(true);
    setFocusProxy(button1);

    takeCalendarDate();
}

void TF_date::takeCalendarDate() {
    SelectedDate = cal->selectedDate().startOfDay();
    padate->setText(dateTimeText(SelectedDate));
}

void TF_date::step(int years, int months) {
    // QDate clamps to the last valid day: 31 January plus one month gives 28 or 29 February, and
    // 29 February minus a year gives 28 February.
    cal->setSelectedDate(cal->selectedDate().addYears(years).addMonths(months));
    takeCalendarDate();
}

void TF_date::calClick() {
    takeCalendarDate();
}

void TF_date::SpeedButton1Click() {
    step(-1, 0);
}

void TF_date::SpeedButton2Click() {
    step(0, -1);
}

void TF_date::SpeedButton3Click() {
    step(0, 1);
}

void TF_date::SpeedButton4Click() {
    step(1, 0);
}

void TF_date::Button1Click() {
    // Read again because moving through the calendar with the keyboard changes its selection
    // without emitting clicked, which would leave SelectedDate stale.
    takeCalendarDate();
    accept();
}

void TF_date::Button2Click() {
    reject();
}

bool TF_date::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is consumed: focus moves to OK instead of the calendar emitting activated, and
            // a second Enter, now on OK, accepts.
            button1->setFocus();
            return true;
        }
    }
    return Tf_CompBasic::eventFilter(watched, event);
}

} // namespace kelu::client
