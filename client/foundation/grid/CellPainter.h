#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextLayout>
#include <memory>

class QPainter;
class QStyleOptionViewItem;

namespace kelu::client {

// Paints a grid cell that shows one line of plain text as the style's item
// painting does, but lays each distinct text out once and keeps it: the
// style lays a cell's text out three times at every paint, which was most
// of what showing a screen of rows cost.
class CellPainter {
public:
    // False, having painted nothing, for a cell the style must paint (a
    // check box, an icon, wrapped or several lines, an open editor, right
    // to left, a style sheet).
    bool paint(QPainter* painter, const QStyleOptionViewItem& option);

private:
    struct Laid {
        QFont font;
        QTextLayout layout;
        qreal width = 0;   // what it needs
        qreal advance = 0; // where text after it would start
        qreal height = 0;
        // The text cut to the width last asked for.
        int elidedTo = -1;
        Qt::TextElideMode elideMode = Qt::ElideNone;
        std::unique_ptr<Laid> elided;
    };
    static std::unique_ptr<Laid> layOut(const QString& text, const QFont& font);
    Laid& laidOut(const QString& text, const QFont& font);

    // The texts of the rows in sight, and a few screens more; cleared when
    // full, so it never holds more than the last screens painted.
    QHash<QString, std::shared_ptr<Laid>> laid_;
};

} // namespace kelu::client
