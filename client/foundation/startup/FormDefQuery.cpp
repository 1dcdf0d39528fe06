/*
 * Reads screen definitions from the form and sql tables over the system connection. One shared
 * query object is closed, given a new statement and parameters, and opened again for each lookup,
 * so each lookup replaces what the previous one left in it. OpenFormSqlQuery instead returns a
 * query of its own. ReopenDataSet keeps the data set's connection and ignores data errors.
 */
#include "client/foundation/startup/FormDefQuery.h"

#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"

namespace kelu::client {

using kelu::data::DataSet;

namespace {

// The left join keeps forms whose sqlid matches no sql row. The join syntax comes from the
// connection's dialect.
QString definitionSelect(kelu::data::Connection& c) {
    return "select f.name,f.type,f.control,f.conid,s.sql,f.sqlid from " +
           c.dialect().leftJoin("form f", "sql s", "f.sqlid=s.id") + " ";
}

} // namespace

// The query is created on first use and never deleted.
DataSet& FormDefQuery() {
    // Lives until the program ends, like the screens that read it.
    static DataSet* query = [] {
        auto* q = new DataSet;
        q->setObjectName("FormDefQuery");
        return q;
    }();
    return *query;
}

void OpenFormDefinition(const QString& formName, const QString& formType) {
    DataSet& q = FormDefQuery();
    q.close();
    // SysConnect throws a DataError when no data module exists. The shared query is then left
    // closed.
    kelu::data::Connection& c = SysConnect();
    q.setConnection(&c);
    q.setCommandText(definitionSelect(c) + "where f.name=:name and f.type=:type");
    q.setParamValue("name", formName);
    q.setParamValue("type", formType);
    q.open();
}

void OpenFormDefinitionByName(const QString& formName) {
    DataSet& q = FormDefQuery();
    q.close();
    kelu::data::Connection& c = SysConnect();
    q.setConnection(&c);
    q.setCommandText(definitionSelect(c) + "where f.name=:name");
    q.setParamValue("name", formName);
    OpenOrExecute(q);
}

std::unique_ptr<DataSet> OpenFormSqlQuery(const QString& formName) {
    auto q = std::make_unique<DataSet>();
    q->setConnection(&SysConnect());
    // This is a plain inner join, unlike definitionSelect, so only controls with a matching sql
    // row are returned.
    q->setCommandText("select f.control,f.conid,s.id,s.sql from form f,sql s where f.sqlid=s.id"
                      " and f.name=:name");
    q->setParamValue("name", formName);
    OpenOrExecute(*q);
    return q;
}

void ReopenDataSet(DataSet& dataSet, const QString& sql) {
    dataSet.close();
    dataSet.setCommandText(sql);
    // Only DataError is caught. Any other exception from open still propagates to the caller.
    try {
        dataSet.open();
    } catch (const kelu::data::DataError&) {
        // The caller looks at active() where it matters.
    }
}

} // namespace kelu::client
