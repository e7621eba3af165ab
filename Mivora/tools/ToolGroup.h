#pragma once

#include "LintrelSharedPlatform/common/ErrorText.h"
#include "LintrelShared/protocol/ToolDescriptor.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

class CatalogWatch;

/// One subsystem's tools as the dispatcher sees them: their descriptors, the
/// gate that decides which of them are offered now, and the handler that runs
/// a call. A subsystem adds a tool by adding it to its own group; the
/// registry keeps the groups in the order they were registered in, which is
/// the catalog's order. Main thread only.
class ToolGroup
{
public:
    /// What one call came to: the ok flag and the result object. A value;
    /// Reply is what sends it.
    struct Outcome {
        bool ok = false;
        nlohmann::json object;
    };

    /// Sends one call's outcome (its ok flag and result object) back to the
    /// caller; given by the dispatcher, called once.
    using Reply = std::function<QCoro::Task<>(bool ok, nlohmann::json vysledek)>;

    virtual ~ToolGroup() = default;

    /// The entries offered at this moment, in catalog order. The registry
    /// keeps the result until something watched in watchOffer() changes.
    [[nodiscard]] virtual std::vector<lintrel::ToolDescriptor> offer() const = 0;
    /// Connects every change that can alter offer() or offeredToPhone() to
    /// `watch`. A value the group reads through a callback is watched where
    /// the group is registered.
    virtual void watchOffer(CatalogWatch &watch) const = 0;
    /// Whether the phone is told about the offered tool `nazev`: tools the
    /// phone reaches through its own integrations are kept from it, while the
    /// voice model and the dispatcher still see them.
    [[nodiscard]] virtual bool offeredToPhone(const std::string &nazev) const = 0;
    /// Whether a call of `nazev` belongs to this group.
    [[nodiscard]] virtual bool handles(const std::string &nazev) const = 0;
    /// Runs one call. Refusals and service errors come back as a result
    /// object with "error"; an exception that escapes is answered by the
    /// dispatcher.
    [[nodiscard]] virtual QCoro::Task<Outcome> run(std::string nazev, nlohmann::json argumenty,
                                                   std::string requestID) = 0;
    /// Runs one call and answers it through `odpoved`. Most tools answer
    /// when they are done (the default); a tool that answers at once and
    /// goes on working afterwards (the coding agents) replies itself.
    [[nodiscard]] virtual QCoro::Task<> runWithReply(std::string nazev, nlohmann::json argumenty,
                                                        std::string requestID, Reply odpoved);

    /// Whether `seznam` holds an entry named `nazev`.
    [[nodiscard]] static bool obsahuje(const std::vector<lintrel::ToolDescriptor> &seznam, const std::string &nazev)
    {
        return std::any_of(seznam.begin(), seznam.end(),
                           [&nazev](const lintrel::ToolDescriptor &d) { return d.name == nazev; });
    }

    /// The answer to a call that failed on an unexpected exception (one not
    /// of our error types); the exception's own text goes to the log.
    static constexpr const char *s_unexpected = "Nástroj selhal na neočekávané chybě.";

    /// {"error": text}, the failure object of every tool.
    [[nodiscard]] static Outcome chyba(std::string text) { return {false, nlohmann::json{{"error", std::move(text)}}}; }
    [[nodiscard]] static Outcome chyba(const char *text) { return chyba(std::string(text)); }
    [[nodiscard]] static Outcome chyba(const QString &text) { return chyba(text.toStdString()); }
    /// The failure object for a thrown error: our error types' user text,
    /// s_unexpected for any other exception.
    [[nodiscard]] static Outcome chyba(const std::exception &e) { return chyba(describeError(e, s_unexpected)); }
};
