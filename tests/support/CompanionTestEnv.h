#pragma once

#include "Companion.h"
#include "CompanionEnvironment.h"
#include "FakeAgent.h"
#include "LintrelSharedPlatform/identity/IdentityStore.h"

#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

/// A Companion in a throwaway world: settings, notes and summaries files,
/// autostart entry and power folder in a temporary folder, no system bus,
/// quick relay timings, and an identity store in memory unless given.
class CompanionTestEnv {
public:
    CompanionTestEnv();
    /// Lets the work a destroyed Companion left queued (stopped links being
    /// deleted, listeners waking to end) finish before the next test.
    ~CompanionTestEnv();

    [[nodiscard]] Companion::Environment environment() const;
    [[nodiscard]] QString settingsFile() const;

    std::unique_ptr<Companion> create(std::unique_ptr<lintrel::IdentityStore> uloziste = {}) const;

    /// The coding agents' search path: empty (no agent installed) until a
    /// test installs a fake program there.
    [[nodiscard]] FakeAgent &agents() const { return *m_agenti; }


private:
    QTemporaryDir m_slozka;
    std::unique_ptr<FakeAgent> m_agenti = std::make_unique<FakeAgent>();
};

class SimulatedPhone;

/// Sends one tool call from the simulated phone and waits for its result:
/// the ok flag and the result object. When no result comes the test fails
/// and the answer is false with null.
std::pair<bool, nlohmann::json> callTool(SimulatedPhone &simulatedPhone, const std::string &nazev,
                                               const nlohmann::json &argumenty,
                                               std::chrono::milliseconds limit = std::chrono::seconds(20));
