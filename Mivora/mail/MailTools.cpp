/*
 * Exposes four mail tools through a static table that binds each tool name, its Czech description,
 * risk class and JSON argument schema to a member coroutine. Mail is reached by two roads, chosen
 * by the user's switches: the mail application's bridge and the direct account service. Search and
 * read may use both roads, while send and draft go through mailTarget, which resolves one route.
 * No mail is sent before the approval service answers yes. Errors caught inside the handlers come
 * back as a failed Outcome.
 */
#include "MailTools.h"

#include "ToolArguments.h"
#include "MacIntegrationSettings.h"
#include "MacMailAccounts.h"
#include "LintrelShared/protocol/MacToolName.h"
#include "MailBridge.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "Schvalovani.h"

using namespace lintrel;

namespace {

// Arguments of the search tool; all three are optional, and the schema states the default limit of
// 10 that hledat applies.
const char *const s_hledaniPosty =
    R"({"type":"object","properties":{"query":{"type":"string","description":"Co hledat. Vynech pro nepřečtené."},"account":{"type":"string","description":"Název poštovního účtu."},"limit":{"type":"number","description":"Kolik zpráv nejvýš, výchozí 10."}}})";

// Argument of the read tool: the id that search returned in each message's id field.
const char *const s_cteniPosty =
    R"({"type":"object","properties":{"id":{"type":"string"}},"required":["id"]})";

// Shared by send and draft; the schema marks to, subject and body required, though the draft
// handler only rejects a missing recipient.
const char *const s_zprava =
    R"({"type":"object","properties":{"to":{"type":"string"},"subject":{"type":"string"},"body":{"type":"string"},"account":{"type":"string"}},"required":["to","subject","body"]})";

} // namespace

// Built once on first call; each entry names the member coroutine that runs it.
const std::vector<MailTools::Entry> &MailTools::table()
{
    static const std::vector<Entry> s_table{
        {MacToolName::mailSearch,
         "Najde zprávy v povolených účtech Apple Mail nebo SMTP/IMAP. Bez dotazu vrátí nepřečtené.",
         ToolRisk::guardedRead, s_hledaniPosty, &MailTools::hledat},
        {MacToolName::mailRead, "Přečte celé znění jedné zprávy podle jejího čísla z hledání.", ToolRisk::guardedRead,
         s_cteniPosty, &MailTools::precist},
        {MacToolName::mailSend,
         "Odešle mail z Macu. Napřed se zeptá na potvrzení a přečte příjemce, předmět i celý text.",
         ToolRisk::change, s_zprava, &MailTools::send},
        {MacToolName::mailCreateDraft, "Připraví koncept v Apple Mailu. Přímé SMTP koncepty nepodporuje.",
         ToolRisk::change, s_zprava, &MailTools::koncept},
    };
    return s_table;
}

namespace {

using nlohmann::json;

// Reply text for a refused send; send extends it when the refusal left a draft behind.
const QString s_nepotvrzeno = QStringLiteral("Neodesláno — nepotvrzeno.");

// Horizontal white space only: tabs and every space of Unicode's space
// class (U+00A0 and U+3000 included, as a phone's keyboard may type them).
// A line break is part of the query.
QString orizniMezery(const QString &text)
{
    qsizetype zacatek = 0;
    qsizetype end = text.size();
    const auto mezera = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (zacatek < end && mezera(text.at(zacatek)))
        ++zacatek;
    while (end > zacatek && mezera(text.at(end - 1)))
        --end;
    // Only the two ends are trimmed, so inner spaces and line breaks stay. A query of nothing but
    // spaces ends with zacatek equal to end and yields an empty string, which hledat treats as no
    // query.
    return text.mid(zacatek, end - zacatek);
}

// Treats an empty account name like a missing one, so both fall back to each road's default.
std::optional<QString> neprazdny(const std::optional<QString> &ucet)
{
    if (!ucet || ucet->isEmpty())
        return std::nullopt;
    return ucet;
}

// Mail application results get an apple: prefix on their id; precist strips it again before asking
// the bridge.
json polozka(const MailBridge::Zprava &z)
{
    return json{{"id", ("apple:" + z.id).toStdString()}, {"from", z.od.toStdString()},
                {"subject", z.predmet.toStdString()},       {"date", z.datum.toStdString()},
                {"unread", !z.precteno},                     {"account", z.ucet.toStdString()},
                {"preview", z.ukazka.toStdString()}};
}

// Direct-account results keep the id the service gave and carry an empty preview.
json polozka(const MacSMTPMessage &z)
{
    return json{{"id", z.id.toStdString()},           {"from", z.from.toStdString()},
                {"subject", z.subject.toStdString()}, {"date", z.date.toStdString()},
                {"unread", !z.read},                  {"account", z.account.toStdString()},
                {"preview", ""}};
}

// A failed Outcome whose payload also says sent is false; send uses it for routing refusals,
// refused approval and delivery failures.
ToolGroup::Outcome neodeslano(const QString &text)
{
    return {false, json{{"sent", false}, {"error", text.toStdString()}}};
}

} // namespace

// Holds references only, so the settings, account lists, services and approval object must outlive
// the group. The availability callback may be empty, which both checks of it treat as unavailable.
MailTools::MailTools(const MacIntegrationSettings &switches, MacMailAccounts &ucty, MacSMTPService &prima,
                             MailBridge &most, Schvalovani &schvalovani, std::function<bool()> postaDostupna)
    : m_switches(switches)
    , m_ucty(ucty)
    , m_prima(prima)
    , m_most(most)
    , m_schvalovani(schvalovani)
    , m_postaDostupna(std::move(postaDostupna))
{
}

bool MailTools::offersNow(std::string_view /*name*/) const
{
    // The four tools come together, whichever road makes mail usable.
    const bool aplikace =
        m_switches.appleMail() && m_postaDostupna && m_postaDostupna() && !m_ucty.enabledAccounts().isEmpty();
    // The direct road counts only with at least one complete account; the application road also
    // needs the application to answer and at least one enabled account.
    const bool prime = m_switches.smtp() && !m_prima.completeAccounts().empty();
    return aplikace || prime;
}

// Each signal listed can change offersNow's answer; the application's availability callback has no
// signal here.
void MailTools::watchOffer(CatalogWatch &watch) const
{
    watch.on(&m_switches, &MacIntegrationSettings::appleMailChanged);
    watch.on(&m_switches, &MacIntegrationSettings::smtpChanged);
    watch.on(&m_ucty, &MacMailAccounts::availableChanged);
    watch.on(&m_ucty, &MacMailAccounts::selectionChanged);
    watch.on(&m_prima, &MacSMTPService::accountsChanged);
}

MailTools::MailTarget MailTools::mailTarget(const std::optional<QString> &ucet) const
{
    const std::optional<QString> nazev = neprazdny(ucet);
    // Direct accounts come first: a name both roads know sends directly.
    if (m_switches.smtp()) {
        if (std::optional<MacSMTPAccount> prime = m_prima.account(nazev))
            return *prime;
    }
    if (m_switches.appleMail()) {
        if (std::optional<QString> aplikace = m_ucty.accountForSending(nazev))
            return *aplikace;
    }
    // A name that neither enabled road resolves is reported as unknown, even when the roads do
    // have accounts.
    if (nazev)
        throw MacSMTPService::Error::unknownAccount(*nazev);
    // No name and no default: the refusal asks for a default on a road that has accounts, the
    // direct road checked first.
    if (m_switches.smtp() && !m_prima.completeAccounts().empty())
        throw MacSMTPService::Error::chooseDefault();
    if (!m_ucty.enabledAccounts().isEmpty())
        throw MacMailAccounts::Error::chooseDefault();
    // Reached only when there is no name and no account on either road to pick a default from.
    throw MacMailAccounts::Error::noAccountEnabled();
}

// Returns count and messages; the count is taken after the cut to the limit.
QCoro::Task<ToolGroup::Outcome> MailTools::hledat(json argumenty, std::string /*requestID*/) const
{
    // A missing query becomes empty, which selects unread messages on both roads.
    const QString dotaz = orizniMezery(ToolArguments::textQt(argumenty, "query").value_or(QString()));
    const std::optional<QString> ucet = ToolArguments::textQt(argumenty, "account");
    // A missing limit falls back to 10; the final cut uses this value unclamped.
    const std::int64_t limit = ToolArguments::cislo(argumenty, "limit").value_or(10);
    // A direct account fetches headers for several times the limit: a huge
    // limit would hold them all in memory.
    const int limitUctu = static_cast<int>(std::clamp<std::int64_t>(limit, -1, 1000));
    const std::optional<QString> nazev = neprazdny(ucet);

    std::optional<MacSMTPAccount> prime;
    if (m_switches.smtp())
        prime = m_prima.account(nazev);
    std::optional<QString> aplikace;
    if (m_switches.appleMail()) {
        try {
            // A failure to resolve the application account is swallowed so the direct road can
            // still be searched.
            aplikace = m_ucty.accountForSending(nazev);
        } catch (const std::exception &) {
        }
    }
    // Read once; when the application does not answer, its accounts are skipped entirely.
    const bool postaDostupna = m_postaDostupna && m_postaDostupna();
    // The accounts the name (or, without one, the default of each road)
    // resolves to; a road that resolves nothing is not searched when the
    // other one does. Only with no name and nothing resolved is every
    // account of both roads searched.
    QStringList uctyAplikace;
    std::vector<MacSMTPAccount> uctyPrime;
    if (aplikace || prime) {
        if (aplikace && postaDostupna)
            uctyAplikace.append(*aplikace);
        if (prime)
            uctyPrime.push_back(*prime);
    } else if (!ucet) {
        if (m_switches.appleMail() && postaDostupna)
            uctyAplikace = m_ucty.enabledAccounts();
        if (m_switches.smtp())
            uctyPrime = m_prima.completeAccounts();
    }
    // A name was given but nothing usable resolved, for example the application account exists but
    // the application does not answer and no direct account matches. An empty account string that
    // resolves no default also lands here, because only a missing one searches every account.
    if (ucet && uctyAplikace.isEmpty() && uctyPrime.empty())
        co_return chyba(MacSMTPService::Error::unknownAccount(*ucet));

    // One source after another, the mail application's first; each is asked
    // for up to the limit on its own and the cut below bounds the answer.
    json zpravy = json::array();
    // Accounts are awaited one at a time, so the first account that throws aborts the search and
    // discards messages already collected.
    try {
        for (const QString &jmeno : uctyAplikace) {
            // Each account is asked for limitUctu messages, so two accounts with limit 10 may
            // return up to 20 before the cut.
            QCoro::Task<std::vector<MailBridge::Zprava>> dotazUctu =
                dotaz.isEmpty() ? m_most.neprectene(jmeno, limitUctu) : m_most.hledat(dotaz, jmeno, limitUctu);
            const std::vector<MailBridge::Zprava> nalezene = co_await std::move(dotazUctu);
            for (const MailBridge::Zprava &z : nalezene)
                zpravy.push_back(polozka(z));
        }
        for (const MacSMTPAccount &u : uctyPrime) {
            // The second argument selects unread messages when there is no query.
            QCoro::Task<std::vector<MacSMTPMessage>> dotazUctu =
                m_prima.listMessages(u, dotaz.isEmpty(), dotaz, limitUctu);
            const std::vector<MacSMTPMessage> nalezene = co_await std::move(dotazUctu);
            for (const MacSMTPMessage &z : nalezene)
                zpravy.push_back(polozka(z));
        }
    } catch (const std::exception &e) {
        co_return chyba(e);
    }
    // A negative limit cuts to zero. Application messages were appended first, so with limit 10, 7
    // application and 6 direct messages keep all 7 and the first 3 direct.
    const std::size_t pocet = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    if (zpravy.size() > pocet)
        zpravy.erase(zpravy.begin() + static_cast<std::ptrdiff_t>(pocet), zpravy.end());
    const std::size_t kolik = zpravy.size();
    co_return Outcome{true, json{{"count", kolik}, {"messages", std::move(zpravy)}}};
}

// Routes by id prefix: smtp: ids go to the direct service, anything else to the bridge, with or
// without the apple: prefix.
QCoro::Task<ToolGroup::Outcome> MailTools::precist(json argumenty, std::string /*requestID*/) const
{
    const QString id = ToolArguments::textQt(argumenty, "id").value_or(QString());
    // A missing id reads as empty and is refused before either road is touched.
    if (id.isEmpty())
        co_return chyba("Chybí číslo zprávy.");
    try {
        QString obsah;
        if (id.startsWith(QLatin1String("smtp:"))) {
            // Only a road the user has switched on is read.
            if (!m_switches.smtp())
                co_return chyba(MacSMTPService::Error::noAccount());
            QCoro::Task<QString> cteni = m_prima.readMessage(id);
            obsah = co_await std::move(cteni);
        } else {
            // Six is the length of the apple: prefix; an id without it is passed on whole.
            const QString cislo = id.startsWith(QLatin1String("apple:")) ? id.mid(6) : id;
            // The bridge receives the enabled account names, so the read is limited to them.
            const QStringList povolene = m_ucty.enabledAccounts();
            // An empty list would mean every account to the script: refuse.
            if (!m_switches.appleMail() || povolene.isEmpty())
                co_return chyba(MacMailAccounts::Error::noAccountEnabled());
            QCoro::Task<QString> cteni = m_most.precist(cislo, povolene);
            obsah = co_await std::move(cteni);
        }
        co_return Outcome{true, json{{"body", obsah.toStdString()}}};
    } catch (const std::exception &e) {
        co_return chyba(e);
    }
}

// Order of steps: the route is resolved, then recipient and body are checked, then the user is
// asked; nothing is sent before approval.
QCoro::Task<ToolGroup::Outcome> MailTools::send(json argumenty, std::string /*requestID*/) const
{
    const QString komu = ToolArguments::textQt(argumenty, "to").value_or(QString());
    const QString predmet = ToolArguments::textQt(argumenty, "subject").value_or(QString());
    const QString telo = ToolArguments::textQt(argumenty, "body").value_or(QString());
    const std::optional<QString> ucet = ToolArguments::textQt(argumenty, "account");

    std::optional<MailTarget> cil;
    try {
        cil = mailTarget(ucet);
    } catch (const std::exception &e) {
        co_return neodeslano(describeError(e));
    }
    // An empty subject is allowed; only a missing recipient or body stops the send.
    if (komu.isEmpty() || telo.isEmpty())
        co_return chyba("Chybí příjemce nebo text.");

    const QString *aplikace = std::get_if<QString>(&*cil);
    const MacSMTPAccount *prime = std::get_if<MacSMTPAccount>(&*cil);
    // The variant holds exactly one alternative, so one of the two pointers is set; the sender
    // shown is the application account name or the direct account's shown name.
    const QString odesilatel = aplikace ? *aplikace : prime->shownName();
    // nahlas is the question repeating recipient, subject and full text; detail lays out the same
    // data in lines, with the sender first.
    const QString nahlas = QStringLiteral("Chystám se odeslat mail pro ") + komu + QStringLiteral(". Předmět: ")
        + predmet + QStringLiteral(". Text: ") + telo + QStringLiteral(" Mám to poslat?");
    const QString detail = QStringLiteral("Odesílatel: ") + odesilatel + QStringLiteral("\nKomu: ") + komu
        + QStringLiteral("\nPředmět: ") + predmet + QStringLiteral("\n\n") + telo;
    QCoro::Task<bool> zadost = m_schvalovani.pozadat(QString::fromLatin1(MacToolName::mailSend),
                                                     QStringLiteral("Odeslat mail"), nahlas, detail);
    const bool schvaleno = co_await std::move(zadost);

    if (!schvaleno) {
        // A refused direct send is simply not sent, since drafts exist only in the mail
        // application.
        if (!aplikace)
            co_return neodeslano(s_nepotvrzeno);
        // On the application road the refused message is saved as a draft; if that throws, the
        // reply just omits the draft note.
        bool koncept = false;
        try {
            QCoro::Task<QString> skript = m_most.createDraft(komu, predmet, telo, *aplikace);
            co_await std::move(skript);
            koncept = true;
        } catch (const std::exception &) {
        }
        co_return neodeslano(koncept ? s_nepotvrzeno + QStringLiteral(" Nechal jsem to jako koncept.") : s_nepotvrzeno);
    }

    // Approved: exactly one road sends, and its confirmation text becomes the reply message.
    try {
        QString potvrzeni;
        if (aplikace) {
            QCoro::Task<QString> skript = m_most.send(komu, predmet, telo, *aplikace);
            potvrzeni = co_await std::move(skript);
        } else {
            QCoro::Task<QString> odeslani = m_prima.send(*prime, komu, predmet, telo);
            potvrzeni = co_await std::move(odeslani);
        }
        co_return Outcome{true, json{{"sent", true}, {"message", potvrzeni.toStdString()}}};
    } catch (const std::exception &e) {
        co_return neodeslano(describeError(e));
    }
}

// A draft needs only a recipient; subject and body may be empty.
QCoro::Task<ToolGroup::Outcome> MailTools::koncept(json argumenty, std::string /*requestID*/) const
{
    const QString komu = ToolArguments::textQt(argumenty, "to").value_or(QString());
    const QString predmet = ToolArguments::textQt(argumenty, "subject").value_or(QString());
    const QString telo = ToolArguments::textQt(argumenty, "body").value_or(QString());
    const std::optional<QString> ucet = ToolArguments::textQt(argumenty, "account");
    if (komu.isEmpty())
        co_return chyba("Chybí příjemce.");
    try {
        // Same routing as send, so a direct account, which wins for a name both roads know, yields
        // draftUnsupported instead of falling back to the application.
        const MailTarget cil = mailTarget(ucet);
        const QString *aplikace = std::get_if<QString>(&cil);
        if (!aplikace)
            co_return chyba(MacSMTPService::Error::draftUnsupported());
        QCoro::Task<QString> skript = m_most.createDraft(komu, predmet, telo, *aplikace);
        const QString zprava = co_await std::move(skript);
        // sent is false so the caller can tell a draft from delivered mail.
        co_return Outcome{true, json{{"message", zprava.toStdString()}, {"sent", false}}};
    } catch (const std::exception &e) {
        co_return chyba(e);
    }
}
