#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace kelu::data {

// What the program needs to know of one table to write to it.
struct TableInfo {
    QString name;           // as the database spells it
    QStringList columns;    // in the table's order
    QStringList types;      // each column's type as the database names it
    QStringList primaryKey; // in the key's order; empty without one
    // Triggers may change a row after the statement that wrote it.
    bool rewritesRows = false;
    // Every insert into it writes its row or fails: no rule or row trigger
    // may drop or redirect it, so its count needs no look before a commit.
    bool insertsLand = false;
    bool operator==(const TableInfo&) const = default;
};

// The tables one connection has looked up, kept so that a save does not ask
// the database's catalogue every time. Only tables found are kept: a table
// missing now may be created by another workstation at any moment.
class TableCatalogue {
public:
    // What is kept under a name as a statement would write it: unquoted
    // names without regard to case, quoted ones exactly.
    std::shared_ptr<const TableInfo> find(const QString& asked) const;
    void keep(const QString& asked, std::shared_ptr<const TableInfo> info);
    // Forgets the table, under every name it was asked by.
    void forget(const QString& tableName);
    void clear() { tables_.clear(); }

private:
    static QString key(const QString& asked);

    QHash<QString, std::shared_ptr<const TableInfo>> tables_;
};

} // namespace kelu::data
