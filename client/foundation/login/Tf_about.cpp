/*
 * Builds the about box and makes its contact label act as a link. Widgets are placed by hand: a
 * 205 px picture on the left and text to its right. The event filter watches only the contact
 * label. It recolours the label on hover and, on a left click, opens a mailto URL through a
 * replaceable opener. Esc is swallowed, so the exit button is the way to close the box.
 */
#include "client/foundation/login/Tf_about.h"

#include "client/foundation/login/DialogPictures.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace kelu::client {

const QString Tf_about::kContactAddress = QStringLiteral("service@kelu.example.com");

namespace {

// The link colour of the desktop under the pointer.
constexpr QColor kHotLight{0, 102, 204};

// A function-local static, built on first use with the desktop handler; SetUrlOpenerForTesting
// swaps it.
Tf_about::UrlOpener& urlOpener() {
    static Tf_about::UrlOpener opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int pixelSize,
                  bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->adjustSize();
    return label;
}

} // namespace

Tf_about::UrlOpener Tf_about::SetUrlOpenerForTesting(UrlOpener opener) {
    UrlOpener previous = urlOpener();
    // An empty opener restores the desktop default, so urlOpener() is never empty and
    // Label6Click's call cannot throw bad_function_call. The previous opener is returned for the
    // caller to put back.
    urlOpener() = opener
                      ? std::move(opener)
                      : UrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    return previous;
}

Tf_about::Tf_about(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("f_about"));
    setWindowTitle(QStringLiteral("]"));
    setFixedSize(391, 300);
    setStyleSheet(QStringLiteral("Tf_about { background: #fbfcfe; }"));

    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setGeometry(0, 0, 205, 300);
    image1->setScaledContents(true);
    image1->setPixmap(AboutPicture(QSize(205, 300)));

    auto* maker = makeLabel(this, "Label1", QStringLiteral("科祿資訊系統"), 13, true);
    maker->setStyleSheet(QStringLiteral("color: #1b3f73;"));
    maker->move(391 - maker->width() - 14, 14);

    const QString heading = QStringLiteral("color: #12345f;");
    auto* label3 = makeLabel(this, "Label3", QStringLiteral("ENTERPRISE "), 16, true);
    auto* label4 = makeLabel(this, "Label4", QStringLiteral("RESOURCE "), 16, true);
    auto* label5 = makeLabel(this, "Label5", QStringLiteral("PLANING"), 16, true);
    int y = 62;
    for (QLabel* label : {label3, label4, label5}) {
        label->setStyleSheet(heading);
        label->move(224, y);
        y += 28;
    }

    auto* label2 = makeLabel(this, "Label2", QStringLiteral("VERSION (2002 1.0)"), 12);
    label2->setStyleSheet(QStringLiteral("color: #404a58;"));
    label2->move(224, 160);

    label6_ = makeLabel(this, "Label6", kContactAddress, 13);
    label6_->setCursor(Qt::PointingHandCursor);
    // Centred in the 186 px to the right of the picture, but at least 4 px from it: a 170 px label
    // goes to 205 + 8 = 213, and a 200 px one to 209.
    label6_->move(205 + qMax(4, (391 - 205 - label6_->width()) / 2), 204);
    label6_->installEventFilter(this);
    // The resting colour; Label6MouseLeave restores the same one.
    setContactColor(kelu::clMaroon);

    exit_ = new QPushButton(QStringLiteral("退出"), this);
    exit_->setObjectName(QStringLiteral("exit"));
    exit_->setGeometry(262, 250, 88, 28);
    // Not auto-default, so gaining focus does not make it the dialog's default button.
    exit_->setAutoDefault(false);
    connect(exit_, &QPushButton::clicked, this, &QDialog::accept);
}

void Tf_about::setContactColor(const QColor& color) {
    QPalette palette = label6_->palette();
    palette.setColor(QPalette::WindowText, color);
    label6_->setPalette(palette);
}

void Tf_about::Label6Click() {
    // The address comes from the label's text with mailto: in front; the opener's result is
    // ignored.
    urlOpener()(QUrl(QStringLiteral("mailto:") + label6_->text()));
}

void Tf_about::Label6MouseEnter() {
    setContactColor(kHotLight);
}

void Tf_about::Label6MouseLeave() {
    setContactColor(kelu::clMaroon);
}

bool Tf_about::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label6_) {
        switch (event->type()) {
        case QEvent::Enter:
            Label6MouseEnter();
            break;
        case QEvent::Leave:
            Label6MouseLeave();
            break;
        case QEvent::MouseButtonRelease:
            // Only a left release still inside the label counts, so pressing and then dragging off
            // the label opens nothing.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                label6_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                Label6Click();
            break;
        default:
            break;
        }
    }
    // Passed on in every case, so the label still receives its events.
    return QDialog::eventFilter(watched, event);
}

void Tf_about::keyPressEvent(QKeyEvent* event) {
    kelu::guarded([&] {
        // Only the exit button closes the box.
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    });
}

} // namespace kelu::client
