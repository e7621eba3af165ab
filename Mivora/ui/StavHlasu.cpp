/*
 * Turns the voice client's state into a line of text and a colour for the window and another for
 * the panel, plus the transcript and problem lines. Both places share `spolecny`. The window
 * differs only in continuous listening and the panel only in failure. StavHlasu wraps these
 * functions for QML over one MacVoiceController and recomputes them from the controller on every
 * read. It emits `zmeneno` when the controller, its realtime client or the text language changes.
 */
#include "StavHlasu.h"

#include "Lokalizuj.h"
#include "MacVoiceController.h"
#include "Texty.h"
#include "Vzhled.h"

using Pripad = MacRealtimeClientState::Case;

namespace {

// The states both places word alike.
RadekHlasu spolecny(const MacRealtimeClientState &stav, const QString &zkratka)
{
    // Each state but `failed` returns inside the switch. `failed` falls through to the service's
    // own message, localized and shown in red.
    switch (stav.kind) {
    case Pripad::idle:
        return {naformatuj(lokalizuj(QStringLiteral("Připraven — stiskni %@")), {zkratka}), Vzhled::seda()};
    case Pripad::connecting:
        return {lokalizuj(QStringLiteral("Připojuji hlas…")), Vzhled::seda()};
    case Pripad::listening:
        return {lokalizuj(QStringLiteral("Poslouchám, mluv")), Vzhled::zelena()};
    case Pripad::thinking:
        return {lokalizuj(QStringLiteral("Zpracovávám…")), Vzhled::seda()};
    case Pripad::speaking:
        return {lokalizuj(QStringLiteral("Odpovídám…")), Vzhled::zelena()};
    case Pripad::failed:
        break;
    }
    return {localizeServiceText(stav.text), Vzhled::cervena()};
}

// A transcript after its looked-up label; nothing while it is empty.
QString prepis(const QString &vzor, const QString &text)
{
    return text.isEmpty() ? QString() : naformatuj(vzor, {text});
}

} // namespace

RadekHlasu stavHlasuVOkne(const MacRealtimeClientState &stav, bool continuous, const QString &zkratka)
{
    // Only the window words continuous listening apart; every other state uses the shared line.
    if (stav.kind == Pripad::listening && continuous)
        return {lokalizuj(QStringLiteral("Poslouchám nepřetržitě")), Vzhled::zelena()};
    return spolecny(stav, zkratka);
}

RadekHlasu stavHlasuVPanelu(const MacRealtimeClientState &stav, const QString &zkratka)
{
    // The panel shows a fixed prompt on failure; the window shows the service's message itself
    // through `spolecny`.
    if (stav.kind == Pripad::failed)
        return {lokalizuj(QStringLiteral("Hlas potřebuje pozornost")), Vzhled::cervena()};
    return spolecny(stav, zkratka);
}

QString problemHlasu(const QString &credentialProblem, const QString &hotkeyProblem)
{
    // The credential problem wins, and the hotkey problem shows only when no credential problem is
    // set: ("", "x") gives "x".
    return credentialProblem.isEmpty() ? hotkeyProblem : credentialProblem;
}

StavHlasu::StavHlasu(MacVoiceController &hlas, Texty &texty, QObject *parent)
    : QObject(parent)
    , m_hlas(&hlas)
{
    for (auto signal : {&MacVoiceController::continuousChanged, &MacVoiceController::shortcutChanged,
                        &MacVoiceController::credentialProblemChanged, &MacVoiceController::hotkeyProblemChanged})
        connect(&hlas, signal, this, &StavHlasu::zmeneno);
    for (auto signal : {&MacRealtimeClient::stateChanged, &MacRealtimeClient::lastUserTextChanged,
                        &MacRealtimeClient::lastAssistantTextChanged})
        connect(&hlas.realtime(), signal, this, &StavHlasu::zmeneno);
    // The language is part of every text, so a language switch makes QML read them all again.
    connect(&texty, &Texty::jazykChanged, this, &StavHlasu::zmeneno);
}

RadekHlasu StavHlasu::vOkne() const
{
    // With no controller, every getter gives an empty row or an empty string.
    if (!m_hlas)
        return {};
    return stavHlasuVOkne(m_hlas->realtime().state(), m_hlas->continuous(), m_hlas->shortcutText());
}

RadekHlasu StavHlasu::vPanelu() const
{
    if (!m_hlas)
        return {};
    return stavHlasuVPanelu(m_hlas->realtime().state(), m_hlas->shortcutText());
}

// `text` and `barva` each compute the window row anew, so both follow the current state.
QString StavHlasu::text() const
{
    return vOkne().text;
}

QColor StavHlasu::barva() const
{
    return vOkne().barva;
}

QString StavHlasu::textPanelu() const
{
    return vPanelu().text;
}

QColor StavHlasu::barvaPanelu() const
{
    return vPanelu().barva;
}

QString StavHlasu::problem() const
{
    // The controller keeps its problems as keys; shown in today's language.
    return m_hlas ? localizeServiceText(problemHlasu(m_hlas->credentialProblem(), m_hlas->hotkeyProblem())) : QString();
}

QString StavHlasu::posledniDotaz() const
{
    // Empty until the user has said something, so QML gets an empty line. Otherwise the text is
    // the localized "Ty: %@" pattern with the transcript put in.
    return m_hlas ? prepis(lokalizuj(QStringLiteral("Ty: %@")), m_hlas->realtime().lastUserText()) : QString();
}

QString StavHlasu::posledniOdpoved() const
{
    return m_hlas ? prepis(lokalizuj(QStringLiteral("Mivora: %@")), m_hlas->realtime().lastAssistantText())
                  : QString();
}
