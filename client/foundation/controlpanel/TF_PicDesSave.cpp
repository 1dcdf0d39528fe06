// The designer's save: the user's rows of the panel index replaced by the
// buttons now on the panel, in one transaction.
#include "client/foundation/controlpanel/TF_PicDes.h"
#include "client/foundation/controlpanel/TWkColorButton.h"
#include "client/foundation/controlpanel/Tpic.h"
#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"

#include <QBuffer>

namespace kelu::client {

using kelu::data::Connection;

namespace {

QVariant bitmapOf(const QPixmap& glyph) {
    if (glyph.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    glyph.save(&buffer, "BMP");
    return bytes;
}

} // namespace

void TF_PicDes::BitBtn3Click() {
    TSysDataModule* module = SysDataModule();
    const QString userCode = module->userCode().trimmed();
    Connection& db = *module->SysConnect;
    // Deleting the old rows and writing the new ones stand or fall together:
    // a failed insert must not leave the user without his buttons.
    const bool own = db.beginTransIfNone();
    try {
        // The rows as they are now, also when another designer saved since.
        Q_SysConBtn->requery();
        const kelu::data::Field* user = Q_SysConBtn->fieldByName("usercode");
        for (int n = Q_SysConBtn->recordCount(); n >= 1; --n) {
            Q_SysConBtn->setRecNo(n);
            if (user->asString().trimmed().compare(userCode, Qt::CaseInsensitive) == 0)
                Q_SysConBtn->deleteRecord();
        }
        Q_SysConBtn->updateBatch();
        writeButtons();
        Q_SysConBtn->updateBatch();
        if (own) db.commitTrans();
    } catch (...) {
        if (own && db.inTransaction()) {
            try {
                db.rollbackTrans();
            } catch (...) {
                // The first error is the one to report.
            }
        }
        try {
            Q_SysConBtn->cancelBatch();
            Q_SysConBtn->requery();
        } catch (...) {
        }
        throw;
    }
}

void TF_PicDes::writeButtons() {
    const QString userCode = SysDataModule()->userCode().trimmed();
    auto set = [this](const char* field, const QVariant& value) {
        Q_SysConBtn->fieldByName(QLatin1String(field))->setValue(value);
    };
    for (TWkColorButton* button : panel_.Buttons()) {
        Q_SysConBtn->append();
        set("usercode", userCode);
        set("CurIndex", panelIndex_);
        set("MenuName", button->objectName());
        set("MenuCaption", button->captionText());
        set("Btnleft", button->x());
        set("Btnright", button->y());
        set("Btnwide", button->width());
        set("Btnheight", button->height());
        set("Btnenabled",
            HasRight(button->objectName()) ? QStringLiteral("True") : QStringLiteral("False"));
        set("Btnpic", bitmapOf(button->glyph()));
        Q_SysConBtn->post();
    }
}

} // namespace kelu::client
