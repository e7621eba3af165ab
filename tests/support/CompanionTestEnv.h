#pragma once

#include "Companion.h"
#include "FalesnyAgent.h"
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

    [[nodiscard]] Companion::Prostredi prostredi() const;
    [[nodiscard]] QString souborNastaveni() const;

    std::unique_ptr<Companion> vytvor(std::unique_ptr<lintrel::IdentityStore> uloziste = {}) const;

    /// The coding agents' search path: empty (no agent installed) until a
    /// test installs a fake program there.
    [[nodiscard]] FalesnyAgent &agenti() const { return *m_agenti; }

    /// Runs the event loop until `podminka` holds or `limit` passes; whether it held.
    static bool cekej(const std::function<bool()> &podminka,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

private:
    QTemporaryDir m_slozka;
    std::unique_ptr<FalesnyAgent> m_agenti = std::make_unique<FalesnyAgent>();
};

namespace detail {
template<class T>
[[nodiscard]] QCoro::Task<> ulozVysledek(QCoro::Task<T> ukol, std::shared_ptr<std::optional<T>> kam)
{
    T hodnota = co_await std::move(ukol);
    kam->emplace(std::move(hodnota));
}
} // namespace detail

/// Drives a task to its end and returns its value. QCoro::waitFor assigns the
/// awaited value to its result, and GCC 12 destroys that temporary twice for
/// types such as nlohmann::json; initialising a local does not.
template<class T>
T dokonci(QCoro::Task<T> ukol)
{
    auto kam = std::make_shared<std::optional<T>>();
    QCoro::waitFor(detail::ulozVysledek(std::move(ukol), kam));
    return std::move(kam->value());
}

class SimulatedPhone;

/// Sends one tool call from the simulated phone and waits for its result:
/// the ok flag and the result object. When no result comes the test fails
/// and the answer is false with null.
std::pair<bool, nlohmann::json> zavolejNastroj(SimulatedPhone &telefon, const std::string &nazev,
                                               const nlohmann::json &argumenty,
                                               std::chrono::milliseconds limit = std::chrono::seconds(20));
