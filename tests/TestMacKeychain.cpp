// Runs against the Secret Service of the test session (a throwaway unlocked
// gnome-keyring started by scripts/test.sh); account names are unique per run.
#include "KeychainError.h"
#include "KeychainJob.h"
#include "MacKeychain.h"

#include <QCoroTask>
#include <QUuid>

#include <gtest/gtest.h>

#include <exception>
#include <optional>

namespace {

QString uniqueAccount(const char *name)
{
    return QStringLiteral("test.%1.%2").arg(QLatin1String(name), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// QCoro 0.8's waitFor never returns when the awaited task throws, so a
// KeychainError is caught inside a coroutine and rethrown after the wait;
// otherwise a refused save would hang the test instead of failing it.
template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    try {
        T value = co_await std::move(task);
        co_return Outcome<T>{std::move(value), nullptr};
    } catch (...) {
        co_return Outcome<T>{std::nullopt, std::current_exception()};
    }
}

QCoro::Task<Outcome<bool>> capture(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Outcome<bool>{std::nullopt, std::current_exception()};
    }
    co_return Outcome<bool>{true, nullptr};
}

template<typename T>
T run(QCoro::Task<T> task)
{
    Outcome<T> outcome = QCoro::waitFor(capture(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

void run(QCoro::Task<> task)
{
    Outcome<bool> outcome = QCoro::waitFor(capture(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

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
