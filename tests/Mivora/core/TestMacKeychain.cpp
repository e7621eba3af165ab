// Runs against the Secret Service of the test session (a throwaway unlocked
// gnome-keyring started by scripts/test.sh); account names are unique per run.
#include "KeychainError.h"
#include "KeychainJob.h"
#include "MacKeychain.h"

#include <QCoroTask>
#include <QUuid>

#include "RunTask.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>

namespace {

QString uniqueAccount(const char *name)
{
    return QStringLiteral("test.%1.%2").arg(QLatin1String(name), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

using mivoratest::run;

} // namespace

TEST(MacKeychain, WriteReadOverwriteDeleteAndMissingItem)
{
    const QString account = uniqueAccount("lifecycle");

    EXPECT_EQ(run(MacKeychain::read(account)), std::nullopt);

    run(MacKeychain::save(QStringLiteral("první heslo"), account));
    EXPECT_EQ(run(MacKeychain::read(account)), QStringLiteral("první heslo"));
    // The item holds the text as its UTF-8 bytes.
    const auto stored = run(lintrel::KeychainJob::read(MacKeychain::service, account));
    ASSERT_TRUE(stored.ok()) << stored.errorString.toStdString();
    EXPECT_EQ(stored.data, QStringLiteral("první heslo").toUtf8());

    run(MacKeychain::save(QStringLiteral("druhé"), account));
    EXPECT_EQ(run(MacKeychain::read(account)), QStringLiteral("druhé"));

    // An empty save removes the item.
    run(MacKeychain::save(QString(), account));
    EXPECT_EQ(run(MacKeychain::read(account)), std::nullopt);

    // Removing what is not there is not an error, neither way.
    EXPECT_NO_THROW(run(MacKeychain::deleteItem(account)));
    EXPECT_NO_THROW(run(MacKeychain::save(QString(), account)));

    run(MacKeychain::save(QStringLiteral("x"), account));
    run(MacKeychain::deleteItem(account));
    EXPECT_EQ(run(MacKeychain::read(account)), std::nullopt);
}

TEST(MacKeychain, InvalidUtf8ReadsWithReplacementCharacters)
{
    const QString account = uniqueAccount("utf8");
    auto written = run(lintrel::KeychainJob::writeBinary(MacKeychain::service, account, QByteArray("a\xff" "b", 3)));
    ASSERT_TRUE(written.ok()) << written.errorString.toStdString();

    EXPECT_EQ(run(MacKeychain::read(account)), QStringLiteral("a\uFFFDb"));
    run(MacKeychain::deleteItem(account));
}

TEST(KeychainError, DescriptionFallsBackToTheCode)
{
    struct Case {
        qint32 status;
        QString errorString;
        QString expected;
    };
    const Case cases[] = {
        {5, QString(), QStringLiteral("Keychain error 5")},
        {-25300, QString(), QStringLiteral("Keychain error -25300")},
        {4, QStringLiteral("Access denied"), QStringLiteral("Access denied")},
    };
    for (const Case &c : cases) {
        const KeychainError error(c.status, c.errorString);
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.localizedDescription(), c.expected);
        EXPECT_STREQ(error.what(), c.expected.toUtf8().constData());
    }
}
