// Runs against the Secret Service of the test session (a throwaway unlocked
// gnome-keyring started by scripts/test.sh); account names are unique per run.
#include "KeychainError.h"
#include "LintrelSharedPlatform/keychain/KeychainJob.h"
#include "MacKeychain.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QUuid>

#include "RunTask.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>

namespace {

// The account looks like "test.<name>.<uuid>", so runs that share the session keyring never touch
// each other's items.
QString uniqueAccount(const char *name)
{
    return QStringLiteral("test.%1.%2").arg(QLatin1String(name), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

using mivoratest::run;

} // namespace

TEST(MacKeychain, WriteReadOverwriteDeleteAndMissingItem)
{
    const QString account = uniqueAccount("lifecycle");

    // A missing item reads as an empty optional rather than an error.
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
    // The length 3 is given explicitly. The bytes are 'a', 0xFF, 'b', and 0xFF is not valid UTF-8.
    auto written = run(lintrel::KeychainJob::writeBinary(MacKeychain::service, account, QByteArray("a\xff" "b", 3), QString()));
    ASSERT_TRUE(written.ok()) << written.errorString.toStdString();

    // The invalid byte comes back as U+FFFD rather than failing the read.
    EXPECT_EQ(run(MacKeychain::read(account)), QStringLiteral("a\uFFFDb"));
    run(MacKeychain::deleteItem(account));
}

TEST(MacKeychain, ItemsCarryAReadableLabel)
{
    // Known accounts, matched exactly or by prefix with any suffix, get fixed Czech labels. Any
    // other account shows as "Mivora – " followed by the account name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("openai.apiKey"), QStringLiteral("Mivora – klíč OpenAI z telefonu")},
        {QStringLiteral("companion.places"), QStringLiteral("Mivora – místa z telefonu")},
        {QStringLiteral("smtp.password.7f3a"), QStringLiteral("Mivora – heslo poštovního účtu")},
        {QStringLiteral("custom.app.42.token"), QStringLiteral("Mivora – přístupový token vlastní aplikace")},
        {QStringLiteral("neco.jineho"), QStringLiteral("Mivora – neco.jineho")},
    };
    for (const auto &[account, label] : cases)
        EXPECT_EQ(MacKeychain::label(account), label) << account.toStdString();

    // The keyring itself shows it, as a keyring manager reads it.
    const QString account = uniqueAccount("label");
    run(MacKeychain::save(QStringLiteral("x"), account));
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // Registration is needed so the attribute map can be sent over D-Bus in SearchItems.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    search << QVariant::fromValue(QMap<QString, QString>{{QStringLiteral("server"), MacKeychain::service},
                                                         {QStringLiteral("user"), account}});
    const QDBusReply<QList<QDBusObjectPath>> found = QDBusConnection::sessionBus().call(search);
    ASSERT_TRUE(found.isValid()) << found.error().message().toStdString();
    // The attributes are the service and the unique account, so exactly one item may match.
    ASSERT_EQ(found.value().size(), 1);
    QDBusInterface item(QStringLiteral("org.freedesktop.secrets"), found.value().constFirst().path(),
                        QStringLiteral("org.freedesktop.Secret.Item"));
    EXPECT_EQ(item.property("Label").toString(), MacKeychain::label(account));
    run(MacKeychain::deleteItem(account));
}

TEST(KeychainError, DescriptionFallsBackToTheCode)
{
    struct Case {
        qint32 status;
        QString errorString;
        QString expected;
    };
    // An empty message falls back to "Keychain error" and the code, negative codes included. A
    // message that is given is used unchanged, and what() returns its UTF-8 form.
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
