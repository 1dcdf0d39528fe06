/*
 * A small non-modal "preparing data" window, created lazily as one instance held by a QPointer and
 * driven by free functions. ShowPreparing creates the window when needed, shows it, puts the
 * progress bar into busy mode and repaints at once. Hiding the window resets the bar to a stopped
 * state, and FreePreparing deletes the window.
 */
#include "client/foundation/mainwindow/Tf_repare.h"

#include "client/foundation/captions/ClientFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace kelu::client {

namespace {

QPointer<Tf_repare>& instance() {
    // The QPointer goes null when the window is deleted, so ShowPreparing builds a new one after
    // FreePreparing or after any other deletion.
    static QPointer<Tf_repare> window;
    return window;
}

} // namespace

Tf_repare::Tf_repare(QWidget* parent)
    : Tf_ShowModalBasic(parent),
      Panel1(new QLabel(QStringLiteral("正在準備數據,請稍後............."))),
      Animate1(new QProgressBar) {
    setObjectName("f_repare");
    setWindowTitle(QStringLiteral("正在準備數據,請稍後"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(373, 64);
    setModal(false);

    Panel1->setObjectName("Panel1");
    Panel1->setProperty("captionClass", "TPanel");
    Panel1->setFont(MingFont(16));
    Panel1->setAlignment(Qt::AlignCenter);
    Animate1->setObjectName("Animate1");
    Animate1->setTextVisible(false);
    Animate1->setFixedSize(48, 16);
    // A range of 0..1 draws a still bar; startAnimation switches to 0..0, which QProgressBar draws
    // as a busy indicator.
    Animate1->setRange(0, 1);

    auto* panel = new QWidget;
    panel->setObjectName("PanelBack");
    panel->setAutoFillBackground(true);
    panel->setStyleSheet("#PanelBack { background-color: #808000; } QLabel { color: #800080; }");
    auto* row = new QHBoxLayout(panel);
    row->addWidget(Animate1);
    row->addWidget(Panel1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

void Tf_repare::startAnimation() {
    Animate1->setRange(0, 0);
}

void Tf_repare::hideEvent(QHideEvent* event) {
    // The bar is put back to a still range on every hide, so the next show starts from a stopped
    // bar until startAnimation runs.
    Animate1->setRange(0, 1);
    Tf_ShowModalBasic::hideEvent(event);
}

Tf_repare* f_repare() {
    return instance().data();
}

void ShowPreparing() {
    if (!instance()) instance() = new Tf_repare;
    Tf_repare* w = instance();
    w->show();
    w->startAnimation();
    w->repaint();
}

void HidePreparing() {
    if (instance()) instance()->hide();
}

void FreePreparing() {
    // Deleting through data() nulls the QPointer, so a later HidePreparing or f_repare sees
    // nothing, and ShowPreparing creates a fresh window.
    delete instance().data();
}

} // namespace kelu::client
