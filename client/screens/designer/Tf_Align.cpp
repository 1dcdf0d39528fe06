/*
 * Edits the bounds, colours, font and password character of one control on a designed surface
 * through a modal dialog. AlignControl loads the control's geometry into the spin boxes and its
 * colours (and, with WholeFont, its font) into the sample label, runs the dialog, and writes the
 * values back only on OK. The colour buttons go through setSample, which stores the TColor values
 * and repaints Edit1 through showSample. The chosen font lives only as Edit1's font. Colours are
 * kept as TColor and converted with kelu::fromWinColor and kelu::toWinColor at each palette or
 * dialog boundary.
 */
#include "client/screens/designer/Tf_Align.h"

#include "client/screens/controls/TWkLabel.h"
#include "client/screens/controls/TWkdbedit.h"
#include "client/screens/storedprocedure/TWkParmEdit.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

namespace kelu::client {

namespace {

// The range spans every int, so any coordinate or size loads unchanged. QSpinBox defaults to
// 0..99, so a control at x = 150 would load as 99 and OK would then move it.
QSpinBox* spin(QWidget* parent, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return s;
}

} // namespace

// The widgets are public, so AlignControl can fill and read them directly around runDialog.
Tf_Align::Tf_Align(QWidget* parent) : Tf_CompBasic(parent) {
    setObjectName("f_Align");
    setWindowTitle("Align");
    speTop = spin(this, "speTop");
    speleft = spin(this, "speleft");
    speheig = spin(this, "speheig");
    spwidth = spin(this, "spwidth");
    etPWC = new QLineEdit(this);
    etPWC->setObjectName("etPWC");
    Edit1 = new QLabel(QStringLiteral("範例"), this);
    Edit1->setObjectName("Edit1");
    Edit1->setAutoFillBackground(true);
    QFont big = Edit1->font();
    // The sample is drawn at twice the inherited point size, e.g. 9pt becomes 18pt, until a font
    // is chosen or set.
    big.setPointSize(big.pointSize() * 2);
    Edit1->setFont(big);
    BitBtn4 = new QPushButton(".....", this);
    BitBtn4->setObjectName("BitBtn4");
    BitBtn5 = new QPushButton("......", this);
    BitBtn5->setObjectName("BitBtn5");
    // The platform's font dialog offers no colour: the font colour has a
    // button of its own beside it.
    BitBtn3 = new QPushButton("......", this);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn1 = new QPushButton("Ok", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Cancel", this);
    BitBtn2->setObjectName("BitBtn2");

    // The grid has four columns: label and field pairs in rows 0 to 4, the sample across row 5,
    // and OK and Cancel right-aligned in row 6.
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Top:", this), 0, 0);
    grid->addWidget(speTop, 0, 1);
    grid->addWidget(new QLabel("Left:", this), 0, 2);
    grid->addWidget(speleft, 0, 3);
    grid->addWidget(new QLabel("Height:", this), 1, 0);
    grid->addWidget(speheig, 1, 1);
    grid->addWidget(new QLabel("Width:", this), 1, 2);
    grid->addWidget(spwidth, 1, 3);
    grid->addWidget(new QLabel("Passwordchar:", this), 2, 0);
    grid->addWidget(etPWC, 2, 1);
    auto* zero = new QLabel("#0", this);
    zero->setStyleSheet("background-color: #A6CAF0;");
    grid->addWidget(zero, 2, 2);
    grid->addWidget(new QLabel("Color", this), 3, 0);
    grid->addWidget(BitBtn4, 3, 1);
    grid->addWidget(new QLabel("Font:", this), 3, 2);
    grid->addWidget(BitBtn5, 3, 3);
    grid->addWidget(new QLabel("FontColor", this), 4, 2);
    grid->addWidget(BitBtn3, 4, 3);
    grid->addWidget(Edit1, 5, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 6, 0, 1, 4);

    // OK and Cancel only close the dialog; the caller reads the values afterwards.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, kelu::guardedSlot([this] { BitBtn4Click(); }));
    connect(BitBtn5, &QPushButton::clicked, this, kelu::guardedSlot([this] { BitBtn5Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, kelu::guardedSlot([this] { BitBtn3Click(); }));
    // Paints the member defaults from the header so the sample is coloured before any setSample.
    showSample();
}

// Both colours are always set together; the colour buttons pass the unchanged one back as it is.
void Tf_Align::setSample(TColor color, TColor fontColor) {
    sampleColor_ = color;
    sampleFontColor_ = fontColor;
    showSample();
}

QFont Tf_Align::sampleFont() const {
    return Edit1->font();
}

void Tf_Align::setSampleFont(const QFont& font) {
    Edit1->setFont(font);
}

// The Window colour shows because the constructor turned on autoFillBackground for Edit1.
void Tf_Align::showSample() {
    QPalette p = Edit1->palette();
    p.setColor(QPalette::Window, kelu::fromWinColor(quint32(sampleColor_)));
    p.setColor(QPalette::WindowText, kelu::fromWinColor(quint32(sampleFontColor_)));
    Edit1->setPalette(p);
}

// Opens on the current sample colour; a cancelled dialog leaves everything as it was.
void Tf_Align::BitBtn4Click() {
    QColorDialog dialog(kelu::fromWinColor(quint32(sampleColor_)), this);
    dialog.setObjectName("ColorDialog");
    if (MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    setSample(TColor(kelu::toWinColor(dialog.currentColor())), sampleFontColor_);
}

void Tf_Align::BitBtn3Click() {
    QColorDialog dialog(kelu::fromWinColor(quint32(sampleFontColor_)), this);
    dialog.setObjectName("ColorDialog");
    if (MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    setSample(sampleColor_, TColor(kelu::toWinColor(dialog.currentColor())));
}

void Tf_Align::BitBtn5Click() {
    // The dialog lists real families in points: start it on the family the
    // sample is drawn with, so that choosing only a size keeps the face.
    QFont start = Edit1->font();
    // QFontInfo reports the family and style actually resolved for drawing, which may differ from
    // the requested ones.
    const QFontInfo drawn(start);
    start.setFamily(drawn.family());
    start.setStyleName(drawn.styleName());
    // A font set in pixels reports a point size of -1, so the dialog takes the drawn point size
    // instead.
    if (start.pointSize() <= 0) start.setPointSize(drawn.pointSize());
    QFontDialog dialog(start, this);
    dialog.setObjectName("FontDialog");
    if (MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    setSampleFont(dialog.currentFont());
}

void Tf_Align::AlignControl(QWidget* control, FontUse fontUse) {
    if (!control) return;
    // The dialog is a local parented to the control's window, so it is destroyed when this
    // returns.
    Tf_Align dialog(control->window());
    // These are positions relative to the control's parent, the same frame setGeometry uses below.
    dialog.speTop->setValue(control->y());
    dialog.speleft->setValue(control->x());
    dialog.speheig->setValue(control->height());
    dialog.spwidth->setValue(control->width());
    // qobject_cast gives null for any other type, so the first matching kind wins. Any other
    // widget gets no ControlLook and keeps only its bounds.
    auto* dbEdit = qobject_cast<TWkdbedit*>(control);
    auto* parmEdit = qobject_cast<TWkParmEdit*>(control);
    auto* label = qobject_cast<TWkLabel*>(control);
    ControlLook* look = dbEdit     ? static_cast<ControlLook*>(dbEdit)
                        : parmEdit ? static_cast<ControlLook*>(parmEdit)
                        : label    ? static_cast<ControlLook*>(label)
                                   : nullptr;
    const bool takesFont = look && fontUse == FontUse::WholeFont;
    // Without a look the sample keeps the dialog's default colours.
    if (look) dialog.setSample(look->color(), look->fontColor());
    if (takesFont) dialog.setSampleFont(control->font());
    if (MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    // setGeometry takes left, top, width, height, so the spin boxes are read in that order.
    control->setGeometry(dialog.speleft->value(), dialog.speTop->value(), dialog.spwidth->value(),
                         dialog.speheig->value());
    if (!look) return;
    look->setColor(dialog.sampleColor());
    look->setFontColor(dialog.sampleFontColor());
    // With ColoursOnly a font picked in the dialog changes only the sample, never the control.
    if (takesFont) control->setFont(dialog.sampleFont());
    // etPWC starts empty on every run. Only the first character counts, so "**" gives '*', and an
    // empty box gives a null QChar that a TWkdbedit still receives.
    const QString pwc = dialog.etPWC->text();
    const QChar c = pwc.isEmpty() ? QChar() : pwc[0];
    if (dbEdit) dbEdit->setPasswordChar(c);
    // The parameter panel keeps an edit's character when the box is empty.
    if (parmEdit && !c.isNull()) parmEdit->setPasswordChar(c);
}

} // namespace kelu::client
