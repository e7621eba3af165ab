// The root object's side of the link to the paired phone: which phone to
// connect to, sleep and wake, and what the link session's recovery asks of
// the rest of the application.
#include "Companion.h"

#include "LinkSession.h"

#include "Bdelost.h"
#include "LintrelSharedPlatform/async/BootDeadline.h"
#include "LintrelSharedPlatform/identity/IdentityStore.h"
#include "Schvalovani.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QPointer>

using namespace lintrel;

PeerLink *Companion::spojeni() const
{
    return m_link->spojeni().get();
}

std::shared_ptr<PeerLink> Companion::currentLink() const
{
    return m_link->spojeni();
}

void Companion::pripoj()
{
    if (!m_identita || !m_protejsek)
        return;
    m_link->pripoj(*m_identita, *m_protejsek);
}

void Companion::odpoj()
{
    m_link->odpoj();
}

void Companion::odmitniCekajiciSchvaleni()
{
    if (m_schvalovani->zadost())
        m_schvalovani->dokoncit(false);
}

void Companion::priUsnuti()
{
    odmitniCekajiciSchvaleni();
    std::shared_ptr<PeerLink> spojeni = currentLink();
    odpoj();
    setDostupnost(MacAvailability{MacAvailability::Spanek{Date::now()}});

    // The machine waits for the link to close (up to the keep-awake
    // control's own limit), so the phone sees a clean goodbye.
    if (!spojeni) {
        m_bdelost->allowSleep();
        return;
    }
    startDetached(
        [](std::shared_ptr<PeerLink> s, QPointer<Companion> self) -> QCoro::Task<> {
            co_await LinkSession::stopLink(std::move(s));
            if (self)
                self->m_bdelost->allowSleep();
        }(std::move(spojeni), QPointer<Companion>(this)),
        "link stop before sleep");
}

void Companion::priProbuzeni()
{
    // Timers slept with the machine: limits that passed meanwhile (a
    // coding agent's, a terminal command's) end now.
    BootDeadline::recheckAll();
    pripoj();
}

QCoro::Task<> Companion::forgetPhone()
{
    QPointer<Companion> self(this);
    try {
        co_await m_uloziste->smazProtejsek();
    } catch (const std::exception &) {
        // Forgotten for this run even if the keychain still holds it.
    }
    if (!self)
        co_return;
    setProtejsek(std::nullopt);
}

QCoro::Task<> Companion::resync()
{
    QPointer<Companion> self(this);
    co_await odesliStav();
    if (!self)
        co_return;
    co_await odesliNedorucene();
}
