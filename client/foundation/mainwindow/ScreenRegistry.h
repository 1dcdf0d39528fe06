#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kelu::client {

// What the dispatcher hands a screen factory.
struct ScreenRequest {
    QString formName; // the screen names itself after it (or "d" + it)
    QString formType;
    QString caption; // the menu item's or button's caption
    QString extra;   // handed through; empty
};

// Creates, sets up and shows the screen of one form type. The form
// definition (FormDefQuery) is open for the request when it runs.
using ScreenFactory = std::function<void(const ScreenRequest&)>;

// The screens the dispatcher can open, keyed by form type (compared exactly,
// with case). The screens library fills it at program start; a form type
// without a factory opens nothing.
class ScreenRegistry {
public:
    static void registerType(const QString& formType, ScreenFactory factory);
    static void unregisterType(const QString& formType);
    static const ScreenFactory* find(const QString& formType);
    static QStringList types();
    static void clear();
};

} // namespace kelu::client
