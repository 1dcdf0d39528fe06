#pragma once

#include "client/foundation/captions/Tf_ShowModalBasic.h"

class QLabel;
class QProgressBar;

namespace kelu::client {

// The preparing-data window shown while screens set up and open their data.
class Tf_repare : public Tf_ShowModalBasic {
    Q_OBJECT
public:
    explicit Tf_repare(QWidget* parent = nullptr);

    QLabel* Panel1;
    QProgressBar* Animate1;

    void startAnimation();

protected:
    void hideEvent(QHideEvent* event) override; // stops the animation
};

// The one preparing-data window, or nullptr before the first ShowPreparing.
Tf_repare* f_repare();
// Shows the window and paints it at once (the work that follows blocks the
// event loop); creates it the first time.
void ShowPreparing();
// Hides it (the screens call this once their data is open).
void HidePreparing();
// Frees it (when the main window closes).
void FreePreparing();

} // namespace kelu::client
