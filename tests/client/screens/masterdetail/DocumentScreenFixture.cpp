/*
 * Builds document screens the way a user reaches them: SetUp shows a main window, openEntry loads
 * a form definition, opens its browse screen in the MDI area, moves to a row and opens the entry
 * screen over it in the given mode, and TearDown deletes the entry screen before the main window.
 * Query helpers count stored rows. refuseInserts and allowInserts create and drop a single trigger
 * named kelu_refuse, so only one can exist at a time.
 */
#include "tests/client/screens/masterdetail/DocumentScreenFixture.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/screens/entry/Tf_singbasic.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "platform/data/Connection.h"
#include "platform/data/Field.h"

#include <QMdiArea>
#include <QMdiSubWindow>

using namespace kelu::client;

namespace kelu::test {

void DocumentScreenTest::SetUp() {
    ScreenTest::SetUp();
    // When the base setup skipped or failed, no main window is made, and the tests stop before
    // using one.
    if (IsSkipped() || HasFatalFailure()) return;
    main = std::make_unique<Tmain>();
    main->show();
}

void DocumentScreenTest::TearDown() {
    // The current entry screen is deleted first, then the main window, then the base teardown
    // runs.
    delete CurrentEntryScreen();
    main.reset();
    ScreenTest::TearDown();
}

Tf_singbasic* DocumentScreenTest::openEntry(const QString& form, const QString& type,
                                            const QString& mode, const QString& keyField,
                                            const QString& key) {
    OpenFormDefinition(form, type);
    OpenBrowseScreen(form, type, "caption of " + form);
    // The newest sub-window in creation order is the browse screen just opened; none, or another
    // widget type, leaves browse null.
    const auto subs = main->mdiArea->subWindowList(QMdiArea::CreationOrder);
    browse = subs.isEmpty() ? nullptr : qobject_cast<TF_insert*>(subs.last()->widget());
    if (!browse) return nullptr;
    // A key that isn't found opens no entry screen and gives nullptr.
    if (!keyField.isEmpty() && !browse->q_brow->locate(keyField, key)) return nullptr;
    if (mode == "insert")
        browse->TbinsertClick();
    else if (mode == "edit")
        browse->TbeditClick();
    else
        browse->tbcancelClick();
    return CurrentEntryScreen();
}

void DocumentScreenTest::addControl(const QString& form, const QString& type,
                                    const QString& control, const QString& conid,
                                    const QString& sql, int id) {
    if (!sql.isEmpty())
        db().execute("insert into sql (id,sql) values (:i,:s)", {{"i", id}, {"s", sql}});
    db().execute("insert into form (name,type,control,conid,sqlid) values (:n,:t,:c,:k,:i)",
                 {{"n", form},
                  {"t", type},
                  {"c", control},
                  {"k", conid.isEmpty() ? QVariant() : QVariant(conid)},
                  {"i", sql.isEmpty() ? QVariant() : QVariant(id)}});
}

Tf_moduleinsert* DocumentScreenTest::newOrder() {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "insert");
    if (!s) return nullptr;
    s->q_m->fieldByName("supp_code")->setValue("V001");
    // EXPECT rather than ASSERT, since gtest's fatal assertions can't return from a function that
    // returns a pointer.
    EXPECT_TRUE(s->dbgdEnter());
    return s;
}

int DocumentScreenTest::count(const QString& sql, const kelu::data::Params& params) {
    // A result QVariant can't convert to a number becomes 0.
    return scalar(sql, params).toInt();
}

void DocumentScreenTest::addLine(Tf_moduleinsert* s, const QString& item, int qty) {
    s->Q_d->append();
    s->Q_d->fieldByName("item_code")->setValue(item);
    s->Q_d->fieldByName("qty")->setValue(qty);
    s->Q_d->post();
}

int DocumentScreenTest::lines(const QString& po) {
    return count("select count(*) from podetail where po_no=:p", {{"p", po}});
}

void DocumentScreenTest::refuseInserts(const QString& table, const QString& op) {
    if (engine() == Engine::SQLite) {
        // op and table are spliced into the SQL text; raise(abort) aborts the statement the
        // trigger fires on.
        db().execute("create trigger kelu_refuse before " + op + " on " + table +
                     " begin select raise(abort, 'refused by trigger'); end");
        return;
    }
    // PostgreSQL triggers need a function, so that function is created first and dropped after the
    // trigger.
    db().execute("create function kelu_refuse() returns trigger as $$ begin raise exception "
                 "'refused by trigger'; end $$ language plpgsql");
    db().execute("create trigger kelu_refuse before " + op + " on " + table +
                 " for each row execute function kelu_refuse()");
}

void DocumentScreenTest::allowInserts(const QString& table) {
    if (engine() == Engine::SQLite) {
        db().execute("drop trigger kelu_refuse");
        return;
    }
    // The trigger is dropped before its function, which can't be dropped while a trigger still
    // uses it.
    db().execute("drop trigger kelu_refuse on " + table);
    db().execute("drop function kelu_refuse()");
}

} // namespace kelu::test
