// Entry point of the Mivora desktop companion.
#include "Companion.h"
#include "CompanionEnvironment.h"
#include "SingleInstance.h"
#include "StartCommand.h"
#include "LintrelSharedPlatform/keychain/KeychainStore.h"
#include "Localize.h"
#include "MacVoiceController.h"
#include "LintrelSharedPlatform/common/MemoryTuning.h"
#include "AppWindows.h"
#include "ConsolePairing.h"
#include "LintrelSharedPlatform/async/StartDetached.h"
#include "ShortcutSource.h"
#include "MacDescription.h"
#include "HistorieAgentu.h"
#include "PoznamkyStore.h"
#include "SouhrnyStore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QQuickWindow>
#include <QTextStream>
#include <QSettings>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: the event loop picks the byte up.
    [[maybe_unused]] auto written = ::write(s_signalPipe[0], &byte, 1);
}

// SIGINT and SIGTERM end the event loop normally, so every object is torn
// down in order (the link closes with its normal close code).
void installTerminationHandlers(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(s_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        [[maybe_unused]] auto got = ::read(s_signalPipe[1], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// A file that would grow past the process's file-size limit fails to write
// with EFBIG, like a full disk, and the stores keep the old file and say so;
// the signal's default action would end the app instead.
void ignoreFileSizeSignal()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

// The options of the command line; help and version are answered before
// any display is opened.
struct CommandLine {
    QCommandLineParser parser;
    const QCommandLineOption relay{QStringLiteral("relay"), QStringLiteral("Use this relay address from now on."),
                                   QStringLiteral("url")};
    const QCommandLineOption pair{QStringLiteral("pair"),
                                  QStringLiteral("Pair a phone from this terminal (QR text and code); "
                                                 "replaces the paired phone.")};
    const QCommandLineOption headless{QStringLiteral("headless"),
                                      QStringLiteral("Run without tray icon or windows (servers, tests).")};
    const QCommandLineOption voice{QStringLiteral("voice"),
                                   QStringLiteral("Start the voice conversation (for a desktop shortcut).")};

    CommandLine()
    {
        parser.setApplicationDescription(
            QStringLiteral("Mivora, the desktop companion of the Mivora phone assistant."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(relay);
        parser.addOption(pair);
        parser.addOption(headless);
        parser.addOption(voice);
    }
};

void setApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Mivora"));
    QCoreApplication::setApplicationName(QStringLiteral("Mivora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIVORA_VERSION));
}

// An install into a prefix the desktop does not search (/opt/mivora) still
// finds its own icons: they lie beside the program, in ../share/icons.
void addInstalledIconPaths()
{
    const QString ikony = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons"));
    QStringList cesty = QIcon::themeSearchPaths();
    if (QFileInfo::exists(ikony + QStringLiteral("/hicolor")) && !cesty.contains(ikony)) {
        cesty << ikony;
        QIcon::setThemeSearchPaths(cesty);
    }
}

bool maVolbu(int argc, char **argv, const char *volba)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], volba) == 0)
            return true;
    }
    return false;
}

// Whether a windowed start can reach a display at all; without one Qt's
// platform plugin would abort the process.
bool maDisplej()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Said after the keyring's trouble, in the pairing card too.
const QString s_keyringCarriesOn = QStringLiteral(
    "Jakmile klíčenka poběží a bude odemčená, Mivora bude pokračovat sama; uložené párování se tím neztrácí.");

// One line per change of the link, so a person running the app in a
// terminal sees what it is doing.
void vypisujStav(Companion &companion)
{
    auto posledni = std::make_shared<QString>();
    QObject::connect(&companion, &Companion::dostupnostChanged, &companion, [&companion, posledni] {
        // Keyring trouble is not a lost pairing: what is wrong and that the
        // app carries on once the keyring is there.
        // The problem is kept in Czech, like every reason on the way to the
        // phone, and looked up here as the pairing card looks it up.
        const QString text =
            companion.keyringProblem().isEmpty()
                ? popisNaMacu(companion.dostupnost(), lokalizuj(QStringLiteral("Telefon")))
                : localizeServiceText(companion.keyringProblem()) + QLatin1Char(' ') + lokalizuj(s_keyringCarriesOn);
        if (text == *posledni)
            return;
        *posledni = text;
        QTextStream(stdout) << "Mivora: " << text << "\n" << Qt::flush;
    });
}

// Prints a problem text now and whenever it changes to another one, for a
// person who runs the app in a terminal.
template<typename Source, typename Text>
void printProblems(Source *source, void (Source::*changed)(), Text text)
{
    const auto print = [source, text] {
        const QString problem = text(*source);
        if (!problem.isEmpty())
            QTextStream(stdout) << "Mivora: " << problem << "\n" << Qt::flush;
    };
    print();
    QObject::connect(source, changed, source, print);
}

// The problems of the stores of notes, summaries and agent tasks, for the app
// without its window: the ones found at start (a file moved aside, a refused
// save) and each later one.
void printStoreProblems(Companion &companion)
{
    const auto localized = [](const auto &store) { return localizeServiceText(store.potiz()); };
    printProblems(&companion.poznamky(), &PoznamkyStore::potizChanged, localized);
    printProblems(&companion.souhrny(), &SouhrnyStore::potizChanged, localized);
    printProblems(&companion.historieAgentu(), &HistorieAgentu::potizChanged, localized);
}

// MIVORA_MERIT_START=1, for measuring start-up: one line on stderr when the
// main window's first frame is on screen, with the time since main() began
// and the wall clock (so a script can count from before exec, too).
void hlasPrvniSnimek(AppWindows &appWindows, QElapsedTimer odStartu)
{
    auto hotovo = std::make_shared<std::atomic_bool>(false);
    QObject::connect(&appWindows, &AppWindows::windowShown, &appWindows, [&appWindows, odStartu, hotovo] {
        QQuickWindow *window = appWindows.window();
        if (!window || hotovo->load())
            return;
        // frameSwapped comes from the render thread when there is one.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [odStartu, hotovo] {
                if (hotovo->exchange(true))
                    return;
                std::fprintf(stderr, "mivora: first frame %lld ms after main, at %lld ms since the epoch\n",
                             static_cast<long long>(odStartu.elapsed()),
                             static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            },
            Qt::DirectConnection);
    });
}

// A diagnostic for the terminal's error output, in the chosen language; the
// values (options, addresses) are no text to translate.
void printError(const QString &text)
{
    std::fprintf(stderr, "mivora: %s\n", text.toUtf8().constData());
}

QString noDisplayText()
{
    return formatText(lokalizuj(QStringLiteral("Žádný displej není k dispozici; bez oken spusť Mivora s volbou %@.")),
                      {QStringLiteral("--headless")});
}

// Said by a headless start, where there may be no display: the pairing it
// names needs none, and this instance gives way to it first (a second
// instance in the same session would refuse to start). The command is the
// one that started this instance: `mivora` is on the search path only once
// installed.
void advisePairing(const QString &command)
{
    // The command itself is no text to translate.
    QTextStream(stdout) << "Mivora: "
                        << formatText(lokalizuj(QStringLiteral(
                                          "Telefon není spárovaný. Ukonči Mivora a spáruj ho příkazem: %@")),
                                      {command + QStringLiteral(" --headless --pair")})
                        << "\n"
                        << Qt::flush;
}

// Start-up, then the terminal pairing when asked for; a failed pairing
// ends the app with a non-zero status.
QCoro::Task<> spustAplikaci(QPointer<Companion> self, QPointer<AppWindows> appWindows, bool parovat, bool bezOken,
                            QString command)
{
    auto start = self->spust();
    co_await std::move(start);
    if (!self)
        co_return;
    if (appWindows && !parovat)
        appWindows->startFinished();
    if (parovat) {
        auto parovani = pairFromConsole(self);
        const bool povedlo = co_await std::move(parovani);
        if (!povedlo)
            QCoreApplication::exit(1);
    } else if (bezOken && !self->paired()) {
        // When the keychain failed, a pairing would fail the same way: the
        // link's line has already named the keychain's problem, and no
        // advice to pair follows it until the keyring is there.
        const bool klicenkaSelhala = !self->identita()
            || std::holds_alternative<lintrel::MacAvailability::NeplatneParovani>(self->dostupnost().value);
        if (!klicenkaSelhala)
            advisePairing(command);
        else if (!self->keyringProblem().isEmpty())
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
            QObject::connect(self.data(), &Companion::keyringProblemChanged, self.data(), [self, command] {
                if (self->keyringProblem().isEmpty() && !self->paired())
                    advisePairing(command);
            });
    }
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer odStartu;
    odStartu.start();
    MemoryTuning::keepFreedMemoryForReuse();
    ignoreFileSizeSignal();
    // The script that started the program, for the advice it prints; not
    // handed on to the programs it starts in turn.
    const QString startedAs = qEnvironmentVariable("MIVORA_STARTED_AS");
    qunsetenv("MIVORA_STARTED_AS");
    const bool bezOken = maVolbu(argc, argv, "--headless");
    const bool jenNapoveda = maVolbu(argc, argv, "--help") || maVolbu(argc, argv, "-h")
        || maVolbu(argc, argv, "--help-all") || maVolbu(argc, argv, "-?")
        || maVolbu(argc, argv, "--version") || maVolbu(argc, argv, "-v");
    if (jenNapoveda) {
        // Answered without a GUI application: Qt's platform plugin would
        // abort the process where there is no display.
        QCoreApplication app(argc, argv);
        setApplicationNames();
        CommandLine commandLine;
        commandLine.parser.process(app);
        return 0;
    }
    // `--voice` for a running instance is only a D-Bus call: no display needed.
    const bool hlasBezDispleje = maVolbu(argc, argv, "--voice") && !bezOken && !maDisplej();
    if (bezOken || hlasBezDispleje) {
        // No display is needed, and none is touched.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!maDisplej()) {
        // The settings, and so the language, are found by the app's names.
        setApplicationNames();
        printError(noDisplayText());
        return 2;
    }
    // The keychain's Secret Service client delivers its answers on GLib's
    // main loop. Qt runs that loop only with its GLib dispatcher; without it
    // every keychain read, and so the start-up, would wait forever.
    qunsetenv("QT_NO_GLIB");
    QApplication app(argc, argv);
    setApplicationNames();
    // The windows carry the app's icon, and the desktop matches them with
    // the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.mivora.Mivora"));
    addInstalledIconPaths();
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("app.mivora.Mivora"), QIcon(QStringLiteral(":/app/app.mivora.Mivora.svg"))));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    installTerminationHandlers(app);

    CommandLine commandLine;
    commandLine.parser.process(app);
    const QCommandLineParser &parser = commandLine.parser;
    const QCommandLineOption &relayOption = commandLine.relay;
    const QCommandLineOption &pairOption = commandLine.pair;
    const QCommandLineOption &voiceOption = commandLine.voice;
    // Stored as given and used from then on: an empty or unusable address
    // would leave the app unable to pair or connect at every later start.
    if (parser.isSet(relayOption) && !Companion::isUsableRelayAddress(parser.value(relayOption))) {
        printError(formatText(lokalizuj(QStringLiteral("Volba %1$@ potřebuje adresu relay, například %2$@.")),
                              {QStringLiteral("--relay"), Companion::s_defaultRelay}));
        return 2;
    }

    // A second start hands over to the running instance.
    SingleInstance instance;
    const bool hlas = parser.isSet(voiceOption);
    if (instance.claim(!bezOken && !hlas) == SingleInstance::Vysledek::other) {
        if (hlas)
            return SingleInstance::handOverVoice() ? 0 : 1;
        if (bezOken) {
            printError(lokalizuj(QStringLiteral("V tomto sezení už běží jiná Mivora.")));
            return 1;
        }
        return 0;
    }

    if (hlasBezDispleje) {
        printError(noDisplayText());
        return 2;
    }

    // The identity and the paired phone live under a keychain service of
    // their own, apart from the app's other secrets.
    Companion::Environment prostredi;
    if (bezOken) {
        // Without windows there is no panel to end a conversation with, so
        // nothing may start one: no shortcut, no call from a second start.
        prostredi.shortcutSources = [] { return std::vector<std::unique_ptr<ShortcutSource>>{}; };
    }
    Companion companion(std::make_unique<lintrel::KeychainStore>(QStringLiteral("app.mivora.lintrel")),
                        std::move(prostredi));
    if (parser.isSet(relayOption))
        companion.setRelayAdresa(parser.value(relayOption));
    printProblems(&companion, &Companion::settingsPotizChanged, [](const Companion &c) { return c.settingsPotiz(); });
    vypisujStav(companion);
    if (bezOken)
        printStoreProblems(companion);
    MacVoiceController &hlasovy = companion.hlas();
    if (!bezOken)
        QObject::connect(&instance, &SingleInstance::hlas, &hlasovy, &MacVoiceController::trigger);
    if (hlas && !bezOken) {
        // Asked for at start: once the start-up has armed the shortcut.
        QObject::connect(&hlasovy, &MacVoiceController::monitoringChanged, &hlasovy, &MacVoiceController::trigger,
                         Qt::SingleShotConnection);
    }

    std::unique_ptr<AppWindows> appWindows;
    if (!bezOken) {
        appWindows = std::make_unique<AppWindows>(companion, AppWindows::Settings{});
        QObject::connect(&instance, &SingleInstance::showWindow, appWindows.get(), &AppWindows::showWindow);
        if (qEnvironmentVariableIntValue("MIVORA_MERIT_START") == 1)
            hlasPrvniSnimek(*appWindows, odStartu);
        appWindows->spust();
    }

    const QString command = startCommand(startedAs, argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString(),
                                         QCoreApplication::applicationFilePath(), qEnvironmentVariable("PATH"));
    startDetached(spustAplikaci(&companion, appWindows.get(), parser.isSet(pairOption), bezOken, command), "start-up");
    const int kod = app.exec();
    appWindows.reset();
    return kod;
}
