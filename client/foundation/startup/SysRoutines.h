#pragma once

// The routines the client's screens share: reading a screen definition, the
// "prim" split of a stored statement, the table of a statement, system SQL,
// and (through the headers below) captions, grids and settings.

#include "client/foundation/captions/Captions.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/startup/SettingsRoutines.h"

#include <QString>

namespace kelu::data {
class DataSet;
}

namespace kelu::client {

// Values of the first definition row whose control is `control` (compared
// trimmed, without regard to case), trimmed; empty when there is none. The
// dataset's cursor does not move.
QString GetControlConId(kelu::data::DataSet& query, const QString& control);
QString GetControlSqlId(kelu::data::DataSet& query, const QString& control);
inline QString GetControlSqlId2(kelu::data::DataSet& query, const QString& control) {
    return GetControlSqlId(query, control);
}
QString GetControlSql(kelu::data::DataSet& query, const QString& control);

// A stored statement may end with the word "prim" and its key fields. The
// word is found as a whole word outside quoted text; the statement keeps its
// own text. Before: everything ahead of the word (the whole text without
// one). After: everything behind it, untrimmed; without the word it reports
// "窗體參數錯誤,請檢查......" and returns an empty text.
QString SqlBeforePrim(const QString& text);
QString SqlAfterPrim(const QString& text);

// The table a statement reads: the text between its "from" and its first
// "where" (else "order", else "group"), trimmed; empty without a "from".
QString GetSqlTableName(const QString& sql);
QString GetSqlTableName(const kelu::data::DataSet& query);

// The logged-in user's code, trimmed (empty before the login).
QString CurrentUserCode();

// Gives a TWkADOQuery-like target the user code and the sqlid of `control`.
template <class Target>
void AssignUserAndSqlId(kelu::data::DataSet& query, Target& target, const QString& control) {
    target.setCurUser(CurrentUserCode());
    target.setSqlId(GetControlSqlId(query, control));
}

// Runs a statement on the shared connection; errors propagate.
void ExecSysSql(const QString& sql);

// Opens the dataset; when the open fails, runs its statement as a command
// instead (whose error then propagates). A statement that returns no rows
// has run once already and is not run again.
void OpenOrExecute(kelu::data::DataSet& query);

} // namespace kelu::client
