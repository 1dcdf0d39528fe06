/*
 * Keeps one process-wide hash from form type to screen factory, built on first use; registering a
 * type again replaces its factory.
 */
#include "client/foundation/mainwindow/ScreenRegistry.h"

#include <QHash>

namespace kelu::client {

namespace {

QHash<QString, ScreenFactory>& factories() {
    static QHash<QString, ScreenFactory> map;
    return map;
}

} // namespace

void ScreenRegistry::registerType(const QString& formType, ScreenFactory factory) {
    factories().insert(formType, std::move(factory));
}

void ScreenRegistry::unregisterType(const QString& formType) {
    factories().remove(formType);
}

const ScreenFactory* ScreenRegistry::find(const QString& formType) {
    const auto it = factories().constFind(formType);
    // The pointer points into the hash, so hold it only until the registry next changes.
    return it == factories().constEnd() ? nullptr : &it.value();
}

QStringList ScreenRegistry::types() {
    QStringList out = factories().keys();
    // Sorted, since hash order is arbitrary.
    out.sort();
    return out;
}

void ScreenRegistry::clear() {
    factories().clear();
}

} // namespace kelu::client
