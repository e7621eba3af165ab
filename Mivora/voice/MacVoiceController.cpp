/*
 * Keeps the voice assistant's settings and credentials and runs its conversations. The constructor
 * reads the voice, language mode, language code and shortcut from QSettings. `nacti` then loads
 * the key and the places from the keychain, and later updates from the phone arrive through
 * `setApiKeyFromPhone` and `applyPhonePreferences`. `configure` must run before a conversation
 * starts: it stores the tool catalog, the executor and the pairing check, and wires the realtime
 * client's tool-call and stop callbacks back here. `toggle` and `trigger` go through `zacni`,
 * which checks readiness, shows the overlay and starts `startSession` later; the model's tool
 * calls are mapped from model names back to catalog names before they reach the executor.
 */
#include "MacVoiceController.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "MacKeychain.h"
#include "MacRealtimeClient.h"
#include "QtAudioDevices.h"
#include "ShortcutSource.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "SettingsValues.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"

#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>

using namespace lintrel;

// The category under which the keychain warnings below are logged.
Q_LOGGING_CATEGORY(lcHlas, "mivora.hlas")

namespace {

// The keychain item of the stored API key: `nacti` reads it, and `setApiKeyFromPhone` writes or
// deletes it.
const QString s_klicApi = QStringLiteral("openai.apiKey");

/// A tool's name as the model sees it: dots become underscores.
std::string nazevProModel(std::string nazev)
{
    // Only dots change, so two catalog names that differ just by '.' versus '_' give the same
    // model name, and `rememberModelNames` keeps the first of them. Example: "calendar.add"
    // becomes "calendar_add".
    std::replace(nazev.begin(), nazev.end(), '.', '_');
    return nazev;
}
// The keychain item that holds the places as wire-coded JSON; `applyPhonePreferences` writes it
// and `nacti` reads it.
const QString s_klicMist = QStringLiteral("companion.places");

} // namespace

const QStringList &MacVoiceController::supportedLanguages()
{
    static const QStringList s_jazyky{QStringLiteral("cs"), QStringLiteral("en"), QStringLiteral("de"),
                                      QStringLiteral("fr"), QStringLiteral("es")};
    return s_jazyky;
}

const QStringList &MacVoiceController::supportedVoices()
{
    static const QStringList s_hlasy{
        QStringLiteral("marin"), QStringLiteral("cedar"), QStringLiteral("alloy"),   QStringLiteral("ash"),
        QStringLiteral("ballad"), QStringLiteral("coral"), QStringLiteral("echo"),   QStringLiteral("sage"),
        QStringLiteral("shimmer"), QStringLiteral("verse")};
    return s_hlasy;
}

QString MacVoiceController::noPhoneText()
{
    return QStringLiteral("Nejdřív bezpečně spáruj Mivora s iPhonem, na kterém je hlavní aplikace.");
}

QString MacVoiceController::noApiKeyText()
{
    return QStringLiteral("Čekám na bezpečné předání OpenAI klíče z iPhonu.");
}

// Five lines joined by line feeds, no final one. The source is NFC, so the
// bytes are the ones the model has always been sent.
const QString MacVoiceController::s_instructions = QStringLiteral(
    "Jsi hlasová asistentka Mivora na Macu. Odpovídej primárně jazykem uživatele, stručně a přímo.\n"
    "Tento Mac záměrně neumí telefonní hovory, systémové budíky ani navigaci. Netvrď, že jsi je provedla.\n"
    "Pro kalendář, poznámky Mivora, připomínky, kontakty, vlastní aplikace, Codex, Claude Code, soubory, "
    "terminál a Apple Mail vždy použij dostupný nástroj.\n"
    "Nikdy netvrď, že se akce povedla, dokud nástroj nevrátí úspěch.\n"
    "Operace měnící data může aplikace pozastavit a vyžádat si potvrzení v okně Mivora.");

MacVoiceController::MacVoiceController(std::shared_ptr<QSettings> settings,
                                       std::unique_ptr<MacRealtimeClient> realtime, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_realtime(std::move(realtime))
{
    if (!m_realtime)
        m_realtime = std::make_unique<MacRealtimeClient>(
            m_settings, std::make_unique<MacAudioSession>(createQtAudioDevices()));
    // A missing key gives an invalid QVariant, and only then is the default voice used; a stored
    // value is kept as it stands, even one outside `supportedVoices`. `setVoice` writes it back,
    // but the settings change only when the value differs.
    const QVariant ulozenyHlas = m_settings->value(QStringLiteral("voice.name"));
    setVoice(ulozenyHlas.isValid() ? ulozenyHlas.toString() : QStringLiteral("sage"));

    QString mode = m_settings->value(QStringLiteral("app.language.mode")).toString();
    // Any mode other than "phone" or a supported code, including an empty or missing one, falls
    // back to "phone".
    if (mode != QLatin1String("phone") && !supportedLanguages().contains(mode))
        mode = QStringLiteral("phone");
    m_languageMode = mode;

    // The code is chosen in three steps, each overriding the one before: "cs"; then the stored
    // app.language if it came from the phone and is supported; then the mode itself when the mode
    // is a language code. Example: mode "de" with "fr" stored from the phone gives "de"; mode
    // "phone" with "fr" stored gives "fr".
    QString kod = QStringLiteral("cs");
    const bool odTelefonu =
        SettingsValues::boolean(m_settings->value(QStringLiteral("app.language.receivedFromPhone"))).value_or(false);
    const QString ulozenyKod = m_settings->value(QStringLiteral("app.language")).toString();
    if (odTelefonu && supportedLanguages().contains(ulozenyKod))
        kod = ulozenyKod;
    if (supportedLanguages().contains(m_languageMode))
        kod = m_languageMode;
    // Assigned directly rather than through `setLanguageCode`, since nothing can be connected to
    // the object during construction.
    m_languageCode = kod;

    // When the stored hotkey is missing or `zJson` yields nothing, `m_shortcut` keeps its default
    // from the header.
    if (const std::optional<MacHotkey> ulozena =
            MacHotkey::zJson(m_settings->value(QStringLiteral("voice.hotkey")).toByteArray()))
        m_shortcut = ulozena->effective(); // a stored Fn shortcut is shown and heard as the default
}

MacVoiceController::~MacVoiceController() = default;

QCoro::Task<> MacVoiceController::nacti()
{
    // The QPointer is checked after each co_await, because the controller can be destroyed while a
    // keychain read is pending; after that, members are reached only through self.
    QPointer<MacVoiceController> self(this);
    const std::optional<QString> klic = co_await MacKeychain::read(s_klicApi);
    if (!self)
        co_return;
    // A missing key becomes the empty string, which `hasApiKey` and `readinessProblem` treat as no
    // key.
    self->setApiKey(klic.value_or(QString()));

    const std::optional<QString> mista = co_await MacKeychain::read(s_klicMist);
    // When no places are stored, `m_places` stays as it is and no signal is sent.
    if (!self || !mista)
        co_return;
    try {
        self->m_places = decodeJson<std::vector<CompanionPlace>>(mista->toStdString(), DateCoding::wire);
        Q_EMIT self->placesChanged();
    } catch (const std::exception &) {
        // A damaged list keeps the empty one; the phone sends it again.
        qCWarning(lcHlas) << "stored places could not be read";
    }
}

QCoro::Task<> MacVoiceController::setApiKeyFromPhone(QString key)
{
    QPointer<MacVoiceController> self(this);
    // Trimming stores the key without surrounding whitespace, and a key of only whitespace counts
    // as blank.
    const QString klic = key.trimmed();
    // A blank key deletes the keychain item, clears the key in memory and reports the no-key
    // problem.
    if (klic.isEmpty()) {
        co_await MacKeychain::deleteItem(s_klicApi);
        if (!self)
            co_return;
        self->setApiKey(QString());
        self->setCredentialProblem(noApiKeyText());
        co_return;
    }
    try {
        // The key in memory changes only after the save succeeds; a failing save leaves the old
        // key in use and shows the error text as the credential problem.
        co_await MacKeychain::save(klic, s_klicApi);
    } catch (const std::exception &chyba) {
        if (self)
            self->setCredentialProblem(describeError(chyba));
        co_return;
    }
    if (!self)
        co_return;
    self->setApiKey(klic);
    // Clears any earlier problem text, including the no-phone one, until `checkReady` computes it
    // again.
    self->setCredentialProblem(QString());
}

QCoro::Task<> MacVoiceController::applyPhonePreferences(CompanionPreferences preferences)
{
    QPointer<MacVoiceController> self(this);
    const QString jazyk = QString::fromStdString(preferences.language);
    // An unsupported or empty language leaves every language setting untouched. A supported one is
    // always remembered as the phone's choice, but becomes the active code only in "phone" mode;
    // otherwise a later `setLanguageMode("phone")` picks it up from app.language.phone.
    if (supportedLanguages().contains(jazyk)) {
        m_settings->setValue(QStringLiteral("app.language.phone"), jazyk);
        m_settings->setValue(QStringLiteral("app.language.receivedFromPhone"), true);
        if (m_languageMode == QLatin1String("phone")) {
            m_settings->setValue(QStringLiteral("app.language"), jazyk);
            setLanguageCode(jazyk);
        }
    }
    const QString hlas = QString::fromStdString(preferences.voice);
    // An unknown voice is ignored; a supported one is stored through `setVoice`.
    if (supportedVoices().contains(hlas))
        setVoice(hlas);
    // Absent places leave the current list alone, while an empty list that is present does replace
    // it.
    if (!preferences.places)
        co_return;
    // The signal fires only on a change, but the keychain is written every time places are
    // present.
    if (m_places != *preferences.places) {
        m_places = *preferences.places;
        Q_EMIT placesChanged();
    }
    try {
        const QString text = QString::fromStdString(encodeJson(*preferences.places, DateCoding::wire));
        co_await MacKeychain::save(text, s_klicMist);
    } catch (const std::exception &) {
        // The places still work for this run; only keeping them failed.
        qCWarning(lcHlas) << "places could not be kept in the keychain";
    }
}

void MacVoiceController::setLanguageMode(const QString &mode)
{
    // A rejected mode changes nothing, not even the settings.
    if (mode != QLatin1String("phone") && !supportedLanguages().contains(mode))
        return;
    if (m_languageMode != mode) {
        m_languageMode = mode;
        Q_EMIT languageModeChanged();
    }
    // The mode and the code are written even when unchanged, so the stored values match the
    // controller after every accepted call.
    m_settings->setValue(QStringLiteral("app.language.mode"), mode);
    QString kod = mode;
    if (mode == QLatin1String("phone")) {
        // In "phone" mode the code is the phone's last language. When none was received, the
        // current code is used instead, and "cs" replaces either one if it is unsupported.
        kod = m_settings->value(QStringLiteral("app.language.phone"), m_languageCode).toString();
        if (!supportedLanguages().contains(kod))
            kod = QStringLiteral("cs");
    }
    m_settings->setValue(QStringLiteral("app.language"), kod);
    setLanguageCode(kod);
}

std::optional<QString> MacVoiceController::placeNamed(const std::optional<QString> &text) const
{
    if (!text)
        return std::nullopt;
    // The text and each place name pass through the same folding, and the first place in list
    // order whose folded name equals the folded text wins.
    const QString hledane = foldCaseAndDiacritics(*text);
    for (const CompanionPlace &place : m_places) {
        if (foldCaseAndDiacritics(QString::fromStdString(place.name)) == hledane)
            return QString::fromStdString(place.address);
    }
    // For a name that matches no place, the text itself comes back unchanged, so the caller can
    // use it as an address.
    return *text;
}

void MacVoiceController::setCredentialProblem(QString text)
{
    // Each private setter compares first, so its change signal fires only when the value really
    // differs.
    if (m_credentialProblem == text)
        return;
    m_credentialProblem = std::move(text);
    Q_EMIT credentialProblemChanged();
}

void MacVoiceController::setVoice(QString voice)
{
    // Every assignment is stored, changed or not; the file is rewritten
    // only when the stored value differs (the start assigns the stored one).
    if (m_settings->value(QStringLiteral("voice.name")) != QVariant(voice))
        m_settings->setValue(QStringLiteral("voice.name"), voice);
    if (m_voice == voice)
        return;
    m_voice = std::move(voice);
    Q_EMIT voiceChanged();
}

void MacVoiceController::setLanguageCode(QString code)
{
    if (m_languageCode == code)
        return;
    m_languageCode = std::move(code);
    Q_EMIT languageCodeChanged();
}

void MacVoiceController::setApiKey(QString key)
{
    if (m_apiKey == key)
        return;
    m_apiKey = std::move(key);
    Q_EMIT apiKeyChanged();
}

void MacVoiceController::configure(ToolsProvider toolsProvider, ToolExecutor toolExecutor,
                                   AccessProvider accessProvider)
{
    m_toolsProvider = std::move(toolsProvider);
    // The remembered names belong to the old catalog; they are built again from the new provider
    // at the next session start or unknown tool call.
    m_modelNames.clear();
    m_toolExecutor = std::move(toolExecutor);
    m_accessProvider = std::move(accessProvider);

    // The callbacks capture a QPointer rather than `this`, so a call that arrives after the
    // controller is destroyed does nothing; a tool call then gets an error result.
    QPointer<MacVoiceController> self(this);
    m_realtime->setOnToolCall([self](std::string name, nlohmann::json arguments) -> QCoro::Task<nlohmann::json> {
        return MacVoiceController::volejNastroj(self, std::move(name), std::move(arguments));
    });
    // When the client stops by itself, the controller leaves continuous mode and hides the panel,
    // as `stop()` does, without calling the client's stop again.
    m_realtime->setOnStopped([self] {
        if (!self)
            return;
        self->setContinuous(false);
        self->setOverlayVisible(false);
    });
}

// Being static, the coroutine holds only the QPointer, and the controller's existence is checked
// once before `handleToolCall` is entered.
QCoro::Task<nlohmann::json> MacVoiceController::volejNastroj(QPointer<MacVoiceController> self, std::string name,
                                                             nlohmann::json arguments)
{
    if (!self)
        co_return nlohmann::json{{"ok", false}, {"error", "Unknown tool"}};
    nlohmann::json vysledek = co_await self->handleToolCall(std::move(name), std::move(arguments));
    co_return vysledek;
}

void MacVoiceController::setOverlayVisibleCallback(std::function<void(bool)> callback)
{
    m_setOverlayVisible = std::move(callback);
}

void MacVoiceController::setOverlayVisible(bool visible)
{
    // Without an installed callback, showing or hiding the panel does nothing.
    if (m_setOverlayVisible)
        m_setOverlayVisible(visible);
}

void MacVoiceController::setContinuous(bool value)
{
    if (value == m_continuous)
        return;
    m_continuous = value;
    Q_EMIT continuousChanged();
}

void MacVoiceController::setHotkeyProblem(QString text)
{
    if (text == m_hotkeyProblem)
        return;
    m_hotkeyProblem = std::move(text);
    Q_EMIT hotkeyProblemChanged();
}

// The problem is computed again and published, so an empty result also clears an older message.
bool MacVoiceController::checkReady()
{
    QString problem = readinessProblem();
    const bool ready = problem.isEmpty();
    setCredentialProblem(std::move(problem));
    return ready;
}

QString MacVoiceController::readinessProblem() const
{
    // The pairing check comes first: with neither a pairing nor a key, only the no-phone text is
    // reported. A key of only whitespace counts as none.
    if (!m_accessProvider || !m_accessProvider())
        return noPhoneText();
    if (m_apiKey.trimmed().isEmpty())
        return noApiKeyText();
    return {};
}

void MacVoiceController::zacni()
{
    // When not ready, only the credential problem changes; no conversation state is touched.
    if (!checkReady())
        return;
    setContinuous(true);
    setOverlayVisible(true);
    // A task of its own, so the button and the shortcut return at once.
    QPointer<MacVoiceController> self(this);
    // A zero-delay timer moves `startSession` to a later event-loop turn. The QPointer skips the
    // start if the controller is gone by then, and `startDetached` runs the task without anyone
    // awaiting it.
    QTimer::singleShot(0, this, [self] {
        if (self)
            startDetached(self->startSession(), "voice session");
    });
}

void MacVoiceController::toggle()
{
    if (m_continuous) {
        stop();
        return;
    }
    zacni();
}

void MacVoiceController::trigger()
{
    // While a conversation runs, the shortcut only brings the panel back and never stops the
    // conversation.
    if (m_continuous) {
        setOverlayVisible(true);
        return;
    }
    zacni();
}

void MacVoiceController::stop()
{
    setContinuous(false);
    setOverlayVisible(false);
    m_realtime->stop(true);
}

QCoro::Task<> MacVoiceController::startSession()
{
    // Without a catalog the session starts with no tools. Names are remembered before filtering,
    // so the tools left out of the session are still mapped.
    const std::vector<ToolDescriptor> nastroje = m_toolsProvider ? m_toolsProvider() : std::vector<ToolDescriptor>{};
    rememberModelNames(nastroje);
    nlohmann::json tools = nlohmann::json::array();
    for (const ToolDescriptor &descriptor : nastroje)
        if (std::optional<nlohmann::json> tool = realtimeTool(descriptor))
            tools.push_back(std::move(*tool));
    const QString klic = m_apiKey;
    const QString hlas = m_voice;
    QCoro::Task<> start = m_realtime->start(klic, hlas, s_instructions, std::move(tools));
    co_await std::move(start);
}

std::optional<nlohmann::json> MacVoiceController::realtimeTool(const ToolDescriptor &descriptor)
{
    // Forbidden tools are never offered to the model.
    if (descriptor.risk == ToolRisk::forbidden)
        return std::nullopt;
    const std::string name = nazevProModel(descriptor.name);
    // The model accepts function names of at most 64 letters, digits, "_"
    // and "-"; one name outside that would fail the whole session, so such
    // a tool is left out of the voice session (the phone still has it).
    if (name.empty() || name.size() > 64
        || !std::all_of(name.begin(), name.end(), [](unsigned char c) {
               // Only ASCII letters, digits, '_' and '-' pass; for example, a name that contains a
               // space or an accented letter drops the tool.
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                   || c == '-';
           }))
        return std::nullopt;
    // Parsing without exceptions turns invalid JSON into a discarded value, so a bad schema drops
    // only this tool instead of throwing.
    nlohmann::json parametry = nlohmann::json::parse(descriptor.parametersJSON, nullptr, false);
    if (parametry.is_discarded() || !parametry.is_object())
        return std::nullopt;
    // The name sent here is the model form, which `handleToolCall` maps back to the catalog name
    // through `m_modelNames`.
    return nlohmann::json{{"type", "function"},
                          {"name", name},
                          {"description", descriptor.summary},
                          {"parameters", std::move(parametry)}};
}

void MacVoiceController::rememberModelNames(const std::vector<ToolDescriptor> &tools)
{
    // The map is rebuilt from scratch, and with `try_emplace` the first descriptor wins when two
    // give the same model name.
    m_modelNames.clear();
    for (const ToolDescriptor &descriptor : tools)
        m_modelNames.try_emplace(nazevProModel(descriptor.name), descriptor.name);
}

QCoro::Task<nlohmann::json> MacVoiceController::handleToolCall(std::string name, nlohmann::json arguments)
{
    // Without a catalog, every call is refused as unknown, even if an executor is set.
    if (!m_toolsProvider)
        co_return nlohmann::json{{"ok", false}, {"error", "Unknown tool"}};
    // A name offered before needs no copy of the catalog: the executor looks
    // the tool up again and refuses one the catalog no longer holds.
    auto nalezeny = m_modelNames.find(name);
    if (nalezeny == m_modelNames.end()) {
        // A miss refreshes the map once from the current catalog, which covers tools added since
        // the session started.
        rememberModelNames(m_toolsProvider());
        nalezeny = m_modelNames.find(name);
    }
    if (nalezeny == m_modelNames.end())
        co_return nlohmann::json{{"ok", false}, {"error", "Unknown tool"}};
    if (!m_toolExecutor)
        co_return nlohmann::json{{"ok", false}, {"error", "Tool unavailable"}};
    // The executor is copied, so a `configure` call during the await can replace `m_toolExecutor`
    // without destroying the function being run.
    ToolExecutor vykonavac = m_toolExecutor;
    QCoro::Task<nlohmann::json> beh = vykonavac(nalezeny->second, std::move(arguments));
    nlohmann::json vysledek = co_await std::move(beh);
    co_return vysledek;
}
