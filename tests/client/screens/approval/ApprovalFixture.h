#pragma once

// A screen test with the main window and its control panel (whose action
// list the screens link to), not shown, so that no login runs.

#include "client/foundation/controlpanel/Tpic.h"
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "platform/data/Connection.h"
#include "tests/client/screens/ScreenFixture.h"
#include "tests/support/QtPrinters.h"

#include <QPointer>
#include <QTest>

namespace kelu::test {

class PanelScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        main = std::make_unique<kelu::client::Tmain>();
        panel = new kelu::client::Tpic(*main);
        main->setControlPanel(panel);
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    void TearDown() override {
        // Closing screens would bring the panel forward and start a login.
        if (main) main->setControlPanel(nullptr);
        delete panel.data();
        main.reset();
        kelu::client::clientHooks().editFieldCaptions = {};
        kelu::client::clientHooks().editComputedFields = {};
        kelu::client::clientHooks().exportToExcel = {};
        ScreenTest::TearDown();
    }
    // Makes every update of the table fail from now on, until allowUpdates.
    void refuseUpdates(const QString& table) {
        if (engine() == Engine::SQLite) {
            db().execute("create trigger refuse_update before update on " + table +
                         " begin select raise(abort, 'refused'); end");
        } else {
            db().execute("create function refuse_update() returns trigger as $$ begin raise "
                         "exception 'refused'; end $$ language plpgsql");
            db().execute("create trigger refuse_update before update on " + table +
                         " for each row execute function refuse_update()");
        }
    }
    void allowUpdates(const QString& table) {
        db().execute("drop trigger refuse_update" +
                     QString(engine() == Engine::SQLite ? "" : " on " + table));
    }
    // status|opdate(date part)|fpdate(date part) of one document.
    QString document(const QString& poNo) {
        const QString status = scalar("select status from pomaster where po_no=:p", {{"p", poNo}});
        const QString op = scalar("select opdate from pomaster where po_no=:p", {{"p", poNo}});
        const QString fp = scalar("select fpdate from pomaster where po_no=:p", {{"p", poNo}});
        return status.trimmed() + '|' + op.left(10) + '|' + fp.left(10);
    }
    QString statuses() {
        QStringList all;
        for (int i = 1; i <= 12; ++i)
            all << scalar("select status from pomaster where po_no=:p",
                          {{"p", QString::number(24000000 + i)}})
                       .trimmed();
        return all.join(',');
    }

    std::unique_ptr<kelu::client::Tmain> main;
    QPointer<kelu::client::Tpic> panel;
};

} // namespace kelu::test
