#pragma once

// The tool on a demo database of its own: the client's recorded string, the
// tool's data module connected with it, and a scripted message service.

#include "manage/Tdm_ManageDataModule.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/client/foundation/ClientFixture.h"

#include <memory>

namespace kelu::test {

class ManageTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        recordDemo();
        messages_ = std::make_unique<ScriptedMessageService>();
        manage_ = std::make_unique<kelu::manage::Tdm_ManageDataModule>();
        ASSERT_TRUE(manage_->DataModuleCreate());
    }
    void TearDown() override {
        if (messages_) {
            EXPECT_TRUE(messages_->unexpected().isEmpty())
                << messages_->unexpected().join("; ").toStdString();
        }
        manage_.reset();
        messages_.reset();
        ClientTest::TearDown();
    }
    kelu::data::Connection& db() { return *manage_->ManageConnec; }
    // A value read back on a connection of its own.
    QVariant readBack(const QString& sql, const kelu::data::Params& params = {}) {
        kelu::data::Connection other;
        other.open(demo().connectionString());
        return other.scalar(sql, params);
    }
    int count(const QString& sql, const kelu::data::Params& params = {}) {
        return readBack(sql, params).toInt();
    }
    ScriptedMessageService& messages() { return *messages_; }

    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<kelu::manage::Tdm_ManageDataModule> manage_;
};

} // namespace kelu::test
