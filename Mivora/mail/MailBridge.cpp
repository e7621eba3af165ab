/*
 * Builds each JavaScript-for-Automation script by putting a `PARAMS` JSON constant in front of a
 * fixed body, runs it through the scripting host with a timeout, and reads the host's stdout as
 * JSON. Failures come from the exit status, cancellation, timeout or stderr, and chybaZVystupu
 * maps them to Chyba cases. The public operations all follow the same path. Each builds its
 * params, prepends the shared helper functions to its body, awaits runMailScript, and converts the
 * value with asText or asRecords. The script texts become QStrings once, on their first use.
 */
#include "MailBridge.h"

#include "ProcessRunner.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>

namespace {

// precist passes this to firstGraphemes, so a long message comes back cut to its first 8000.
constexpr qsizetype s_maxZnakuCteni = 8000;
// seznam clamps the requested count to 1..40, so a limit of 0 becomes 1 and a limit of 100 becomes
// 40.
constexpr int s_maxZprav = 40;

// These shown texts are used for, in order: output that is not the expected JSON, a failure whose
// stderr leaves no usable line, a script over s_maxScriptLength, and params that cannot be dumped
// as JSON.
const char *const s_nerozumim = "Mail vrátil něco, čemu nerozumím.";
const char *const s_odmitl = "Mail operaci odmítl.";
const char *const s_prilisDlouha = "Zpráva je pro Apple Mail příliš dlouhá.";
const char *const s_neplatneUdaje = "Údaje pro Apple Mail obsahují neplatné znaky, skript jsem nespustil.";

// The four shared functions. The script texts below are fixed byte for byte:
// the phone and the tests rely on their exact behaviour in Mail.
const char *const s_pomocneFunkce = R"JS(function norm(text) {
    return String(text).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
}

function najitUcet(app, jmeno) {
    const hledane = norm(jmeno);
    const ucty = app.accounts();
    for (const acc of ucty) {
        if (norm(acc.name()) === hledane) return acc;
        const adresy = acc.emailAddresses() || [];
        for (const adresa of adresy) {
            if (norm(adresa) === hledane) return acc;
        }
    }
    const jmena = ucty.map(function (a) { return a.name(); }).join(', ');
    throw new Error('Účet "' + jmeno + '" neznám. Mám tyhle: ' + jmena + '.');
}

function najitDorucene(acc) {
    const schranky = acc.mailboxes();
    // The Czech name first: on a Czech system, INBOX is often merely a hidden empty alias.
    for (const hledane of ['dorucena posta', 'inbox']) {
        for (const schranka of schranky) {
            if (norm(schranka.name()) === hledane) return schranka;
        }
    }
    const nazvy = schranky.map(function (s) { return s.name(); }).join(', ');
    throw new Error('Doručenou poštu jsem v účtu ' + acc.name() + ' nenašel. Složky: ' + nazvy + '.');
}

function najitZpravu(app, id, povoleneUcty) {
    const povolene = (povoleneUcty || []).map(norm);
    const cislo = parseInt(id, 10);
    for (const acc of app.accounts()) {
        if (povolene.length > 0 && povolene.indexOf(norm(acc.name())) < 0) continue;
        for (const schranka of acc.mailboxes()) {
            try {
                const nalezene = schranka.messages.whose({ id: cislo })();
                if (nalezene.length > 0) return nalezene[0];
            } catch (e) {
                // A mailbox that cannot be queried is skipped.
            }
        }
    }
    return null;
})JS";

// The body uses `return`, so like every other body it has to run as the inside of main built by
// buildScript. An empty account list comes back as an empty array, not as an error.
const char *const s_skriptUctu = R"JS(const app = Application('com.apple.mail');
const accounts = app.accounts();
if (!accounts || accounts.length === 0) return [];
return accounts.map(function (a) { return String(a.name()); });)JS";

// Inbox messages of one or all accounts, unread only or filtered by a query
// on subject and sender. One account's unreadable inbox or one message's
// unreadable field never fails the whole list.
const char *const s_teloSeznamu = R"JS(
const app = Application('com.apple.mail');
const ucty = PARAMS.ucet ? [najitUcet(app, PARAMS.ucet)] : app.accounts();
const hledane = norm(PARAMS.hledat);
const vysledek = [];
for (const acc of ucty) {
    if (vysledek.length >= PARAMS.limit) break;
    let schranka = null;
    let zpravy = [];
    try {
        schranka = najitDorucene(acc);
        zpravy = PARAMS.jenNeprectene ? schranka.messages.whose({ readStatus: false })() : schranka.messages();
    } catch (e) {
        continue;
    }
    for (const m of zpravy) {
        if (vysledek.length >= PARAMS.limit) break;
        let predmet = '';
        let od = '';
        try { predmet = String(m.subject() || ''); } catch (e) {}
        try { od = String(m.sender() || ''); } catch (e) {}
        if (PARAMS.hledat && norm(predmet).indexOf(hledane) < 0 && norm(od).indexOf(hledane) < 0) continue;
        let ukazka = '';
        let datum = '';
        let precteno = true;
        try { ukazka = String(m.content() || '').slice(0, 300); } catch (e) {}
        try { datum = String(m.dateReceived()); } catch (e) {}
        try { precteno = m.readStatus(); } catch (e) {}
        vysledek.push({
            id: String(m.id()),
            ucet: String(acc.name()),
            slozka: String(schranka.name()),
            od: od,
            predmet: predmet,
            datum: datum,
            precteno: precteno,
            ukazka: ukazka
        });
    }
}
return vysledek;)JS";

// najitZpravu parses the id as a decimal integer and searches only the named accounts, or every
// account when `PARAMS.ucty` is empty. A miss throws, and that message reaches the caller through
// stderr.
const char *const s_teloCteni = R"JS(
const app = Application('com.apple.mail');
const zprava = najitZpravu(app, PARAMS.id, PARAMS.ucty);
if (!zprava) throw new Error('Zprávu s tímhle číslem jsem nenašel.');
return String(zprava.content());)JS";

// An empty `PARAMS.ucet` is falsy, so the sender stays unset and Mail chooses it. Otherwise the
// sender is the account's first address. The message is pushed to outgoingMessages before its
// sender and recipient are set, and it is sent without ever being shown.
const char *const s_skriptOdeslani = R"JS(
const app = Application('com.apple.mail');
let odesilatel = null;
if (PARAMS.ucet) {
    const acc = najitUcet(app, PARAMS.ucet);
    const adresy = acc.emailAddresses();
    if (!adresy.length) throw new Error('Účet nemá nastavenou adresu.');
    odesilatel = adresy[0];
}

const zprava = app.OutgoingMessage({
    subject: PARAMS.predmet,
    content: PARAMS.telo,
    visible: false
});
app.outgoingMessages.push(zprava);
if (odesilatel) zprava.sender = odesilatel;
zprava.toRecipients.push(app.ToRecipient({ address: PARAMS.komu }));
zprava.send();
return 'Odesláno.';)JS";

// This is the same as the send script except that the message is visible and send() is never
// called, so it stays open in Mail.
const char *const s_skriptKonceptu = R"JS(
const app = Application('com.apple.mail');
let odesilatel = null;
if (PARAMS.ucet) {
    const acc = najitUcet(app, PARAMS.ucet);
    const adresy = acc.emailAddresses();
    if (!adresy.length) throw new Error('Účet nemá nastavenou adresu.');
    odesilatel = adresy[0];
}

const zprava = app.OutgoingMessage({
    subject: PARAMS.predmet,
    content: PARAMS.telo,
    visible: true
});
app.outgoingMessages.push(zprava);
if (odesilatel) zprava.sender = odesilatel;
zprava.toRecipients.push(app.ToRecipient({ address: PARAMS.komu }));
return 'Koncept je otevřený v Mailu.';)JS";

// Only an ASCII space and a tab count as blank here; this is used when trimming stderr lines.
bool jeMezeraNeboTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Trims characters matching the predicate from both ends. The second loop stops at zacatek, so an
// all-blank text gives an empty string. For example, " \tab " becomes "ab".
QString orizniMezery(const QString &text, bool (*jeMezera)(QChar))
{
    qsizetype zacatek = 0;
    qsizetype end = text.size();
    while (zacatek < end && jeMezera(text.at(zacatek)))
        ++zacatek;
    while (end > zacatek && jeMezera(text.at(end - 1)))
        --end;
    return text.mid(zacatek, end - zacatek);
}

// Spaces and tabs in the Unicode sense (separators of the space class), but
// no line breaks.
bool jeVodorovnaMezera(QChar c)
{
    // The Separator_Space category also covers no-break and other Unicode spaces, while '\n' and
    // '\r' are left alone.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Returns the fallback both when the key is missing and when its value is not a string, so a
// numeric "id" also yields the fallback.
QString textPole(const nlohmann::json &record, const char *klic, const QString &jinak = {})
{
    const auto it = record.find(klic);
    if (it == record.end() || !it->is_string())
        return jinak;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

const QString MailBridge::s_unavailableText =
    QStringLiteral("Apple Mail tu není k dispozici: chybí program, který ho ovládá skripty (osascript).");

// Only selhalo carries a caller's text; the other factories each carry one fixed message.
MailBridge::Chyba MailBridge::Chyba::selhalo(const QString &text)
{
    return {Case::selhalo, text.toStdString()};
}
MailBridge::Chyba MailBridge::Chyba::nepovoleno()
{
    return {Case::nepovoleno, "macOS nepovolil ovládání aplikace Mail. Otevři Nastavení systému → Soukromí a "
                              "zabezpečení → Automatizace a povol tam Mivora přístup k Mailu."};
}
MailBridge::Chyba MailBridge::Chyba::neodpovedel()
{
    return {Case::neodpovedel, "Mail neodpověděl včas. Zkus menší počet zpráv."};
}
MailBridge::Chyba MailBridge::Chyba::appleMailBezUctu()
{
    return {Case::appleMailBezUctu, "V Apple Mailu není nastavený žádný účet."};
}
MailBridge::Chyba MailBridge::Chyba::nepodporovaneRozhrani()
{
    return {Case::nepodporovaneRozhrani, "Apple Mail neposkytl podporované automatizační rozhraní."};
}

// A record that is not an object gives a default Zprava: empty fields, precteno true, and an empty
// subject rather than "(bez předmětu)".
MailBridge::Zprava MailBridge::Zprava::fromDictionary(const nlohmann::json &record)
{
    Zprava zprava;
    if (!record.is_object())
        return zprava;
    zprava.id = textPole(record, "id");
    zprava.ucet = textPole(record, "ucet");
    zprava.slozka = textPole(record, "slozka");
    zprava.od = textPole(record, "od");
    zprava.predmet = textPole(record, "predmet", QStringLiteral("(bez předmětu)"));
    zprava.datum = textPole(record, "datum");
    const auto precteno = record.find("precteno");
    // A missing or non-boolean flag counts as read, matching the script's own fallback of true.
    zprava.precteno = precteno != record.end() && precteno->is_boolean() ? precteno->get<bool>() : true;
    // Newlines become spaces before horizontal blanks are trimmed, so "  Ahoj\nsvete \t" becomes
    // "Ahoj svete".
    QString ukazka = textPole(record, "ukazka");
    ukazka.replace(u'\n', u' ');
    zprava.ukazka = orizniMezery(ukazka, jeVodorovnaMezera);
    return zprava;
}

MailBridge::MailBridge(QString host) : m_host(std::move(host)) {}

// The host must be an absolute path to an executable file; a bare program name found on PATH is
// refused.
bool MailBridge::jeDostupny() const
{
    const QFileInfo info(m_host);
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

QString MailBridge::buildScript(const QString &body, const nlohmann::json &params)
{
    std::string parametry;
    try {
        // Strict UTF-8: a text that is not valid UTF-8 is refused rather than
        // silently changed on its way into a message.
        parametry = params.dump();
    } catch (const nlohmann::json::exception &) {
        throw Chyba::selhalo(QString::fromUtf8(s_neplatneUdaje));
    }
    return QStringLiteral("const PARAMS = ") + QString::fromStdString(parametry)
        + QStringLiteral(";\nfunction main() {\n") + body + QStringLiteral("\n}\nJSON.stringify(main() ?? null);");
}

QCoro::Task<nlohmann::json> MailBridge::runMailScript(QString body, nlohmann::json params, double timeout)
{
    if (!jeDostupny())
        throw Chyba::selhalo(s_unavailableText);
    // The limit is counted in UTF-8 bytes, so each Czech letter with a diacritic uses two of the
    // 131071.
    const QString skript = buildScript(body, params);
    // The whole script travels as one argument; past the kernel's limit the
    // start would fail with a bare E2BIG.
    if (skript.toUtf8().size() > s_maxScriptLength)
        throw Chyba::selhalo(QString::fromUtf8(s_prilisDlouha));

    // The host path is copied into a local before the co_await, so the process starts with the
    // path read at the call.
    const QString host = m_host;
    QStringList argumenty{QStringLiteral("-l"), QStringLiteral("JavaScript"), QStringLiteral("-e"), skript};
    ProcessRunner runner;
    const VysledekProcesu vysledek = co_await runner.spustit(host, std::move(argumenty), std::nullopt,
                                                             QProcessEnvironment::systemEnvironment(), timeout);
    // A non-zero exit, a cancellation and a timeout all go through chybaZVystupu. A cancellation
    // without a timeout is classified only by its stderr.
    if (vysledek.navratovyKod != 0 || vysledek.zruseno || vysledek.vyprselCas)
        throw chybaZVystupu(vysledek.stdErr, vysledek.vyprselCas);

    // Parsing with exceptions off turns invalid output into a discarded value instead of a parse
    // exception. The trimmed() call drops the newline the host prints after the JSON.
    nlohmann::json hodnota = nlohmann::json::parse(vysledek.stdOut.trimmed().toStdString(), nullptr, false);
    if (hodnota.is_discarded())
        throw Chyba::selhalo(QString::fromUtf8(s_nerozumim));
    co_return hodnota;
}

// The checks run in this order: timeout, then the "-1743" code, then permission wording, then
// unsupported-interface wording, and only then a message taken from the text itself. The first
// match decides the case.
MailBridge::Chyba MailBridge::chybaZVystupu(const QString &stderrText, bool timedOut)
{
    if (timedOut)
        return Chyba::neodpovedel();
    if (stderrText.contains(QStringLiteral("-1743")))
        return Chyba::nepovoleno();
    const QString male = stderrText.toLower();
    if (male.contains(QStringLiteral("not authorized")) || male.contains(QStringLiteral("not allowed")))
        return Chyba::nepovoleno();
    if (male.contains(QStringLiteral("message not understood")) || male.contains(QStringLiteral("doesn't understand")))
        return Chyba::nepodporovaneRozhrani();

    // The scan goes from the last line upward for an "execution error:" or "Error:" line. Without
    // one, it falls back to the last non-empty line, or to the whole stderr when there are no
    // lines.
    const QStringList rows = stderrText.split(u'\n', Qt::SkipEmptyParts);
    QString radek;
    bool nalezen = false;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const QString orezany = orizniMezery(*it, jeMezeraNeboTab);
        if (orezany.startsWith(QStringLiteral("execution error:")) || orezany.startsWith(QStringLiteral("Error:"))) {
            radek = orezany;
            nalezen = true;
            break;
        }
    }
    if (!nalezen)
        radek = rows.isEmpty() ? stderrText : rows.last();

    // Worked example: "execution error: Error: Účet \"x\" neznám. (-2700)" loses "execution error:
    // " and then " (-2700)", leaving "Error: Účet \"x\" neznám.". The remove() call drops every
    // occurrence of that phrase, not only a leading one.
    static const QRegularExpression s_cisloChyby(QStringLiteral("\\s*\\(-\\d+\\)\\s*$"));
    radek.remove(QStringLiteral("execution error: "));
    radek.remove(s_cisloChyby);
    radek = orizniMezery(radek, jeMezeraNeboTab);
    // When nothing is left after trimming, the generic refusal text is used instead of an empty
    // message.
    return Chyba::selhalo(radek.isEmpty() ? QString::fromUtf8(s_odmitl) : radek);
}

QString MailBridge::asText(const nlohmann::json &hodnota)
{
    if (!hodnota.is_string())
        throw Chyba::selhalo(QString::fromUtf8(s_nerozumim));
    return QString::fromStdString(hodnota.get<std::string>());
}

// A single non-string element fails the whole list through asText.
QStringList MailBridge::asTexts(const nlohmann::json &hodnota)
{
    if (!hodnota.is_array())
        throw Chyba::selhalo(QString::fromUtf8(s_nerozumim));
    QStringList texts;
    for (const auto &prvek : hodnota)
        texts.append(asText(prvek));
    return texts;
}

// Each element must be an object; one bad element fails the whole result instead of being skipped.
std::vector<nlohmann::json> MailBridge::asRecords(const nlohmann::json &hodnota)
{
    if (!hodnota.is_array())
        throw Chyba::selhalo(QString::fromUtf8(s_nerozumim));
    std::vector<nlohmann::json> zaznamy;
    for (const auto &prvek : hodnota) {
        if (!prvek.is_object())
            throw Chyba::selhalo(QString::fromUtf8(s_nerozumim));
        zaznamy.push_back(prvek);
    }
    return zaznamy;
}

// A missing account is sent as an empty string, which the script treats as all accounts. An empty
// query disables the subject and sender filter. The run always uses the fixed s_limit timeout.
QCoro::Task<std::vector<MailBridge::Zprava>> MailBridge::seznam(QString dotaz, std::optional<QString> ucet, int limit,
                                                               bool jenNeprectene)
{
    const nlohmann::json params{{"hledat", dotaz.toStdString()},
                                {"ucet", ucet.value_or(QString()).toStdString()},
                                {"jenNeprectene", jenNeprectene},
                                {"limit", std::clamp(limit, 1, s_maxZprav)}};
    const nlohmann::json hodnota = co_await runMailScript(pomocneFunkce() + listBody(), params, s_limit);
    std::vector<Zprava> zpravy;
    for (const auto &record : asRecords(hodnota))
        zpravy.push_back(Zprava::fromDictionary(record));
    co_return zpravy;
}

// Unread inbox messages only, with no query filter.
QCoro::Task<std::vector<MailBridge::Zprava>> MailBridge::neprectene(std::optional<QString> ucet, int limit)
{
    return seznam(QString(), std::move(ucet), limit, true);
}

// The query filter runs over all messages, read or unread.
QCoro::Task<std::vector<MailBridge::Zprava>> MailBridge::hledat(QString dotaz, std::optional<QString> ucet, int limit)
{
    return seznam(std::move(dotaz), std::move(ucet), limit, false);
}

// An absent account list becomes an empty JSON array, which lets najitZpravu search every account.
// The id is sent as a string and parsed by the script.
QCoro::Task<QString> MailBridge::precist(QString id, std::optional<QStringList> ucty)
{
    nlohmann::json seznamUctu = nlohmann::json::array();
    for (const QString &nazev : ucty.value_or(QStringList()))
        seznamUctu.push_back(nazev.toStdString());
    const nlohmann::json params{{"id", id.toStdString()}, {"ucty", std::move(seznamUctu)}};
    const nlohmann::json hodnota = co_await runMailScript(pomocneFunkce() + readBody(), params, s_limit);
    co_return firstGraphemes(asText(hodnota), s_maxZnakuCteni);
}

// The first parameter is the script body. The message text arrives as `text` and reaches the
// script as `PARAMS.telo`. The value must be a JSON string, such as the send or draft
// confirmation.
QCoro::Task<QString> MailBridge::posta(QString telo, QString komu, QString predmet, QString text, QString ucet,
                                       double timeout)
{
    const nlohmann::json params{{"komu", komu.toStdString()},
                                {"predmet", predmet.toStdString()},
                                {"telo", text.toStdString()},
                                {"ucet", ucet.toStdString()}};
    co_return asText(co_await runMailScript(pomocneFunkce() + telo, params, timeout));
}

QCoro::Task<QString> MailBridge::send(QString komu, QString predmet, QString telo, QString ucet, double timeout)
{
    return posta(skriptOdeslani(), std::move(komu), std::move(predmet), std::move(telo), std::move(ucet), timeout);
}

QCoro::Task<QString> MailBridge::createDraft(QString komu, QString predmet, QString telo, QString ucet,
                                                 double timeout)
{
    return posta(skriptKonceptu(), std::move(komu), std::move(predmet), std::move(telo), std::move(ucet), timeout);
}

// Each script getter converts its text once, into a function-local static, and then hands out a
// reference to that same string.
const QString &MailBridge::pomocneFunkce()
{
    static const QString s_text = QString::fromUtf8(s_pomocneFunkce);
    return s_text;
}
const QString &MailBridge::accountsScript()
{
    static const QString s_text = QString::fromUtf8(s_skriptUctu);
    return s_text;
}
const QString &MailBridge::listBody()
{
    static const QString s_text = QString::fromUtf8(s_teloSeznamu);
    return s_text;
}
const QString &MailBridge::readBody()
{
    static const QString s_text = QString::fromUtf8(s_teloCteni);
    return s_text;
}
const QString &MailBridge::skriptOdeslani()
{
    static const QString s_text = QString::fromUtf8(s_skriptOdeslani);
    return s_text;
}
const QString &MailBridge::skriptKonceptu()
{
    static const QString s_text = QString::fromUtf8(s_skriptKonceptu);
    return s_text;
}
