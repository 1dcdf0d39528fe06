/*
 * Month-end closing screen: the grid shows the lines of the latest closing from mondendline,
 * Eddate takes the new closing date (typed or picked), and execute checks that date against the
 * latest closing stored in the database before asking for confirmation and running prMonCalc. The
 * check repeats until the stored closing stays unchanged across the question, and the grid is
 * reread whenever it lags behind the database and after the procedure runs. DateToStr and
 * StrToDate convert between dates and the regional short-date text used in the field and in the
 * messages.
 */
#include "client/screens/procedures/Tf_mondend.h"

#include "client/foundation/captions/FormatConvert.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TF_date.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/procedures/ProcedureCall.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelu::client {

namespace {
// The date a missing value stands for.
const QDate ZeroDate(1899, 12, 30);
} // namespace

QString DateToStr(const QDate& date) {
    // The date becomes a date-time at midnight because formatDateTime takes a date-time.
    return formatDateTime(QDateTime(date, QTime(0, 0)), "ddddd", DateTimeSymbols::regional());
}

QDate StrToDate(const QString& text) {
    const DateTimeSymbols symbols = DateTimeSymbols::regional();
    // Surrounding blanks are ignored; text that does not fit the regional short-date pattern gives
    // an invalid QDate, which BitBtn1Click treats as a typing mistake.
    return QDate::fromString(text.trimmed(), toQtDateTimeFormat(symbols.shortDate, symbols));
}

Tf_mondend::Tf_mondend(QWidget* parent) : Tf_basic(parent) {
    setObjectName("f_mondend");
    Panel1 = MakeTopPanel(this, 41);
    BitBtn1 = MakePanelButton(Panel1, "BitBtn1", QStringLiteral("執行"));
    BitBtn3 = MakePanelButton(Panel1, "BitBtn3", QStringLiteral("刷新"));
    BitBtn2 = MakePanelButton(Panel1, "BitBtn2", QStringLiteral("退出"));
    Label1 = new QLabel(QStringLiteral("月結日期："), Panel1);
    Label1->setObjectName("Label1");
    Eddate = new QLineEdit(Panel1);
    Eddate->setObjectName("Eddate");
    Eddate->setFixedWidth(121);
    QPalette info = Eddate->palette();
    info.setColor(QPalette::Base, clInfoBk);
    Eddate->setPalette(info);
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText(QStringLiteral("23"));
    SpeedButton1->setFixedSize(23, 22);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(16, 4, 8, 4);
    for (QPushButton* b : {BitBtn1, BitBtn3, BitBtn2})
        row->addWidget(b);
    row->addSpacing(12);
    row->addWidget(Label1);
    row->addWidget(Eddate);
    row->addWidget(SpeedButton1);
    row->addStretch();

    qmondendline = new TWkADOQuery(this);
    qmondendline->setObjectName("qmondendline");
    // Column captions are filed under the list's name.
    qmondendline->setTableName(QStringLiteral("qmondendline"));
    CountRowsInStatus(this, qmondendline);
    if (TSysDataModule* dm = SysDataModule()) qmondendline->setConnection(dm->SysConnect);
    // Only the rows with the highest end_code are selected, that is, the lines of the latest
    // closing.
    qmondendline->setCommandText("select * from  mondendline where end_code=(select max(end_code) "
                                 "from  mondendline) ");
    dsmondendline = new kelu::data::DataSource(qmondendline, this);
    dsmondendline->setObjectName("dsmondendline");
    Wkdbgrid1 = new TWkdbgrid(this);
    Wkdbgrid1->setObjectName("Wkdbgrid1");
    Wkdbgrid1->setDataSource(dsmondendline);
    QPalette gridInfo = Wkdbgrid1->palette();
    gridInfo.setColor(QPalette::Base, clInfoBk);
    Wkdbgrid1->setPalette(gridInfo);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Wkdbgrid1, 1);

    connect(SpeedButton1, &QToolButton::clicked, this,
            guardedSlot([this] { SpeedButton1Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, guardedSlot([this] { BitBtn3Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guardedSlot([this] { BitBtn2Click(); }));
}

void Tf_mondend::FormCreate() {
    qmondendline->open();
}

void Tf_mondend::SpeedButton1Click() {
    TF_date picker(this);
    // A cancelled picker leaves Eddate untouched.
    if (kelu::MessageService::instance().runDialog(picker) != QDialog::Accepted) return;
    Eddate->setText(DateToStr(picker.SelectedDate.date()));
}

namespace {
// The closing date of the current row, or the zero date without one.
QDate ClosingDate(kelu::data::DataSet& line) {
    // A closed or empty set and a stored null all give ZeroDate, so with no closing yet any chosen
    // date later than ZeroDate passes the check.
    if (!line.active() || line.isEmpty()) return ZeroDate;
    const QDateTime stored = line.fieldByName("mondate")->asDateTime();
    return stored.isValid() ? stored.date() : ZeroDate;
}
} // namespace

QDate Tf_mondend::storedLastClosing() {
    // A separate dataset on the shared connection, so the check reads the database afresh without
    // moving or reopening the grid's query.
    kelu::data::DataSet latest;
    latest.setConnection(&SysConnect());
    latest.setCommandText(qmondendline->commandText());
    latest.open();
    return ClosingDate(latest);
}

void Tf_mondend::BitBtn1Click() {
    auto& messages = kelu::MessageService::instance();
    const QDate chosen = StrToDate(Eddate->text());
    if (!chosen.isValid()) {
        // A typing mistake: said, and the text stays to be corrected.
        messages.showMessage(QStringLiteral("「%1」不是有效的日期，請按 %2 的格式輸入或選擇日期。")
                                 .arg(Eddate->text(), DateTimeSymbols::regional().shortDate),
                             kelu::MessageService::Warning);
        Eddate->setFocus();
        Eddate->selectAll();
        return;
    }
    QDate last;
    do {
        // Another workstation may have closed since the grid was read, or
        // while the question below was open: the check goes by the
        // database, and the grid then shows that closing.
        last = storedLastClosing();
        if (last != ClosingDate(*qmondendline)) reopenLine();
        // Equal dates are refused as well: a closing on the date already closed counts as done.
        if (last >= chosen) {
            messages.showMessage(QStringLiteral("你") + DateToStr(last) +
                                 QStringLiteral("已經月結過,請檢查......"));
            return;
        }
        // If the stored closing changed while this question was open, the loop starts over with
        // the new date. For example, the stored closing is the end of one month and the user chose
        // the next month's end; if another workstation closes that next month meanwhile, the next
        // pass finds last >= chosen and refuses.
        if (!messages.askYesNo(QStringLiteral("請注意!月結以後,交易日期在") + DateToStr(last) +
                               QStringLiteral("----") + DateToStr(chosen) +
                               QStringLiteral("之間的所有單據(狀態=OP or NA "
                                              ")將不能做任何變更(隻能查詢),請確認......")))
            return;
    } while (storedLastClosing() != last);
    // The date travels as a date: a text in the regional format is not one
    // every database reads the same way.
    RunStoredProcedure("prMonCalc", {{"enddate", QDateTime(chosen, QTime(0, 0))}});
    // Rereading after the call shows the closing just made.
    reopenLine();
}

void Tf_mondend::BitBtn3Click() {
    reopenLine();
}

void Tf_mondend::BitBtn2Click() {
    close();
}

void Tf_mondend::reopenLine() {
    RereadDataSet(*qmondendline);
}

} // namespace kelu::client
