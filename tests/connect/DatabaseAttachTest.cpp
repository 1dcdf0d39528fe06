/*
 * Tests the attach-database form Tf_connect and the AttachConnection helper behind it, without any
 * SQL Server. A test gives the form an opener that opens its Connection over RecordingBackend,
 * which logs every statement and may fail on purpose. The checks cover several paths: the
 * connection string must round-trip any password while pointing at master on the given server,
 * attaching must pass names and file paths as bound values, failures must be shown as critical
 * messages that keep the form open and hide the password, and both browse buttons must share one
 * file dialog.
 */
#include "connect/DatabaseAttach.h"

#include "connect/Tf_connect.h"
#include "platform/data/Backend.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/support/TestApplication.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace kelu::connect {
namespace {

using data::ConnectionString;

// An engine that records the statements it is given instead of sending them
// to a server: no SQL Server runs where the tests do.
struct Recorded {
    QString sql;
    QVariantList values;
};

// query always fails. execute logs the statement before any scripted failure, so a failing attach
// is still recorded.
class RecordingBackend : public data::Backend {
public:
    RecordingBackend(std::vector<Recorded>& log, std::optional<QString> failWith)
        : log_(log), failWith_(std::move(failWith)) {}

    std::unique_ptr<data::Cursor> query(const QString&, const QVariantList&) override {
        throw data::DataError("no rows here");
    }
    qint64 execute(const QString& sql, const QVariantList& values) override {
        log_.push_back({sql, values});
        if (failWith_) throw data::DataError(*failWith_);
        return -1;
    }
    QVariant lastInsertId() override { return {}; }
    void begin() override {}
    void commit() override {}
    void rollback() override {}

private:
    // Refers to the test's vector, which must outlive the backend.
    std::vector<Recorded>& log_;
    std::optional<QString> failWith_;
};

class DatabaseAttachTest : public testing::Test {
protected:
    // The test application must exist before any widget is constructed.
    void SetUp() override { kelu::test::application(); }

    static void fill(Tf_connect& form, const AttachRequest& r) {
        form.etServerName->setText(r.server);
        form.etusername->setText(r.login);
        form.Etmask->setText(r.password);
        form.etDatabase->setText(r.database);
        form.EtMdf->setText(r.dataFile);
        form.EtLdf->setText(r.logFile);
    }
};

TEST_F(DatabaseAttachTest, TheConnectionIsTheClientsLayoutInMasterWhateverThePassword) {
    // Covers an empty password, one that tries to add its own Initial Catalog and Data Source,
    // quotes and padding. Each must come back from parse unchanged, with the catalog still master.
    const QString passwords[] = {"", "plain", "a;Initial Catalog=erp;Data Source=evil", "quo\"te's",
                                 " padded "};
    for (const QString& password : passwords) {
        const ConnectionString cs =
            AttachConnection({"SRV1\\SQLEXPRESS", "sa", password, "erp", "", ""});
        const QString text = cs.toString();
        EXPECT_TRUE(text.startsWith("Provider=SQLOLEDB.1;Password=")) << text.toStdString();
        const ConnectionString back = ConnectionString::parse(text);
        EXPECT_EQ(back.provider, data::Provider::SqlServer);
        EXPECT_EQ(back.password, password);
        EXPECT_EQ(back.userId, "sa");
        EXPECT_EQ(back.initialCatalog, "master");
        EXPECT_EQ(back.dataSource, "SRV1\\SQLEXPRESS");
        // The empty password is excluded because every string contains the empty string.
        EXPECT_FALSE(cs.redacted().contains(password) && !password.isEmpty());
    }
    // An empty password is still written as a Password key with no value.
    EXPECT_TRUE(AttachConnection({"s", "sa", "", "", "", ""}).toString().contains("Password=;"));
}

TEST_F(DatabaseAttachTest, ApplyAttachesWithTheNamesAsValues) {
    std::vector<Recorded> log;
    std::vector<ConnectionString> opened;
    ScriptedMessageService messages;
    Tf_connect form;
    form.setOpener([&](data::Connection& connection, const ConnectionString& cs) {
        opened.push_back(cs);
        // The second attachment of the same files fails on the server.
        const bool attachedAlready = opened.size() > 1;
        connection.open(cs, std::make_unique<RecordingBackend>(
                                log, attachedAlready ? std::optional<QString>(
                                                           "Database 'O'Brien' already exists.")
                                                     : std::nullopt));
    });
    const AttachRequest request{
        "SRV1", "sa", "pw", "O'Brien", "C:\\Data\\o'brien.mdf", "C:\\Data\\o'brien_log.ldf"};
    fill(form, request);
    form.show();

    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    ASSERT_EQ(log.size(), 1u);
    // The names travel as bound values, so the apostrophe in O'Brien reaches the server unchanged.
    EXPECT_EQ(log[0].sql, "exec sp_attach_db @dbname = ?, @filename1 = ?, @filename2 = ?");
    EXPECT_EQ(log[0].values, (QVariantList{"O'Brien", request.dataFile, request.logFile}));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].initialCatalog, "master");
    EXPECT_EQ(opened[0].dataSource, "SRV1");
    EXPECT_EQ(opened[0].userId, "sa");
    EXPECT_EQ(opened[0].password, "pw");
    // Success says nothing and keeps the connection.
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(form.ADOConnection->isOpen());

    // The second click still runs the statement. Its failure gives one critical message and leaves
    // the form open.
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    EXPECT_EQ(log.size(), 2u);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("already exists"));
    EXPECT_EQ(messages.messages()[0].icon, MessageService::Critical);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(DatabaseAttachTest, AnUnreachableServerIsReportedWithoutThePassword) {
    ScriptedMessageService messages;
    Tf_connect form;
    // The semicolon and equals sign make the password look like connection-string syntax. The test
    // then checks that none of it appears in the message.
    const QString password = "Se;cret=pw";
    // Nothing listens on port 1 of this machine.
    fill(form, {"127.0.0.1,1", "sa", password, "erp", "/data/erp.mdf", "/data/erp_log.ldf"});
    form.show();
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);

    ASSERT_EQ(messages.texts().size(), 1);
    const QString shown = messages.texts()[0];
    EXPECT_TRUE(shown.startsWith("無法連接資料庫")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("cret")) << shown.toStdString();
    EXPECT_FALSE(form.ADOConnection->isOpen());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(DatabaseAttachTest, BothBrowseButtonsUseOneDialogAndFillTheEditBesideThem) {
    QTemporaryDir folder;
    ScriptedMessageService messages;
    Tf_connect form;
    EXPECT_EQ(form.Etmask->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.OpenDialog->directory().absolutePath(), QCoreApplication::applicationDirPath());

    const struct {
        QPushButton* button;
        QLineEdit* edit;
        QLineEdit* other;
        QString file;
    } cases[] = {{form.BitBtn3, form.EtMdf, form.EtLdf, folder.filePath("erp_log.ldf")},
                 {form.BitBtn4, form.EtLdf, form.EtMdf, folder.filePath("erp.mdf")}};
    for (const auto& c : cases) {
        form.EtMdf->setText("mdf before");
        form.EtLdf->setText("ldf before");
        const QString otherBefore = c.other->text();
        QStringList filters;
        // The scripted dialog checks it is the form's single OpenDialog, records its filters and
        // accepts with the chosen file.
        messages.expectDialog([&](QDialog& dialog) {
            auto& chooser = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(&chooser, form.OpenDialog);
            filters = chooser.nameFilters();
            chooser.selectFile(c.file);
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(filters, (QStringList{"數據庫主文件(*.mdf)", "數據庫日誌文件(*.ldf)"}));
        EXPECT_EQ(c.edit->text(), c.file);
        EXPECT_EQ(c.other->text(), otherBefore);
    }
    // A cancelled dialog must leave the edit as it was.
    messages.expectDialogResult(QDialog::Rejected);
    QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(form.EtMdf->text(), "mdf before");
    // Zero pending means every scripted dialog was actually shown.
    EXPECT_EQ(messages.pending(), 0);
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

} // namespace
} // namespace kelu::connect
