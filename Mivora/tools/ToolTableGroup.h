#pragma once

#include "CatalogWatch.h"
#include "ToolGroup.h"
#include "LintrelShared/protocol/ToolDescriptor.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

/// A tool group whose tools are one table. Each entry names a tool by its
/// constant, describes it, points at the member function that runs it and
/// says whether the phone is told about it; adding a tool is one entry plus
/// its handler. `Group` derives from ToolTableGroup<Group> and defines
///     static const std::vector<Entry> &table();
///     bool offersNow(std::string_view name) const override;   // the gate
///     void watchOffer(CatalogWatch &watch) const override;      // what the gate reads
template <class Group>
class ToolTableGroup : public ToolGroup
{
public:
    /// Runs one call and gives its outcome. Arguments that are not a JSON
    /// object arrive as an empty object.
    using Handler = QCoro::Task<Outcome> (Group::*)(nlohmann::json argumenty, std::string requestID) const;
    /// Runs one call and answers it through the reply itself: a tool that
    /// answers at once and goes on working afterwards.
    using ReplyingHandler = QCoro::Task<> (Group::*)(nlohmann::json argumenty, std::string requestID,
                                                       Reply odpoved) const;

    /// Whether the phone's status report lists a tool. The phone reaches
    /// some integrations itself; the voice model and the dispatcher still
    /// see those tools.
    enum class Phone { offered, withheld };

    struct Entry {
        std::string_view name;
        const char *summary = "";
        lintrel::ToolRisk risk = lintrel::ToolRisk::safeRead;
        /// The JSON schema of the arguments, sent byte for byte: compact,
        /// keys in the order written.
        const char *parametersJSON = "";
        Handler handler = nullptr;
        Phone phone = Phone::offered;
        bool streamsProgress = false;
        /// Set instead of `handler` for a tool that replies itself.
        ReplyingHandler replyingHandler = nullptr;
    };

    /// The descriptors of the whole table, in its order; built once.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &descriptors()
    {
        static const std::vector<lintrel::ToolDescriptor> s_popisy = [] {
            std::vector<lintrel::ToolDescriptor> descriptors;
            for (const Entry &entry : Group::table())
                descriptors.push_back(lintrel::ToolDescriptor{std::string(entry.name), entry.summary, entry.risk,
                                                         entry.parametersJSON, entry.streamsProgress});
            return descriptors;
        }();
        return s_popisy;
    }

    /// The table's entry for `name`; nullptr when the table has none.
    [[nodiscard]] static const Entry *entry(std::string_view name)
    {
        for (const Entry &e : Group::table()) {
            if (e.name == name)
                return &e;
        }
        return nullptr;
    }

    /// Whether the table's tool `name` is offered at this moment.
    [[nodiscard]] virtual bool offersNow(std::string_view name) const = 0;

    [[nodiscard]] std::vector<lintrel::ToolDescriptor> offer() const override
    {
        std::vector<lintrel::ToolDescriptor> offer;
        for (const lintrel::ToolDescriptor &popis : descriptors()) {
            if (offersNow(popis.name))
                offer.push_back(popis);
        }
        return offer;
    }

    [[nodiscard]] bool handles(const std::string &nazev) const override { return entry(nazev) != nullptr; }

    [[nodiscard]] bool offeredToPhone(const std::string &nazev) const override
    {
        const Entry *e = entry(nazev);
        return e && e->phone == Phone::offered;
    }

    [[nodiscard]] QCoro::Task<Outcome> run(std::string nazev, nlohmann::json argumenty, std::string requestID) override
    {
        const ToolTableGroup &ja = *this;
        QCoro::Task<Outcome> beh = ja.runEntry(std::move(nazev), std::move(argumenty), std::move(requestID));
        Outcome vysledek = co_await std::move(beh);
        co_return vysledek;
    }

    [[nodiscard]] QCoro::Task<> runWithReply(std::string nazev, nlohmann::json argumenty, std::string requestID,
                                                Reply odpoved) override
    {
        const Entry *e = entry(nazev);
        if (!e || !e->replyingHandler) {
            QCoro::Task<> beh = ToolGroup::runWithReply(std::move(nazev), std::move(argumenty),
                                                                 std::move(requestID), std::move(odpoved));
            co_await std::move(beh);
            co_return;
        }
        if (!argumenty.is_object())
            argumenty = nlohmann::json::object();
        const Group &skupina = static_cast<const Group &>(*this);
        QCoro::Task<> beh = (skupina.*(e->replyingHandler))(std::move(argumenty), std::move(requestID),
                                                             std::move(odpoved));
        co_await std::move(beh);
    }

protected:
    /// Runs one call through the table. A name outside the table, or one
    /// that only replies itself, is refused; an error a handler throws comes
    /// back as its failure object.
    [[nodiscard]] QCoro::Task<Outcome> runEntry(std::string nazev, nlohmann::json argumenty,
                                                std::string requestID) const
    {
        const Entry *e = entry(nazev);
        if (!e || !e->handler)
            co_return chyba("Nástroj " + nazev + " zatím neumím provést.");
        if (!argumenty.is_object())
            argumenty = nlohmann::json::object();
        const Group &skupina = static_cast<const Group &>(*this);
        try {
            QCoro::Task<Outcome> beh = (skupina.*(e->handler))(std::move(argumenty), std::move(requestID));
            Outcome vysledek = co_await std::move(beh);
            co_return vysledek;
        } catch (const std::exception &chybaBehu) {
            co_return failed(nazev, chybaBehu);
        }
    }

    /// The answer to a handler that threw; a group may log the tool's name.
    [[nodiscard]] virtual Outcome failed(const std::string &nazev, const std::exception &e) const
    {
        static_cast<void>(nazev);
        return chyba(e);
    }
};
