/*
 * Maps document statuses to the approval rights needed to set them. A dataset's rights are found
 * by walking its QObject parents to the first ApprovalRightsHolder. Warnings are shown when a
 * right is missing or the rights could not be read.
 */
#include "client/screens/approval/ApprovalRights.h"

#include "client/screens/approval/DocumentStatus.h"
#include "platform/gui/MessageService.h"

#include <QObject>

namespace kelu::client {

bool ApprovalRights::allows(const QString& status) const {
    // An unknown or empty status matches no branch and is refused.
    if (status == QLatin1String(kStatusApproved)) return approve;
    if (status == QLatin1String(kStatusNotApproved)) return cancel;
    if (status == QLatin1String(kStatusAudited)) return audit;
    return false;
}

ApprovalRights ApprovalRightsOf(const QObject* dataSet) {
    // dynamic_cast, because a holder need not be a QObject. The first holder up the chain wins,
    // and none means all rights are false.
    for (const QObject* o = dataSet; o; o = o->parent())
        if (const auto* holder = dynamic_cast<const ApprovalRightsHolder*>(o))
            return holder->approvalRights();
    return {};
}

bool CheckApprovalRight(const ApprovalRights& rights, const QString& status) {
    if (rights.allows(status)) return true;
    // The audit wording is the default, so a message for any other status speaks of auditing.
    QString what = QStringLiteral("審核單據");
    if (status == QLatin1String(kStatusApproved)) what = QStringLiteral("批準單據");
    if (status == QLatin1String(kStatusNotApproved)) what = QStringLiteral("取消單據的批準");
    kelu::MessageService::instance().showMessage(QStringLiteral("你沒有%1的權限......").arg(what),
                                                 kelu::MessageService::Warning);
    return false;
}

void SayRightsUnreadable(const QString& error) {
    kelu::MessageService::instance().showMessage(
        QStringLiteral("讀不出你在這個畫面的使用權限，需要權限的按鈕都已停用或隱藏。"
                       "請稍後重新開啟畫面，或聯系系統管理員。\n%1")
            .arg(error),
        kelu::MessageService::Warning);
}

} // namespace kelu::client
