#pragma once

#include <QString>
#include <memory>

namespace kelu::data {
class DataSet;
}

namespace kelu::client {

// The screen definition opened last: the rows of tables form and sql of one
// form name, with the columns name, type, control, conid, sql, sqlid. One
// object for the whole run; every dispatch and every entry screen reopens it,
// so a screen that reads it later reads the definition opened last.
kelu::data::DataSet& FormDefQuery();

// Reopens FormDefQuery for a form name and type; errors propagate.
void OpenFormDefinition(const QString& formName, const QString& formType);
// Reopens it for a form name alone ("d" + name for detail definitions); a
// failing open runs the statement as a command instead.
void OpenFormDefinitionByName(const QString& formName);

// A new query over the controls of a form that have a statement (control,
// conid, id, sql); the caller owns it.
std::unique_ptr<kelu::data::DataSet> OpenFormSqlQuery(const QString& formName);

// Close, set the statement, open; an error in opening is ignored.
void ReopenDataSet(kelu::data::DataSet& dataSet, const QString& sql);
inline void ReopenQuery(kelu::data::DataSet& dataSet, const QString& sql) {
    ReopenDataSet(dataSet, sql);
}
inline void OpenQuerySql(kelu::data::DataSet& dataSet, const QString& sql) {
    ReopenDataSet(dataSet, sql);
}

} // namespace kelu::client
