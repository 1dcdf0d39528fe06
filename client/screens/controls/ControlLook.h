#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace kelu::client {

// A colour as the layouts store it: a Windows colour value, $00BBGGRR for
// plain colours, negative for system colours (clInfoBk is -2147483624).
using TColor = qint32;

inline constexpr TColor kColorMoneyGreen = 12639424; // $C0DCC0
inline constexpr TColor kColorInfoBk = qint32(0x80000018);
inline constexpr TColor kColorBtnFace = qint32(0x8000000F);
inline constexpr TColor kColorWindow = qint32(0x80000005);
inline constexpr TColor kColorWindowText = qint32(0x80000008);
inline constexpr TColor kColorBtnText = qint32(0x80000012);
// The control keeps the colour its style gives it.
inline constexpr TColor kColorDefault = qint32(0x20000000);

// Colour, font colour and border of a control of a designed screen. The
// look is a style sheet on the control itself, so it also holds while the
// surrounding box is disabled, as it did on the old screens.
class ControlLook {
public:
    explicit ControlLook(TColor color, TColor fontColor = kColorWindowText)
        : color_(color), fontColor_(fontColor) {}
    virtual ~ControlLook() = default;

    TColor color() const { return color_; }
    void setColor(TColor c) {
        color_ = c;
        applyLook();
    }
    TColor fontColor() const { return fontColor_; }
    void setFontColor(TColor c) {
        fontColor_ = c;
        applyLook();
    }
    // Flat: a thin single line instead of the sunken 3-D border.
    bool flat() const { return flat_; }
    void setFlat(bool f) {
        flat_ = f;
        applyLook();
    }

protected:
    virtual QWidget* lookWidget() = 0;
    // The parts of the sheet that differ by class (borders, padding).
    virtual bool hasBorder() const { return false; }
    // The whole sheet from the colours as style-sheet texts (empty: the
    // style's own); a class with a look of its own overrides it.
    virtual QString styleSheet(const QString& background, const QString& text) const;
    void applyLook();

private:
    TColor color_;
    TColor fontColor_;
    bool flat_ = false;
};

} // namespace kelu::client
