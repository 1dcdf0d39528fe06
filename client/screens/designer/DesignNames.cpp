/*
 * Checks a field name typed for INSERT before any control is made from it, showing a warning and
 * returning false at the first problem found.
 */
#include "client/screens/designer/DesignNames.h"

#include "platform/gui/MessageService.h"

#include <QRegularExpression>

namespace kelu::client {

bool CheckNewControlNames(const QString& fieldName, const QStringList& names,
                          const std::function<bool(const QString&)>& taken) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A parameter name keeps its leading "@".
    const QString bare = fieldName.startsWith('@') ? fieldName.mid(1) : fieldName;
    // For example, "@cust_no" is checked as "cust_no" and passes, while "2nd" or "a-b" fail.
    if (!plain.match(bare).hasMatch()) {
        MessageService::instance().showMessage(
            QStringLiteral("欄位名稱「%1」不能用作控件名稱：只能有英文字母、數字和底線，"
                           "且不以數字開頭。")
                .arg(fieldName),
            MessageService::Warning);
        return false;
    }
    // Names are checked in the given order, and only the first taken one is reported.
    for (const QString& name : names)
        if (taken(name)) {
            MessageService::instance().showMessage(
                QStringLiteral("已有名為「%1」的控件，請換一個欄位名稱。").arg(name),
                MessageService::Warning);
            return false;
        }
    return true;
}

} // namespace kelu::client
