/*
 * Runs a call to completion through run, then hands its ok flag and result object to the reply
 * once and waits until the reply has finished.
 */
#include "ToolGroup.h"

QCoro::Task<> ToolGroup::runWithReply(std::string nazev, nlohmann::json argumenty, std::string requestID,
                                               Reply odpoved)
{
    QCoro::Task<Outcome> beh = run(std::move(nazev), std::move(argumenty), std::move(requestID));
    Outcome vysledek = co_await std::move(beh);
    QCoro::Task<> odeslani = odpoved(vysledek.ok, std::move(vysledek.object));
    co_await std::move(odeslani);
}
