#pragma once

#include "ToolTableGroup.h"
#include "TerminalBridge.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class MacIntegrationSettings;
class ProcessRunner;
class Slozky;

/// The phone's file and terminal tools ("mac.files.search", "mac.files.read",
/// "mac.files.write", "mac.terminal.run"): reads a call's arguments leniently,
/// calls the file or terminal bridge and turns the outcome into the ok flag
/// and the result object. Every call gives exactly one outcome and throws
/// nothing; refusals of the bridges come back as {"error": their sentence}.
/// Offered while at least one folder is allowed, each half by its own
/// switch. Main thread only.
class FileTools : public ToolTableGroup<FileTools>
{
public:
    /// The bridges' operations; the real ones unless a test replaces one.
    struct Bridges {
        std::function<QStringList(const std::optional<QString> &, const std::optional<QString> &, const Slozky &, int)>
            hledat;
        std::function<std::string(const QString &, const std::optional<QString> &, const Slozky &)> precist;
        std::function<QString(const QString &, const QString &, const std::optional<QString> &, const Slozky &)>
            vytvorit;
        std::function<QCoro::Task<TerminalBridge::Vysledek>(QString, QStringList, std::optional<QString>,
                                                            const Slozky &, ProcessRunner &)>
            spustit;

        /// The file bridge and the terminal bridge with `terminal`.
        static Bridges real(TerminalBridge::Environment terminal = {});
    };

    /// The fixed number of paths a search lists; the phone cannot change it.
    static constexpr int s_searchLimit = 50;

    /// Without switches: every entry is offered while a folder is allowed.
    explicit FileTools(const Slozky &slozky, Bridges mosty = Bridges::real());
    FileTools(const Slozky &slozky, const MacIntegrationSettings &switches, Bridges mosty);
    ~FileTools() override;
    FileTools(const FileTools &) = delete;
    FileTools &operator=(const FileTools &) = delete;

    /// What every call waits for before it is answered: that the bridges
    /// know all they must hide (where the user's login shell keeps the
    /// coding agents' state). Empty: nothing to wait for.
    using Readiness = std::function<QCoro::Task<>()>;
    void setReadiness(Readiness ready) { m_ready = std::move(ready); }

    /// The three file entries and the terminal entry.
    [[nodiscard]] static const std::vector<Entry> &table();

    [[nodiscard]] bool offersNow(std::string_view name) const override;
    void watchOffer(CatalogWatch &watch) const override;

    /// Runs one call. `argumenty` that are not a JSON object count as empty.
    [[nodiscard]] QCoro::Task<Outcome> run(std::string nazev, nlohmann::json argumenty) const;
    using ToolTableGroup::run;

private:
    [[nodiscard]] QCoro::Task<Outcome> hledat(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> precist(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> vytvorit(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> spustit(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] Outcome failed(const std::string &nazev, const std::exception &e) const override;
    /// Waits for the readiness; false when this group went meanwhile, and
    /// nothing of it may be touched any more.
    [[nodiscard]] QCoro::Task<bool> ready() const;

    const Slozky &m_slozky;
    const MacIntegrationSettings *m_switches = nullptr;
    Bridges m_mosty;
    Readiness m_ready;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // false once destroyed
};
