/*
 * Caches one connection's table descriptions under a normalised name: unquoted names are
 * lowercased and quoted ones are kept exactly. find and keep both normalise the asked name, while
 * forget matches on the stored table name.
 */
#include "platform/data/TableCatalogue.h"

namespace kelu::data {

QString TableCatalogue::key(const QString& asked) {
    const QString name = asked.trimmed();
    // A name opened by a quote character keeps its case, so "Orders" (unquoted) and orders share a
    // key, but the quoted form does not.
    const bool quoted =
        name.size() >= 2 && (name.front() == '"' || name.front() == '[' || name.front() == '`');
    return quoted ? name : name.toLower();
}

std::shared_ptr<const TableInfo> TableCatalogue::find(const QString& asked) const {
    return tables_.value(key(asked));
}

void TableCatalogue::keep(const QString& asked, std::shared_ptr<const TableInfo> info) {
    if (info) tables_.insert(key(asked), std::move(info));
}

void TableCatalogue::forget(const QString& tableName) {
    tables_.removeIf([&](const auto& entry) {
        // Matching on the info's own name drops every key that led to the table, e.g. both
        // "ORDERS" and its quoted spelling.
        return entry.value()->name.compare(tableName, Qt::CaseInsensitive) == 0;
    });
}

} // namespace kelu::data
