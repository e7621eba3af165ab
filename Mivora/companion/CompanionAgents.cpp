// The coding-agent tasks the phone starts: acceptance, the background run,
// progress and work item updates.
#include "Companion.h"
#include "CompanionLog.h"

#include "HistorieAgentu.h"

using namespace lintrel;

// Replies once, with ok false and an object whose "error" key holds the message, whatever tool,
// arguments or request ID it is given.
QCoro::Task<> Companion::spustAgenta(QString nastroj, nlohmann::json argumenty, std::string requestID, Odpoved odpoved)
{
    nlohmann::json chyba = nlohmann::json::object();
    chyba["error"] = "Nástroj zatím neumím provést.";
    // The reply task is built first and then awaited, so this coroutine ends only after the reply
    // has been sent.
    QCoro::Task<> odeslani = odpoved(false, std::move(chyba));
    co_await std::move(odeslani);
}

QCoro::Task<> Companion::odesliUkol(UkolAgenta ukol)
{
    co_return;
}

// A stop request cancels the run only when it names the work item that is running now; a request
// for any other item does nothing.
void Companion::zastavUkol(const UkolAgenta &ukol)
{
    // Empty when no agent is running, so the comparison below is skipped.
    const auto &bezici = m_agenti->bezici();
    if (bezici && bezici->workItemID == ukol.workItemID)
        m_agenti->zrus();
}

QCoro::Task<> Companion::behAgenta(QString nastroj, QString instrukce, QString slozka, std::string requestID, Uuid id, Uuid workItemID, std::optional<QString> relace)
{
    co_return;
}

QCoro::Task<> Companion::odesliPrubeh(std::shared_ptr<PeerLink> spojeni, QString text, std::string requestID)
{
    co_return;
}
