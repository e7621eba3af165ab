/*
 * Builds the display row of one agent task from its record and words the tray's running-task text.
 * The state-to-label and state-to-colour mapping is fixed here.
 */
#include "RadekUkoluAgenta.h"

#include "PairingBlock.h"
#include "Vzhled.h"

namespace {

const QString s_claude = QStringLiteral("claude-code");

} // namespace

bool showInstruction(const QString &nazev, const QString &instrukce)
{
    // The instruction is shown only when the title differs from what titleFromInstruction makes of
    // it, for example after a rename or when the instruction is longer than the title.
    return nazev != UkolAgenta::titleFromInstruction(instrukce);
}

RadekUkoluAgenta taskRow(const UkolAgenta &ukol)
{
    RadekUkoluAgenta r;
    // Only the exact tool string "claude-code" counts as Claude; every other value is shown as
    // Codex.
    r.claude = ukol.nastroj == s_claude;
    r.agent = r.claude ? QStringLiteral("Claude") : QStringLiteral("Codex");
    r.symbol = r.claude ? QStringLiteral("sparkles") : QStringLiteral("terminal");
    switch (ukol.stav) {
    case UkolAgenta::Stav::bezi:
        r.stav = QStringLiteral("Pracuje");
        r.stateColor = Vzhled::oranzova();
        break;
    case UkolAgenta::Stav::hotovo:
        r.stav = QStringLiteral("Dokončeno");
        r.stateColor = Vzhled::zelena();
        break;
    case UkolAgenta::Stav::chyba:
        r.stav = QStringLiteral("Nepodařilo se");
        r.stateColor = Vzhled::cervena();
        break;
    case UkolAgenta::Stav::preruseno:
        r.stav = QStringLiteral("Přerušeno");
        r.stateColor = Vzhled::seda();
        break;
    }
    r.nazev = ukol.nazev;
    if (showInstruction(ukol.nazev, ukol.instrukce))
        r.instrukce = ukol.instrukce;
    // An error with text wins over the summary; an empty string counts the same as none.
    if (ukol.chyba && !ukol.chyba->isEmpty()) {
        r.vysledek = *ukol.chyba;
        r.resultIsError = true;
    } else if (ukol.shrnuti && !ukol.shrnuti->isEmpty()) {
        r.vysledek = *ukol.shrnuti;
    }
    r.slozka = ukol.folderName();
    r.zalozeno = naQDateTime(ukol.zalozeno);
    r.bezi = ukol.stav == UkolAgenta::Stav::bezi;
    r.hasSession = ukol.relace && !ukol.relace->isEmpty();
    return r;
}

QString runDescription(const std::optional<AgentRunner::Bezici> &bezici)
{
    if (!bezici)
        return {};
    // The progress text when there is one, otherwise the tool name.
    return bezici->prubeh ? *bezici->prubeh : bezici->nastroj;
}
