/*
 * Tests three start-up pieces on their own: salted password hashes and how they are checked
 * against stored values, the splash window with its progress bar and shared guarded pointer, and
 * the about dialog's contact label and exit button.
 */
#include "client/foundation/login/PasswordHash.h"
#include "client/foundation/login/TF_flash.h"
#include "client/foundation/login/Tf_about.h"
#include "platform/gui/Colors.h"
#include "tests/support/TestApplication.h"

#include <QEnterEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelu::client;

// Hashing the same password twice must give two different strings, so equality of stored values
// alone cannot be used to compare a login.
TEST(PasswordHash, HashesAreSaltedAndLegacyValuesCompareExactly) {
    const QString first = PasswordHash::hash("secret");
    const QString second = PasswordHash::hash("secret");
    EXPECT_TRUE(PasswordHash::isHash(first));
    EXPECT_NE(first, second) << "salted";
    EXPECT_FALSE(first.contains("secret"));
    struct Case {
        QString password, stored;
        bool matches;
    } cases[] = {
        {"secret", first, true},      {"Secret", first, false},
        {"secret ", first, false},    {"1234", "1234", true},
        {"1234", "1234      ", true}, {"1234", "12345", false},

        {"abc", "ABC", false},        {"", "", true},
        {"", first, false},
    };
    // Legacy plain stored values match exactly except for trailing padding: "1234" matches "1234
    // " but not "12345" or a differently cased value, while a typed trailing space still fails
    // against a hash.
    for (const auto& c : cases)
        EXPECT_EQ(PasswordHash::verify(c.password, c.stored), c.matches)
            << c.password.toStdString() << " vs " << c.stored.toStdString();
    EXPECT_FALSE(PasswordHash::isHash("argon2"));
}

TEST(Splash, FillsItsBarAndIsReusedUntilFreed) {
    kelu::test::application();
    // By the time ShowSplash returns after its 40 ms, the bar has already been filled to its
    // maximum.
    ShowSplash(std::chrono::milliseconds(40));
    ASSERT_FALSE(F_flash.isNull());
    TF_flash* splash = F_flash.data();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(splash->size(), QSize(423, 251));
    EXPECT_EQ(splash->ProgressBar()->value(), splash->ProgressBar()->maximum());

    // While F_flash still points at a live splash, a second ShowSplash shows that same window
    // instead of making a new one.
    ShowSplash(std::chrono::milliseconds(10));
    EXPECT_EQ(F_flash.data(), splash) << "the same window again";
    delete splash;
    // F_flash nulls itself when the window is deleted, so the next ShowSplash builds a fresh one.
    EXPECT_TRUE(F_flash.isNull());
}

TEST(About, ContactLabelOpensAMailLinkAndLightsUpUnderTheMouse) {
    kelu::test::application();
    QList<QUrl> opened;
    // The real URL opener is swapped for one that only records the URLs, and the previous opener
    // is put back at the end.
    const auto previous = Tf_about::SetUrlOpenerForTesting([&](const QUrl& url) {
        opened << url;
        return true;
    });
    Tf_about about;
    about.show();
    QLabel* contact = about.Label6();
    EXPECT_EQ(contact->palette().color(QPalette::WindowText), kelu::clMaroon);

    // Entering the label turns its text to the link blue, and leaving puts the maroon back.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(contact, &enter);
    EXPECT_EQ(contact->palette().color(QPalette::WindowText), QColor(0, 102, 204));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(contact, &leave);
    EXPECT_EQ(contact->palette().color(QPalette::WindowText), kelu::clMaroon);

    QTest::mouseClick(contact, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    EXPECT_EQ(opened[0].path(), contact->text());

    // Escape does not close the dialog; only the exit button hides it.
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_TRUE(about.isVisible());
    about.findChild<QPushButton*>("exit")->click();
    EXPECT_FALSE(about.isVisible());
    Tf_about::SetUrlOpenerForTesting(previous);
}
