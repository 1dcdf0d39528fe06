/*
 * Fixture shared by the field-screen tests. poLines() builds a new query under the member widget
 * form, with the connection, statement, user names and sql id 151 already set. definitions() reads
 * the admin's SysCustDefineField rows for sql id 151 in id order, each as its four trimmed values
 * joined by '|'. Each call to poLines() gives an independent query, so a test can open a second
 * one to see what an earlier one stored.
 */
#pragma once

// A screen dataset over the demo's purchase-order lines, labelled from the
// demo's captions (qty 數量, price 單價), owned by a captioned form.

#include "client/foundation/dataset/TWkADOQuery.h"
#include "tests/client/screens/ScreenFixture.h"

#include <QWidget>
#include <memory>

namespace kelu::test {

class PoLinesTest : public ScreenTest {
protected:
    static constexpr const char* kStatement =
        "select po_no,line,item_code,qty,price,reqdate from podetail order by po_no,line";

    std::unique_ptr<kelu::client::TWkADOQuery> poLines() {
        auto q = std::make_unique<kelu::client::TWkADOQuery>(&form);
        q->setObjectName("q_d");
        q->setTableName("q_d");
        q->setFontName("dfpo");
        q->setConnection(&db());
        q->setCommandText(kStatement);
        q->setBeWhere(kStatement);
        q->setUserName("admin");
        q->setCurUser("admin");
        q->setSqlId("151");
        return q;
    }
    QStringList definitions() {
        kelu::data::DataSet q;
        q.setConnection(&db());
        q.setCommandText("select CustorStr,CustorStrCap,CustorEhStr,CustorChStr from "
                         "SysCustDefineField where usercode='admin' and sqlid=151 order by id");
        q.open();
        QStringList rows;
        // One string per stored row: its four columns are trimmed and then joined, for example
        // "a|b|c|d".
        for (q.first(); !q.eof(); q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << q.field(i)->asString().trimmed();
            rows << values.join('|');
        }
        return rows;
    }

    // The parent of every query from poLines(). It lives as long as the fixture, which outlasts
    // the queries held by a test body.
    QWidget form;
};

} // namespace kelu::test
