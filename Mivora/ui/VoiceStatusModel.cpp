/*
 * Turns the voice controller's state into the words and colours of the main window's voice card
 * and the tray panel's voice row. Free functions hold the wording rules so both places share them:
 * while idle a missing precondition wins, then each place's own exceptions apply, then the shared
 * wording. VoiceStatusModel calls them on each property read and caches no text. It only relays
 * change signals into its single changed signal: those of the controller, the realtime client and
 * the language, and, after followPairing, those of the companion. QML then re-reads every
 * property.
 */
#include "VoiceStatusModel.h"

#include "Companion.h"
#include "Localize.h"
#include "MacVoiceController.h"
#include "Texts.h"
#include "Vzhled.h"

#include <optional>

using ClientCase = MacRealtimeClientState::Case;

namespace {

// The states both places word alike.
VoiceLine spolecny(const MacRealtimeClientState &stav, const QString &zkratka)
{
    // Failed falls out of the switch and uses the state's own text, looked up as a service text,
    // in red.
    switch (stav.kind) {
    case ClientCase::idle:
        // %@ is filled with the shortcut's display text.
        return {formatText(lokalizuj(QStringLiteral("Připraven — stiskni %@")), {zkratka}), Vzhled::seda()};
    case ClientCase::connecting:
        return {lokalizuj(QStringLiteral("Připojuji hlas…")), Vzhled::seda()};
    case ClientCase::listening:
        return {lokalizuj(QStringLiteral("Poslouchám, mluv")), Vzhled::zelena()};
    case ClientCase::thinking:
        return {lokalizuj(QStringLiteral("Zpracovávám…")), Vzhled::seda()};
    case ClientCase::speaking:
        return {lokalizuj(QStringLiteral("Odpovídám…")), Vzhled::zelena()};
    case ClientCase::failed:
        break;
    }
    return {localizeServiceText(stav.text), Vzhled::cervena()};
}

// A transcript after its looked-up label; nothing while it is empty.
QString prepis(const QString &vzor, const QString &text)
{
    // With an empty transcript the label is dropped too, so the property reads empty instead of
    // showing a bare label.
    return text.isEmpty() ? QString() : formatText(vzor, {text});
}

// Idle and unable to start: what is missing, alike in the window and the panel.
std::optional<VoiceLine> missingLine(const MacRealtimeClientState &stav, const QString &missing)
{
    // Only an idle voice reports what is missing; once a conversation runs, its state wins even if
    // missing is set.
    if (stav.kind != ClientCase::idle || missing.isEmpty())
        return std::nullopt;
    return VoiceLine{localizeServiceText(missing), Vzhled::oranzova()};
}

// The pairing card's words for keys that wait for the keyring.
const QString s_keyringKeepsThePairing = QStringLiteral(
    "Jakmile klíčenka poběží a bude odemčená, Mivora bude pokračovat sama; uložené párování se tím neztrácí.");

} // namespace

VoiceLine voiceLineInWindow(const MacRealtimeClientState &stav, bool continuous, const QString &zkratka,
                            const QString &missing)
{
    // The missing line comes first, so an idle voice that cannot start never claims to be ready.
    if (auto line = missingLine(stav, missing))
        return *line;
    // Only the window tells continuous listening apart.
    if (stav.kind == ClientCase::listening && continuous)
        return {lokalizuj(QStringLiteral("Poslouchám nepřetržitě")), Vzhled::zelena()};
    return spolecny(stav, zkratka);
}

VoiceLine voiceLineInPanel(const MacRealtimeClientState &stav, const QString &zkratka, const QString &missing)
{
    if (auto line = missingLine(stav, missing))
        return *line;
    // The panel hides the failure's own text, which the window shows through spolecny.
    if (stav.kind == ClientCase::failed)
        return {lokalizuj(QStringLiteral("Hlas potřebuje pozornost")), Vzhled::cervena()};
    return spolecny(stav, zkratka);
}

QString voiceProblem(const QString &credentialProblem, const QString &hotkeyProblem)
{
    return credentialProblem.isEmpty() ? hotkeyProblem : credentialProblem;
}

QString voiceMissing(const QString &readiness, const QString &keyringProblem)
{
    // Only the no-phone reason is reworded, and only while the keyring reports a problem; any
    // other reason, empty included, passes through.
    if (readiness == MacVoiceController::noPhoneText() && !keyringProblem.isEmpty())
        return s_keyringKeepsThePairing;
    return readiness;
}

VoiceStatusModel::VoiceStatusModel(MacVoiceController &hlas, Texts &texts, QObject *parent)
    : QObject(parent)
    , m_hlas(&hlas)
{
    // Each signal goes straight to changed; several firing together only make QML re-read more
    // than once.
    for (auto signal : {&MacVoiceController::continuousChanged, &MacVoiceController::shortcutChanged,
                        &MacVoiceController::credentialProblemChanged, &MacVoiceController::hotkeyProblemChanged,
                        &MacVoiceController::apiKeyChanged})
        connect(&hlas, signal, this, &VoiceStatusModel::changed);
    for (auto signal : {&MacRealtimeClient::stateChanged, &MacRealtimeClient::lastUserTextChanged,
                        &MacRealtimeClient::lastAssistantTextChanged})
        connect(&hlas.realtime(), signal, this, &VoiceStatusModel::changed);
    connect(&texts, &Texts::languageChanged, this, &VoiceStatusModel::changed);
}

void VoiceStatusModel::followPairing(Companion &companion)
{
    // Held in a QPointer, so once the companion is destroyed its keyring problem reads as empty.
    m_companion = &companion;
    // Whether the voice can run at all depends on the pairing, and how its
    // absence is worded on the keyring.
    connect(&companion, &Companion::protejsekChanged, this, &VoiceStatusModel::changed);
    connect(&companion, &Companion::keyringProblemChanged, this, &VoiceStatusModel::changed);
    // Emitted at once because missing() may read differently now that the companion's keyring
    // problem is taken into account.
    Q_EMIT changed();
}

QString VoiceStatusModel::missing() const
{
    if (!m_hlas)
        return {};
    // Without a companion the keyring problem counts as empty, so the controller's reason is used
    // as it is.
    return voiceMissing(m_hlas->readinessProblem(), m_companion ? m_companion->keyringProblem() : QString());
}

VoiceLine VoiceStatusModel::vOkne() const
{
    // With the controller gone, each line is an empty text with an invalid colour.
    if (!m_hlas)
        return {};
    return voiceLineInWindow(m_hlas->realtime().state(), m_hlas->continuous(), m_hlas->shortcutText(), missing());
}

VoiceLine VoiceStatusModel::vPanelu() const
{
    if (!m_hlas)
        return {};
    return voiceLineInPanel(m_hlas->realtime().state(), m_hlas->shortcutText(), missing());
}

QString VoiceStatusModel::text() const
{
    return vOkne().text;
}

QColor VoiceStatusModel::barva() const
{
    return vOkne().barva;
}

QString VoiceStatusModel::panelText() const
{
    return vPanelu().text;
}

QColor VoiceStatusModel::panelColor() const
{
    return vPanelu().barva;
}

QString VoiceStatusModel::potiz() const
{
    // The controller keeps its problems as keys; shown in today's language.
    // A try without the phone's keys says what the state line says.
    if (!m_hlas)
        return {};
    // The credential problem also goes through voiceMissing, so a no-phone problem while the
    // keyring is missing reads the same as the state line.
    const QString credential =
        voiceMissing(m_hlas->credentialProblem(), m_companion ? m_companion->keyringProblem() : QString());
    return localizeServiceText(voiceProblem(credential, m_hlas->hotkeyProblem()));
}

bool VoiceStatusModel::shortcutWorks() const
{
    if (!m_hlas || m_hlas->shortcutText().isEmpty())
        return false;
    // Needs both: nothing missing for the state line, and neither a credential nor a shortcut
    // problem.
    return missing().isEmpty() && voiceProblem(m_hlas->credentialProblem(), m_hlas->hotkeyProblem()).isEmpty();
}

bool VoiceStatusModel::canStart() const
{
    return m_hlas && missing().isEmpty();
}

// m_hlas is not checked again, because shortcutWorks is false without it and && stops there.
bool VoiceStatusModel::panelShortcutHint() const
{
    // Idle, a voice that may start says "Ready — press …" in the row itself.
    return shortcutWorks() && m_hlas->realtime().state().kind != ClientCase::idle;
}

QString VoiceStatusModel::lastQuestion() const
{
    // Each label is looked up before formatting, so it follows the current language.
    return m_hlas ? prepis(lokalizuj(QStringLiteral("Ty: %@")), m_hlas->realtime().lastUserText()) : QString();
}

QString VoiceStatusModel::lastAnswer() const
{
    return m_hlas ? prepis(lokalizuj(QStringLiteral("Mivora: %@")), m_hlas->realtime().lastAssistantText())
                  : QString();
}
