#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"
#include "client/screens/controls/ControlLook.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kelu::client {

// The bounds, colours, font and password character of one designed control.
class Tf_Align : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit Tf_Align(QWidget* parent = nullptr);

    QSpinBox* speTop;
    QSpinBox* speleft;
    QSpinBox* speheig;
    QSpinBox* spwidth;
    QLineEdit* etPWC;
    QLabel* Edit1; // the sample of colour and font colour
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
    QPushButton* BitBtn3;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    TColor sampleColor() const { return sampleColor_; }
    TColor sampleFontColor() const { return sampleFontColor_; }
    void setSample(TColor color, TColor fontColor);
    QFont sampleFont() const;
    void setSampleFont(const QFont& font);

    void BitBtn4Click(); // colour of the sample
    void BitBtn5Click(); // font of the sample, size included
    void BitBtn3Click(); // font colour of the sample

    // What an edit or a label takes from the sample besides its colours.
    enum class FontUse { ColoursOnly, WholeFont };

    // Runs the dialog for a control of a designed surface and applies what
    // OK gives: bounds for every control; colours, the password character
    // and (with WholeFont) the font for edits; colours (and the font) for
    // labels. Nothing happens without a control.
    static void AlignControl(QWidget* control, FontUse fontUse = FontUse::ColoursOnly);

private:
    void showSample();

    TColor sampleColor_ = kColorMoneyGreen;
    TColor sampleFontColor_ = kColorWindowText;
};

} // namespace kelu::client
