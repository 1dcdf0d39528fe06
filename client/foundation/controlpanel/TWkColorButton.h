#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QStringList>

namespace kelu::client {

// The client's elliptic push button: a radial gradient face from a darkened
// base colour towards white, a caption of several lines, an optional glyph
// beside it, and optional groups whose buttons release each other.
//
// The button keeps its own pressed state; QAbstractButton's down state is
// never used, so the face always follows the rules below and not Qt's.
class TWkColorButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool AllowAllUp READ allowAllUp WRITE setAllowAllUp)
    Q_PROPERTY(QStringList Caption READ caption WRITE setCaption)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(bool Down READ groupDown WRITE setGroupDown)
    Q_PROPERTY(QPixmap Glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(int GroupIndex READ groupIndex WRITE setGroupIndex)
    Q_PROPERTY(TdxfButtonLayout Layout READ layout WRITE setLayout)

public:
    enum TdxfButtonLayout { dxfGlyphLeft, dxfGlyphRight, dxfGlyphTop, dxfGlyphBottom };
    Q_ENUM(TdxfButtonLayout)

    // One ellipse of a face, in the order it is drawn: corners (x1, y1) and
    // (x2, y2) as rect (x1, y1, x2 - x1, y2 - y1), so a point has no area.
    struct FaceEllipse {
        QRect rect;
        QColor color;
    };

    // Where DrawContent puts the glyph and each caption line (top-left corners).
    struct ContentGeometry {
        QPoint glyph;
        QPoint textBlock;
        QList<QPoint> lines;
    };

    explicit TWkColorButton(QWidget* parent = nullptr);
    ~TWkColorButton() override;

    bool allowAllUp() const { return allowAllUp_; }
    void setAllowAllUp(bool value) { allowAllUp_ = value; }

    const QStringList& caption() const { return caption_; }
    void setCaption(const QStringList& lines);
    // The caption as one text: every line followed by a line break.
    QString captionText() const;
    // Splits at line breaks (\r\n, \n or \r); a final line break ends the
    // last line rather than starting an empty one.
    void setCaptionText(const QString& text);

    const QColor& color() const { return color_; }
    void setColor(const QColor& value);

    // The button held down in its group; always false while GroupIndex is 0.
    bool groupDown() const { return down_; }
    void setGroupDown(bool value);

    const QPixmap& glyph() const { return glyph_; }
    void setGlyph(const QPixmap& value);

    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int value) { groupIndex_ = value; }

    TdxfButtonLayout layout() const { return layout_; }
    void setLayout(TdxfButtonLayout value);

    // The face shown now is the down face.
    bool isPressed() const { return pressed_; }

    // The rendered faces (empty while the button has no area).
    const QImage& upFace() const { return upFace_; }
    const QImage& downFace() const { return downFace_; }

    QSize sizeHint() const override;

    // The ellipses PaintFace draws for a face of this size and base colour,
    // after filling it with baseColor(color). Empty when the width or the
    // height is 1 or less: such a face is the plain base colour.
    static QList<FaceEllipse> faceEllipses(const QSize& size, const QColor& color, bool pressed);
    // Every channel loses two fifths.
    static QColor baseColor(const QColor& color);
    // Renders one face.
    static QImage PaintFace(const QSize& size, const QColor& color, bool pressed);

    ContentGeometry contentGeometry() const;
    // The button's font, made smaller only as far as a caption too long for
    // the ellipse needs to fit inside it.
    QFont captionFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void RenderFaces();
    void UpdateRegion();
    void DrawContent(class QPainter& painter);
    void NotifyGroup();
    // Another button of the group went down.
    void ButtonPressed(int group, TWkColorButton* sender);
    void setPressed(bool value);
    void pressFromMouse();
    void mouseEntered();
    void mouseLeft();

    bool allowAllUp_ = false;
    QStringList caption_;
    QColor color_;
    bool down_ = false;
    QPixmap glyph_;
    QPixmap transparentGlyph_;
    int groupIndex_ = 0;
    TdxfButtonLayout layout_ = dxfGlyphLeft;

    bool pressed_ = false;     // Pressed
    bool mouseHeld_ = false;   // MouseHeld
    bool mouseInside_ = false; // MouseInside
    bool clickArmed_ = false;  // a left press began on the button
    QImage upFace_;
    QImage downFace_;
};

using TdxfButtonLayout = TWkColorButton::TdxfButtonLayout;

} // namespace kelu::client
