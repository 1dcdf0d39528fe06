/*
 * Builds the module-group buttons of a toolbar from the rows of SysMenuGroup, using the caption
 * column that matches the language in the settings. LoadGroupImages first fills the picture list
 * from the numbered bitmaps beside the program, and BuildGroupButtons then adds one action per
 * row, inserting each at the left end of the bar. Nothing is built until both the bar and the
 * connection have been set. A click is passed on through the bar's own actionTriggered signal, so
 * whatever handler is connected there decides what a button does.
 */
#include "client/foundation/controlpanel/TWkControl.h"

#include "client/foundation/captions/CaptionLanguage.h"
#include "client/foundation/controlpanel/ControlPanelPictures.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/settings/Registry.h"

#include <QAction>
#include <QBitmap>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QToolBar>

namespace kelu::client {

using kelu::data::DataSet;

TWkControl::TWkControl(QObject* owner) : QObject(owner) {}

TWkControl::~TWkControl() = default;

void TWkControl::setMenu(QMenuBar* menu) {
    // A null menu keeps the previous one.
    if (menu) menu_ = menu;
}

QString TWkControl::ReadLanguage() const {
    return ReadRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey, "Language");
}

void TWkControl::LoadGroupImages(int count) {
    images_.clear();
    for (int n = 1; n <= count; ++n) {
        const QString path = GetExeDir() + "/pic/" + QString::number(n) + ".bmp";
        // A missing or unreadable file leaves no gap, so the next existing bitmap takes its list
        // position: with only pic/2.bmp present, images_[0] is that file.
        if (!QFileInfo(path).isFile()) continue;
        QImage image;
        if (!image.load(path, "BMP")) continue;
        // Bitmaps have no alpha: the lower-left pixel's colour is see-through.
        QPixmap picture = QPixmap::fromImage(image);
        picture.setMask(QBitmap::fromImage(
            image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
        images_.append(picture);
    }
}

void TWkControl::BuildGroupButtons() {
    if (!controlBar_ || !connect_) return;
    QString sql;
    switch (captionLanguageFromCode(ReadLanguage().trimmed().toLower())) {
    case CaptionLanguage::Simplified:
        sql = "select mode,simpgname as groupname,ord from SysMenuGroup order by ord";
        break;
    case CaptionLanguage::English:
        // English has no caption column, so the mode code itself serves as the caption.
        sql = "select mode,mode groupname, ord from SysMenuGroup order by ord";
        break;
    case CaptionLanguage::Traditional:
        sql = "select mode,groupname,ord from SysMenuGroup order by ord";
        break;
    }
    DataSet query;
    query.setConnection(connect_.data());
    query.setCommandText(sql);
    query.open();
    // With no rows, no buttons are added and the picture list keeps its earlier contents.
    if (query.isEmpty()) return;

    const int count = query.recordCount();
    LoadGroupImages(count);
    // Walking backwards and always inserting at the left end leaves the
    // modules in ord order, the first one carrying the highest index.
    for (int k = 0; k < count; ++k) {
        // Record numbers run from count down to 1. With count 3, record 3 gets data 1 and goes in
        // first, record 2 gets data 2 left of it, and record 1 gets data 3 at the far left.
        query.setRecNo(count - k);
        const QString caption = query.fieldByName("groupname")->asString().trimmed();
        auto* button = new QAction(caption, controlBar_);
        button->setObjectName(query.fieldByName("mode")->asString().trimmed());
        button->setToolTip(caption);
        button->setData(k + 1);
        // images_[k] goes with the k-th record counted from the end, so images_[0] belongs to the
        // rightmost button. A plain tile receives the row's zero-based position in ord order.
        button->setIcon(k < images_.size() ? QIcon(images_[k])
                                           : QIcon(PlainGroupPicture(caption, count - k - 1)));
        const QList<QAction*> present = controlBar_->actions();
        // Inserting before the current first action puts the new button at the left end; on an
        // empty bar, null appends it. Actions already on the bar end up to the right of every
        // group button.
        controlBar_->insertAction(present.isEmpty() ? nullptr : present.first(), button);
    }
}

void TWkControl::GroupButtonClick(QAction* button) {
    // Emitting the bar's signal runs its handlers as if the action had been triggered there. Once
    // the bar is gone the QPointer reads null and nothing happens.
    if (controlBar_) emit controlBar_->actionTriggered(button);
}

} // namespace kelu::client
