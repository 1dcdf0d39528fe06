/*
 * Installs Qt's own translation for the caption language and keeps at most one installed. The
 * previous translator is removed and deleted first, then the zh_TW or zh_CN qtbase file is loaded
 * from Qt's translations directory.
 */
#include "client/foundation/captions/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace kelu::client {

namespace {

QPointer<QTranslator>& installed() {
    // A QPointer clears itself when its translator is deleted, here or with the application that
    // parents it.
    static QPointer<QTranslator> translator;
    return translator;
}

} // namespace

QString ApplyQtTranslations(CaptionLanguage language) {
    if (QTranslator* old = installed().data()) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    QString name;
    switch (language) {
    case CaptionLanguage::Traditional:
        name = QStringLiteral("qtbase_zh_TW");
        break;
    case CaptionLanguage::Simplified:
        name = QStringLiteral("qtbase_zh_CN");
        break;
    case CaptionLanguage::English:
        // The old translator is already gone, so Qt's English texts show.
        return {};
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // installed() is already null, since deleting the old translator cleared the QPointer.
        delete translator;
        return {};
    }
    QCoreApplication::installTranslator(translator);
    installed() = translator;
    return name;
}

QString ApplyQtTranslations() {
    return ApplyQtTranslations(currentCaptionLanguage());
}

} // namespace kelu::client
