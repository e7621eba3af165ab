#include "AgentAdapter.h"

#include "JsonLine.h"

#include <initializer_list>

using namespace JsonLine;

namespace {

const QString &obecnaChyba()
{
    static const QString s_text = QStringLiteral("Claude Code skončil chybou.");
    return s_text;
}

bool obsahujeNekterou(const QString &text, std::initializer_list<const char16_t *> fraze)
{
    const QString male = text.toLower();
    for (const char16_t *jedna : fraze) {
        if (male.contains(QStringView(jedna)))
            return true;
    }
    return false;
}

std::optional<std::string_view> neprazdnyText(dom::object objectField, std::string_view klic)
{
    const auto hodnota = text(objectField, klic);
    if (!hodnota || hodnota->empty())
        return std::nullopt;
    return hodnota;
}

// The error text of an object, wherever the program put it this time.
std::optional<std::string_view> textChyby(dom::object objectField)
{
    if (const auto chyba = neprazdnyText(objectField, "error"))
        return chyba;
    if (const auto chyba = JsonLine::objectField(objectField, "error")) {
        if (const auto zprava = neprazdnyText(*chyba, "message"))
            return zprava;
        if (const auto detail = neprazdnyText(*chyba, "detail"))
            return detail;
    }
    if (const auto zprava = neprazdnyText(objectField, "message"))
        return zprava;
    if (const auto zprava = JsonLine::objectField(objectField, "message")) {
        if (const auto chyba = neprazdnyText(*zprava, "error"))
            return chyba;
    }
    return neprazdnyText(objectField, "result");
}

// "errors" when it is a list of texts: how the program reports a session it
// could not resume.
std::optional<QString> seznamChyb(dom::object objectField)
{
    dom::array chyby;
    if (objectField.at_key("errors").get_array().get(chyby) != simdjson::SUCCESS)
        return std::nullopt;
    QStringList texts;
    for (const dom::element chyba : chyby) {
        std::string_view jedna;
        if (chyba.get_string().get(jedna) != simdjson::SUCCESS)
            return std::nullopt;
        texts.append(toQString(jedna));
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts.join(QLatin1Char('\n'));
}

void prectiZpravuAsistenta(dom::object radek, ZpravaAgenta &zprava)
{
    const auto zpravaAsistenta = objectField(radek, "message");
    const auto obsah = zpravaAsistenta ? objectList(*zpravaAsistenta, "content") : std::nullopt;
    if (!obsah)
        return;
    QStringList texts;
    bool nastrojVidet = false;
    for (const dom::element prvek : *obsah) {
        const dom::object blok = prvek.get_object().value_unsafe();
        const std::string_view kind = text(blok, "type").value_or(std::string_view{});
        if (kind == "text") {
            if (const auto obsahBloku = text(blok, "text"))
                texts.append(toQString(*obsahBloku));
        } else if (kind == "tool_use" && !nastrojVidet) {
            // Only the first tool use speaks for the line.
            nastrojVidet = true;
            if (const auto jmeno = text(blok, "name"))
                zprava.prubeh = QStringLiteral("Používám nástroj ") + toQString(*jmeno) + QLatin1Char('.');
        }
    }
    if (!texts.isEmpty())
        zprava.text = texts.join(QLatin1Char('\n'));
}

void prectiVysledek(dom::object radek, ZpravaAgenta &zprava)
{
    bool chybou = false;
    const bool maPriznak = radek.at_key("is_error").get_bool().get(chybou) == simdjson::SUCCESS;
    const bool jeChyba = (maPriznak && chybou) || text(radek, "subtype") == std::string_view("error_during_execution");
    QString vysledek;
    if (const auto hodnota = text(radek, "result"))
        vysledek = toQString(*hodnota);
    else if (const auto chyba = text(radek, "error"))
        vysledek = toQString(*chyba);
    else
        vysledek = seznamChyb(radek).value_or(QString());
    if (!jeChyba)
        zprava.zaver = vysledek;
    else
        zprava.chyba = vysledek.isEmpty() ? obecnaChyba() : ClaudeCodeAdapter::zpravaPrihlaseni(vysledek);
}

ZpravaAgenta prectiUdalost(dom::object radek)
{
    ZpravaAgenta zprava;
    if (const auto relace = text(radek, "session_id"))
        zprava.relace = toQString(*relace);
    const std::string_view kind = text(radek, "type").value_or(std::string_view{});
    if (kind == "system") {
        if (text(radek, "subtype") == std::string_view("init"))
            zprava.prubeh = QStringLiteral("Relace navázána.");
    } else if (kind == "assistant") {
        prectiZpravuAsistenta(radek, zprava);
    } else if (kind == "result") {
        prectiVysledek(radek, zprava);
    } else if (kind == "error" || kind == "stream_error") {
        const auto chyba = textChyby(radek);
        zprava.chyba = chyba ? ClaudeCodeAdapter::zpravaPrihlaseni(toQString(*chyba)) : obecnaChyba();
    } else if (const auto chyba = textChyby(radek)) {
        // Lines of other kinds count only when they report a failed login.
        const QString text = toQString(*chyba);
        if (ClaudeCodeAdapter::jeChybaPrihlaseni(text))
            zprava.chyba = ClaudeCodeAdapter::zpravaPrihlaseni(text);
    }
    return zprava;
}

} // namespace

QString ClaudeCodeAdapter::id() const
{
    return QStringLiteral("claude-code");
}

QStringList ClaudeCodeAdapter::jmenaBinarky() const
{
    return {QStringLiteral("claude"), QStringLiteral("claude-code")};
}

QString ClaudeCodeAdapter::napoveda() const
{
    return QStringLiteral("Nainstaluj: npm i -g @anthropic-ai/claude-code");
}

QStringList ClaudeCodeAdapter::povoleneNastroje() const
{
    // Every file tool only below the working folder ("./**" is read against
    // the working directory). A bare name would allow the tool on every
    // path: a read of ~/.ssh or a write of another program's settings.
    // Claude Code checks Write and NotebookEdit against the Edit rule and the
    // searches against the Read rule; the rest name tools of other versions.
    return {QStringLiteral("Read(./**)"), QStringLiteral("Grep(./**)"),         QStringLiteral("Glob(./**)"),
            QStringLiteral("LS(./**)"),   QStringLiteral("NotebookRead(./**)"), QStringLiteral("NotebookEdit(./**)"),
            QStringLiteral("Edit(./**)"), QStringLiteral("Write(./**)"),        QStringLiteral("WebSearch"),
            QStringLiteral("WebFetch")};
}

QStringList ClaudeCodeAdapter::argumenty(const QString &prompt, const QString &,
                                         const std::optional<QString> &relace) const
{
    // The folder is the child's working directory, so it is not named here.
    QStringList argumenty{QStringLiteral("-p"), QStringLiteral("--output-format"), QStringLiteral("stream-json"),
                          QStringLiteral("--verbose")};
    if (relace && isSafeSessionID(*relace))
        argumenty << QStringLiteral("--resume") << *relace;
    // Only the user's own settings: the project folder's (.claude/settings.json
    // with its hooks, .mcp.json servers) may have been written by the phone or
    // by an earlier task, and hooks and servers run outside the tool list.
    argumenty << QStringLiteral("--setting-sources") << QStringLiteral("user");
    // Whatever the list does not allow is refused, not asked about: nobody
    // answers a question here, and the user's own default mode must not
    // loosen a run. "acceptEdits" would also let shell commands that create
    // or move files run inside the folder, though the shell is not listed.
    argumenty << QStringLiteral("--permission-mode") << QStringLiteral("dontAsk") << QStringLiteral("--allowedTools")
              << povoleneNastroje().join(QLatin1Char(','));
    // The agents' logins stay out of the file tools even where the folder
    // holds them (the home as the folder): a denial outweighs "./**". Read
    // covers the searches, Edit every tool that writes (and shows) a file.
    QStringList denied;
    for (const char *tool : {"Read", "Edit"}) {
        for (const char *login : {"~/.claude/.credentials.json", "~/.claude.json", "~/.codex/auth.json"})
            denied << QStringLiteral("%1(%2)").arg(QLatin1String(tool), QLatin1String(login));
    }
    argumenty << QStringLiteral("--disallowedTools") << denied.join(QLatin1Char(','));
    // The prompt comes from the phone and goes last: "--" ends the tool list,
    // which would otherwise swallow it, and keeps it from reading as an option.
    argumenty << QStringLiteral("--") << prompt;
    return argumenty;
}

std::optional<ZpravaAgenta> ClaudeCodeAdapter::rozeberRadek(const QString &radek) const
{
    return withObject(radek, prectiUdalost);
}

std::optional<ZpravaAgenta> ClaudeCodeAdapter::rozeberRadekUtf8(QByteArrayView line) const
{
    return withObject(line, prectiUdalost);
}

bool ClaudeCodeAdapter::jeChybejiciRelace(const QString &text) const
{
    return obsahujeNekterou(text, {u"no conversation found", u"session not found", u"could not find session",
                                   u"invalid session"});
}

// Claude Code's own words for a sign-in that failed or ended: "Failed to
// authenticate. API Error: 401 ... authentication_error", "OAuth session
// expired and could not be refreshed", "Not logged in · Please run /login".
// A bare "401" may be a line number; the program says it after "Error: ".
bool ClaudeCodeAdapter::jeChybaPrihlaseni(const QString &text)
{
    return obsahujeNekterou(text, {u"authentication failed", u"failed to authenticate", u"sign in again",
                                   u"not authenticated", u"unauthorized", u"invalid api key", u"expired token",
                                   u"not logged in", u"session expired", u"oauth token has expired",
                                   u"authentication_error", u"error: 401", u"please run /login"});
}

QString ClaudeCodeAdapter::zpravaPrihlaseni(const QString &text)
{
    // "invalid api key" and "expired token" keep the program's own words.
    if (obsahujeNekterou(text,
                         {u"authentication failed", u"failed to authenticate", u"sign in again", u"not authenticated",
                          u"unauthorized", u"not logged in", u"session expired", u"oauth token has expired",
                          u"authentication_error", u"error: 401", u"please run /login"}))
        return signInHint();
    return text;
}

QString ClaudeCodeAdapter::signInHint()
{
    return QStringLiteral("Přihlášení Claude Code selhalo. V Terminálu spusť `claude auth login` a potom v "
                          "aplikaci klikni na Zjistit znovu.");
}

bool ClaudeCodeAdapter::isLoginFailure(const QString &text) const
{
    return text.contains(signInHint()) || jeChybaPrihlaseni(text);
}

QString ClaudeCodeAdapter::signInAgain() const
{
    return signInHint();
}
