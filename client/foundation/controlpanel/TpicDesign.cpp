// The control panel's side of the designer: buttons that are dragged
// instead of clicked, and the drops of menu items and buttons.
#include "client/foundation/controlpanel/TF_PicDes.h"
#include "client/foundation/controlpanel/TWkColorButton.h"
#include "client/foundation/controlpanel/Tpic.h"
#include "platform/gui/Application.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeView>

namespace kelu::client {

namespace {

// The flag is a dynamic property, so a button on which it was never set reads false and clicks as
// usual.
const char* const kDragModeProperty = "dragAutomatic";
// The drag carries the button's object name in UTF-8 under this type.
const char* const kButtonMime = "application/x-kelu-panel-button";

// Climbs from the drag source through its parents, so a drop from a widget nested inside the
// designer still finds that designer.
TF_PicDes* designerOf(QObject* source) {
    for (QObject* o = source; o; o = o->parent())
        if (auto* designer = qobject_cast<TF_PicDes*>(o)) return designer;
    return nullptr;
}

QTreeView* treeOf(QObject* source) {
    for (QObject* o = source; o; o = o->parent())
        if (auto* tree = qobject_cast<QTreeView*>(o)) return tree;
    return nullptr;
}

} // namespace

void Tpic::SetDragAutomatic(TWkColorButton* button, bool on) {
    button->setProperty(kDragModeProperty, on);
}

bool Tpic::DragAutomatic(const TWkColorButton* button) {
    return button->property(kDragModeProperty).toBool();
}

// A drop is accepted from anything inside a tree view (a menu item) or from a panel button itself,
// and from nothing else.
bool Tpic::Image1DragOver(QObject* source) const {
    return treeOf(source) || qobject_cast<TWkColorButton*>(source);
}

void Tpic::Image1DragDrop(QObject* source, const QPoint& at) {
    TF_PicDes* designer = designerOf(source);
    // A panel button has no designer among its parents, so the open designer F_PicDes is used
    // instead; when none is open the button still moves but no box is shown.
    if (!designer) designer = F_PicDes.data();
    if (treeOf(source)) {
        if (!designer || !designer->HasSelectedNode()) return;
        const TData node = designer->SelectedNode();
        TWkColorButton* button = newButton(node.name);
        // A caption chosen in the designer is taken and so used only once; without one the text of
        // Edit1 becomes the caption.
        button->setCaptionText(designer->TakeChosenCaption().value_or(designer->Edit1->text()));
        button->setEnabled(node.enabled);
        SetDragAutomatic(button, true);
        // A new button starts 120 by 50 with its top-left corner at the drop point.
        button->setGeometry(at.x(), at.y(), 120, 50);
        button->show();
        LastDragged = button;
    } else if (auto* button = qobject_cast<TWkColorButton*>(source)) {
        if (const auto caption = designer ? designer->TakeChosenCaption() : std::nullopt)
            button->setCaptionText(*caption);
        // The top-left corner goes to the drop point, not the point under the grip.
        button->move(at);
        LastDragged = button;
    } else {
        return;
    }
    if (designer && LastDragged) designer->ShowButtonBox(QRect(at, LastDragged->size()));
}

void Tpic::startButtonDrag(TWkColorButton* button) {
    auto* drag = new QDrag(button);
    auto* data = new QMimeData;
    data->setData(kButtonMime, button->objectName().toUtf8());
    drag->setMimeData(data);
    drag->setPixmap(button->grab());
    // The hot spot is the press point in the button's own coordinates, so the dragged picture
    // stays under the cursor where it was grabbed.
    drag->setHotSpot(pressAt_);
    drag->exec(Qt::MoveAction);
}

bool Tpic::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<TWkColorButton*>(watched);
    if (!button || !DragAutomatic(button)) return QWidget::eventFilter(watched, event);
    // A draggable button never clicks: pressing it starts a move.
    switch (event->type()) {
    // Swallowing the press keeps the button from emitting a click; only the left button arms a
    // drag.
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            pressed_ = button;
            pressAt_ = mouse->position().toPoint();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The drag starts only once the cursor has moved at least the platform's drag distance,
        // measured as a Manhattan length, from the press.
        if (pressed_ == button && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - pressAt_).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Disarmed before the drag starts so that further moves cannot start a second drag.
            pressed_ = nullptr;
            startButtonDrag(button);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
    // A release or double-click without enough movement disarms the button and is swallowed too.
    case QEvent::MouseButtonDblClick:
        pressed_ = nullptr;
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void Tpic::dragEnterEvent(QDragEnterEvent* event) {
    // Entering answers as moving over the panel does.
    dragMoveEvent(event);
}

void Tpic::dragMoveEvent(QDragMoveEvent* event) {
    kelu::guarded([&] {
        if (!Image1DragOver(event->source())) {
            event->ignore();
            return;
        }
        // A panel button reports a move; a tree item reports a copy, matching the drop below.
        event->setDropAction(treeOf(event->source()) ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    });
}

void Tpic::dropEvent(QDropEvent* event) {
    kelu::guarded([&] {
        QObject* source = event->source();
        if (!Image1DragOver(source)) {
            event->ignore();
            return;
        }
        // Copy: the tree keeps its item.
        event->setDropAction(treeOf(source) ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
        Image1DragDrop(source, event->position().toPoint());
    });
}

} // namespace kelu::client
