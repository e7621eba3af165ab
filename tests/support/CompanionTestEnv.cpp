#include "CompanionTestEnv.h"
#include "RunTask.h"

#include "FakeAudioDevices.h"
#include "ShortcutSource.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "SimulatedPhone.h"

#include <gtest/gtest.h>

#include "LintrelSharedPlatform/async/Delay.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"

#include <QDBusConnection>

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

CompanionTestEnv::CompanionTestEnv() = default;

CompanionTestEnv::~CompanionTestEnv()
{
    for (int i = 0; i < 5; ++i)
        QCoro::waitFor(delay(1ms));
}

QString CompanionTestEnv::settingsFile() const
{
    return m_slozka.filePath(QStringLiteral("settings.ini"));
}

Companion::Environment CompanionTestEnv::environment() const
{
    Companion::Environment p;
    p.settingsFile = settingsFile();
    p.dataFolder = m_slozka.filePath(QStringLiteral("data"));
    // Never the machine's own agents or login shell.
    p.agenti.shell = &m_agenti->shell();
    m_agenti->confine(p.agenti);
    // A connection that was never opened: keep-awake degrades as without a bus.
    p.bdelost.bus = QDBusConnection(QStringLiteral("mivora-tests-no-system-bus"));
    p.bdelost.relace = QDBusConnection(QStringLiteral("mivora-tests-no-session-bus"));
    p.bdelost.autostartSoubor = m_slozka.filePath(QStringLiteral("autostart/mivora.desktop"));
    p.bdelost.powerSources = m_slozka.filePath(QStringLiteral("power_supply"));
    RelayLinkTiming fast;
    fast.backoff = {0ms, 20ms, 20ms, 20ms, 20ms, 20ms, 20ms};
    fast.signInLimit = 5000ms;
    p.spojeni.timing = fast;
    p.parovani = fast;
    // Never the machine's microphone, speakers or keyboard grabs.
    p.audio = [] { return std::make_unique<FakeAudioDevices>(); };
    p.shortcutSources = [] { return std::vector<std::unique_ptr<ShortcutSource>>{}; };
    return p;
}

std::unique_ptr<Companion> CompanionTestEnv::create(std::unique_ptr<lintrel::IdentityStore> uloziste) const
{
    if (!uloziste)
        uloziste = std::make_unique<lintrel::PametoveUloziste>();
    return std::make_unique<Companion>(std::move(uloziste), environment());
}

std::pair<bool, nlohmann::json> callTool(SimulatedPhone &simulatedPhone, const std::string &nazev,
                                               const nlohmann::json &argumenty, std::chrono::milliseconds limit)
{
    const std::string id = simulatedPhone.sendToolCall(nazev, argumenty.dump());
    while (auto zprava = mivoratest::run(simulatedPhone.next(limit))) {
        if (zprava->requestID != id)
            continue;
        if (const auto *v = std::get_if<lintrel::MacPayload::ToolResult>(&zprava->payload.value))
            return {v->ok, lintrel::parseJson(v->json)};
    }
    ADD_FAILURE() << "no answer to " << nazev;
    return {false, nlohmann::json()};
}
