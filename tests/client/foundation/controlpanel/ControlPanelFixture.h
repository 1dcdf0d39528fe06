/*
 * Fixture for control-panel tests: on top of ClientTest it sets the language, replaces the
 * terminate, splash and program-start hooks with recording ones, then builds and initialises the
 * main window and attaches a new Tpic panel to it. Tests read terminated_ and started_ and set
 * starterWorks_ to see and steer those hooks. TearDown undoes the setup: the designer form and
 * panel go before the main window, then the screen registry, hooks and program starter are reset
 * so nothing carries into the next test. Helpers write and read SysConBtn rows through the
 * module's system connection and describe laid-out buttons as sortable strings.
 */
#pragma once

// The main window after its start-up check, with the control panel created
// but not shown (its first showing is run by the tests that want it).

#include "client/foundation/controlpanel/TF_PicDes.h"
#include "client/foundation/controlpanel/TWkColorButton.h"
#include "client/foundation/controlpanel/Tpic.h"
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/mainwindow/ScreenRegistry.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "platform/data/Connection.h"
#include "tests/client/foundation/ClientFixture.h"

#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace kelu::test {

class ControlPanelTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        // Stops when the base setup skipped or failed, so nothing below runs on a half-built
        // client.
        if (IsSkipped() || HasFatalFailure()) return;
        recordDemo();
        kelu::client::WriteLanguage("lgmudle");
        using kelu::client::clientHooks;
        // These hooks capture this, which is why TearDown resets them before the fixture goes
        // away.
        clientHooks().terminate = [this] { ++terminated_; };
        clientHooks().showSplash = [] {};
        // The starter in place before is kept for TearDown; the replacement records the program
        // and its arguments as one list and reports starterWorks_ as its result.
        previousStarter_ = kelu::client::SetProgramStarterForTesting(
            [this](const QString& program, const QStringList& args) {
                started_.append(QStringList{program} + args);
                return starterWorks_;
            });
        main_ = std::make_unique<kelu::client::Tmain>();
        ASSERT_TRUE(main_->InitSystem());
        kelu::client::InstallControlPanel();
        panel_ = new kelu::client::Tpic(*main_);
        main_->setControlPanel(panel_);
    }
    void TearDown() override {
        // The designer form and the panel are deleted before the main window. panel_ is a
        // QPointer, so if the panel has already been destroyed data() gives null and the delete
        // does nothing.
        delete kelu::client::F_PicDes.data();
        delete panel_.data();
        main_.reset();
        kelu::client::ScreenRegistry::clear();
        kelu::client::clientHooks() = {};
        kelu::client::SetProgramStarterForTesting(previousStarter_);
        ClientTest::TearDown();
    }

    kelu::client::Tmain& main() { return *main_; }
    kelu::client::Tpic& panel() { return *panel_; }
    kelu::data::Connection& db() { return *module().SysConnect; }

    // A SysConBtn row as the designer writes it.
    void addButton(const QString& user, int index, const QString& name, const QString& caption,
                   const QString& simpCaption, const QRect& box, const QString& enabled) {
        // Btnleft takes the box's x and Btnright its y.
        db().execute("insert into SysConBtn (usercode, CurIndex, MenuName, MenuCaption, "
                     "simpmcaption, Btnleft, Btnright, Btnwide, Btnheight, Btnenabled) values "
                     "(:u, :i, :n, :c, :s, :l, :t, :w, :h, :e)",
                     {{"u", user},
                      {"i", index},
                      {"n", name},
                      {"c", caption},
                      {"s", simpCaption},
                      {"l", box.x()},
                      {"t", box.y()},
                      {"w", box.width()},
                      {"h", box.height()},
                      {"e", enabled}});
    }

    // "name x,y wxh on|off caption-lines", sorted (the rows come in the
    // server's order).
    static QString describe(const kelu::client::TWkColorButton* b) {
        return QStringLiteral("%1 %2,%3 %4x%5 %6 %7")
            .arg(b->objectName())
            .arg(b->x())
            .arg(b->y())
            .arg(b->width())
            .arg(b->height())
            .arg(b->isEnabled() ? "on" : "off")
            .arg(b->caption().join('|'));
    }
    // Describes every button the panel has loaded, sorted so tests compare sets rather than load
    // order.
    QStringList layout() {
        QStringList shown;
        for (const kelu::client::TWkColorButton* b : panel().Buttons())
            shown.append(describe(b));
        std::sort(shown.begin(), shown.end());
        return shown;
    }
    // The stored rows of a user's panel ("name caption x y w h enabled"), sorted.
    QStringList storedRows(const QString& user, int index) {
        kelu::data::DataSet q;
        q.setConnection(&db());
        q.setCommandText("select MenuName, MenuCaption, Btnleft, Btnright, Btnwide, Btnheight, "
                         "Btnenabled from SysConBtn where usercode=:u and CurIndex=:i");
        q.setParamValue("u", user);
        q.setParamValue("i", index);
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next()) {
            QStringList values;
            // The caption keeps its line breaks, shown as "/".
            for (int f = 0; f < q.fieldCount(); ++f)
                values.append(f == 1 ? q.field(f)->asString().replace('\n', '/')
                                     : q.field(f)->asString().trimmed());
            rows.append(values.join(' '));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::unique_ptr<kelu::client::Tmain> main_;
    QPointer<kelu::client::Tpic> panel_;
    // Counts the calls of the terminate hook.
    int terminated_ = 0;
    // The result the recording starter reports; a test sets it false to make starting fail.
    bool starterWorks_ = true;
    QList<QStringList> started_;
    kelu::client::ProgramStarter previousStarter_;
};

} // namespace kelu::test
