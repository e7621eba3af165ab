#include "VoiceStatusModel.h"

#include "Localize.h"
#include "MacVoiceController.h"
#include "Texts.h"
#include "Vzhled.h"

using ClientCase = MacRealtimeClientState::Case;

namespace {

// The states both places word alike.
VoiceLine spolecny(const MacRealtimeClientState &stav, const QString &zkratka)
{
    switch (stav.kind) {
    case ClientCase::idle:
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
    return text.isEmpty() ? QString() : formatText(vzor, {text});
}

} // namespace

VoiceLine voiceLineInWindow(const MacRealtimeClientState &stav, bool continuous, const QString &zkratka)
{
    if (stav.kind == ClientCase::listening && continuous)
        return {lokalizuj(QStringLiteral("Poslouchám nepřetržitě")), Vzhled::zelena()};
    return spolecny(stav, zkratka);
}

VoiceLine voiceLineInPanel(const MacRealtimeClientState &stav, const QString &zkratka, const QString &missing)
{
    if (stav.kind == ClientCase::idle && !missing.isEmpty())
        return {localizeServiceText(missing), Vzhled::oranzova()};
    if (stav.kind == ClientCase::failed)
        return {lokalizuj(QStringLiteral("Hlas potřebuje pozornost")), Vzhled::cervena()};
    return spolecny(stav, zkratka);
}

QString voiceProblem(const QString &credentialProblem, const QString &hotkeyProblem)
{
    return credentialProblem.isEmpty() ? hotkeyProblem : credentialProblem;
}

VoiceStatusModel::VoiceStatusModel(MacVoiceController &hlas, Texts &texts, QObject *parent)
    : QObject(parent)
    , m_hlas(&hlas)
{
    for (auto signal : {&MacVoiceController::continuousChanged, &MacVoiceController::shortcutChanged,
                        &MacVoiceController::credentialProblemChanged, &MacVoiceController::hotkeyProblemChanged,
                        &MacVoiceController::apiKeyChanged})
        connect(&hlas, signal, this, &VoiceStatusModel::changed);
    for (auto signal : {&MacRealtimeClient::stateChanged, &MacRealtimeClient::lastUserTextChanged,
                        &MacRealtimeClient::lastAssistantTextChanged})
        connect(&hlas.realtime(), signal, this, &VoiceStatusModel::changed);
    connect(&texts, &Texts::languageChanged, this, &VoiceStatusModel::changed);
}

VoiceLine VoiceStatusModel::vOkne() const
{
    if (!m_hlas)
        return {};
    return voiceLineInWindow(m_hlas->realtime().state(), m_hlas->continuous(), m_hlas->shortcutText());
}

VoiceLine VoiceStatusModel::vPanelu() const
{
    if (!m_hlas)
        return {};
    return voiceLineInPanel(m_hlas->realtime().state(), m_hlas->shortcutText(), m_hlas->readinessProblem());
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
    return m_hlas ? localizeServiceText(voiceProblem(m_hlas->credentialProblem(), m_hlas->hotkeyProblem())) : QString();
}

QString VoiceStatusModel::lastQuestion() const
{
    return m_hlas ? prepis(lokalizuj(QStringLiteral("Ty: %@")), m_hlas->realtime().lastUserText()) : QString();
}

QString VoiceStatusModel::lastAnswer() const
{
    return m_hlas ? prepis(lokalizuj(QStringLiteral("Mivora: %@")), m_hlas->realtime().lastAssistantText())
                  : QString();
}
