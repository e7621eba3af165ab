#pragma once

#include "LintrelShared/records/CompanionPlace.h"
#include "LintrelShared/records/CompanionPreferences.h"
#include "MacHotkey.h"
#include "MacRealtimeClient.h"
#include "LintrelShared/protocol/ToolDescriptor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QSettings;
class ShortcutSource;

/// The voice assistant as the rest of the app sees it. It keeps the voice
/// settings and the credentials that arrive from the phone (the OpenAI key
/// in the keychain, the voice, the language mode and code, the phone's
/// named places, the shortcut), decides whether a conversation may start
/// and says why not, starts and stops the realtime client's conversations
/// with this computer's tools, and bridges the model's function calls to
/// the tool executor. Observed values notify only when they change.
/// Main thread only.
class MacVoiceController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString credentialProblem READ credentialProblem NOTIFY credentialProblemChanged)
    Q_PROPERTY(QString voice READ voice NOTIFY voiceChanged)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageCodeChanged)
    Q_PROPERTY(QString languageMode READ languageMode NOTIFY languageModeChanged)
    Q_PROPERTY(bool hasApiKey READ hasApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(bool continuous READ continuous NOTIFY continuousChanged)
    Q_PROPERTY(bool monitoring READ monitoring NOTIFY monitoringChanged)
    Q_PROPERTY(QString hotkeyProblem READ hotkeyProblem NOTIFY hotkeyProblemChanged)
    Q_PROPERTY(MacHotkey shortcut READ shortcut NOTIFY shortcutChanged)
    Q_PROPERTY(QString shortcutText READ shortcutText NOTIFY shortcutChanged)
    Q_PROPERTY(MacRealtimeClient *realtime READ realtimePtr CONSTANT)

public:
    /// The language codes the assistant and the texts support, in order.
    static const QStringList &supportedLanguages();
    /// The voices accepted from the phone, in order.
    static const QStringList &supportedVoices();

    using ToolsProvider = std::function<std::vector<lintrel::ToolDescriptor>()>;
    using ToolExecutor = std::function<QCoro::Task<nlohmann::json>(std::string, nlohmann::json)>;
    using AccessProvider = std::function<bool()>;

    /// The system instructions sent with every conversation: five lines.
    static const QString s_instructions;

    /// Reads the settings at once; the keychain items follow in `nacti`.
    /// Without a client, one over the real sound devices is made.
    explicit MacVoiceController(std::shared_ptr<QSettings> settings,
                                std::unique_ptr<MacRealtimeClient> realtime = nullptr, QObject *parent = nullptr);
    ~MacVoiceController() override;

    /// Loads the OpenAI key and the places from the keychain.
    [[nodiscard]] QCoro::Task<> nacti();

    [[nodiscard]] const QString &credentialProblem() const { return m_credentialProblem; }
    [[nodiscard]] const QString &voice() const { return m_voice; }
    [[nodiscard]] const QString &languageCode() const { return m_languageCode; }
    [[nodiscard]] const QString &languageMode() const { return m_languageMode; }
    /// The key received from the phone; empty when none. Never shown or logged.
    [[nodiscard]] const QString &apiKey() const { return m_apiKey; }
    [[nodiscard]] bool hasApiKey() const { return !m_apiKey.isEmpty(); }
    [[nodiscard]] const std::vector<lintrel::CompanionPlace> &places() const { return m_places; }

    /// Stores the phone's key (trimmed); a blank key removes the stored one.
    [[nodiscard]] QCoro::Task<> setApiKeyFromPhone(QString key);
    /// Applies the phone's language, voice and places.
    [[nodiscard]] QCoro::Task<> applyPhonePreferences(lintrel::CompanionPreferences preferences);
    /// "phone" or one supported code; anything else is ignored.
    Q_INVOKABLE void setLanguageMode(const QString &mode);
    /// The address of the place named `text` (case and diacritics ignored),
    /// the text itself when no place has that name, none for no text.
    [[nodiscard]] std::optional<QString> placeNamed(const std::optional<QString> &text) const;

    /// The no-phone and no-key problems, as keys of the text lookup: the
    /// windows look them up when they show them, in the language of then.
    static QString noPhoneText();
    static QString noApiKeyText();

    // The conversation.
    [[nodiscard]] bool continuous() const { return m_continuous; }
    [[nodiscard]] MacRealtimeClient &realtime() const { return *m_realtime; }
    [[nodiscard]] MacRealtimeClient *realtimePtr() const { return m_realtime.get(); }
    /// Stores the catalog, the executor and the pairing check and wires the client.
    void configure(ToolsProvider toolsProvider, ToolExecutor toolExecutor, AccessProvider accessProvider);
    /// Shows or hides the floating panel; installed by the overlay.
    void setOverlayVisibleCallback(std::function<void(bool)> callback);
    /// The window's start/stop button.
    Q_INVOKABLE void toggle();
    /// The shortcut's action: starts a conversation, or brings back the panel.
    Q_INVOKABLE void trigger();
    /// Ends the conversation and hides the panel.
    Q_INVOKABLE void stop();
    /// Whether a conversation may start; sets `credentialProblem`.
    bool checkReady();
    /// What keeps a conversation from starting, as a key of the text lookup
    /// (`noPhoneText`, `noApiKeyText`); empty when it may start. Changes with
    /// the key (`apiKeyChanged`) and the pairing.
    [[nodiscard]] QString readinessProblem() const;
    /// The function tool offered to the model for a descriptor; none for a
    /// forbidden tool, a schema that is not an object, or a name the model
    /// would refuse.
    [[nodiscard]] static std::optional<nlohmann::json> realtimeTool(const lintrel::ToolDescriptor &descriptor);
    /// Runs one function call of the model through the executor.
    [[nodiscard]] QCoro::Task<nlohmann::json> handleToolCall(std::string name, nlohmann::json arguments);
    /// Remembers the model's function name of each tool in `tools`.
    void rememberModelNames(const std::vector<lintrel::ToolDescriptor> &tools);
    /// Opens the desktop's sound settings ("Privacy_Microphone") or its
    /// keyboard-shortcut settings ("Privacy_Accessibility").
    Q_INVOKABLE void openPrivacySettings(const QString &anchor);
    /// Whether `openPrivacySettings` can open anything for that anchor here.
    Q_INVOKABLE bool canOpenPrivacySettings(const QString &anchor) const;

    // The shortcut.
    [[nodiscard]] bool monitoring() const { return m_monitoring; }
    [[nodiscard]] const QString &hotkeyProblem() const { return m_hotkeyProblem; }
    [[nodiscard]] const MacHotkey &shortcut() const { return m_shortcut; }
    /// The shortcut as the windows show it (`MacHotkey::linuxText`).
    [[nodiscard]] QString shortcutText() const { return m_shortcut.linuxText(); }
    /// Stores the shortcut under "voice.hotkey" and watches for it.
    Q_INVOKABLE void setShortcut(const MacHotkey &hotkey);
    /// The sources that watch the shortcut; set before `startMonitoring`
    /// (tests). Without them the desktop's own are used.
    void setShortcutSources(std::vector<std::unique_ptr<ShortcutSource>> zdroje);
    /// Installs the shortcut watchers once per run.
    void startMonitoring();
    /// A key press seen by a watcher or by one of our own windows.
    void handleKeyEvent(int qtKey, std::uint64_t modifikatory, bool opakovani);

Q_SIGNALS:
    void credentialProblemChanged();
    void voiceChanged();
    void languageCodeChanged();
    void languageModeChanged();
    void apiKeyChanged();
    void placesChanged();
    void continuousChanged();
    void monitoringChanged();
    void hotkeyProblemChanged();
    void shortcutChanged();

private:
    void setCredentialProblem(QString text);
    void setVoice(QString voice);
    void setLanguageCode(QString code);
    void setApiKey(QString key);
    void setContinuous(bool value);
    void setHotkeyProblem(QString text);
    /// Watches the shortcut with every source and sets `hotkeyProblem`.
    void sledujZkratku();
    void obnovProblemZkratky();
    void setOverlayVisible(bool visible);
    [[nodiscard]] QCoro::Task<> startSession();
    /// Step 2 of `toggle` and `trigger`: start when ready.
    void zacni();
    [[nodiscard]] static QCoro::Task<nlohmann::json> volejNastroj(QPointer<MacVoiceController> self, std::string name,
                                                                  nlohmann::json arguments);

    const std::shared_ptr<QSettings> m_settings;
    QString m_credentialProblem;
    QString m_voice;
    QString m_languageCode;
    QString m_languageMode;
    QString m_apiKey;
    std::vector<lintrel::CompanionPlace> m_places;
    bool m_continuous = false;
    bool m_monitoring = false;
    QString m_hotkeyProblem;
    MacHotkey m_shortcut = MacHotkey::defaultHotkey();
    std::unique_ptr<MacRealtimeClient> m_realtime;
    ToolsProvider m_toolsProvider;
    /// The model's function names of the catalog's tools, as last offered;
    /// read again from the catalog only for a name it does not hold.
    std::unordered_map<std::string, std::string> m_modelNames;
    ToolExecutor m_toolExecutor;
    AccessProvider m_accessProvider;
    std::function<void(bool)> m_setOverlayVisible;
    std::vector<std::unique_ptr<ShortcutSource>> m_shortcutSources;
    bool m_zdrojeNastaveny = false;
    /// Per source: whether it observes the current shortcut.
    std::vector<bool> m_zdrojSleduje;
    bool m_zdrojeZapojeny = false;
    /// The event filter that sees key presses in our own windows.
    QObject *m_mistniHlidac = nullptr;
};
