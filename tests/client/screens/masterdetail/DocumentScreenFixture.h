#pragma once

// Document screens opened the way a user opens them: the browse screen of a
// form, then its entry screen over one row.

#include "client/foundation/mainwindow/Tmain.h"
#include "client/screens/browse/TF_insert.h"
#include "tests/client/screens/ScreenFixture.h"

#include <memory>

namespace kelu::client {
class Tf_moduleinsert;
}

namespace kelu::test {

class DocumentScreenTest : public ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the browse screen of the form, moves to the row whose first key
    // column has the value (when given) and opens its entry screen in the
    // mode ("insert", "edit" or "" for view).
    kelu::client::Tf_singbasic* openEntry(const QString& form, const QString& type,
                                          const QString& mode, const QString& keyField = {},
                                          const QString& key = {});
    template <class T>
    T* open(const QString& form, const QString& type, const QString& mode,
            const QString& keyField = {}, const QString& key = {}) {
        return qobject_cast<T*>(openEntry(form, type, mode, keyField, key));
    }
    // Adds a definition row, with its statement when sql is given.
    void addControl(const QString& form, const QString& type, const QString& control,
                    const QString& conid, const QString& sql = {}, int id = 0);
    // A new purchase order with its supplier, the detail grid entered.
    kelu::client::Tf_moduleinsert* newOrder();
    int count(const QString& sql, const kelu::data::Params& params = {});
    // A detail line typed into the screen's grid dataset.
    static void addLine(kelu::client::Tf_moduleinsert* s, const QString& item, int qty);
    // The stored lines of a purchase order.
    int lines(const QString& po);
    // A trigger that refuses inserts (or op: "delete", "update") on the
    // table, and its removal.
    void refuseInserts(const QString& table, const QString& op = "insert");
    void allowInserts(const QString& table);

    std::unique_ptr<kelu::client::Tmain> main;
    kelu::client::TF_insert* browse = nullptr;
};

} // namespace kelu::test
