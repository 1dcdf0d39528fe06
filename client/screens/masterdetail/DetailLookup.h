#pragma once

#include "client/foundation/dataset/LookupInto.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace kelu::data {
class Connection;
class DataSet;
} // namespace kelu::data

namespace kelu::client {

// The two operations of a detail grid that fill detail rows from statements
// of the screen definition: the typed-value lookup and the bill-of-materials
// explosion. Both work on the detail dataset's pending rows only.

// A statement with a condition added (sqltext::addCondition): the statement's
// own where condition bracketed and joined with it, ahead of group by and
// order by.
QString AddLookupCondition(const QString& statement, const QString& condition);

// Runs the lookup statement for the value typed into a detail row. The first
// column of the statement's select list is searched, with the typed value as
// a bound parameter; the statement's other parameters (":name" or ":d.name")
// take the same-named fields of the detail's current record. A statement that
// cannot even be probed throws; a search that fails to open gives a closed
// dataset.
std::unique_ptr<kelu::data::DataSet> OpenDetailLookup(kelu::data::Connection& connection,
                                                      const QString& statement,
                                                      kelu::data::DataSet& detail,
                                                      const QVariant& typed);

// Copies the found rows into the detail: the first fills the current record,
// each further one a record appended for it, and with several rows one more
// new record stays appended for the next entry. Pairs whose target or source
// is no field are skipped. Returns how many rows were found (0: none, the
// caller reports it).
int CopyLookupRows(kelu::data::DataSet& found, kelu::data::DataSet& detail,
                   const LookupInto& pairs);

// After a lookup that found nothing: the fields its pairs fill are emptied,
// all but the searched one, which keeps the typed text. No row then pairs a
// code with another item's values.
void ClearLookupTargets(kelu::data::DataSet& detail, const LookupInto& pairs,
                        const QString& searched);

// One value of an explosion pair: a column of the result row, or "a*b":
// column b times the quantity when a is the quantity field, column a times
// it when b is, else column a. Fractions stay; a whole-number target field
// rounds what it is given.
QVariant BomSourceValue(const kelu::data::DataSet& result, const QString& source,
                        const QString& quantityField, double quantity);

// Whether the detail's current record has the quantity field and no quantity in it.
bool QuantityMissing(const kelu::data::DataSet& detail, const QString& quantityField);

// Replaces the detail's current record by one appended record per result
// row, with the pairs filled from it. The exploded record goes, so the rows
// after it are renumbered. A failure part-way removes the records it added
// and leaves the exploded one in place. Returns the number of rows added.
int ExplodeDetailRow(kelu::data::DataSet& result, kelu::data::DataSet& detail,
                     const LookupInto& pairs, const QString& quantityField);

// Gives each parameter of the query the value of the same-named field of the
// detail's current record; a parameter that names no field throws.
void BindFromRecord(kelu::data::DataSet& query, const kelu::data::DataSet& record,
                    const QString& skip = QString());

} // namespace kelu::client
