#pragma once

#include <QString>

class QObject;

namespace kelu::client {

// The user's rights to change a document's status on one screen: approve
// (opop, status "OP"), cancel an approval (naop, "NA") and audit (fpop, "FP").
// None is held until a screen grants it.
struct ApprovalRights {
    bool approve = false;
    bool cancel = false;
    bool audit = false;

    static ApprovalRights all() { return {true, true, true}; }
    // Whether the right to give a document this status is held.
    bool allows(const QString& status) const;
};

// A screen that shows documents and knows the user's approval rights there.
class ApprovalRightsHolder {
public:
    virtual ~ApprovalRightsHolder() = default;
    virtual ApprovalRights approvalRights() const = 0;
};

// The rights for a dataset: those of the first of it and its owners that
// knows them; none without one, so that no status is changed where no screen
// granted it.
ApprovalRights ApprovalRightsOf(const QObject* dataSet);

// True when the rights allow the status; otherwise says which right the user
// lacks.
bool CheckApprovalRight(const ApprovalRights& rights, const QString& status);

// Says that the user's rights row could not be read, so that the buttons it
// governs are off for now.
void SayRightsUnreadable(const QString& error);

} // namespace kelu::client
