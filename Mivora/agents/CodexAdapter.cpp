/*
 * Adapts the Codex CLI as an agent. It builds the `exec` command line, reads each JSON line of its
 * output into a ZpravaAgenta, and recognises texts that mean a session is missing or the sign-in
 * has ended. prectiUdalost accepts both flat events and ones wrapped under "msg". It picks out the
 * session id and then, by event type, fills the progress, message, final text or error. Item
 * events go to prectiPolozku. The QString and UTF-8 entry points both pass the same reader to
 * withObject.
 */
#include "AgentAdapter.h"

#include "JsonLine.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"

#include <array>

using namespace JsonLine;

namespace {

// A progress text shows this many user-perceived characters of a command.
constexpr qsizetype s_delkaPrikazu = 160;
// At most this many changed paths are named in one progress text.
constexpr qsizetype s_pocetCest = 3;

// Only commands and file changes set the progress text, and only agent messages set the text. Any
// other item kind leaves the message empty apart from the session id.
void prectiPolozku(dom::object polozka, ZpravaAgenta &zprava)
{
    const std::string_view kind = text(polozka, "type").value_or(std::string_view{});
    if (kind == "command_execution") {
        const std::string_view prikaz = text(polozka, "command").value_or(std::string_view{});
        if (prikaz.empty()) {
            zprava.prubeh = QStringLiteral("Spouštím příkaz.");
            return;
        }
        // A command of at most that many bytes cannot have more characters.
        const QString cely = toQString(prikaz);
        // For example, a 100-byte command is shown whole without counting graphemes, while a
        // 500-byte one is cut to its first 160 characters.
        zprava.prubeh = QStringLiteral("Spouštím: ")
            + (prikaz.size() <= std::size_t{s_delkaPrikazu} ? cely : firstGraphemes(cely, s_delkaPrikazu));
        return;
    }
    if (kind == "file_change") {
        QStringList cesty;
        if (const auto zmeny = objectList(polozka, "changes")) {
            for (const dom::element zmena : *zmeny) {
                // Only changes with a text "path" count toward the limit; a change without one is
                // skipped.
                if (const auto cesta = text(zmena.get_object().value_unsafe(), "path")) {
                    cesty.append(toQString(*cesta));
                    // For example, five changes with paths a to e give "Upravuji: a, b, c".
                    if (cesty.size() == s_pocetCest)
                        break;
                }
            }
        }
        zprava.prubeh = cesty.isEmpty() ? QStringLiteral("Upravuji soubory.")
                                        : QStringLiteral("Upravuji: ") + cesty.join(QStringLiteral(", "));
        return;
    }
    if (kind == "agent_message") {
        if (const auto obsah = text(polozka, "text"))
            zprava.text = toQString(*obsah);
    }
}

ZpravaAgenta prectiUdalost(dom::object radek)
{
    ZpravaAgenta zprava;
    // Older versions wrap each event in an envelope under "msg".
    const dom::object udalost = objectField(radek, "msg").value_or(radek);
    std::optional<std::string_view> typ = text(udalost, "type");
    if (!typ)
        typ = text(radek, "type");
    const std::string_view kind = typ.value_or(std::string_view{});

    // The id is searched in this order: thread_id, then session_id, first on the outer line and
    // then on the envelope. The bare "id" is taken only on a thread.started event.
    std::optional<std::string_view> relace = text(radek, "thread_id");
    if (!relace)
        relace = text(radek, "session_id");
    if (!relace)
        relace = text(udalost, "thread_id");
    if (!relace)
        relace = text(udalost, "session_id");
    if (!relace && kind == "thread.started")
        relace = text(radek, "id");
    if (relace)
        zprava.relace = toQString(*relace);

    // The flat start event and the enveloped one give the same progress text.
    if (kind == "thread.started" || kind == "session_configured") {
        zprava.prubeh = QStringLiteral("Relace navázána.");
    } else if (kind == "item.started" || kind == "item.updated" || kind == "item.completed") {
        if (const auto polozka = objectField(udalost, "item"))
            prectiPolozku(*polozka, zprava);
    } else if (kind == "turn.completed" || kind == "task_complete") {
        // "text" is preferred over "last_agent_message". If neither is present, the final text
        // stays unset.
        std::optional<std::string_view> zaver = text(udalost, "text");
        if (!zaver)
            zaver = text(udalost, "last_agent_message");
        if (zaver)
            zprava.zaver = toQString(*zaver);
    } else if (kind == "error" || kind == "stream_error") {
        const auto chyba = text(udalost, "message");
        // An error event without a message still sets an error, using a generic text.
        zprava.chyba = chyba ? toQString(*chyba) : QStringLiteral("Codex skončil chybou.");
    }
    return zprava;
}

} // namespace

QString CodexAdapter::id() const
{
    return QStringLiteral("codex");
}

QStringList CodexAdapter::jmenaBinarky() const
{
    return {QStringLiteral("codex"), QStringLiteral("codex-cli")};
}

QString CodexAdapter::napoveda() const
{
    return QStringLiteral("Nainstaluj: npm i -g @openai/codex (nebo brew install codex). Codex ve webovém ChatGPT ani "
                          "rozšíření do editoru žádné CLI neinstalují.");
}

QStringList CodexAdapter::argumenty(const QString &prompt, const QString &slozka,
                                    const std::optional<QString> &relace) const
{
    // The folder goes in through --cd. The sandbox lets the run write only in its workspace.
    QStringList argumenty{QStringLiteral("exec"),
                          QStringLiteral("--json"),
                          QStringLiteral("--cd"),
                          slozka,
                          QStringLiteral("--skip-git-repo-check"),
                          QStringLiteral("--sandbox"),
                          QStringLiteral("workspace-write")};
    // An id that fails isSafeSessionID is dropped without a word, so the run starts a new session
    // instead of resuming.
    if (relace && isSafeSessionID(*relace))
        argumenty << QStringLiteral("resume") << *relace;
    // The prompt comes from the phone: after "--" nothing in it reads as an option.
    argumenty << QStringLiteral("--") << prompt;
    return argumenty;
}

std::optional<ZpravaAgenta> CodexAdapter::rozeberRadek(const QString &radek) const
{
    return withObject(radek, prectiUdalost);
}

std::optional<ZpravaAgenta> CodexAdapter::rozeberRadekUtf8(QByteArrayView line) const
{
    return withObject(line, prectiUdalost);
}

bool CodexAdapter::jeChybejiciRelace(const QString &text) const
{
    static constexpr std::array s_fraze{u"no such thread", u"thread not found", u"session not found",
                                        u"invalid session", u"no rollout found for thread id"};
    // The text is lowercased and the phrases are lowercase, so matching ignores case and finds
    // each phrase anywhere in the text.
    const QString male = text.toLower();
    for (const char16_t *fraze : s_fraze) {
        if (male.contains(QStringView(fraze)))
            return true;
    }
    return false;
}

// Codex's own words when its sign-in ended: "Your access token could not be
// refreshed because your refresh token was already used (has expired, was
// revoked). Please log out and sign in again.", and a refused request.
bool CodexAdapter::isLoginFailure(const QString &text) const
{
    // Matched the same way, case-insensitively, as substrings. "sign in again" also covers the
    // longer first phrase.
    static constexpr std::array s_signInPhrases{u"log out and sign in again",
                                                u"sign in again",
                                                u"could not be refreshed",
                                                u"refresh token was already used",
                                                u"401 unauthorized",
                                                u"not logged in",
                                                u"codex login"};
    const QString lower = text.toLower();
    for (const char16_t *phrase : s_signInPhrases) {
        if (lower.contains(QStringView(phrase)))
            return true;
    }
    return false;
}

QString CodexAdapter::signInAgain() const
{
    // This is the text shown when isLoginFailure matches; it points the user to `codex login` and
    // then to detecting again in the app.
    return QStringLiteral("Přihlášení ke Codexu neplatí, přihlas se znovu příkazem codex login a potom v aplikaci "
                          "klikni na Zjistit znovu.");
}
