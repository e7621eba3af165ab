// The main window driven as a person would, offscreen: every press goes
// through the accessibility interface a screen reader uses, so the names
// and actions are checked along the way. Screenshots of the main states go
// to build/screenshots/ for a person to look at.
#include "CompanionTestEnv.h"
#include "Contrast.h"
#include "FakePortalSettings.h"
#include "FakeShortcutSource.h"
#include "FakeMailHost.h"
#include "RunTask.h"
#include "SimulatedPhone.h"
#include "TestRelay.h"
#include "Wait.h"

#include "HistorieAgentu.h"
#include "MacMailAccounts.h"
#include "Localize.h"
#include "MacCalendarService.h"
#include "MacContactsService.h"
#include "MacCustomAppsService.h"
#include "MacIntegrationSettings.h"
#include "MacRemindersService.h"
#include "MacVoiceController.h"
#include "AppWindows.h"
#include "WindowModel.h"
#include "ParovaniModel.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "LintrelSharedPlatform/keychain/KeychainChyba.h"
#include "MailAccountModels.h"
#include "PoznamkyStore.h"
#include "Schvalovani.h"
#include "Slozky.h"
#include "FolderPicker.h"
#include "VoiceStatusModel.h"
#include "Vzhled.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTcpServer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include "QmlWarnings.h"

#include <gtest/gtest.h>
#include <qt6keychain/keychain.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

constexpr auto s_limit = 10000ms;

// Every accessible object under `rozhrani` whose name is `jmeno`.
void search(QAccessibleInterface *rozhrani, const QString &jmeno, QList<QAccessibleInterface *> &nalezene)
{
    if (!rozhrani)
        return;
    if (rozhrani->text(QAccessible::Name) == jmeno && !rozhrani->state().invisible)
        nalezene.append(rozhrani);
    for (int i = 0; i < rozhrani->childCount(); ++i)
        search(rozhrani->child(i), jmeno, nalezene);
}

QList<QAccessibleInterface *> vsechny(QQuickWindow *window, const QString &jmeno)
{
    QList<QAccessibleInterface *> nalezene;
    search(QAccessible::queryAccessibleInterface(window), jmeno, nalezene);
    return nalezene;
}

QAccessibleInterface *first(QQuickWindow *window, const QString &jmeno)
{
    const QList<QAccessibleInterface *> nalezene = vsechny(window, jmeno);
    return nalezene.isEmpty() ? nullptr : nalezene.first();
}

// Presses what a screen reader calls `jmeno`; false when nothing has that name.
bool stiskni(QQuickWindow *window, const QString &jmeno)
{
    QAccessibleInterface *rozhrani = first(window, jmeno);
    if (!rozhrani || !rozhrani->actionInterface())
        return false;
    rozhrani->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

class OneFolder : public FolderPicker
{
public:
    explicit OneFolder(QString cesta) : m_cesta(std::move(cesta)) {}
    QCoro::Task<std::optional<QStringList>> pick(QString, QString, std::optional<QString>) override
    {
        co_return QStringList{m_cesta};
    }

private:
    QString m_cesta;
};

UkolAgenta ukol(const QString &nastroj, UkolAgenta::Stav stav, const QString &nazev, const QString &instrukce)
{
    UkolAgenta u;
    u.id = lintrel::Uuid::random();
    u.workItemID = lintrel::Uuid::random();
    u.nastroj = nastroj;
    u.nazev = nazev;
    u.instrukce = instrukce;
    u.slozka = QStringLiteral("/home/jana/projekty/mivora");
    u.zalozeno = lintrel::Date::fromUnix(static_cast<double>(QDateTime::currentSecsSinceEpoch() - 300));
    u.stav = stav;
    return u;
}

class ContentView : public ::testing::Test
{
protected:
    std::optional<mivoratest::QmlWarnings> m_varovani;
    // Apple Mail's scripting host: a fake one with two accounts, unless a
    // test runs as on a system without it.
    bool m_mailHost = true;
    std::optional<FakeMailHost> m_fakeMail;
    // The identity store; an empty one in memory unless a test sets another.
    std::unique_ptr<lintrel::IdentityStore> m_store;

    void SetUp() override
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        m_varovani.emplace();
        ASSERT_TRUE(m_relay.listen());
        // The window's texts follow the app's own settings, so the Companion
        // uses them too (cleared for every test).
        QSettings().clear();
        QSettings().sync();
        Companion::Environment prostredi = m_env.environment();
        prostredi.settingsFile = QSettings().fileName();
        // One watcher of the voice shortcut, observing it once a test says so.
        prostredi.shortcutSources = [this] {
            auto source = std::make_unique<FakeShortcutSource>(false);
            m_shortcutSource = source.get();
            std::vector<std::unique_ptr<ShortcutSource>> sources;
            sources.push_back(std::move(source));
            return sources;
        };
        if (m_mailHost) {
            m_fakeMail.emplace();
            m_fakeMail->setAccounts(nlohmann::json::array({{{"name", "Domov"}}, {{"name", "Prace"}}}));
            prostredi.mailHost = FakeMailHost::path();
        }
        if (!m_store)
            m_store = std::make_unique<lintrel::PametoveUloziste>();
        m_companion = std::make_unique<Companion>(std::move(m_store), prostredi);
        m_companion->setRelayAdresa(m_relay.address().toString());
        QCoro::waitFor(m_companion->spust());
        openWindow();
    }

    // The app's windows made anew, as at a start, and the main window shown.
    void openWindow()
    {
        m_okna.reset();
        m_okna = std::make_unique<AppWindows>(*m_companion, AppWindows::Settings{false});
        m_okna->showWindow();
        ASSERT_NE(window(), nullptr);
        // Tall enough that every card is on screen without scrolling.
        window()->resize(720, 1600);
        ASSERT_TRUE(waitUntil([&] { return window()->isExposed(); }));
    }

    void TearDown() override
    {
        m_okna.reset();
        m_companion.reset();
        if (m_telefon)
            QCoro::waitFor(m_telefon->disconnectSession());
        QSettings().clear();
        m_varovani.reset();
        EXPECT_TRUE(mivoratest::QmlWarnings::list().isEmpty())
            << mivoratest::QmlWarnings::list().join(u'\n').toStdString();
    }

    QQuickWindow *window() const { return m_okna->window(); }
    ParovaniModel &parovani() const { return *m_okna->model().parovani(); }

    // Waits for a named control to appear, then presses it.
    bool stiskniAz(const QString &jmeno)
    {
        if (!waitUntil([&] { return first(window(), jmeno) != nullptr; }, s_limit))
            return false;
        return stiskni(window(), jmeno);
    }

    QImage snapshot(const QString &nazev)
    {
        const QImage obrazek = window()->grabWindow();
        const QString slozka = qEnvironmentVariable("MIVORA_TEST_BIN_DIR") + QStringLiteral("/../screenshots");
        QDir().mkpath(slozka);
        obrazek.save(slozka + QLatin1Char('/') + nazev + QStringLiteral(".png"));
        return obrazek;
    }

    // The visual tree, not the object tree: loaded sections hang there.
    static QQuickItem *hledejPolozku(QQuickItem *root, const QString &jmeno)
    {
        if (root->objectName() == jmeno)
            return root;
        for (QQuickItem *dite : root->childItems()) {
            if (QQuickItem *nalezena = hledejPolozku(dite, jmeno))
                return nalezena;
        }
        return nullptr;
    }
    QQuickItem *polozka(const char *jmeno) const { return hledejPolozku(window()->contentItem(), QLatin1String(jmeno)); }
    static int pocetPolozek(QQuickItem *root, const QString &jmeno)
    {
        int count = root->objectName() == jmeno && root->isVisible() ? 1 : 0;
        for (QQuickItem *dite : root->childItems())
            count += pocetPolozek(dite, jmeno);
        return count;
    }

    // Presses the action of the integration row titled `radek`.
    bool stiskniAkci(const QString &action, const QString &radek)
    {
        for (QAccessibleInterface *tlacitko : vsechny(window(), lokalizuj(action))) {
            if (tlacitko->text(QAccessible::Description) == radek && tlacitko->actionInterface()) {
                tlacitko->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                return true;
            }
        }
        return false;
    }

    std::string pair()
    {
        m_telefon = std::make_unique<SimulatedPhone>(m_env.environment().spojeni);
        return mivoratest::run(m_telefon->pair(parovani().qr().toStdString(), s_limit));
    }

    CompanionTestEnv m_env;
    TestRelay m_relay;
    FakeShortcutSource *m_shortcutSource = nullptr;
    std::unique_ptr<Companion> m_companion;
    std::unique_ptr<AppWindows> m_okna;
    std::unique_ptr<SimulatedPhone> m_telefon;
};

} // namespace

TEST_F(ContentView, PairsWithMatchingCodesReadFromTheScreen)
{
    const QImage nesparovano = snapshot(QStringLiteral("1-nesparovano"));
    // The window background and a card's background are the palette's (the
    // window opens at the pairing card).
    EXPECT_EQ(nesparovano.pixelColor(2, 2), Vzhled::pozadi());
    QQuickItem *karta = polozka("sekceParovaniView");
    ASSERT_NE(karta, nullptr);
    const QPointF rohKarty = karta->mapToScene(QPointF(8, 8));
    EXPECT_EQ(nesparovano.pixelColor(rohKarty.toPoint()).rgb(), Vzhled::pozadiKarty().rgb());

    // The link line a screen reader hears is the one on the screen.
    EXPECT_NE(first(window(), m_okna->model().phoneState()), nullptr);

    ASSERT_TRUE(stiskniAz(QStringLiteral("Zobrazit QR kód")));
    ASSERT_TRUE(waitUntil([&] { return parovani().block() == QLatin1String("cekam"); }));
    QQuickItem *qr = polozka("qrRamecek");
    ASSERT_NE(qr, nullptr);
    ASSERT_TRUE(waitUntil([&] { return qr->isVisible() && qr->height() > 0; }));
    const QImage obrazovka = snapshot(QStringLiteral("2-qr"));

    // A real scanner reads the QR code off the screen, byte for byte.
    const QRectF ramecek = qr->mapRectToScene(QRectF(0, 0, qr->width(), qr->height()));
    QTemporaryDir slozka;
    const QString soubor = slozka.filePath(QStringLiteral("qr.png"));
    ASSERT_TRUE(obrazovka.copy(ramecek.toAlignedRect()).scaled(480, 480).save(soubor));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), soubor});
    ASSERT_TRUE(zbar.waitForFinished(20000));
    QByteArray precteno = zbar.readAllStandardOutput();
    if (precteno.endsWith('\n'))
        precteno.chop(1);
    EXPECT_EQ(precteno, parovani().qr().toUtf8());

    const std::string kodTelefonu = pair();
    ASSERT_TRUE(waitUntil([&] { return parovani().block() == QLatin1String("overeni"); }));
    snapshot(QStringLiteral("3-porovnani"));
    // The code on screen is the phone's, and a screen reader says it the same.
    EXPECT_EQ(parovani().cislo().toStdString(), kodTelefonu);
    EXPECT_NE(first(window(), QString::fromStdString(kodTelefonu)), nullptr);

    ASSERT_TRUE(stiskni(window(), QStringLiteral("Souhlasí")));
    ASSERT_TRUE(waitUntil([&] { return parovani().block() == QLatin1String("sparovany"); }));
    EXPECT_EQ(m_companion->protejsek()->deviceID, m_telefon->deviceID());
    EXPECT_NE(first(window(), parovani().zkraceneId()), nullptr);
}

TEST_F(ContentView, DifferingCodesStoreNothingAndSayWhy)
{
    ASSERT_TRUE(stiskniAz(QStringLiteral("Zobrazit QR kód")));
    ASSERT_TRUE(waitUntil([&] { return parovani().block() == QLatin1String("cekam"); }));
    pair();
    ASSERT_TRUE(waitUntil([&] { return parovani().block() == QLatin1String("overeni"); }));
    ASSERT_TRUE(stiskni(window(), QStringLiteral("Neshoduje se")));
    ASSERT_TRUE(waitUntil([&] { return parovani().block() == QLatin1String("chyba"); }));
    EXPECT_EQ(parovani().potiz(), ParovaniModel::s_mismatch);
    EXPECT_FALSE(m_companion->paired());
    EXPECT_NE(first(window(), ParovaniModel::s_mismatch), nullptr);
    EXPECT_NE(first(window(), QStringLiteral("Zkusit znovu")), nullptr);
}

TEST_F(ContentView, ApprovalIsConfirmedOrRefusedInTheWindow)
{
    for (const bool potvrdit : {true, false}) {
        auto vysledek = std::make_shared<std::optional<bool>>();
        QCoro::connect(m_companion->schvalovani().pozadat("mac.notes.create", "Vytvořit poznámku", "Nahlas",
                                                         "Podrobnosti\nna dva řádky"),
                       m_companion.get(), [vysledek](bool v) { *vysledek = v; });
        ASSERT_TRUE(waitUntil([&] { return m_okna->model().sections().contains("ApprovalCard"); }));
        ASSERT_TRUE(stiskniAz(QStringLiteral("Vytvořit poznámku")) || first(window(), "Vytvořit poznámku"));
        if (potvrdit)
            snapshot(QStringLiteral("4-schvaleni"));
        ASSERT_TRUE(stiskni(window(), potvrdit ? QStringLiteral("Potvrdit") : QStringLiteral("Zamítnout")));
        ASSERT_TRUE(waitUntil([&] { return vysledek->has_value(); }));
        EXPECT_EQ(**vysledek, potvrdit);
        // The decisions are gone; the card's place says how it ended.
        ASSERT_TRUE(waitUntil([&] { return first(window(), QStringLiteral("Potvrdit")) == nullptr; }));
        EXPECT_EQ(first(window(), QStringLiteral("Zamítnout")), nullptr);
        EXPECT_NE(first(window(), potvrdit ? QStringLiteral("Potvrzeno: Vytvořit poznámku")
                                           : QStringLiteral("Zamítnuto, neprovede se: Vytvořit poznámku")),
                  nullptr);
    }
}

TEST_F(ContentView, FolderIsAddedThroughTheChooserAndRemoved)
{
    QTemporaryDir slozka;
    m_companion->slozky().setFolderPicker(std::make_shared<OneFolder>(slozka.path()));
    m_companion->integrations().setFiles(true);
    ASSERT_TRUE(stiskniAz(QStringLiteral("Přidat nebo obnovit složku")));
    ASSERT_TRUE(waitUntil([&] { return m_companion->slozky().povolene().size() == 1; }));
    const QString nazev = QDir(slozka.path()).dirName();
    ASSERT_TRUE(waitUntil([&] { return first(window(), nazev) != nullptr; }));
    ASSERT_TRUE(stiskni(window(), QStringLiteral("Odebrat")));
    ASSERT_TRUE(waitUntil([&] { return m_companion->slozky().povolene().isEmpty(); }));
}

TEST_F(ContentView, NoteOpensInItsSheet)
{
    m_companion->integrations().setNotes(true);
    m_companion->poznamky().vytvorit(QStringLiteral("Nákup"), QStringLiteral("mléko\nchléb"));
    ASSERT_TRUE(stiskniAz(QStringLiteral("Nákup")));
    auto *list = window()->findChild<QObject *>(QStringLiteral("poznamka"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return list->property("visible").toBool(); }));
    EXPECT_EQ(list->property("record").toMap().value("telo").toString(), QStringLiteral("mléko\nchléb"));
}

// Both cards of what the phone synced say at the right of their title that it
// came from the phone end-to-end encrypted, in every language; the notes
// card only while its switch is on.
TEST_F(ContentView, SyncedCardsNameTheirOriginBesideTheTitle)
{
    const auto captions = [&] {
        QList<QQuickItem *> shown;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("cardOrigin") && item->isVisible())
                shown.append(item);
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window()->contentItem());
        return shown;
    };
    m_companion->integrations().setNotes(false);
    ASSERT_TRUE(waitUntil([&] { return captions().size() == 1; })) << "the summaries card alone";
    m_companion->integrations().setNotes(true);
    ASSERT_TRUE(waitUntil([&] { return captions().size() == 2; })) << "and the notes card";

    for (const char *code : {"cs", "en", "de", "fr", "es"}) {
        SCOPED_TRACE(code);
        m_companion->hlas().setLanguageMode(QString::fromLatin1(code));
        const QString expected = lokalizuj(QStringLiteral("z iPhonu · E2EE"));
        EXPECT_TRUE(expected.endsWith(QStringLiteral(" · E2EE")));
        if (qstrcmp(code, "cs") != 0) {
            EXPECT_FALSE(expected.startsWith(QStringLiteral("z "))) << "a rendering of its own";
        }
        ASSERT_TRUE(waitUntil([&] { return vsechny(window(), expected).size() == 2; }));
        for (QQuickItem *caption : captions()) {
            QQuickItem *header = caption->parentItem();
            ASSERT_NE(header, nullptr);
            QQuickItem *title = nullptr;
            for (QQuickItem *sibling : header->childItems())
                if (sibling != caption)
                    title = sibling;
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(caption->property("text").toString(), expected);
            EXPECT_DOUBLE_EQ(caption->x() + caption->width(), header->width()) << "at the right edge";
            EXPECT_LT(title->x() + title->width(), caption->x()) << "beside the title, not over it";
            // Centred on the title's line, give or take the pixel snap.
            EXPECT_NEAR(caption->y() + caption->height() / 2, title->y() + title->height() / 2, 1.0)
                << "on the title's line";
        }
    }
}

TEST_F(ContentView, TextsFollowTheChosenLanguage)
{
    ASSERT_NE(first(window(), QStringLiteral("Telefon")), nullptr);
    m_companion->hlas().setLanguageMode(QStringLiteral("en"));
    ASSERT_TRUE(waitUntil([&] { return first(window(), QStringLiteral("Phone")) != nullptr; }));
    EXPECT_EQ(first(window(), QStringLiteral("Telefon")), nullptr);
}

TEST_F(ContentView, TaskHistoryShowsEachTaskAndClearsOnlyAfterConfirmation)
{
    UkolAgenta claude = ukol(QStringLiteral("claude-code"), UkolAgenta::Stav::bezi, QStringLiteral("Přidat přihlášení"),
                             QStringLiteral("Přidej do aplikace přihlášení přes e-mail a napiš k tomu testy."));
    claude.relace = QStringLiteral("8f2c1d");
    UkolAgenta hotovy = ukol(QStringLiteral("codex"), UkolAgenta::Stav::hotovo, QStringLiteral("Oprav překlepy v README"),
                             QStringLiteral("Oprav překlepy v README"));
    hotovy.shrnuti = QStringLiteral("Opraveny tři překlepy.");
    UkolAgenta chybny = ukol(QStringLiteral("codex"), UkolAgenta::Stav::chyba, QStringLiteral("Zrychli build"),
                             QStringLiteral("Zrychli build"));
    chybny.chyba = QStringLiteral("Codex skončil s chybou.");
    chybny.shrnuti = QStringLiteral("Shrnutí, které se neukáže.");
    m_companion->integrations().setCodex(true);
    m_companion->historieAgentu().setPolozky({claude, hotovy, chybny});

    ASSERT_TRUE(waitUntil([&] { return first(window(), QStringLiteral("Přidat přihlášení")) != nullptr; }));
    snapshot(QStringLiteral("5-historie-ukolu"));
    EXPECT_EQ(pocetPolozek(window()->contentItem(), QStringLiteral("ukol")), 3);
    // The instruction only where the title differs; the error, not the summary.
    EXPECT_NE(first(window(), claude.instrukce), nullptr);
    EXPECT_EQ(vsechny(window(), hotovy.instrukce).size(), 1);
    EXPECT_NE(first(window(), *chybny.chyba), nullptr);
    EXPECT_EQ(first(window(), *chybny.shrnuti), nullptr);
    EXPECT_NE(first(window(), *hotovy.shrnuti), nullptr);

    // Only the running task can be stopped; only a task with a session continued.
    EXPECT_EQ(vsechny(window(), lokalizuj(QStringLiteral("Zastavit"))).size(), 1);
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Zastavit"))));
    // Qt 6.4 reports no disabled state for Quick items, so the item is asked.
    const auto zapnute = [](QAccessibleInterface *tlacitko) {
        return qobject_cast<QQuickItem *>(tlacitko->object())->isEnabled();
    };
    QAccessibleInterface *pokracovatClaude = first(window(), lokalizuj(QStringLiteral("Pokračovat v Claude")));
    ASSERT_NE(pokracovatClaude, nullptr);
    EXPECT_TRUE(zapnute(pokracovatClaude));
    const auto pokracovatCodex = vsechny(window(), lokalizuj(QStringLiteral("Pokračovat v Codexu")));
    ASSERT_EQ(pokracovatCodex.size(), 2);
    for (QAccessibleInterface *tlacitko : pokracovatCodex)
        EXPECT_FALSE(zapnute(tlacitko));

    // "Zrušit" keeps the list; "Vymazat historii" empties it.
    const QString clearAll = lokalizuj(QStringLiteral("Vymazat"));
    auto *dialog = window()->findChild<QObject *>(QStringLiteral("potvrditVymazaniHistorie"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(stiskni(window(), clearAll));
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    snapshot(QStringLiteral("6-vymazat-historii"));
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Zrušit"))));
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(m_companion->historieAgentu().polozky().size(), 3u);

    ASSERT_TRUE(stiskni(window(), clearAll));
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Vymazat historii"))));
    ASSERT_TRUE(waitUntil([&] { return m_companion->historieAgentu().polozky().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return first(window(), clearAll) == nullptr; }));
    EXPECT_EQ(pocetPolozek(window()->contentItem(), QStringLiteral("ukol")), 0);
    EXPECT_NE(first(window(), lokalizuj(QStringLiteral("Úkoly zadané Codexu nebo Claude přes telefon se objeví "
                                                                "tady. Pak v nich můžeš pokračovat jedním kliknutím."))),
              nullptr);
}

TEST_F(ContentView, TaskHistoryShowsTwelveAndOnlyWhileAnAgentIsOn)
{
    std::vector<UkolAgenta> tasks;
    for (int i = 0; i < 13; ++i)
        tasks.push_back(ukol(QStringLiteral("codex"), UkolAgenta::Stav::hotovo, QStringLiteral("Úkol %1").arg(i),
                             QStringLiteral("Úkol %1").arg(i)));
    m_companion->integrations().setCodex(true);
    m_companion->historieAgentu().setPolozky(tasks);
    ASSERT_TRUE(waitUntil([&] { return pocetPolozek(window()->contentItem(), QStringLiteral("ukol")) == 12; }));
    EXPECT_NE(first(window(), QStringLiteral("Úkol 11")), nullptr);
    EXPECT_EQ(first(window(), QStringLiteral("Úkol 12")), nullptr);

    m_companion->integrations().setCodex(false);
    m_companion->integrations().setClaude(false);
    ASSERT_TRUE(waitUntil([&] { return first(window(), QStringLiteral("Úkol 0")) == nullptr; }));
    EXPECT_FALSE(m_okna->model().sections().contains(QStringLiteral("TaskHistory")));
    m_companion->integrations().setClaude(true);
    ASSERT_TRUE(waitUntil([&] { return first(window(), QStringLiteral("Úkol 0")) != nullptr; }));
}

TEST_F(ContentView, AppleMailSheetShowsTheProblemInPlaceOfAnEmptyList)
{
    MailSelectionModel &posta = *m_okna->model().mailAccounts();
    const QString potiz = QStringLiteral("Apple Mail neodpověděl do 45 sekund.");
    posta.snapshot = [potiz] {
        MailAccountsSnapshot snapshot;
        snapshot.problem = potiz;
        return snapshot;
    };
    posta.refresh();
    ASSERT_TRUE(stiskniAkci(QStringLiteral("Spravovat"), lokalizuj(QStringLiteral("Apple Mail"))));
    ASSERT_TRUE(waitUntil([&] { return first(window(), potiz) != nullptr; }));
    EXPECT_EQ(first(window(), lokalizuj(QStringLiteral("V Apple Mailu není nastavený žádný účet."))), nullptr);
    EXPECT_EQ(first(window(), lokalizuj(QStringLiteral("Výchozí účet pro odesílání"))), nullptr);

    // With accounts listed the problem gives way to their switches.
    posta.snapshot = [potiz] {
        MailAccountsSnapshot snapshot;
        snapshot.available = {QStringLiteral("iCloud"), QStringLiteral("Práce")};
        snapshot.enabledAccounts = snapshot.available;
        snapshot.problem = potiz;
        return snapshot;
    };
    posta.refresh();
    ASSERT_TRUE(waitUntil([&] { return first(window(), QStringLiteral("Práce")) != nullptr; }));
    EXPECT_EQ(first(window(), potiz), nullptr);
    snapshot(QStringLiteral("7-ucty-apple-mail"));

    // "Hotovo" closes the sheet, and the row opens it again.
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Hotovo"))));
    ASSERT_TRUE(waitUntil([&] { return first(window(), QStringLiteral("Práce")) == nullptr; }));
    ASSERT_TRUE(stiskniAkci(QStringLiteral("Spravovat"), lokalizuj(QStringLiteral("Apple Mail"))));
    ASSERT_TRUE(waitUntil([&] { return first(window(), QStringLiteral("Práce")) != nullptr; }));
}

TEST_F(ContentView, DirectAccountIsAddedThroughTheEditorThenSavedAndTested)
{
    SMTPSettingsModel &accounts = *m_okna->model().directAccounts();
    std::vector<std::pair<MacSMTPAccount, QString>> ulozene;
    std::vector<std::pair<MacSMTPAccount, QString>> overene;
    const auto hotovo = []() -> QCoro::Task<> { co_return; };
    accounts.calls.ulozit = [&](MacSMTPAccount ucet, QString heslo) {
        ulozene.emplace_back(std::move(ucet), std::move(heslo));
        return hotovo();
    };
    accounts.calls.test = [&](MacSMTPAccount ucet, QString heslo) {
        overene.emplace_back(std::move(ucet), std::move(heslo));
        return hotovo();
    };

    ASSERT_TRUE(stiskniAkci(QStringLiteral("Spravovat"), QStringLiteral("SMTP / IMAP")));
    ASSERT_TRUE(waitUntil(
        [&] { return first(window(), lokalizuj(QStringLiteral("Zatím není připojený žádný SMTP účet."))) != nullptr; }));
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Přidat účet"))));
    ASSERT_TRUE(waitUntil([&] { return polozka("pole_smtpHost") != nullptr; }));
    // A new account offers nothing to delete.
    EXPECT_EQ(first(window(), lokalizuj(QStringLiteral("Odstranit účet"))), nullptr);

    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): a plain callback, not a coroutine
    const auto napis = [&](const char *pole, const QString &text) { polozka(pole)->setProperty("text", text); };
    napis("pole_label", QStringLiteral("Studio"));
    napis("pole_address", QStringLiteral("jana@example.com"));
    napis("pole_senderName", QStringLiteral("Jana"));
    napis("pole_imapHost", QStringLiteral("imap.example.com"));
    napis("pole_smtpHost", QStringLiteral("smtp.example.com"));
    const auto test = [&] { return first(window(), lokalizuj(QStringLiteral("Uložit a ověřit"))); };
    const auto zapnute = [](QAccessibleInterface *tlacitko) {
        return qobject_cast<QQuickItem *>(tlacitko->object())->isEnabled();
    };
    ASSERT_NE(test(), nullptr);
    EXPECT_FALSE(zapnute(test())) << "no password yet";
    // Pressed while disabled, it does nothing.
    stiskni(window(), lokalizuj(QStringLiteral("Uložit a ověřit")));
    napis("pole_heslo", QStringLiteral("tajne heslo"));
    ASSERT_TRUE(waitUntil([&] { return zapnute(test()); }));
    snapshot(QStringLiteral("8-editor-smtp-uctu"));

    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Uložit a ověřit"))));
    ASSERT_TRUE(waitUntil([&] { return overene.size() == 1; }));
    ASSERT_EQ(ulozene.size(), 1u);
    const MacSMTPAccount &ucet = ulozene[0].first;
    EXPECT_EQ(ucet.label, QStringLiteral("Studio"));
    EXPECT_EQ(ucet.address, QStringLiteral("jana@example.com"));
    EXPECT_EQ(ucet.senderName, QStringLiteral("Jana"));
    EXPECT_EQ(ucet.imapHost, QStringLiteral("imap.example.com"));
    EXPECT_EQ(ucet.smtpHost, QStringLiteral("smtp.example.com"));
    EXPECT_FALSE(QUuid::fromString(ucet.id).isNull());
    EXPECT_EQ(ulozene[0].second, QStringLiteral("tajne heslo"));
    // The test runs on what was saved, with the same password.
    EXPECT_EQ(overene[0], ulozene[0]);
    // The editor stays open after saving.
    EXPECT_NE(accounts.editor(), nullptr);
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Uložit"))));
    ASSERT_TRUE(waitUntil([&] { return ulozene.size() == 2; }));
    EXPECT_EQ(overene.size(), 1u);
}

TEST_F(ContentView, CalendarAccessIsGrantedInItsSheetThenTheCalendarsAreChosen)
{
    // The default folders go to this test's own data home.
    QTemporaryDir data;
    const QByteArray predtim = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto refresh = qScopeGuard([&] { qputenv("XDG_DATA_HOME", predtim); });

    const QString kalendar = lokalizuj(QStringLiteral("Kalendář"));
    ASSERT_TRUE(stiskniAkci(QStringLiteral("Povolit"), kalendar));
    const QString vychozi = lokalizuj(QStringLiteral("Použít výchozí složku"));
    ASSERT_TRUE(waitUntil([&] { return first(window(), vychozi) != nullptr; }));
    EXPECT_NE(first(window(), m_companion->calendar().defaultRoot()), nullptr);
    snapshot(QStringLiteral("9-povolit-pristup"));

    ASSERT_TRUE(stiskni(window(), vychozi));
    // The grant made one calendar, titled after the kind, and its switch shows.
    ASSERT_TRUE(waitUntil([&] { return pocetPolozek(window()->contentItem(), QStringLiteral("kalendar")) == 1; }));
    EXPECT_EQ(first(window(), vychozi), nullptr) << "the access sheet closed";
    EXPECT_EQ(m_companion->calendar().authorizationStatus(), 3);
    EXPECT_NE(first(window(), lokalizuj(QStringLiteral("Výchozí pro nové události"))), nullptr);
    snapshot(QStringLiteral("10-vybrat-kalendare"));

    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Hotovo"))));
    ASSERT_TRUE(waitUntil([&] { return pocetPolozek(window()->contentItem(), QStringLiteral("kalendar")) == 0; }));
    // Allowed now: the row's action is "Vybrat" and opens the selection again.
    ASSERT_TRUE(stiskniAkci(QStringLiteral("Vybrat"), kalendar));
    ASSERT_TRUE(waitUntil([&] { return pocetPolozek(window()->contentItem(), QStringLiteral("kalendar")) == 1; }));
}

// Regression: a grant could not be taken back in the window, and the place
// search of place reminders could only be set in the settings file.
TEST_F(ContentView, RemindersSheetTakesTheGrantBackAndSetsThePlaceSearch)
{
    QTemporaryDir data;
    const QByteArray predtim = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto refresh = qScopeGuard([&] { qputenv("XDG_DATA_HOME", predtim); });

    const QString pripominky = lokalizuj(QStringLiteral("Připomínky"));
    const QString odebrat = lokalizuj(QStringLiteral("Odebrat přístup"));
    ASSERT_TRUE(stiskniAkci(QStringLiteral("Povolit"), pripominky));
    const QString vychozi = lokalizuj(QStringLiteral("Použít výchozí složku"));
    ASSERT_TRUE(waitUntil([&] { return first(window(), vychozi) != nullptr; }));
    EXPECT_EQ(first(window(), odebrat), nullptr) << "nothing to take back yet";
    ASSERT_TRUE(stiskni(window(), vychozi));
    ASSERT_TRUE(waitUntil([&] { return m_companion->reminders().authorizationStatus() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return first(window(), vychozi) == nullptr; }));

    // Allowed: "Spravovat" opens the sheet with the removal and the address.
    ASSERT_TRUE(waitUntil([&] { return stiskniAkci(QStringLiteral("Spravovat"), pripominky); }));
    ASSERT_TRUE(waitUntil([&] { return first(window(), odebrat) != nullptr; }));
    QQuickItem *adresa = polozka("geocoderURL");
    ASSERT_NE(adresa, nullptr);
    adresa->setProperty("text", QStringLiteral("http://mista.example.org/search"));
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Uložit adresu"))));
    const QString odmitnuto = lokalizuj(QStringLiteral("Adresa musí začínat https:// (http:// jen pro tento počítač)."));
    ASSERT_TRUE(waitUntil([&] { return first(window(), odmitnuto) != nullptr; }));
    EXPECT_TRUE(m_companion->reminders().geocoderURL().isEmpty());
    adresa->setProperty("text", QStringLiteral("https://mista.example.org/search"));
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Uložit adresu"))));
    ASSERT_TRUE(waitUntil([&] { return first(window(), odmitnuto) == nullptr; }));
    EXPECT_EQ(m_companion->reminders().geocoderURL(), QStringLiteral("https://mista.example.org/search"));

    ASSERT_TRUE(stiskni(window(), odebrat));
    ASSERT_TRUE(waitUntil([&] { return m_companion->reminders().authorizationStatus() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return first(window(), odebrat) == nullptr; }));
    EXPECT_TRUE(QFileInfo(m_companion->reminders().root()).isDir()) << "the files stay";
}

TEST_F(ContentView, CustomAppSheetShowsARefusedSaveInTheEditor)
{
    ASSERT_TRUE(stiskniAkci(QStringLiteral("Spravovat"), lokalizuj(QStringLiteral("Vlastní aplikace"))));
    ASSERT_TRUE(waitUntil(
        [&] { return first(window(), lokalizuj(QStringLiteral("Žádné vlastní aplikace"))) != nullptr; }));
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Přidat aplikaci"))));
    ASSERT_TRUE(waitUntil([&] { return polozka("pole_endpoint") != nullptr; }));
    EXPECT_NE(first(window(), lokalizuj(QStringLiteral("Přístupový token — volitelný"))), nullptr);

    polozka("pole_name")->setProperty("text", QStringLiteral("Moje MCP"));
    polozka("pole_endpoint")->setProperty("text", QStringLiteral("http://mcp.example.com/mcp"));
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Uložit"))));
    const QString chyba = QStringLiteral("Adresa vlastní aplikace musí být platné HTTPS.");
    ASSERT_TRUE(waitUntil([&] { return first(window(), chyba) != nullptr; }));
    EXPECT_TRUE(m_companion->customApps().apps().empty());
    snapshot(QStringLiteral("11-vlastni-aplikace"));

    // "Zrušit" drops the form, "Hotovo" the sheet.
    bool zruseno = false;
    for (QAccessibleInterface *tlacitko : vsechny(window(), lokalizuj(QStringLiteral("Zrušit")))) {
        if (tlacitko->object()->objectName() == QStringLiteral("zrusitVlastniAplikaci")) {
            tlacitko->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            zruseno = true;
        }
    }
    ASSERT_TRUE(zruseno);
    ASSERT_TRUE(waitUntil([&] { return polozka("pole_endpoint") == nullptr; }));
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Hotovo"))));
    ASSERT_TRUE(waitUntil(
        [&] { return first(window(), lokalizuj(QStringLiteral("Žádné vlastní aplikace"))) == nullptr; }));
}

namespace {

// A key press as the window receives it from the keyboard.
void stiskniKlavesu(QQuickWindow *window, int keyPressed, Qt::KeyboardModifiers modifikatory, const QString &text = {})
{
    QKeyEvent stisk(QEvent::KeyPress, keyPressed, modifikatory, text);
    QCoreApplication::sendEvent(window, &stisk);
    QKeyEvent pusteni(QEvent::KeyRelease, keyPressed, modifikatory, text);
    QCoreApplication::sendEvent(window, &pusteni);
}

} // namespace

TEST_F(ContentView, VoiceCardSaysWhyItCannotStartWithoutAPhone)
{
    MacVoiceController &hlas = m_companion->hlas();
    ASSERT_GE(m_okna->model().sections().size(), 3);
    EXPECT_EQ(m_okna->model().sections().at(2), QStringLiteral("VoiceCard"));
    ASSERT_TRUE(waitUntil([&] { return polozka("stavHlasu") != nullptr; }));

    QQuickItem *stav = polozka("stavHlasu");
    // No phone: the line says what is missing, in the tray panel's words
    // (regression: "Ready — press …" while nothing could run).
    const QString noPhone = lokalizuj(MacVoiceController::noPhoneText());
    EXPECT_EQ(stav->property("text").toString(), noPhone);
    EXPECT_EQ(stav->property("text").toString(), m_okna->model().voiceStatus()->panelText());
    EXPECT_EQ(stav->property("color").value<QColor>().rgb(), Vzhled::oranzova().rgb());
    // Nor a hint to press the shortcut, which would do nothing (regression:
    // "Press Ctrl+Alt+Space…" under the line saying why it cannot start).
    const QString hint = formatText(
        lokalizuj(QStringLiteral("Stiskni %@. Plovoucí rozhovor zůstane otevřený, dokud jej nezavřeš křížkem.")),
        {hlas.shortcutText()});
    EXPECT_EQ(first(window(), hint), nullptr);
    // No key from the phone yet: the grey waiting line.
    const QString cekam = lokalizuj(QStringLiteral("Čekám na OpenAI klíč z iPhonu"));
    ASSERT_NE(first(window(), cekam), nullptr);
    EXPECT_EQ(first(window(), cekam)->object()->property("color").value<QColor>().rgb(), Vzhled::seda().rgb());
    EXPECT_TRUE(polozka("symbolKlice")->property("source").toString().startsWith("image://symbol/iphone.slash?"));
    // No credential problem yet (the shortcut's may come as soon as its
    // watchers are armed) and no transcript: their lines take no room.
    EXPECT_EQ(polozka("problemHlasu")->isVisible(), !hlas.hotkeyProblem().isEmpty());
    EXPECT_FALSE(polozka("posledniDotaz")->isVisible());
    EXPECT_FALSE(polozka("posledniOdpoved")->isVisible());

    // The start button is off, not a prominent button whose press does
    // nothing visible, and says why: the line beside it (regression).
    const QString start = lokalizuj(QStringLiteral("Mluvit bez držení"));
    ASSERT_NE(first(window(), start), nullptr);
    EXPECT_FALSE(polozka("spustitHlas")->isEnabled());
    EXPECT_EQ(first(window(), start)->text(QAccessible::Description), noPhone);
    EXPECT_NE(
        polozka("spustitHlas")->property("background").value<QQuickItem *>()->property("color").value<QColor>().rgb(),
        Vzhled::modra().rgb());
    stiskni(window(), start);
    EXPECT_TRUE(hlas.credentialProblem().isEmpty()) << "a press on the button that is off went through";

    // A try from the shortcut says the same, once: the credential problem is
    // the line's own statement, and it stands in for a shortcut problem.
    hlas.toggle();
    EXPECT_FALSE(hlas.continuous());
    ASSERT_TRUE(waitUntil([&] { return !hlas.credentialProblem().isEmpty(); }));
    EXPECT_EQ(vsechny(window(), noPhone).size(), 1);
    EXPECT_FALSE(polozka("problemHlasu")->isVisible());
    if (!hlas.hotkeyProblem().isEmpty()) {
        EXPECT_EQ(first(window(), lokalizuj(hlas.hotkeyProblem())), nullptr);
    }
    snapshot(QStringLiteral("12-hlas-bez-telefonu"));

    // Paired, without the OpenAI key: that is what is missing, in both places.
    const auto clearKey = qScopeGuard([&] { QCoro::waitFor(hlas.setApiKeyFromPhone(QString())); });
    hlas.configure({}, {}, [] { return true; });
    hlas.toggle();
    const QString withoutKey = lokalizuj(MacVoiceController::noApiKeyText());
    ASSERT_TRUE(waitUntil([&] { return stav->property("text").toString() == withoutKey; }));
    EXPECT_EQ(m_okna->model().voiceStatus()->panelText(), withoutKey);
    EXPECT_FALSE(polozka("problemHlasu")->isVisible());
    // With the key it is ready.
    QCoro::waitFor(hlas.setApiKeyFromPhone(QStringLiteral("sk-test")));
    const QString readyText = formatText(lokalizuj(QStringLiteral("Připraven — stiskni %@")), {hlas.shortcutText()});
    ASSERT_TRUE(waitUntil([&] { return stav->property("text").toString() == readyText; }));
    EXPECT_EQ(stav->property("color").value<QColor>().rgb(), Vzhled::seda().rgb());
    EXPECT_TRUE(polozka("spustitHlas")->isEnabled());
    EXPECT_EQ(first(window(), start)->text(QAccessible::Description), QString());
    EXPECT_EQ(m_okna->model().voiceStatus()->panelText(), readyText);
    // Now pressing the shortcut works, where the shortcut is set up.
    EXPECT_EQ(first(window(), hint) != nullptr, hlas.hotkeyProblem().isEmpty() && hlas.credentialProblem().isEmpty());

    // The idle line and the hint follow a new shortcut at once.
    const MacHotkey jina{MacHotkey::Kind::key, Qt::Key_K, MacHotkey::control, QStringLiteral("K")};
    hlas.setShortcut(jina);
    EXPECT_EQ(stav->property("text").toString(),
              formatText(lokalizuj(QStringLiteral("Připraven — stiskni %@")), {jina.linuxText()}));
}

// The hint to press the voice shortcut shows on the voice card where pressing
// it starts the voice: a watcher observes the shortcut, a phone is paired and
// its key is here; where one of them is missing it is hidden. The tray panel
// names the shortcut once: its ready row says it, so the panel's hint shows
// only while the row says something else. Regression: the panel named it
// twice.
TEST_F(ContentView, ShortcutHintShowsWhereTheShortcutWorks)
{
    MacVoiceController &hlas = m_companion->hlas();
    ASSERT_NE(m_shortcutSource, nullptr);
    ASSERT_TRUE(waitUntil([&] { return hlas.monitoring(); }));
    const auto clearKey = qScopeGuard([&] { QCoro::waitFor(hlas.setApiKeyFromPhone(QString())); });
    QQuickItem *hint = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (hint = polozka("voiceShortcutHint")) != nullptr; }));
    m_okna->togglePanel();
    QQuickWindow *panel = m_okna->panel();
    ASSERT_NE(panel, nullptr);
    // The panel's visible texts that name the shortcut.
    const auto namedInThePanel = [&] {
        int count = 0;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickText") && item->property("text").toString().contains(hlas.shortcutText()))
                ++count;
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(panel->contentItem());
        return count;
    };
    const MacHotkey other{MacHotkey::Kind::key, Qt::Key_K, MacHotkey::control, QStringLiteral("K")};
    struct Case {
        const char *name;
        bool observed;
        bool paired;
        bool key;
    };
    const Case cases[] = {
        {"everything there", true, true, true},                  // shown
        {"no watcher observes the shortcut", false, true, true}, // hidden
        {"no phone paired", true, false, true},                  // hidden
        {"no key from the phone", true, true, false},            // hidden
        {"everything there again", true, true, true},            // shown
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_shortcutSource->observes = c.observed;
        hlas.configure({}, {}, [paired = c.paired] { return paired; });
        QCoro::waitFor(hlas.setApiKeyFromPhone(c.key ? QStringLiteral("sk-test") : QString()));
        // Watched anew, as a changed shortcut is.
        hlas.setShortcut(hlas.shortcut() == other ? MacHotkey::defaultHotkey() : other);
        const bool works = c.observed && c.paired && c.key;
        EXPECT_TRUE(waitUntil([&] { return hint->isVisible() == works; })) << "hint shown: " << hint->isVisible();
        if (works) {
            EXPECT_NE(first(window(), hint->property("text").toString()), nullptr);
            EXPECT_TRUE(hint->property("text").toString().contains(hlas.shortcutText()));
            EXPECT_EQ(namedInThePanel(), 1);
        }
    }
    // While the row says something else, the panel's hint names it.
    hlas.realtime().handleServerEvent(R"({"type":"response.created"})");
    if (hlas.realtime().state().kind == MacRealtimeClientState::Case::thinking) {
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem *panelHint = hledejPolozku(panel->contentItem(), QStringLiteral("panelShortcutHint"));
            return panelHint && panelHint->isVisible() && namedInThePanel() == 1;
        }));
    }
    // A watcher that stops observing the shortcut takes the hint away.
    m_shortcutSource->observes = false;
    Q_EMIT m_shortcutSource->unavailable();
    EXPECT_TRUE(waitUntil([&] { return !hint->isVisible(); }));
}

TEST_F(ContentView, VoiceCardFollowsTheConversation)
{
    MacRealtimeClient &realtime = m_companion->hlas().realtime();
    ASSERT_TRUE(waitUntil([&] { return polozka("stavHlasu") != nullptr; }));
    QQuickItem *stav = polozka("stavHlasu");
    realtime.handleServerEvent(R"({"type":"response.created"})");
    if (realtime.state().kind != MacRealtimeClientState::Case::thinking)
        GTEST_SKIP() << "the realtime client handles no server events in this build";
    EXPECT_EQ(stav->property("text").toString(), lokalizuj(QStringLiteral("Zpracovávám…")));

    realtime.handleServerEvent(R"({"type":"response.done"})");
    EXPECT_EQ(stav->property("text").toString(), lokalizuj(QStringLiteral("Poslouchám, mluv")));
    EXPECT_EQ(stav->property("color").value<QColor>().rgb(), Vzhled::zelena().rgb());

    realtime.handleServerEvent(R"({"type":"error","error":{"message":"Kvóta je vyčerpaná."}})");
    EXPECT_EQ(stav->property("text").toString(), QStringLiteral("Kvóta je vyčerpaná."));
    EXPECT_EQ(stav->property("color").value<QColor>().rgb(), Vzhled::cervena().rgb());

    // Only the answer so far: only its line shows, cut after three lines.
    const QString odpoved = QStringLiteral("Dlouhá odpověď. ").repeated(80);
    realtime.handleServerEvent(
        QByteArray(R"({"type":"response.output_audio_transcript.done","transcript":")") + odpoved.toUtf8() + "\"}");
    QQuickItem *dotaz = polozka("posledniDotaz");
    QQuickItem *odpovedRadek = polozka("posledniOdpoved");
    ASSERT_TRUE(waitUntil([&] { return odpovedRadek->isVisible(); }));
    EXPECT_FALSE(dotaz->isVisible());
    EXPECT_EQ(odpovedRadek->property("lineCount").toInt(), 3);
    EXPECT_TRUE(odpovedRadek->property("truncated").toBool());

    realtime.handleServerEvent(
        R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"Kolik je hodin?"})");
    ASSERT_TRUE(waitUntil([&] { return dotaz->isVisible(); }));
    EXPECT_EQ(dotaz->property("text").toString(),
              formatText(lokalizuj(QStringLiteral("Ty: %@")), {QStringLiteral("Kolik je hodin?")}));
}

TEST_F(ContentView, ClosingTheWindowEndsAContinuousConversation)
{
    MacVoiceController &hlas = m_companion->hlas();
    const auto clearKey = qScopeGuard([&] { QCoro::waitFor(hlas.setApiKeyFromPhone(QString())); });
    // As if paired, with the phone's key.
    hlas.configure({}, {}, [] { return true; });
    QCoro::waitFor(hlas.setApiKeyFromPhone(QStringLiteral("sk-test")));
    int skryti = 0;
    hlas.setOverlayVisibleCallback([&](bool viditelny) { skryti += viditelny ? 0 : 1; });

    // Closing with the assistant idle changes nothing.
    window()->close();
    EXPECT_EQ(skryti, 0);
    m_okna->showWindow();
    ASSERT_TRUE(waitUntil([&] { return window()->isExposed(); }));

    ASSERT_TRUE(stiskniAz(lokalizuj(QStringLiteral("Mluvit bez držení"))));
    EXPECT_TRUE(hlas.continuous());
    EXPECT_NE(first(window(), lokalizuj(QStringLiteral("Zastavit"))), nullptr);
    EXPECT_NE(first(window(), lokalizuj(QStringLiteral("OpenAI klíč bezpečně převzat z iPhonu"))), nullptr);
    window()->close();
    EXPECT_FALSE(hlas.continuous());
    EXPECT_GT(skryti, 0) << "the floating panel was not hidden";
}

TEST_F(ContentView, PanelShowsTheVoiceRowAndStopsAContinuousConversation)
{
    MacVoiceController &hlas = m_companion->hlas();
    const auto clearKey = qScopeGuard([&] { QCoro::waitFor(hlas.setApiKeyFromPhone(QString())); });
    m_okna->togglePanel();
    QQuickWindow *panel = m_okna->panel();
    ASSERT_NE(panel, nullptr);
    const auto vPanelu = [&](const char *jmeno) { return hledejPolozku(panel->contentItem(), QLatin1String(jmeno)); };
    ASSERT_NE(vPanelu("stavHlasuPanelu"), nullptr);
    // No phone paired: the row says what is missing rather than that the
    // voice is ready (regression: "Ready" while nothing could run).
    EXPECT_EQ(vPanelu("stavHlasuPanelu")->property("text").toString(), lokalizuj(MacVoiceController::noPhoneText()));
    EXPECT_EQ(vPanelu("teckaHlasu")->property("color").value<QColor>().rgb(), Vzhled::oranzova().rgb());
    EXPECT_FALSE(vPanelu("zastavitHlas")->isVisible());
    const QString hint =
        formatText(lokalizuj(QStringLiteral("Stiskni %@ pro otevření hlasového rozhovoru")), {hlas.shortcutText()});
    EXPECT_EQ(first(panel, hint), nullptr) << "a hint to press a shortcut that does nothing";

    // A try says the same, once.
    hlas.toggle();
    ASSERT_TRUE(waitUntil([&] { return !hlas.credentialProblem().isEmpty(); }));
    EXPECT_EQ(vPanelu("stavHlasuPanelu")->property("text").toString(), lokalizuj(MacVoiceController::noPhoneText()));
    EXPECT_EQ(vPanelu("problemHlasuPanelu")->isVisible(), false);

    // Paired, without the OpenAI key yet.
    hlas.configure({}, {}, [] { return true; });
    hlas.toggle();
    ASSERT_TRUE(waitUntil([&] {
        return vPanelu("stavHlasuPanelu")->property("text").toString() == lokalizuj(MacVoiceController::noApiKeyText());
    }));
    QCoro::waitFor(hlas.setApiKeyFromPhone(QStringLiteral("sk-test")));
    EXPECT_EQ(vPanelu("stavHlasuPanelu")->property("text").toString(),
              formatText(lokalizuj(QStringLiteral("Připraven — stiskni %@")), {hlas.shortcutText()}));
    EXPECT_EQ(vPanelu("teckaHlasu")->property("color").value<QColor>().rgb(), Vzhled::seda().rgb());
    // The ready row names the shortcut itself: no second hint beside it.
    EXPECT_EQ(first(panel, hint), nullptr);
    hlas.toggle();
    ASSERT_TRUE(hlas.continuous());
    ASSERT_TRUE(waitUntil([&] { return vPanelu("zastavitHlas")->isVisible(); }));
    // With the credentials in order, only a shortcut problem is left to show.
    EXPECT_EQ(vPanelu("problemHlasuPanelu")->isVisible(), !hlas.hotkeyProblem().isEmpty());
    EXPECT_EQ(vPanelu("problemHlasuPanelu")->property("text").toString(), lokalizuj(hlas.hotkeyProblem()));
    ASSERT_TRUE(stiskni(panel, lokalizuj(QStringLiteral("Zastavit"))));
    EXPECT_FALSE(hlas.continuous());
    ASSERT_TRUE(waitUntil([&] { return !vPanelu("zastavitHlas")->isVisible(); }));
}

TEST_F(ContentView, VoiceShortcutIsRecordedOrSetToTheDefault)
{
    MacVoiceController &hlas = m_companion->hlas();
    const MacHotkey jina{MacHotkey::Kind::key, Qt::Key_K, MacHotkey::control, QStringLiteral("K")};
    hlas.setShortcut(jina);
    const QString nahravam = lokalizuj(QStringLiteral("Stiskni zkratku…"));
    QQuickItem *recorder = polozka("radekZkratky");
    ASSERT_NE(recorder, nullptr);

    // Escape ends recording and leaves the shortcut; a plain key only waits.
    ASSERT_TRUE(stiskniAz(jina.linuxText()));
    ASSERT_TRUE(waitUntil([&] { return first(window(), nahravam) != nullptr; }));
    ASSERT_TRUE(polozka("zkratkaHlasu")->hasActiveFocus());
    stiskniKlavesu(window(), Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_TRUE(recorder->property("recording").toBool());
    snapshot(QStringLiteral("13-nahravani-zkratky"));
    stiskniKlavesu(window(), Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(recorder->property("recording").toBool());
    EXPECT_EQ(hlas.shortcut(), jina);
    ASSERT_NE(first(window(), jina.linuxText()), nullptr);

    // The menu's default item sets the default, shown by its own text.
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Možnosti zkratky"))));
    ASSERT_TRUE(stiskniAz(MacHotkey::defaultHotkey().linuxText()));
    ASSERT_TRUE(waitUntil([&] { return hlas.shortcut() == MacHotkey::defaultHotkey(); }));

    // Recording ends when the window closes.
    ASSERT_TRUE(stiskniAz(MacHotkey::defaultHotkey().linuxText()));
    ASSERT_TRUE(recorder->property("recording").toBool());
    window()->close();
    EXPECT_FALSE(recorder->property("recording").toBool());
    m_okna->showWindow();

    if (MacHotkey::modifierBits(Qt::ControlModifier) != MacHotkey::control)
        GTEST_SKIP() << "MacHotkey's modifier bits are not in this build";
    // A combination becomes the shortcut; the keys reach nothing else.
    ASSERT_TRUE(stiskniAz(MacHotkey::defaultHotkey().linuxText()));
    ASSERT_TRUE(waitUntil([&] { return polozka("zkratkaHlasu")->hasActiveFocus(); }));
    stiskniKlavesu(window(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("K"));
    EXPECT_EQ(hlas.shortcut(), (MacHotkey{MacHotkey::Kind::key, Qt::Key_K, MacHotkey::control | MacHotkey::shift,
                                          QStringLiteral("K")}));
    EXPECT_FALSE(recorder->property("recording").toBool());
}

// A grant stays in force while its switch is off, so it can be taken back
// then too: switched off, the row still leads to the sheet that removes it.
TEST_F(ContentView, GrantIsTakenBackWhileItsSwitchIsOff)
{
    QTemporaryDir data;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", before); });

    struct Case {
        const char *toggle;
        const char *title;
        std::function<PersonalService &()> service;
    };
    const Case cases[] = {
        {"reminders", "Připomínky", [&]() -> PersonalService & { return m_companion->reminders(); }},
        {"contacts", "Kontakty", [&]() -> PersonalService & { return m_companion->contacts(); }},
    };
    const QString useDefault = lokalizuj(QStringLiteral("Použít výchozí složku"));
    const QString remove = lokalizuj(QStringLiteral("Odebrat přístup"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toggle);
        const QString title = lokalizuj(QString::fromUtf8(c.title));
        ASSERT_TRUE(stiskniAkci(QStringLiteral("Povolit"), title));
        ASSERT_TRUE(waitUntil([&] { return first(window(), useDefault) != nullptr; }));
        ASSERT_TRUE(stiskni(window(), useDefault));
        ASSERT_TRUE(waitUntil([&] { return c.service().authorizationStatus() == 3; }));
        ASSERT_TRUE(waitUntil([&] { return first(window(), useDefault) == nullptr; }));

        m_companion->integrations().setProperty(c.toggle, false);
        ASSERT_TRUE(waitUntil([&] { return stiskniAkci(QStringLiteral("Spravovat"), title); }))
            << "no way to the grant with the switch off";
        ASSERT_TRUE(waitUntil([&] { return first(window(), remove) != nullptr; }));
        ASSERT_TRUE(stiskni(window(), remove));
        ASSERT_TRUE(waitUntil([&] { return c.service().authorizationStatus() == 0; }));
        EXPECT_FALSE(c.service().accessGranted());
        EXPECT_FALSE(m_companion->integrations().property(c.toggle).toBool()) << "the switch stays off";
        ASSERT_TRUE(waitUntil([&] { return first(window(), remove) == nullptr; }));
        // Closes the sheet, whose grant button would stand in for the next one's.
        stiskniKlavesu(window(), Qt::Key_Escape, Qt::NoModifier);
        ASSERT_TRUE(waitUntil([&] { return first(window(), useDefault) == nullptr; }));
        EXPECT_FALSE(stiskniAkci(QStringLiteral("Spravovat"), title)) << "nothing left to take back";
    }
}

namespace {

// Whether `polozka` and all its ancestors are shown.
bool isShown(const QQuickItem *polozka)
{
    for (; polozka; polozka = polozka->parentItem()) {
        if (!polozka->isVisible() || polozka->opacity() <= 0)
            return false;
    }
    return true;
}

bool isText(const QQuickItem *polozka)
{
    return polozka->inherits("QQuickText");
}

bool isControl(const QQuickItem *polozka)
{
    return polozka->inherits("QQuickAbstractButton") || polozka->inherits("QQuickComboBox")
        || polozka->inherits("QQuickTextInput");
}

void collect(QQuickItem *root, QList<QQuickItem *> &polozky)
{
    if (!root->isVisible())
        return;
    polozky.append(root);
    for (QQuickItem *dite : root->childItems())
        collect(dite, polozky);
}

// Every item shown in the window, the sheets over it included.
QList<QQuickItem *> shownItems(QQuickWindow *window)
{
    QList<QQuickItem *> polozky;
    collect(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem(), polozky);
    polozky.erase(std::remove_if(polozky.begin(), polozky.end(), [](QQuickItem *p) { return !isShown(p); }),
                  polozky.end());
    return polozky;
}

// What a person reads: every shown text and every name a screen reader says.
QStringList shownTexts(QQuickWindow *window)
{
    QStringList vysledek;
    for (QQuickItem *polozka : shownItems(window)) {
        if (isText(polozka))
            vysledek << polozka->property("text").toString();
        if (polozka->inherits("QQuickComboBox"))
            vysledek << polozka->property("displayText").toString();
    }
    std::function<void(QAccessibleInterface *)> jmena = [&](QAccessibleInterface *rozhrani) {
        if (!rozhrani || rozhrani->state().invisible)
            return;
        vysledek << rozhrani->text(QAccessible::Name) << rozhrani->text(QAccessible::Description);
        for (int i = 0; i < rozhrani->childCount(); ++i)
            jmena(rozhrani->child(i));
    };
    jmena(QAccessible::queryAccessibleInterface(window));
    vysledek.removeAll(QString());
    return vysledek;
}

// Where a text's letters really go: an unwrapped text runs past its box.
QRectF textBounds(const QQuickItem *text)
{
    const qreal width = std::max(text->width(), text->property("contentWidth").toReal());
    const qreal vyska = std::max(text->height(), text->property("contentHeight").toReal());
    const qreal x = text->property("horizontalAlignment").toInt() == Qt::AlignRight ? text->width() - width : 0;
    return text->mapRectToScene(QRectF(x, 0, width, vyska));
}

bool isInside(const QQuickItem *polozka, const QQuickItem *predek)
{
    for (; polozka; polozka = polozka->parentItem()) {
        if (polozka == predek)
            return true;
    }
    return false;
}

// The sheet (the popup's own item) `polozka` lies in.
const QQuickItem *sheetOf(const QQuickItem *polozka)
{
    for (; polozka; polozka = polozka->parentItem()) {
        if (polozka->inherits("QQuickPopupItem"))
            return polozka;
    }
    return nullptr;
}

// Each shown text that runs into a control it is not part of, or out of
// the window's width; only within `root` where given (a sheet covers the
// window beneath it).
QStringList overlaps(QQuickWindow *window, const QQuickItem *root = nullptr)
{
    QList<QQuickItem *> polozky = shownItems(window);
    if (root)
        polozky.erase(std::remove_if(polozky.begin(), polozky.end(), [&](QQuickItem *p) { return !isInside(p, root); }),
                      polozky.end());
    QStringList vysledek;
    for (const QQuickItem *text : polozky) {
        if (!isText(text) || text->property("text").toString().isEmpty() || text->width() <= 0)
            continue;
        const QRectF obrys = textBounds(text).adjusted(1, 1, -1, -1);
        const QString popis = text->property("text").toString().left(50);
        if (obrys.right() > window->width() || obrys.left() < 0)
            vysledek << QStringLiteral("\"%1\" runs out of the window (%2 to %3)")
                            .arg(popis)
                            .arg(obrys.left())
                            .arg(obrys.right());
        for (const QQuickItem *ovladac : polozky) {
            if (!isControl(ovladac) || isInside(text, ovladac) || isInside(ovladac, text))
                continue;
            const QRectF place = ovladac->mapRectToScene(QRectF(0, 0, ovladac->width(), ovladac->height()));
            if (obrys.intersects(place))
                vysledek << QStringLiteral("\"%1\" runs under %2 \"%3\"")
                                .arg(popis, QString::fromLatin1(ovladac->metaObject()->className()),
                                     ovladac->property("text").toString());
        }
    }
    return vysledek;
}

// Letters Czech has and English, German, French and Spanish do not.
const QRegularExpression s_czechLetters(QStringLiteral("[ěščřžůťďňýĚŠČŘŽŮŤĎŇÝ]"));
// Words of another computer than this one.
const QRegularExpression s_otherComputer(QStringLiteral(R"(\bMac|iPhon|Keychain|Sandbox|[⌃⌥⇧⌘])"));

} // namespace

// Everything on screen is in the chosen language and names this computer,
// the phone and the keyring as they are here, in each of the five languages:
// the cards, the integration rows, the task states, and the waiting
// approval's title and labels.
TEST_F(ContentView, EveryTextIsInTheChosenLanguageAndSpeaksOfThisComputer)
{
    m_companion->integrations().setCodex(true);
    m_companion->integrations().setNotes(true);
    m_companion->integrations().setFiles(true);
    UkolAgenta hotovy = ukol(QStringLiteral("codex"), UkolAgenta::Stav::hotovo, QStringLiteral("Fix the typos"),
                             QStringLiteral("Fix the typos"));
    UkolAgenta bezi = ukol(QStringLiteral("codex"), UkolAgenta::Stav::bezi, QStringLiteral("Speed up the build"),
                           QStringLiteral("Speed up the build"));
    m_companion->historieAgentu().setPolozky({bezi, hotovy});
    m_companion->poznamky().vytvorit(QStringLiteral("Shopping"), QStringLiteral("milk"));
    QCoro::connect(m_companion->schvalovani().pozadat("mac.mail.send", "Odeslat mail", "Nahlas",
                                                     "Odesílatel: Jana\nKomu: petr@example.com\nPředmět: Hello\n\nHi"),
                   m_companion.get(), [](bool) {});
    ASSERT_TRUE(waitUntil([&] { return m_okna->model().sections().contains("ApprovalCard"); }));

    for (const char *kod : {"cs", "en", "de", "fr", "es"}) {
        SCOPED_TRACE(kod);
        m_companion->hlas().setLanguageMode(QString::fromLatin1(kod));
        const QString spojeni = lokalizuj(QStringLiteral("Spojení"));
        ASSERT_TRUE(waitUntil([&] { return first(window(), spojeni) != nullptr; }));
        // The integration rows follow on their own signal.
        const QString pocitac = lokalizuj(QStringLiteral("Nástroje Macu"));
        ASSERT_TRUE(waitUntil(
            [&] { return shownTexts(window()).join(u'\n').contains(pocitac, Qt::CaseInsensitive); }));
        const QStringList videt = shownTexts(window());
        ASSERT_GE(videt.size(), 60);
        for (const QString &text : videt) {
            EXPECT_FALSE(s_otherComputer.match(text).hasMatch()) << text.toStdString();
            if (qstrcmp(kod, "cs") != 0)
                EXPECT_FALSE(s_czechLetters.match(text).hasMatch()) << "Czech left: " << text.toStdString();
        }
        // Counts take the language's plural, the shortcut its Linux name.
        EXPECT_TRUE(videt.contains(formatText(lokalizuj(QStringLiteral("%d synchronizováno"), 1), {1})));
        EXPECT_TRUE(videt.join(u'\n').contains(QStringLiteral("Ctrl+Alt+Space")));
        // For a person to look at: the default and the minimum size, and
        // the whole window at both widths.
        for (const QSize size : {QSize(720, 560), QSize(560, 420), QSize(720, 2000), QSize(560, 2400)}) {
            window()->resize(size);
            waitUntil([&] { return window()->contentItem()->size() == size; });
            snapshot(QStringLiteral("jazyk-%1-%2x%3").arg(QLatin1String(kod)).arg(size.width()).arg(size.height()));
        }
        window()->resize(720, 1600);
    }
}

// A problem a service words in Czech is shown in the chosen language and
// follows a change of it, while the service keeps its Czech text: a whole
// sentence, a pattern around a file name and an outside reason, and a pattern
// whose reason is a sentence of its own.
TEST_F(ContentView, ServiceProblemsAreShownInTheChosenLanguage)
{
    struct TableCase
    {
        QString cesky;
        QString anglicky;
        QString nemecky;
    };
    const TableCase pripady[] = {
        {QStringLiteral("Adresa relaye nedává smysl."), QStringLiteral("The relay address makes no sense."),
         QStringLiteral("Die Relay-Adresse ergibt keinen Sinn.")},
        {QStringLiteral("Soubor poznamky.json nejde uložit: No space left on device"),
         QStringLiteral("The file poznamky.json cannot be saved: No space left on device"),
         QStringLiteral("Die Datei poznamky.json kann nicht gespeichert werden: No space left on device")},
        {QStringLiteral("Párování se nepodařilo uložit: Relay neodpověděl."),
         QStringLiteral("The pairing could not be saved: The relay did not answer."),
         QStringLiteral("Die Kopplung konnte nicht gespeichert werden: Das Relay hat nicht geantwortet.")},
        {QStringLiteral("Spouštění po přihlášení se nepodařilo nastavit: složku /tmp/x nejde vytvořit"),
         QStringLiteral("Starting at login could not be set up: the folder /tmp/x cannot be created"),
         QStringLiteral("Der Start bei der Anmeldung konnte nicht eingerichtet werden: der Ordner /tmp/x kann nicht "
                        "erstellt werden")},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.cesky.toStdString());
        m_companion->hlas().setLanguageMode(QStringLiteral("en"));
        m_companion->setPotiz(p.cesky);
        EXPECT_TRUE(waitUntil([&] { return first(window(), p.anglicky) != nullptr; }))
            << shownTexts(window()).join(u'\n').toStdString();
        // A change of language alone renders it again.
        m_companion->hlas().setLanguageMode(QStringLiteral("de"));
        EXPECT_TRUE(waitUntil([&] { return first(window(), p.nemecky) != nullptr; }))
            << shownTexts(window()).join(u'\n').toStdString();
        EXPECT_EQ(m_companion->potiz(), p.cesky);
    }
    m_companion->hlas().setLanguageMode(QStringLiteral("cs"));
    EXPECT_TRUE(waitUntil([&] { return first(window(), std::rbegin(pripady)->cesky) != nullptr; }));
}

// Regression: once a picker had been used, a language change showed its
// first entry ("Podle iPhonu", "Není vybrán") although nothing was stored.
TEST_F(ContentView, PickersShowTheStoredValueAfterALanguageChange)
{
    QQuickItem *language = polozka("jazyk");
    ASSERT_NE(language, nullptr);
    ASSERT_EQ(language->property("displayText").toString(), lokalizuj(QStringLiteral("Podle iPhonu")));
    // Chosen with the keyboard, as a person would: down twice is English.
    language->forceActiveFocus();
    stiskniKlavesu(window(), Qt::Key_Down, Qt::NoModifier);
    stiskniKlavesu(window(), Qt::Key_Down, Qt::NoModifier);
    ASSERT_TRUE(waitUntil([&] { return m_companion->hlas().languageMode() == u"en"; }));
    ASSERT_TRUE(waitUntil([&] { return first(window(), QStringLiteral("Connection")) != nullptr; }));
    EXPECT_EQ(language->property("displayText").toString(), QStringLiteral("English"));

    // The Apple Mail default sender, stored, then the language changes twice.
    ASSERT_TRUE(waitUntil([&] { return m_companion->mailAccounts().available().size() == 2; }));
    m_companion->mailAccounts().setDefaultAccount(QStringLiteral("Prace"));
    ASSERT_TRUE(stiskniAkci(QStringLiteral("Spravovat"), lokalizuj(QStringLiteral("Apple Mail"))));
    QQuickItem *odesilatel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (odesilatel = polozka("vychoziUcetPosty")) != nullptr; }));
    EXPECT_EQ(odesilatel->property("displayText").toString(), QStringLiteral("Prace"));
    // Used once: the first entry, then back to the stored one.
    odesilatel->forceActiveFocus();
    stiskniKlavesu(window(), Qt::Key_Up, Qt::NoModifier);
    ASSERT_TRUE(waitUntil([&] { return m_companion->mailAccounts().defaultAccount() == u"Domov"; }));
    stiskniKlavesu(window(), Qt::Key_Down, Qt::NoModifier);
    ASSERT_TRUE(waitUntil([&] { return m_companion->mailAccounts().defaultAccount() == u"Prace"; }));
    for (const char *kod : {"de", "fr"}) {
        m_companion->hlas().setLanguageMode(QString::fromLatin1(kod));
        const QString nadpis = lokalizuj(QStringLiteral("Výchozí účet pro odesílání"));
        ASSERT_TRUE(waitUntil([&] { return first(window(), nadpis) != nullptr; })) << kod;
        EXPECT_EQ(odesilatel->property("displayText").toString(), QStringLiteral("Prace")) << kod;
        EXPECT_EQ(language->property("displayText").toString(),
                  qstrcmp(kod, "de") == 0 ? QStringLiteral("Deutsch") : QStringLiteral("Français"));
    }
}

// Every sheet holds the keyboard while open: the first field takes it, Tab
// never leaves for the sheet beneath, and Escape closes the note, the
// summary and the clear-history confirmation.
TEST_F(ContentView, SheetsHoldTheKeyboardAndEscapeClosesThem)
{
    m_companion->integrations().setNotes(true);
    m_companion->poznamky().vytvorit(QStringLiteral("Nákup"), QStringLiteral("mléko"));
    ASSERT_TRUE(stiskniAz(QStringLiteral("Nákup")));
    QObject *root = m_okna->window();
    const auto zavreEscape = [&](const char *jmeno) {
        QObject *list = root->findChild<QObject *>(QLatin1String(jmeno));
        if (!list || !waitUntil([&] { return list->property("opened").toBool(); }))
            return false;
        stiskniKlavesu(window(), Qt::Key_Escape, Qt::NoModifier);
        return waitUntil([&] { return !list->property("visible").toBool(); });
    };
    EXPECT_TRUE(zavreEscape("poznamka"));
    const QVariantMap souhrn{{QStringLiteral("nazev"), QStringLiteral("Týden")},
                             {QStringLiteral("telo"), QStringLiteral("Nic nového.")}};
    QMetaObject::invokeMethod(root, "openSummary", Q_ARG(QVariant, QVariant(souhrn)));
    EXPECT_TRUE(zavreEscape("souhrn"));
    QMetaObject::invokeMethod(root, "potvrditVymazaniHistorie");
    EXPECT_TRUE(zavreEscape("potvrditVymazaniHistorie"));

    // The custom-app editor over its sheet.
    ASSERT_TRUE(stiskniAkci(QStringLiteral("Spravovat"), lokalizuj(QStringLiteral("Vlastní aplikace"))));
    ASSERT_TRUE(stiskniAz(lokalizuj(QStringLiteral("Přidat aplikaci"))));
    QQuickItem *nazev = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (nazev = polozka("pole_name")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return nazev->hasActiveFocus(); })) << "the first field has the keys";
    const QQuickItem *editor = sheetOf(nazev);
    ASSERT_NE(editor, nullptr);
    for (int i = 0; i < 12; ++i) {
        stiskniKlavesu(window(), i % 5 == 4 ? Qt::Key_Backtab : Qt::Key_Tab, Qt::NoModifier);
        ASSERT_TRUE(isInside(window()->activeFocusItem(), editor))
            << "Tab " << i << " left the editor for "
            << (window()->activeFocusItem() ? window()->activeFocusItem()->metaObject()->className() : "nothing");
    }
    // A space typed there presses nothing of the sheet beneath.
    stiskniKlavesu(window(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_NE(polozka("pole_name"), nullptr);
}

// Enter in a field of a form saves it, as the form's button does.
TEST_F(ContentView, EnterInAnEditorFieldSavesTheForm)
{
    ASSERT_TRUE(stiskniAkci(QStringLiteral("Spravovat"), lokalizuj(QStringLiteral("Vlastní aplikace"))));
    ASSERT_TRUE(stiskniAz(lokalizuj(QStringLiteral("Přidat aplikaci"))));
    QQuickItem *adresa = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (adresa = polozka("pole_endpoint")) != nullptr; }));
    polozka("pole_name")->setProperty("text", QStringLiteral("Moje MCP"));
    adresa->setProperty("text", QStringLiteral("http://mcp.example.com/mcp"));
    adresa->forceActiveFocus(Qt::TabFocusReason);
    // The service's refusal shows that the form was handed over.
    const QString chyba = QStringLiteral("Adresa vlastní aplikace musí být platné HTTPS.");
    for (int klavesa : {Qt::Key_Return, Qt::Key_Enter}) {
        ASSERT_EQ(first(window(), chyba), nullptr);
        stiskniKlavesu(window(), klavesa, Qt::NoModifier);
        ASSERT_TRUE(waitUntil([&] { return first(window(), chyba) != nullptr; })) << "key " << klavesa;
        // An edit clears the refusal for the next key.
        adresa->setProperty("text", QStringLiteral("http://mcp.example.com/mcp2"));
        if (first(window(), chyba) != nullptr)
            break;
    }
    EXPECT_TRUE(m_companion->customApps().apps().empty());
}

// At the minimum size, in French (the longest texts), no text runs under a
// button, a switch or a picker or out of the window, and the sheets fit.
TEST_F(ContentView, NothingOverlapsAtTheMinimumSize)
{
    m_companion->integrations().setCodex(true);
    m_companion->integrations().setFiles(true);
    m_companion->hlas().setLanguageMode(QStringLiteral("fr"));
    window()->resize(window()->minimumSize());
    ASSERT_TRUE(waitUntil([&] { return window()->contentItem()->width() == 560; }));
    ASSERT_TRUE(waitUntil([&] { return first(window(), QStringLiteral("Connexion")) != nullptr; }));
    snapshot(QStringLiteral("13-nejmensi"));
    const QStringList vOkne = overlaps(window());
    EXPECT_TRUE(vOkne.isEmpty()) << vOkne.join(u'\n').toStdString();

    // The sheets: each fits the window, its close button included.
    ASSERT_TRUE(stiskniAkci(QStringLiteral("Spravovat"), QStringLiteral("SMTP / IMAP")));
    QQuickItem *add = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        add = polozka("pridatPrimyUcet");
        return add && isShown(add);
    }));
    const QQuickItem *smtp = sheetOf(add);
    ASSERT_NE(smtp, nullptr);
    snapshot(QStringLiteral("14-nejmensi-smtp"));
    EXPECT_LE(smtp->width(), window()->width());
    EXPECT_LE(smtp->height(), window()->height());
    const QStringList vListu = overlaps(window(), smtp);
    EXPECT_TRUE(vListu.isEmpty()) << vListu.join(u'\n').toStdString();
    QAccessibleInterface *hotovo = first(window(), lokalizuj(QStringLiteral("Hotovo")));
    ASSERT_NE(hotovo, nullptr);
    EXPECT_TRUE(QRect(QPoint(), window()->size()).contains(hotovo->rect().translated(-window()->position())))
        << "the close button is cut off";
}

// Unpaired, the first thing in view is the way to pair.
TEST_F(ContentView, UnpairedWindowOpensAtThePairingCard)
{
    window()->resize(720, 560);
    QQuickItem *scrollView = polozka("scrollView");
    ASSERT_NE(scrollView, nullptr);
    auto *plocha = scrollView->property("flick").value<QQuickItem *>();
    ASSERT_NE(plocha, nullptr);
    QAccessibleInterface *zobrazit = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        zobrazit = first(window(), lokalizuj(QStringLiteral("Zobrazit QR kód")));
        return zobrazit && QRect(QPoint(), window()->size()).contains(zobrazit->rect().translated(-window()->position()));
    })) << "contentY " << plocha->property("contentY").toReal();
    EXPECT_GT(plocha->property("contentY").toReal(), 0);
}

// At the window's own size the QR code, once asked for, is wholly on the
// screen: a phone cannot read half of one.
TEST_F(ContentView, QrCodeIsWhollyInViewAtTheWindowsOwnSize)
{
    window()->resize(720, 560);
    ASSERT_TRUE(waitUntil([&] { return window()->height() == 560; }));
    ASSERT_TRUE(stiskniAz(lokalizuj(QStringLiteral("Zobrazit QR kód"))));
    ASSERT_TRUE(waitUntil([&] { return parovani().block() == QLatin1String("cekam"); }));
    QQuickItem *qr = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        qr = polozka("qrRamecek");
        return qr && qr->isVisible() && qr->height() > 0;
    }));
    const QRectF windowRect(QPointF(0, 0), QSizeF(window()->size()));
    EXPECT_TRUE(waitUntil([&] {
        return windowRect.contains(qr->mapRectToScene(QRectF(0, 0, qr->width(), qr->height())));
    })) << "QR code at y "
        << qr->mapToScene(QPointF(0, 0)).y() << " in a window " << window()->height() << " high";
}

// Regression: after the relay forgot the pair the link card said so while
// the pairing card offered a first pairing as if nothing had been.
TEST_F(ContentView, ForgottenPairingIsSaidAlikeOnBothCards)
{
    // The relay's verdict as the link reports it.
    m_companion->setDostupnost(lintrel::MacAvailability{lintrel::MacAvailability::NeplatneParovani{"Relay pár nezná."}});
    ASSERT_TRUE(waitUntil([&] { return parovani().pairingLost(); }));
    EXPECT_NE(first(window(), lokalizuj(QStringLiteral("Párování už neplatí. Spáruj telefon znovu."))), nullptr);
    EXPECT_EQ(vsechny(window(), m_okna->model().phoneState()).size(), 2) << "the link card and the pairing card";
    EXPECT_EQ(first(window(), lokalizuj(QStringLiteral("Zatím žádný telefon. Mivora for Mac nic nedělá, dokud se nespáruje."))),
              nullptr);
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Spárovat znovu"))));
    ASSERT_TRUE(waitUntil([&] { return parovani().block() == QLatin1String("cekam"); }));
}

// A keyring that refuses the keys: not running, or locked and nobody
// unlocks it.
class RefusingKeyring : public lintrel::PametoveUloziste
{
public:
    explicit RefusingKeyring(int code) : m_code(code) {}
    [[nodiscard]] QCoro::Task<std::optional<lintrel::DeviceIdentity>> nactiIdentitu() override
    {
        throw lintrel::KeychainChyba(m_code, QStringLiteral("čtení identita.podpisovy"), QString());
        co_return std::nullopt;
    }

private:
    int m_code;
};

class KeyringTroubleWindow : public ContentView, public ::testing::WithParamInterface<int>
{
protected:
    KeyringTroubleWindow() { m_store = std::make_unique<RefusingKeyring>(GetParam()); }
};

// Regression: a keyring that was not running or locked read as a lost
// pairing ("Párování už neplatí. Spáruj telefon znovu.").
TEST_P(KeyringTroubleWindow, SaysWhatIsWrongWithTheKeyringNotThatThePairingIsLost)
{
    const lintrel::KeychainChyba trouble(GetParam(), QString(), QString());
    const QString text = lokalizuj(trouble.errorDescription());
    ASSERT_TRUE(waitUntil([&] { return !parovani().keyringProblem().isEmpty(); }));
    EXPECT_EQ(parovani().keyringProblem(), text);
    EXPECT_FALSE(parovani().pairingLost());
    // In the pairing card, where the way to pair would be.
    QQuickItem *problem = polozka("keyringProblem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(isShown(problem));
    EXPECT_EQ(problem->property("text").toString(), text);
    EXPECT_NE(first(window(), lokalizuj(QStringLiteral("Jakmile klíčenka poběží a bude odemčená, Mivora bude "
                                                       "pokračovat sama; uložené párování se tím neztrácí."))),
              nullptr);
    // The link card and the tray's line wait for the keyring, too.
    EXPECT_EQ(m_okna->model().phoneState(), lokalizuj(QStringLiteral("Čekám na klíčenku")));
    for (const char *lost : {"Párování už neplatí. Spáruj telefon znovu.", "Spárovat znovu", "Zobrazit QR kód"})
        EXPECT_EQ(first(window(), lokalizuj(QString::fromUtf8(lost))), nullptr) << lost;
    snapshot(GetParam() == QKeychain::AccessDenied ? QStringLiteral("keyring-locked")
                                                 : QStringLiteral("keyring-not-running"));
    // Trying again asks the keyring once more and says the same.
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Zkusit znovu"))));
    ASSERT_TRUE(waitUntil([&] { return parovani().block() == QLatin1String("chyba"); }));
    EXPECT_EQ(parovani().potiz(), text);
}

// Regression: with the keyring locked the tray panel told a paired user to
// "First pair Mivora…", while the pairing card said the pairing is kept.
// The voice card and the panel say what the card says.
TEST_P(KeyringTroubleWindow, VoiceSaysThePairingIsKept)
{
    ASSERT_TRUE(waitUntil([&] { return !parovani().keyringProblem().isEmpty(); }));
    const QString kept = lokalizuj(QStringLiteral("Jakmile klíčenka poběží a bude odemčená, Mivora bude "
                                                  "pokračovat sama; uložené párování se tím neztrácí."));
    ASSERT_TRUE(waitUntil([&] { return polozka("stavHlasu") != nullptr; }));
    EXPECT_EQ(polozka("stavHlasu")->property("text").toString(), kept);
    m_okna->togglePanel();
    QQuickWindow *panel = m_okna->panel();
    ASSERT_NE(panel, nullptr);
    QQuickItem *row = hledejPolozku(panel->contentItem(), QStringLiteral("stavHlasuPanelu"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("text").toString(), kept);
    // A try says the same, and nowhere to pair first.
    m_companion->hlas().toggle();
    ASSERT_TRUE(waitUntil([&] { return !m_companion->hlas().credentialProblem().isEmpty(); }));
    EXPECT_EQ(m_okna->model().voiceStatus()->potiz(), kept);
    EXPECT_FALSE(hledejPolozku(panel->contentItem(), QStringLiteral("problemHlasuPanelu"))->isVisible());
    const QString pairFirst = lokalizuj(MacVoiceController::noPhoneText());
    EXPECT_EQ(first(window(), pairFirst), nullptr);
    EXPECT_EQ(first(panel, pairFirst), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyringTroubleWindow,
                         ::testing::Values(QKeychain::NoBackendAvailable, QKeychain::AccessDenied),
                         [](const auto &info) {
                             return std::string(info.param == QKeychain::AccessDenied ? "Locked" : "NotRunning");
                         });

// Without its scripting host Apple Mail is not a problem to fix: the row
// says it is not available here, in grey, with its switch off.
class MainWindowWithoutMailHost : public ContentView
{
protected:
    MainWindowWithoutMailHost() { m_mailHost = false; }
};

TEST_F(MainWindowWithoutMailHost, AppleMailRowSaysItIsNotAvailableHere)
{
    const QString nedostupne = lokalizuj(QStringLiteral("Na tomto počítači není k dispozici"));
    ASSERT_TRUE(waitUntil([&] { return first(window(), nedostupne) != nullptr; }));
    QAccessibleInterface *toggle = nullptr;
    for (QAccessibleInterface *r : vsechny(window(), lokalizuj(QStringLiteral("Apple Mail")))) {
        if (r->object()->inherits("QQuickAbstractButton"))
            toggle = r;
    }
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->object()->property("checked").toBool());
    EXPECT_FALSE(toggle->object()->property("enabled").toBool());
    EXPECT_FALSE(stiskniAkci(QStringLiteral("Spravovat"), lokalizuj(QStringLiteral("Apple Mail"))));
}

// Keyboard focus moving to a control out of view brings it into view.
TEST_F(ContentView, FocusOutOfViewScrollsTheWindowToIt)
{
    window()->resize(720, 560);
    ASSERT_TRUE(waitUntil([&] { return window()->contentItem()->height() == 560; }));
    auto *plocha = polozka("scrollView")->property("flick").value<QQuickItem *>();
    ASSERT_NE(plocha, nullptr);
    const auto videt = [&](QQuickItem *polozka) {
        const QRectF place = polozka->mapRectToScene(QRectF(0, 0, polozka->width(), polozka->height()));
        return place.top() >= 0 && place.bottom() <= window()->height();
    };
    for (const char *klic : {"Obnovit stav", "Spouštět po přihlášení"}) {
        QAccessibleInterface *cil = first(window(), lokalizuj(QString::fromUtf8(klic)));
        ASSERT_NE(cil, nullptr) << klic;
        auto *polozka = qobject_cast<QQuickItem *>(cil->object());
        ASSERT_NE(polozka, nullptr);
        EXPECT_FALSE(videt(polozka)) << klic << " starts out of view";
        polozka->forceActiveFocus(Qt::TabFocusReason);
        EXPECT_TRUE(waitUntil([&] { return videt(polozka); })) << klic;
    }
}

// Every keystroke in the relay field reaches the model; only an address the
// app can use (as `--relay` checks it) is stored, and the field says when
// what is typed is not one.
TEST_F(ContentView, RelayFieldStoresOnlyAUsableAddress)
{
    const QString stored = m_companion->relayAdresa();
    QQuickItem *field = polozka("relayAddress");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(waitUntil([&] { return isShown(field); }));
    field->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    // What is typed replaces the stored address.
    ASSERT_TRUE(QMetaObject::invokeMethod(field, "selectAll"));
    auto type = [&](const QString &text) {
        for (const QChar c : text) {
            for (const QEvent::Type kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent key(kind, 0, Qt::NoModifier, QString(c));
                QCoreApplication::sendEvent(window(), &key);
            }
        }
    };

    type(QStringLiteral("http"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("http"));
    EXPECT_EQ(m_companion->relayAdresa(), stored);
    EXPECT_FALSE(parovani().relayAddressUsable());
    EXPECT_TRUE(isShown(polozka("relayAddressUnusable")));

    type(QStringLiteral("://127.0.0.1:9"));
    EXPECT_EQ(m_companion->relayAdresa(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_TRUE(parovani().relayAddressUsable());
    EXPECT_FALSE(isShown(polozka("relayAddressUnusable")));
}

// "Zobrazit QR kód" with no relay answering names the address that did not
// answer and keeps the field, so the address is corrected where it is read.
// Regression: only "Relay neodpověděl.", and the field was gone.
TEST_F(ContentView, NoRelayAnsweringNamesTheAddressAndKeepsTheField)
{
    // A port nothing listens on: taken, then given back.
    QString silent;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        silent = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    }
    parovani().setRelayAdresa(silent);
    ASSERT_EQ(m_companion->relayAdresa(), silent);
    ASSERT_TRUE(stiskniAz(lokalizuj(QStringLiteral("Zobrazit QR kód"))));
    ASSERT_TRUE(waitUntil([&] { return parovani().block() == QStringLiteral("chyba"); }, 20000ms));
    const QString said = polozka("chybaParovani")->property("text").toString();
    EXPECT_TRUE(said.contains(silent)) << said.toStdString();
    EXPECT_EQ(said, formatText(lokalizuj(QStringLiteral("Relay na adrese %@ neodpověděl.")), {silent}));
    QQuickItem *field = polozka("relayAddress");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(isShown(field));
    EXPECT_FALSE(field->property("readOnly").toBool());
    EXPECT_EQ(field->property("text").toString(), silent);
    // Corrected there, the next try goes to the relay that answers.
    field->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    ASSERT_TRUE(QMetaObject::invokeMethod(field, "selectAll"));
    for (const QChar c : m_relay.address().toString()) {
        for (const QEvent::Type kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(kind, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window(), &key);
        }
    }
    EXPECT_EQ(m_companion->relayAdresa(), m_relay.address().toString());
    ASSERT_TRUE(stiskni(window(), lokalizuj(QStringLiteral("Zkusit znovu"))));
    EXPECT_TRUE(waitUntil([&] { return parovani().block() == QStringLiteral("cekam"); }, 20000ms));
}

namespace {

// A dark desktop theme's palette, as a GTK or KDE theme hands it to Qt.
QPalette darkDesktopPalette()
{
    QPalette palette;
    for (const auto &[role, color] :
         {std::pair{QPalette::Window, QColor(0x24, 0x24, 0x24)},
          std::pair{QPalette::WindowText, QColor(0xee, 0xee, 0xee)},
          std::pair{QPalette::Base, QColor(0x1e, 0x1e, 0x1e)}, std::pair{QPalette::Text, QColor(0xee, 0xee, 0xee)},
          std::pair{QPalette::Button, QColor(0x30, 0x30, 0x30)},
          std::pair{QPalette::ButtonText, QColor(0xee, 0xee, 0xee)},
          std::pair{QPalette::Light, QColor(0x40, 0x40, 0x40)},
          std::pair{QPalette::HighlightedText, QColor(Qt::white)}})
        palette.setColor(role, color);
    return palette;
}

// The text items under `root` that do not show their whole text: elided, or
// wider than the item gives them, or reaching past `bounds` (in the scene).
QStringList cutTexts(QQuickItem *root, const QRectF &bounds)
{
    QStringList cut;
    if (!root || !root->isVisible())
        return cut;
    if (root->inherits("QQuickText")) {
        const QString text = root->property("text").toString();
        const QRectF place = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
        const bool elided = root->property("truncated").toBool();
        const bool overflows = root->implicitWidth() > root->width() + 0.5;
        const bool outside = place.left() < bounds.left() - 0.5 || place.right() > bounds.right() + 0.5;
        if (!text.isEmpty() && (elided || overflows || outside))
            cut << QStringLiteral("\"%1\" (%2 of %3 px)").arg(text).arg(root->width()).arg(root->implicitWidth());
    }
    for (QQuickItem *child : root->childItems())
        cut += cutTexts(child, bounds);
    return cut;
}

QQuickItem *popupItem(QObject *popup)
{
    return popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
}

// How many texts `root` shows.
int shownTextCount(QQuickItem *root)
{
    if (!root || !root->isVisible())
        return 0;
    int count = root->inherits("QQuickText") && !root->property("text").toString().isEmpty() ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        count += shownTextCount(child);
    return count;
}

// Opens a picker's list and waits until each of its items is drawn.
bool openList(QQuickItem *picker)
{
    auto *popup = picker->property("popup").value<QObject *>();
    if (!popup || !QMetaObject::invokeMethod(popup, "open"))
        return false;
    const int count = picker->property("count").toInt();
    return waitUntil([&] { return popup->property("opened").toBool() && shownTextCount(popupItem(popup)) >= count; });
}

} // namespace

// The open picker draws its highlighted item (the current one, as it opens)
// readably, in the light and in the dark scheme: once it was white on white.
TEST_F(ContentView, OpenPickerShowsItsHighlightedItemReadably)
{
    const QPalette original = QGuiApplication::palette();
    const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(original); });
    QQuickItem *language = polozka("jazyk");
    ASSERT_NE(language, nullptr);
    auto *popup = language->property("popup").value<QObject *>();
    ASSERT_NE(popup, nullptr);

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        if (dark)
            QGuiApplication::setPalette(darkDesktopPalette());
        const QColor ground = dark ? Vzhled::darkColors().pozadi : Vzhled::pozadi();
        ASSERT_TRUE(waitUntil([&] { return window()->color() == ground; }));
        ASSERT_TRUE(QMetaObject::invokeMethod(popup, "open"));
        ASSERT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }));
        const int highlighted = language->property("highlightedIndex").toInt();
        ASSERT_GE(highlighted, 0);
        QQuickItem *list = popupItem(popup);
        ASSERT_NE(list, nullptr);
        QQuickItem *item = nullptr;
        ASSERT_TRUE(
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, highlighted)));
        ASSERT_NE(item, nullptr);

        const QImage image = snapshot(dark ? QStringLiteral("vyber-tmavy") : QStringLiteral("vyber-svetly"));
        // Inside the item, clear of the list's border.
        const QRect area =
            item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect().adjusted(3, 3, -3, -3);
        const mivoratest::AreaColors colors = mivoratest::areaColors(image, area);
        EXPECT_GE(colors.ratio(), 4.5) << "text " << colors.ink.name().toStdString() << " on "
                                       << colors.ground.name().toStdString();
        ASSERT_TRUE(QMetaObject::invokeMethod(popup, "close"));
        ASSERT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }));
    }
}

// Every item of the voice shortcut's menu and of the language picker shows
// its whole text in every language: a menu does not widen by itself, and
// the French "record a shortcut of your own" was cut short.
TEST_F(ContentView, NoMenuItemIsCutShortInAnyLanguage)
{
    QQuickItem *language = polozka("jazyk");
    ASSERT_NE(language, nullptr);
    auto *picker = language->property("popup").value<QObject *>();
    auto *menu = polozka("radekZkratky")->findChild<QObject *>(QStringLiteral("nabidkaZkratky"));
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(menu, nullptr);

    for (const char *kod : {"cs", "en", "de", "fr", "es"}) {
        SCOPED_TRACE(kod);
        m_companion->hlas().setLanguageMode(QString::fromLatin1(kod));
        const QString options = lokalizuj(QStringLiteral("Možnosti zkratky"));
        ASSERT_TRUE(waitUntil([&] { return first(window(), options) != nullptr; }));
        ASSERT_TRUE(stiskni(window(), options));
        ASSERT_TRUE(
            waitUntil([&] { return menu->property("opened").toBool() && shownTextCount(popupItem(menu)) >= 2; }));
        const QString own = lokalizuj(QStringLiteral("Nahrát vlastní zkratku"));
        ASSERT_NE(first(window(), own), nullptr);
        snapshot(QStringLiteral("nabidka-%1").arg(QLatin1String(kod)));
        QQuickItem *menuItems = popupItem(menu);
        ASSERT_NE(menuItems, nullptr);
        const QRectF menuBounds = menuItems->mapRectToScene(QRectF(0, 0, menuItems->width(), menuItems->height()));
        const QStringList cutInMenu = cutTexts(menuItems, menuBounds);
        EXPECT_TRUE(cutInMenu.isEmpty()) << cutInMenu.join(u'\n').toStdString();
        ASSERT_TRUE(QMetaObject::invokeMethod(menu, "close"));
        ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));

        ASSERT_TRUE(openList(language));
        QQuickItem *pickerItems = popupItem(picker);
        ASSERT_NE(pickerItems, nullptr);
        const QRectF pickerBounds =
            pickerItems->mapRectToScene(QRectF(0, 0, pickerItems->width(), pickerItems->height()));
        EXPECT_TRUE(QRectF(QPointF(), window()->size()).contains(pickerBounds)) << "the list leaves the window";
        const QStringList cutInPicker = cutTexts(pickerItems, pickerBounds);
        EXPECT_TRUE(cutInPicker.isEmpty()) << cutInPicker.join(u'\n').toStdString();
        ASSERT_TRUE(QMetaObject::invokeMethod(picker, "close"));
        ASSERT_TRUE(waitUntil([&] { return !picker->property("visible").toBool(); }));
    }

    // A picker's list widens for a long entry too (here an account name).
    const QString longName = QStringLiteral("Práce — jana.novakova@nakladatelstvi-example.cz");
    MailSelectionModel &mail = *m_okna->model().mailAccounts();
    mail.snapshot = [longName] {
        MailAccountsSnapshot accounts;
        accounts.available = {QStringLiteral("iCloud"), longName};
        accounts.enabledAccounts = accounts.available;
        return accounts;
    };
    mail.refresh();
    // The row offers the sheet once the mail host has been found.
    ASSERT_TRUE(
        waitUntil([&] { return stiskniAkci(QStringLiteral("Spravovat"), lokalizuj(QStringLiteral("Apple Mail"))); }));
    QQuickItem *sender = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sender = polozka("vychoziUcetPosty")) && isShown(sender); }));
    auto *senders = sender->property("popup").value<QObject *>();
    ASSERT_NE(senders, nullptr);
    ASSERT_TRUE(openList(sender));
    QQuickItem *senderItems = popupItem(senders);
    ASSERT_NE(senderItems, nullptr);
    const QRectF senderBounds = senderItems->mapRectToScene(QRectF(0, 0, senderItems->width(), senderItems->height()));
    EXPECT_TRUE(QRectF(QPointF(), window()->size()).contains(senderBounds)) << "the list leaves the window";
    const QStringList cutAccounts = cutTexts(senderItems, senderBounds);
    EXPECT_TRUE(cutAccounts.isEmpty()) << cutAccounts.join(u'\n').toStdString();
}

// The window follows a dark desktop: a dark platform palette, or the desktop
// portal's color-scheme preferring dark where the palette stays light; and
// back, when either changes while the window is open.
TEST_F(ContentView, WindowFollowsADarkDesktop)
{
    const QPalette original = QGuiApplication::palette();
    const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(original); });
    const auto expectScheme = [&](bool dark, const QString &shot) {
        const Vzhled::Colors &colors = dark ? Vzhled::darkColors() : Vzhled::lightColors();
        // The link card at the top in view.
        polozka("scrollView")->property("flick").value<QQuickItem *>()->setProperty("contentY", 0);
        ASSERT_TRUE(waitUntil([&] { return window()->color() == colors.pozadi; }));
        QQuickItem *karta = polozka("sekceParovaniView");
        ASSERT_NE(karta, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            const QImage image = window()->grabWindow();
            return image.pixelColor(2, 2).rgb() == colors.pozadi.rgb()
                   && image.pixelColor(karta->mapToScene(QPointF(8, 8)).toPoint()).rgb() == colors.pozadiKarty.rgb();
        }));
        const QImage image = snapshot(shot);
        // A card's title and its secondary text read on the card.
        for (const QString &text : {lokalizuj(QStringLiteral("Spojení")), m_okna->model().phoneState()}) {
            QAccessibleInterface *label = first(window(), text);
            ASSERT_NE(label, nullptr) << text.toStdString();
            auto *item = qobject_cast<QQuickItem *>(label->object());
            ASSERT_NE(item, nullptr);
            const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
            const mivoratest::AreaColors seen = mivoratest::areaColors(image, area);
            EXPECT_EQ(seen.ground.rgb(), colors.pozadiKarty.rgb()) << text.toStdString();
            EXPECT_GE(seen.ratio(), 4.5) << text.toStdString() << ": " << seen.ink.name().toStdString() << " on "
                                         << seen.ground.name().toStdString();
        }
    };
    expectScheme(false, QStringLiteral("schema-svetle"));

    // A dark theme's palette, then back to the light one.
    QGuiApplication::setPalette(darkDesktopPalette());
    expectScheme(true, QStringLiteral("schema-tmave-paleta"));
    QGuiApplication::setPalette(original);
    expectScheme(false, QStringLiteral("schema-svetle"));

    // The portal prefers dark from the start, then changes its mind.
    QDBusConnection portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("portal")); });
    FakePortalSettings portal;
    ASSERT_TRUE(portal.publish(portalBus));
    portal.setColorScheme(1);
    openWindow();
    expectScheme(true, QStringLiteral("schema-tmave-portal"));
    portal.setColorScheme(0);
    expectScheme(false, QStringLiteral("schema-svetle"));
    portal.setColorScheme(1);
    expectScheme(true, QStringLiteral("schema-tmave-portal"));
}

// A dark desktop as a Linux user sees it, without the mail application's
// scripting host: that row reads "not available here" with its switch off,
// legibly on the dark card, both for a dark theme's palette and for the
// portal's choice. These are the screenshots docs/screenshots/dark-*-cs.png
// (they showed the row on, with accounts, as no Linux desktop has it).
TEST_F(MainWindowWithoutMailHost, DarkDesktopShowsTheMailRowAsALinuxUserHasIt)
{
    const QPalette original = QGuiApplication::palette();
    const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(original); });
    const QString unavailable = lokalizuj(QStringLiteral("Na tomto počítači není k dispozici"));
    const auto expectDarkRow = [&](const QString &shot) {
        const Vzhled::Colors &colors = Vzhled::darkColors();
        polozka("scrollView")->property("flick").value<QQuickItem *>()->setProperty("contentY", 0);
        ASSERT_TRUE(waitUntil([&] { return first(window(), unavailable) != nullptr; }));
        auto *detail = qobject_cast<QQuickItem *>(first(window(), unavailable)->object());
        ASSERT_NE(detail, nullptr);
        const QRect area = detail->mapRectToScene(QRectF(0, 0, detail->width(), detail->height())).toAlignedRect();
        ASSERT_TRUE(waitUntil([&] {
            return mivoratest::areaColors(window()->grabWindow(), area).ground.rgb() == colors.pozadiKarty.rgb();
        }));
        const mivoratest::AreaColors seen = mivoratest::areaColors(snapshot(shot), area);
        EXPECT_GE(seen.ratio(), 4.5) << seen.ink.name().toStdString() << " on " << seen.ground.name().toStdString();
        for (QAccessibleInterface *r : vsechny(window(), lokalizuj(QStringLiteral("Apple Mail")))) {
            if (r->object()->inherits("QQuickAbstractButton")) {
                EXPECT_FALSE(r->object()->property("checked").toBool());
            }
        }
        EXPECT_EQ(first(window(), lokalizuj(QStringLiteral("%d účtů vybráno"), QVariantList{2})), nullptr);
    };
    QGuiApplication::setPalette(darkDesktopPalette());
    expectDarkRow(QStringLiteral("dark-palette-cs"));
    QGuiApplication::setPalette(original);

    QDBusConnection portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("portal")); });
    FakePortalSettings portal;
    ASSERT_TRUE(portal.publish(portalBus));
    portal.setColorScheme(1);
    openWindow();
    expectDarkRow(QStringLiteral("dark-portal-cs"));
}
