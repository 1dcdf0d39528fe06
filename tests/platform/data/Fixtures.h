#pragma once

#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

namespace kelu::test {

// For tests that run the event loop: the data tests have no application.
inline void ensureCoreApplication() {
    static int argc = 1;
    static char name[] = "data_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A small item table with a primary key, and a table without one.
inline void createItems(kelu::data::Connection& db, int rows = 5) {
    const auto& d = db.dialect();
    db.execute("create table item (item_code varchar(20) primary key, item_name varchar(40), "
               "qty float, created " +
               d.dateTimeType() + ", picture " + d.blobType() + ", note " + d.textType() + ")");
    db.execute("create table note (line integer, body varchar(40))");
    for (int i = 1; i <= rows; ++i) {
        db.execute("insert into item (item_code, item_name, qty, created) values (:c, :n, :q, "
                   ":d)",
                   {{"c", QStringLiteral("A%1").arg(i, 3, 10, QChar('0'))},
                    {"n", QStringLiteral("Item %1").arg(i)},
                    {"q", i * 1.5},
                    {"d", QDateTime(QDate(2024, 1, i), QTime(8, 30))}});
        db.execute("insert into note (line, body) values (:l, :b)",
                   {{"l", i}, {"b", QStringLiteral("note %1").arg(i)}});
    }
}

// The item table of createItems, three rows, open in ds by item code.
class OpenItemsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        createItems(db(), 3);
        ds.setConnection(&db());
        ds.setCommandText("select * from item order by item_code");
        ds.open();
    }
    kelu::data::DataSet ds;
};

} // namespace kelu::test
