#pragma once

// Small helpers of the parameter panel's source files.

#include "platform/data/Types.h"

#include <QApplication>
#include <QString>

namespace kelu::client::panel {

// The hourglass while a lookup or a run goes on.
struct WaitCursor {
    explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor) {
        QApplication::setOverrideCursor(shape);
    }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

inline bool isDate(const kelu::data::Param& p) {
    return p.type == kelu::data::FieldType::Date || p.type == kelu::data::FieldType::DateTime;
}

// A parameter's name without its "@", as the panel's control names use it.
inline QString bare(const QString& parameterName) {
    return parameterName.startsWith('@') ? parameterName.mid(1) : parameterName;
}

} // namespace kelu::client::panel
