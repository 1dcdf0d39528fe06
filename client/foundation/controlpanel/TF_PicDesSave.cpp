// The designer's save: the user's rows of the panel index replaced by the
// buttons now on the panel, in one transaction.
#include "client/foundation/captions/CaptionLanguage.h"
#include "client/foundation/controlpanel/TF_PicDes.h"
#include "client/foundation/controlpanel/TWkColorButton.h"
#include "client/foundation/controlpanel/Tpic.h"
#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/OwnTransaction.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>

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

// A caption as the panel shows it: its lines, without the line break the
// designer puts after the last one.
QString shownCaption(const QString& stored) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = stored.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

// The column the panel reads its captions from in the caption language;
// empty in field-name mode, where the button shows its name.
QString captionColumn() {
    switch (currentCaptionLanguage()) {
    case CaptionLanguage::Simplified:
        return QStringLiteral("simpmcaption");
    case CaptionLanguage::English:
        return {};
    case CaptionLanguage::Traditional:
        break;
    }
    return QStringLiteral("MenuCaption");
}

} // namespace

void TF_PicDes::BitBtn3Click() {
    TSysDataModule* module = SysDataModule();
    const QString userCode = module->userCode().trimmed();
    Connection& db = *module->SysConnect;
    // Deleting the old rows and writing the new ones stand or fall together:
    // a failed insert must not leave the user without his buttons.
    try {
        kelu::data::OwnTransaction transaction(db);
        // The rows as they are now, also when another designer saved since.
        Q_SysConBtn->requery();
        const kelu::data::Field* user = Q_SysConBtn->fieldByName("usercode");
        const kelu::data::Field* name = Q_SysConBtn->fieldByName("MenuName");
        // What the panel does not change (the other language's caption,
        // columns a site added) is carried over to the button's new row.
        QHash<QString, QVariantList> kept;
        for (int n = Q_SysConBtn->recordCount(); n >= 1; --n) {
            Q_SysConBtn->setRecNo(n);
            if (user->asString().trimmed().compare(userCode, Qt::CaseInsensitive) != 0) continue;
            QVariantList values;
            for (int f = 0; f < Q_SysConBtn->fieldCount(); ++f)
                values.append(Q_SysConBtn->field(f)->value());
            kept.insert(name->asString().trimmed().toLower(), values);
            Q_SysConBtn->deleteRecord();
        }
        Q_SysConBtn->updateBatch();
        writeButtons(kept);
        Q_SysConBtn->updateBatch();
        transaction.commit();
    } catch (...) {
        try {
            Q_SysConBtn->cancelBatch();
            Q_SysConBtn->requery();
        } catch (...) {
        }
        throw;
    }
}

void TF_PicDes::writeButtons(const QHash<QString, QVariantList>& kept) {
    const QString userCode = SysDataModule()->userCode().trimmed();
    auto set = [this](const char* field, const QVariant& value) {
        Q_SysConBtn->fieldByName(QLatin1String(field))->setValue(value);
    };
    const QString shownColumn = captionColumn();
    for (TWkColorButton* button : panel_.Buttons()) {
        Q_SysConBtn->append();
        const auto old = kept.constFind(button->objectName().trimmed().toLower());
        if (old != kept.constEnd()) {
            for (int f = 0; f < Q_SysConBtn->fieldCount() && f < old->size(); ++f)
                Q_SysConBtn->field(f)->setValue(old->at(f));
            // Only a caption the user changed is written, into the column it
            // was shown from.
            if (!shownColumn.isEmpty()) {
                kelu::data::Field* shown = Q_SysConBtn->fieldByName(shownColumn);
                if (shownCaption(shown->asString()) != shownCaption(button->captionText()))
                    shown->setValue(button->captionText());
            }
        } else {
            // A new button has no caption of the other language yet: both
            // get the one typed, so that no mode shows it blank.
            set("MenuCaption", button->captionText());
            set("simpmcaption", button->captionText());
        }
        set("usercode", userCode);
        set("CurIndex", panelIndex_);
        set("MenuName", button->objectName());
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
