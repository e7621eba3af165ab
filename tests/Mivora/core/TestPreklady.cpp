// The translation tables against the texts the app really shows: every key
// the window's QML and the C++ lookups use has an entry in each language the
// phone can choose, and each entry keeps its key's placeholders.
#include "Lokalizuj.h"
#include "ParovaniModel.h"
#include "RadkyIntegraci.h"
#include "RelaySocket.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSettings>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A double-quoted QML/C++ string literal; captured without its quotes.
const QString s_retezec = QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re");

QString bezEscapu(QString text)
{
    text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text;
}

void pridejShody(const QString &text, const QRegularExpression &vyraz, QSet<QString> &klice)
{
    auto shody = vyraz.globalMatch(text);
    while (shody.hasNext()) {
        const QString klic = bezEscapu(shody.next().captured(1));
        if (!klic.isEmpty())
            klice.insert(klic);
    }
}

QString precti(const QString &cesta)
{
    QFile soubor(cesta);
    if (!soubor.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(soubor.readAll());
}

// The keys the window's QML looks up: the T.l/T.s/T.f calls, the key
// properties of the text components, the status rows' labels and the
// section names listed inline. Symbol names (`nazev:` of Symbol) are not
// keys, so `nazev:` counts only inside a RadekStavu.
QSet<QString> kliceZQml(const QString &koren)
{
    const QRegularExpression volani(QStringLiteral(R"re(\bT\.[lsf]\(\s*)re") + s_retezec);
    const QRegularExpression vlastnost(QStringLiteral(R"re(\b(?:klic|nadpis|prazdne):\s*)re") + s_retezec);
    const QRegularExpression radek(QStringLiteral(R"re(\bRadekStavu\s*\{[^{}]*?\bnazev:\s*)re") + s_retezec);
    const QRegularExpression seznam(QStringLiteral(R"re(\bRepeater\s*\{\s*model:\s*\[([^\]]*)\])re"));
    const QRegularExpression polozka(s_retezec);

    QSet<QString> klice;
    QDirIterator soubory(koren + QStringLiteral("/Mivora/ui/qml"), {QStringLiteral("*.qml")}, QDir::Files);
    while (soubory.hasNext()) {
        const QString text = precti(soubory.next());
        pridejShody(text, volani, klice);
        pridejShody(text, vlastnost, klice);
        pridejShody(text, radek, klice);
        auto seznamy = seznam.globalMatch(text);
        while (seznamy.hasNext())
            pridejShody(seznamy.next().captured(1), polozka, klice);
    }
    return klice;
}

// The keys C++ hands to the lookup as literals, including the status
// patterns of the phone line.
QSet<QString> kliceZCpp(const QString &koren)
{
    const QRegularExpression lokalizace(QStringLiteral(R"re(\blokalizuj(?:Systemove)?\(\s*QStringLiteral\(\s*)re")
                                        + s_retezec);
    const QRegularExpression vzor(QStringLiteral(R"re(\bvzor\(\s*)re") + s_retezec);
    QSet<QString> klice;
    QDirIterator soubory(koren + QStringLiteral("/Mivora"), {QStringLiteral("*.cpp")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (soubory.hasNext()) {
        const QString text = precti(soubory.next());
        pridejShody(text, lokalizace, klice);
        pridejShody(text, vzor, klice);
    }
    return klice;
}

// The integration rows' texts come from the code that builds them, with
// the agents both missing and installed.
QSet<QString> kliceRadkuIntegraci()
{
    VstupIntegraci nainstalovane;
    nainstalovane.codex.installed = true;
    nainstalovane.claude.installed = true;
    QSet<QString> klice;
    for (const VstupIntegraci &vstup : {VstupIntegraci{}, nainstalovane})
        for (const RadekIntegrace &r : radkyIntegraci(vstup))
            for (const QString &klic : {r.sekce, r.prelozit ? r.nazev : QString(), r.detailJeKlic ? r.detail : QString(), r.akce})
                if (!klic.isEmpty())
                    klice.insert(klic);
    return klice;
}

// Texts other code hands over to the lookup: the relay's reason for every
// transport error (shown as why the link broke) and the mismatch of the
// pairing codes.
QSet<QString> kliceKodu()
{
    QSet<QString> klice{ParovaniModel::s_neshoda};
    const QMetaEnum chyby = QMetaEnum::fromType<QAbstractSocket::SocketError>();
    for (int i = 0; i < chyby.keyCount(); ++i)
        klice.insert(RelaySocket::popisChyby(static_cast<QAbstractSocket::SocketError>(chyby.value(i))));
    return klice;
}

QStringList zastupneZnaky(const QString &text)
{
    static const QRegularExpression znak(QStringLiteral(R"re(%(?:\d+\$)?[@d]|%%)re"));
    QStringList vysledek;
    auto shody = znak.globalMatch(text);
    while (shody.hasNext())
        vysledek << shody.next().captured(0);
    std::sort(vysledek.begin(), vysledek.end());
    return vysledek;
}

class PrekladyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_koren = qEnvironmentVariable("MIVORA_TEST_ROOT");
        ASSERT_FALSE(m_koren.isEmpty()) << "MIVORA_TEST_ROOT must point at the source root";
        ASSERT_TRUE(m_dir.isValid());
    }

    // The app's own lookup, with the language as the phone would have sent it.
    std::unique_ptr<QSettings> nastaveni(const QString &jazyk)
    {
        const QString cesta = m_dir.filePath(jazyk + QStringLiteral(".ini"));
        {
            QSettings zapis(cesta, QSettings::IniFormat);
            zapis.setValue(QStringLiteral("app.language"), jazyk);
            zapis.setValue(QStringLiteral("app.language.receivedFromPhone"), true);
        }
        return std::make_unique<QSettings>(cesta, QSettings::IniFormat);
    }

    QString m_koren;
    QTemporaryDir m_dir;
};

TEST_F(PrekladyTest, EveryShownKeyIsTranslatedInEachLanguageWithItsPlaceholders)
{
    const QSet<QString> zQml = kliceZQml(m_koren);
    const QSet<QString> zCpp = kliceZCpp(m_koren);
    // Guards against patterns that silently stop matching the sources.
    ASSERT_GE(zQml.size(), 50) << "too few keys found in the QML";
    ASSERT_TRUE(zQml.contains(QStringLiteral("Čeká na potvrzení: %@")));
    ASSERT_TRUE(zQml.contains(QStringLiteral("Verze protokolu"))) << "RadekStavu labels not found";
    ASSERT_TRUE(zQml.contains(QStringLiteral("Vlastní aplikace"))) << "section names not found";
    ASSERT_FALSE(zQml.contains(QStringLiteral("globe"))) << "a symbol name was taken for a key";
    ASSERT_TRUE(zCpp.contains(QStringLiteral("Připojuji… (%d. pokus)")));
    ASSERT_TRUE(zCpp.contains(QStringLiteral("Ukončit Mivora")));

    QStringList klice = (zQml + zCpp + kliceRadkuIntegraci() + kliceKodu()).values();
    klice.sort();
    // Entries that read the same as their key (the product's names, and the
    // German word for phone): an entry equal to its key cannot be told from a
    // missing one, so only their placeholders count.
    const auto stejne = [](const QString &kod, const QString &klic) {
        return klic == u"Mivora" || klic == u"Mivora: %@" || klic == u"Relay" || klic == u"Apple Mail"
            || (kod == u"de" && klic == u"Telefon");
    };

    for (const QString &kod : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")}) {
        const auto settings = nastaveni(kod);
        for (const QString &klic : klice) {
            const std::string k = klic.toStdString();
            const QString preklad = lokalizuj(klic, *settings, {});
            if (!stejne(kod, klic)) {
                EXPECT_NE(preklad.toStdString(), k) << kod.toStdString() << " has no translation of \"" << k << '"';
            }
            EXPECT_EQ(zastupneZnaky(preklad).join(u' ').toStdString(), zastupneZnaky(klic).join(u' ').toStdString())
                << kod.toStdString() << " changes the placeholders of \"" << k << "\": \"" << preklad.toStdString()
                << '"';
        }
    }
}

} // namespace
