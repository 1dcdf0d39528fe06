/*
 * A modal settings dialog for the regional date and time formats and the caption language. The
 * constructor builds three tab pages of editable combo boxes and read-only samples, connects the
 * handlers, and then calls FormCreate, which fills the samples and selects the language in use.
 * Test reformats the samples from the current choices. OK checks the language code, then writes
 * seven format values under both the user's international key and the configuration's language
 * key, followed by the language and the cbuser flag.
 */
#include "client/foundation/captions/Tf_Arear.h"

#include "client/foundation/captions/CaptionLanguage.h"
#include "client/foundation/captions/Captions.h"
#include "client/foundation/captions/FormatConvert.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

namespace kelu::client {

namespace {

// The info-colour background shared by the combo boxes and the samples.
const QString kInfoStyle = QStringLiteral("background-color: %1;").arg(clInfoBk.name());

// Editable with NoInsert: a typed value is not added to the list, but currentText returns it.
// designChoice is the item selected at the start.
QComboBox* box(const char* name, const QStringList& items, int designChoice = 0) {
    auto* c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setCurrentIndex(designChoice);
    c->setStyleSheet("QComboBox { " + kInfoStyle + " }");
    return c;
}

QLineEdit* sample(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setStyleSheet(kInfoStyle);
    return e;
}

QLabel* label(const char* name, const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

Tf_Arear::Tf_Arear(QWidget* parent)
    : Tf_ShowModalBasic(parent), PageControl1(new QTabWidget), edtSimExp(sample("edtSimExp")),
      cmbSimDate(box("cmbSimDate", {"yyyy/mm/dd", "yyyy/m/d", "yyyy-mm-dd"})),
      cmbSimComp(box("cmbSimComp", {"/", "-", "."})), edtComExp(sample("edtComExp")),
      cmbComDate(box("cmbComDate", {QStringLiteral("yyyy'年'MM'月'dd'日'"),
                                    QStringLiteral("yyyy'年'M'月'd'日'")})),
      EditExp(sample("EditExp")),
      cmbTime(box("cmbTime", {"hh:mm:ss", "tt hh:mm:ss", "tt h:mm:ss", "h:mm:ss"})),
      cmbComp(box("cmbComp", {":"})), cmbMf(box("cmbMf", {QStringLiteral("上午")})),
      cmbAf(box("cmbAf", {QStringLiteral("下午")})),
      cmbLang(box("cmbLang", {"lgSimp", "lgmudle", "lgEnglish"}, 1)),
      lablangDesc(label("lablangDesc", {})), cbUser(new QCheckBox(QStringLiteral("身份驗證"))),
      bitApl(new QPushButton(QStringLiteral("測試"))),
      btbOk(new QPushButton(QStringLiteral("確定"))),
      btbCancel(new QPushButton(QStringLiteral("退出"))) {
    setObjectName("f_Arear");
    setWindowTitle(QStringLiteral("區域變數設定"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(371, 401);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setTabPosition(QTabWidget::South);
    // Replaces the sample style, keeping the background and adding red text.
    EditExp->setStyleSheet(kInfoStyle + " color: red;");
    lablangDesc->setStyleSheet("color: red;");
    lablangDesc->setWordWrap(true);
    cbUser->setObjectName("cbUser");
    bitApl->setObjectName("bitApl");
    btbOk->setObjectName("btbOk");
    btbCancel->setObjectName("btbCancel");

    // Date page.
    auto* datePage = new QWidget;
    datePage->setObjectName("TabSheet1");
    auto* shortGroup = new QGroupBox(QStringLiteral("簡短日期樣式"));
    shortGroup->setObjectName("GroupBox1");
    auto* shortForm = new QFormLayout(shortGroup);
    shortForm->addRow(label("Label1", QStringLiteral("簡短日期範例:")), edtSimExp);
    shortForm->addRow(label("Label2", QStringLiteral("簡短日期定議:")), cmbSimDate);
    shortForm->addRow(label("Label3", QStringLiteral("簡短日期字元:")), cmbSimComp);
    auto* longGroup = new QGroupBox(QStringLiteral("完整日期樣式"));
    longGroup->setObjectName("GroupBox2");
    auto* longForm = new QFormLayout(longGroup);
    longForm->addRow(label("Label4", QStringLiteral("完整日期範例:")), edtComExp);
    longForm->addRow(label("Label5", QStringLiteral("完整日期定義:")), cmbComDate);
    auto* dateLayout = new QVBoxLayout(datePage);
    dateLayout->addWidget(shortGroup);
    dateLayout->addWidget(longGroup);
    dateLayout->addStretch();

    // Time page.
    auto* timePage = new QWidget;
    timePage->setObjectName("TabSheet2");
    auto* sampleGroup = new QGroupBox(QStringLiteral("外觀範例"));
    sampleGroup->setObjectName("GroupBox3");
    auto* sampleLayout = new QVBoxLayout(sampleGroup);
    sampleLayout->addWidget(EditExp);
    auto* timeForm = new QFormLayout;
    timeForm->addRow(label("Label6", QStringLiteral("時間格式:")), cmbTime);
    timeForm->addRow(label("Label7", QStringLiteral("時間分格字元:")), cmbComp);
    timeForm->addRow(label("Label8", QStringLiteral("上午符號:")), cmbMf);
    timeForm->addRow(label("Label9", QStringLiteral("下午符號:")), cmbAf);
    auto* timeLayout = new QVBoxLayout(timePage);
    timeLayout->addWidget(sampleGroup);
    timeLayout->addLayout(timeForm);
    timeLayout->addStretch();

    // Language page.
    auto* langPage = new QWidget;
    langPage->setObjectName("TabSheet3");
    auto* langLayout = new QVBoxLayout(langPage);
    langLayout->addWidget(label("Label10", QStringLiteral("請選擇系統語系:")));
    langLayout->addWidget(cmbLang);
    langLayout->addWidget(lablangDesc);
    langLayout->addSpacing(12);
    langLayout->addWidget(cbUser);
    langLayout->addStretch();

    // Page 2 is the language page that btbOkClick turns to on a bad code.
    PageControl1->addTab(datePage, QStringLiteral("日期格式設定"));
    PageControl1->addTab(timePage, QStringLiteral("時間格式設定"));
    PageControl1->addTab(langPage, QStringLiteral("語系設定"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bitApl);
    buttons->addStretch();
    buttons->addWidget(btbOk);
    buttons->addWidget(btbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    // Connected before FormCreate, so its setCurrentIndex fires cmbLangChange whenever the index
    // changes.
    connect(cmbLang, &QComboBox::currentIndexChanged, this,
            guardedSlot(std::bind_front(&Tf_Arear::cmbLangChange, this)));
    connect(bitApl, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_Arear::bitAplClick, this)));
    connect(btbOk, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_Arear::btbOkClick, this)));
    connect(btbCancel, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&Tf_Arear::btbCancelClick, this)));
    // Runs last, once every child and connection exists.
    FormCreate();
}

// Formats the current time with the chosen formats and the regional symbols. Test also resets
// cbUser to the stored flag.
void Tf_Arear::refreshSamples() {
    const QDateTime now = QDateTime::currentDateTime();
    const DateTimeSymbols symbols = DateTimeSymbols::regional();
    edtSimExp->setText(formatDateTime(now, cmbSimDate->currentText(), symbols));
    EditExp->setText(formatDateTime(now, cmbTime->currentText(), symbols));
    // Only a stored "Y" checks the box.
    cbUser->setChecked(ReadRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "cbuser") == "Y");
}

void Tf_Arear::FormCreate() {
    refreshSamples();
    // Opening on the language in use: OK must not switch it unasked.
    switch (currentCaptionLanguage()) {
    case CaptionLanguage::Simplified:
        cmbLang->setCurrentIndex(0);
        break;
    case CaptionLanguage::Traditional:
        cmbLang->setCurrentIndex(1);
        break;
    case CaptionLanguage::English:
        cmbLang->setCurrentIndex(2);
        break;
    }
    // The choice shown at the start is explained too, not only a changed one.
    cmbLangChange(cmbLang->currentIndex());
}

void Tf_Arear::bitAplClick() {
    refreshSamples();
}

// Indexes 0 to 2 read the f_Arear captions "lang0" to "lang2"; -1, for example, is ignored.
// Without a row the text is empty.
void Tf_Arear::cmbLangChange(int index) {
    if (index < 0 || index > 2) return;
    lablangDesc->setText(GetFieldCaption("f_Arear", "lang" + QString::number(index)));
}

void Tf_Arear::btbOkClick() {
    // The text may be typed by hand. The check ignores case and accepts an empty value: "LGSIMP"
    // passes, "lgsim" is refused.
    const QString language = cmbLang->currentText().trimmed();
    if (!isCaptionLanguageCode(language)) {
        // Any other value would leave every caption reader without a column.
        MessageService::instance().showMessage(
            QStringLiteral("系統語系只能是 lgSimp、lgmudle 或 lgEnglish,請重新選擇......"),
            MessageService::Warning);
        PageControl1->setCurrentIndex(2);
        cmbLang->setFocus();
        return;
    }
    const QList<QPair<const char*, QString>> values = {
        {"s1159", cmbMf->currentText()},           {"s2359", cmbAf->currentText()},
        {"sTime", cmbComp->currentText()},         {"sTimeFormat", cmbTime->currentText()},
        {"sShortDate", cmbSimDate->currentText()}, {"sDate", cmbSimComp->currentText()},
        {"sLongDate", cmbComDate->currentText()}};
    // The same seven values go to both keys, the user's international key first.
    for (const auto& [name, value] : values)
        WriteRegString(HKEY_CURRENT_USER, kInternationalKey, name, value);
    for (const auto& [name, value] : values)
        WriteRegString(HKEY_CURRENT_CONFIG, kLanguageKey, name, value);
    WriteRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "language", language);
    // Written as "Y"/"N", matching what refreshSamples reads back.
    WriteRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "cbuser", cbUser->isChecked() ? "Y" : "N");
    // Accepts only after every value is written.
    accept();
}

void Tf_Arear::btbCancelClick() {
    reject();
}

} // namespace kelu::client
