#include "AgentSecrets.h"

#include "AgentPrivateState.h"
#include "FolderWatch.h"
#include "ProviderVariables.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>

using nlohmann::json;

namespace {

// A login file can be large (Claude Code keeps its whole project list in
// .claude.json); more than this is not a login file.
constexpr qint64 s_fileLimit = 16 * 1024 * 1024;
// A login is never this long; the agent can write its own login file, and
// what is taken of a longer value is this much of its start.
constexpr qsizetype s_longestSecret = 8192;
// The pieces kept at most (16 bytes each, in a table twice as large): the
// agent can fill its login file with values, and memory stays bounded.
constexpr qsizetype s_mostWindows = qsizetype{1} << 20;

static_assert(AgentSecrets::s_minimumPiece == 8, "a piece is read as two 64-bit words");

// A file whose times lie this close to the moment it was looked at may be
// changed again within the same tick of the file system's clock without its
// times telling: its identity is not trusted. Far more than any tick.
constexpr qint64 s_racyNanoseconds = 1000000000;
// Login files whose values are kept for the next run: a few per home.
constexpr qsizetype s_parsedFilesKept = 16;

qint64 nanoseconds(const timespec &time)
{
    return static_cast<qint64>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

qint64 nowNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// A name the agents keep a login under: Codex's OPENAI_API_KEY, api_key and
// tokens (id_token, access_token, refresh_token), Claude Code's
// primaryApiKey, accessToken, refreshToken, an MCP server's clientSecret, a
// variable in the env block of the settings (ANTHROPIC_AUTH_TOKEN), and the
// API key answers (customApiKeyResponses, the ends of the keys the user
// approved or rejected). Compared without case, "_" and "-". A name with a
// "/" is a folder path, never a login's name.
bool namesALogin(std::string_view name)
{
    if (name.find('/') != std::string_view::npos)
        return false;
    // The name's end, lower-case without "_" and "-", read backwards: the
    // longest name compared has 21 letters, and no name is copied whole
    // (Claude Code's file holds tens of thousands).
    constexpr std::size_t s_compared = 24;
    std::array<char, s_compared> plain{};
    std::size_t length = 0;
    for (auto it = name.rbegin(); it != name.rend() && length < s_compared; ++it) {
        const char c = *it;
        if (c != '_' && c != '-')
            plain[s_compared - ++length] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    static constexpr std::array<std::string_view, 6> s_endings{"apikey", "accesskey", "privatekey",
                                                               "token",  "secret",    "password"};
    // Shorter than the buffer, `end` is the whole name.
    const std::string_view end(plain.data() + s_compared - length, length);
    return end == "customapikeyresponses"
           || std::any_of(s_endings.begin(), s_endings.end(), [end](auto ending) { return end.ends_with(ending); });
}

// An MCP server's environment or header value that is a login: not a path
// and not a plain address (a piece of "https://…" would hide every address).
bool looksLikeALogin(const QString &value)
{
    if (value.startsWith(QLatin1Char('/')) || value.startsWith(QLatin1Char('~')) || value.startsWith(QLatin1Char('.')))
        return false;
    const bool address = value.startsWith(QLatin1String("http://")) || value.startsWith(QLatin1String("https://"));
    return !address || value.contains(QLatin1Char('@')) || value.contains(QLatin1Char('?'));
}

// A variable's whole value that its name calls a login: long enough to be
// found again, and no path (a key file's), no count or time (the agents'
// *_TOKENS and *_TTL_MS settings) and no address, whose secret parts are
// taken on their own (addressSecrets).
bool isLoginValue(const QString &value)
{
    if (value.size() < AgentSecrets::s_minimumPiece || value.contains(QLatin1String("://")))
        return false;
    if (value.startsWith(QLatin1Char('/')) || value.startsWith(QLatin1Char('~')) || value.startsWith(QLatin1Char('.')))
        return false;
    return !std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); });
}

// Whether a query parameter's name calls its value a login (`key`,
// `api_key`, `access_token`, `sig`, `password`…): compared without case.
bool queryNamesALogin(const QString &name)
{
    static const char *const s_words[] = {"key", "token", "secret", "pass", "pwd", "sig", "auth", "cred"};
    const QString lower = name.toLower();
    return std::any_of(std::begin(s_words), std::end(s_words),
                       [&lower](const char *word) { return lower.contains(QLatin1String(word)); });
}

// A part of an address both as written and decoded, when long enough.
void addPart(const QString &written, QStringList *found)
{
    for (const QString &form : {written, QUrl::fromPercentEncoding(written.toUtf8())}) {
        if (form.size() >= AgentSecrets::s_minimumPiece && !found->contains(form))
            found->append(form);
    }
}

// The secret parts of the addresses in `value`: what stands before "@"
// (a user and password, or a token for a user), the password alone, and the
// values of the query parameters named like a login. The rest of an address
// stays: a piece of "https://" would hide every address. `bare`: the value
// may name its address without a scheme ("user:pass@proxy:3128", as curl
// takes a proxy).
void addressSecrets(const QString &value, bool bare, QStringList *found)
{
    static const QRegularExpression s_separators(QStringLiteral("[\\s,;\"']+"));
    for (const QString &word : value.split(s_separators, Qt::SkipEmptyParts)) {
        const qsizetype scheme = word.indexOf(QLatin1String("://"));
        if (scheme < 0 && !(bare && word.contains(QLatin1Char('@'))))
            continue;
        const QString rest = scheme < 0 ? word : word.mid(scheme + 3);
        qsizetype authorityEnd = rest.size();
        for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
            const qsizetype at = rest.indexOf(end);
            if (at >= 0)
                authorityEnd = std::min(authorityEnd, at);
        }
        const QString authority = rest.left(authorityEnd);
        if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at > 0) {
            const QString userInfo = authority.left(at);
            addPart(userInfo, found);
            if (const qsizetype colon = userInfo.indexOf(QLatin1Char(':')); colon >= 0)
                addPart(userInfo.mid(colon + 1), found);
        }
        const qsizetype query = rest.indexOf(QLatin1Char('?'), authorityEnd);
        if (query < 0)
            continue;
        const qsizetype fragment = rest.indexOf(QLatin1Char('#'), query);
        const QString parameters = rest.mid(query + 1, fragment < 0 ? -1 : fragment - query - 1);
        for (const QString &parameter : parameters.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype equals = parameter.indexOf(QLatin1Char('='));
            if (equals > 0 && queryNamesALogin(parameter.left(equals)))
                addPart(parameter.mid(equals + 1), found);
        }
    }
}

// The secret parts of a list of headers, one "Name: value" a line (Claude
// Code's ANTHROPIC_CUSTOM_HEADERS): every value but those of the few
// headers that never carry a login (a gateway's key or token header can be
// named anything).
void headerSecrets(const QString &value, QStringList *found)
{
    static const QStringList s_plain = {QStringLiteral("anthropic-beta"), QStringLiteral("anthropic-version"),
                                        QStringLiteral("content-type"), QStringLiteral("accept"),
                                        QStringLiteral("user-agent")};
    for (const QString &line : value.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0 || s_plain.contains(line.left(colon).trimmed().toLower()))
            continue;
        const QString secret = line.mid(colon + 1).trimmed();
        if (secret.size() >= AgentSecrets::s_minimumPiece && !found->contains(secret))
            found->append(secret);
    }
}

QString hex4(char16_t unit, bool upper)
{
    QString digits = QString::number(unit, 16).rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("\\u") + (upper ? digits.toUpper() : digits);
}

// The forms a JSON encoder may give a text inside a string: the plain
// escapes, optionally "\/" for "/", and optionally "\uXXXX" for everything
// outside ASCII (either case of hex digits).
QStringList jsonForms(const QString &text)
{
    QStringList forms;
    for (int slash = 0; slash < 2; ++slash) {
        for (int unicode = 0; unicode < 3; ++unicode) {
            QString form;
            for (const QChar c : text) {
                const char16_t u = c.unicode();
                if (u == u'"')
                    form += QStringLiteral("\\\"");
                else if (u == u'\\')
                    form += QStringLiteral("\\\\");
                else if (u == u'/' && slash == 1)
                    form += QStringLiteral("\\/");
                else if (u == u'\n')
                    form += QStringLiteral("\\n");
                else if (u == u'\t')
                    form += QStringLiteral("\\t");
                else if (u == u'\r')
                    form += QStringLiteral("\\r");
                else if (u < 0x20)
                    form += hex4(u, false);
                else if (u > 0x7e && unicode > 0)
                    form += hex4(u, unicode == 2);
                else
                    form += c;
            }
            if (!forms.contains(form))
                forms.append(form);
        }
    }
    return forms;
}

// Every string literal of a JSON text that holds an escape, as written
// and decoded: a login file may escape what another encoder would not. Only
// those that may decode to `shortest` to `longest` UTF-16 units are decoded
// (an escape writes one unit in at most six bytes).
std::vector<std::pair<QString, QString>> escapedLiterals(const QByteArray &text, qsizetype shortest, qsizetype longest)
{
    std::vector<std::pair<QString, QString>> found;
    qsizetype i = 0;
    while ((i = text.indexOf('"', i)) >= 0) {
        qsizetype end = i + 1;
        bool escaped = false;
        while (end < text.size() && text.at(end) != '"') {
            if (text.at(end) == '\\') {
                escaped = true;
                ++end;
            }
            ++end;
        }
        if (end >= text.size())
            break;
        const qsizetype written = end - i - 1;
        if (escaped && written >= shortest && written <= 6 * longest) {
            const QByteArray literal = text.mid(i, end - i + 1);
            const json decoded = json::parse(literal.constData(), literal.constData() + literal.size(), nullptr, false);
            if (decoded.is_string())
                found.emplace_back(QString::fromStdString(decoded.get<std::string>()),
                                   QString::fromUtf8(literal.mid(1, literal.size() - 2)));
        }
        i = end + 1;
    }
    return found;
}

// What a name says of the value under it.
enum class Kind { plain, login, servers, server };

// The kind of the value under `name` in an object of kind `kind` (an MCP
// server's env and headers are taken apart where it is walked).
Kind memberKind(Kind kind, std::string_view name)
{
    if (kind == Kind::login)
        return Kind::login;
    if (kind == Kind::servers)
        return Kind::server; // keyed by the servers' own names
    if (name == "mcpServers" || name == "mcp_servers")
        return Kind::servers;
    return namesALogin(name) ? Kind::login : Kind::plain;
}

// A value found under a login's name, when long enough and new.
void takeValue(std::string_view text, QStringList &values)
{
    QString found = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (found.size() >= AgentSecrets::s_minimumLength && !values.contains(found))
        values.append(std::move(found));
}

// A parsed JSON text as the walk below sees it: nlohmann's tree.
struct DeepTree {
    using Node = const json *;
    static bool isObject(Node node) { return node->is_object(); }
    static bool isArray(Node node) { return node->is_array(); }
    template<typename F>
    static void members(Node node, const F &f)
    {
        for (auto it = node->begin(); it != node->end(); ++it)
            f(std::string_view(it.key()), &it.value());
    }
    template<typename F>
    static void elements(Node node, const F &f)
    {
        for (const json &element : *node)
            f(&element);
    }
    static std::optional<std::string_view> string(Node node)
    {
        if (!node->is_string())
            return std::nullopt;
        return std::string_view(node->get_ref<const std::string &>());
    }
};

// The login values below `root` (AgentSecrets::fromLoginFile), in a text
// too deep for the walk of simdjson's reader below.
template<typename Tree>
QStringList loginValues(typename Tree::Node root)
{
    QStringList values;
    const auto take = [&values](typename Tree::Node value) {
        if (const std::optional<std::string_view> text = Tree::string(value))
            takeValue(*text, values);
    };
    // Walked with a stack of its own: the file is outside input, and a deep
    // nesting must not exhaust ours.
    std::vector<std::pair<typename Tree::Node, Kind>> pending{{root, Kind::plain}};
    while (!pending.empty()) {
        const auto [value, kind] = pending.back();
        pending.pop_back();
        if (Tree::isObject(value)) {
            Tree::members(value, [&](std::string_view name, typename Tree::Node member) {
                if (kind == Kind::server && (name == "env" || name == "headers") && Tree::isObject(member)) {
                    Tree::members(member, [&](std::string_view, typename Tree::Node setting) {
                        const std::optional<std::string_view> text = Tree::string(setting);
                        if (text && looksLikeALogin(QString::fromUtf8(text->data(), qsizetype(text->size()))))
                            take(setting);
                    });
                } else {
                    pending.emplace_back(member, memberKind(kind, name));
                }
            });
        } else if (Tree::isArray(value)) {
            Tree::elements(value, [&](typename Tree::Node element) {
                pending.emplace_back(element, kind == Kind::login ? Kind::login : Kind::plain);
            });
        } else if (kind == Kind::login) {
            take(value);
        }
    }
    return values;
}

// The nesting simdjson's reader is walked to, a frame of ours a level;
// a deeper text is walked on a stack of its own (loginValues).
constexpr int s_deepestRead = 256;

// The same walk over simdjson's On Demand reader, in one pass over the text:
// no tree is built, and so no memory for one touched, which a first read
// pays for page by page. SUCCESS, DEPTH_ERROR for a text too deep to walk
// here, or the text's error.
simdjson::error_code readLoginValues(simdjson::ondemand::value value, Kind kind, int depth, QStringList &values)
{
    using simdjson::ondemand::json_type;
    if (depth > s_deepestRead)
        return simdjson::DEPTH_ERROR;
    json_type type{};
    if (const simdjson::error_code error = value.type().get(type))
        return error;
    if (type == json_type::object) {
        simdjson::ondemand::object object;
        if (const simdjson::error_code error = value.get_object().get(object))
            return error;
        for (simdjson::simdjson_result<simdjson::ondemand::field> field : object) {
            std::string_view name;
            simdjson::ondemand::value member;
            if (const simdjson::error_code error = field.unescaped_key().get(name))
                return error;
            if (const simdjson::error_code error = field.value().get(member))
                return error;
            json_type memberType{};
            if (const simdjson::error_code error = member.type().get(memberType))
                return error;
            if (kind == Kind::server && (name == "env" || name == "headers") && memberType == json_type::object) {
                simdjson::ondemand::object settings;
                if (const simdjson::error_code error = member.get_object().get(settings))
                    return error;
                for (simdjson::simdjson_result<simdjson::ondemand::field> setting : settings) {
                    simdjson::ondemand::value entry;
                    if (const simdjson::error_code error = setting.value().get(entry))
                        return error;
                    json_type entryType{};
                    if (const simdjson::error_code error = entry.type().get(entryType))
                        return error;
                    std::string_view text;
                    if (entryType != json_type::string)
                        continue;
                    if (const simdjson::error_code error = entry.get_string().get(text))
                        return error;
                    if (looksLikeALogin(QString::fromUtf8(text.data(), qsizetype(text.size()))))
                        takeValue(text, values);
                }
                continue;
            }
            if (const simdjson::error_code error = readLoginValues(member, memberKind(kind, name), depth + 1, values))
                return error;
        }
        return simdjson::SUCCESS;
    }
    if (type == json_type::array) {
        simdjson::ondemand::array array;
        if (const simdjson::error_code error = value.get_array().get(array))
            return error;
        for (simdjson::simdjson_result<simdjson::ondemand::value> element : array) {
            simdjson::ondemand::value item;
            if (const simdjson::error_code error = element.get(item))
                return error;
            const Kind itemKind = kind == Kind::login ? Kind::login : Kind::plain;
            if (const simdjson::error_code error = readLoginValues(item, itemKind, depth + 1, values))
                return error;
        }
        return simdjson::SUCCESS;
    }
    std::string_view text;
    if (kind == Kind::login && type == json_type::string) {
        if (const simdjson::error_code error = value.get_string().get(text))
            return error;
        takeValue(text, values);
    }
    return simdjson::SUCCESS;
}

// Eight UTF-16 units, read as two words.
struct Piece {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    bool operator==(const Piece &) const = default;
};

Piece pieceAt(const char16_t *at)
{
    Piece piece;
    std::memcpy(&piece.low, at, sizeof piece.low);
    std::memcpy(&piece.high, at + 4, sizeof piece.high);
    return piece;
}

std::uint64_t mix(const Piece &piece)
{
    std::uint64_t h = piece.low * 0x9E3779B97F4A7C15ULL ^ (piece.high + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    return h ^ (h >> 31);
}

} // namespace

// Every piece of s_minimumPiece characters of every form, in an open-address
// table behind a bit filter: a text is read once, one piece at each place,
// and almost every place is passed over on the filter's one bit.
class AgentSecrets::Windows
{
public:
    explicit Windows(const QStringList &forms)
    {
        qsizetype count = 0;
        for (const QString &form : forms)
            count += std::max<qsizetype>(0, form.size() - s_minimumPiece + 1);
        // A power of two at least twice as large: half of the slots or more
        // stay empty, and a miss ends soon.
        const std::uint64_t tableSize =
            std::uint64_t{1} << std::bit_width(static_cast<std::uint64_t>(std::max<qsizetype>(count, 8)) * 2 - 1);
        m_table.assign(tableSize, Piece{});
        m_mask = tableSize - 1;
        // About 32 bits for every piece: a place matches none by chance at
        // most once in 32.
        m_filterShift =
            64 - std::clamp(static_cast<int>(std::bit_width(static_cast<std::uint64_t>(count) * 32)), 12, 24);
        m_filter.assign((std::uint64_t{1} << (64 - m_filterShift)) / 64, 0);
        for (const QString &form : forms) {
            const auto *units = reinterpret_cast<const char16_t *>(form.utf16());
            for (qsizetype at = 0; at + s_minimumPiece <= form.size(); ++at)
                insert(pieceAt(units + at));
        }
    }

    [[nodiscard]] bool empty() const { return m_count == 0; }

    // The runs of `text` made of pieces, as [start, end) in order; pieces
    // that overlap make one run, pieces that only touch make two.
    [[nodiscard]] std::vector<std::pair<qsizetype, qsizetype>> runs(QStringView text) const
    {
        std::vector<std::pair<qsizetype, qsizetype>> found;
        const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
        for (qsizetype at = 0; at + s_minimumPiece <= text.size(); ++at) {
            const Piece piece = pieceAt(units + at);
            const std::uint64_t h = mix(piece);
            const std::uint64_t bit = h >> m_filterShift;
            if ((m_filter[bit / 64] >> (bit % 64) & 1) == 0 || !contains(piece, h))
                continue;
            if (!found.empty() && at < found.back().second)
                found.back().second = at + s_minimumPiece;
            else
                found.emplace_back(at, at + s_minimumPiece);
        }
        return found;
    }

private:
    void insert(const Piece &piece)
    {
        if (piece == Piece{}) {
            m_zero = true;
            ++m_count;
            return;
        }
        const std::uint64_t h = mix(piece);
        for (std::uint64_t slot = h & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_table[slot] == piece)
                return;
            if (m_table[slot] == Piece{}) {
                m_table[slot] = piece;
                break;
            }
        }
        const std::uint64_t bit = h >> m_filterShift;
        m_filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
        ++m_count;
    }

    [[nodiscard]] bool contains(const Piece &piece, std::uint64_t h) const
    {
        if (piece == Piece{})
            return m_zero;
        for (std::uint64_t slot = h & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_table[slot] == piece)
                return true;
            if (m_table[slot] == Piece{})
                return false;
        }
    }

    std::vector<Piece> m_table;
    std::uint64_t m_mask = 0;
    std::vector<std::uint64_t> m_filter;
    int m_filterShift = 52;
    qsizetype m_count = 0;
    bool m_zero = false;
};

const QString &AgentSecrets::mark()
{
    static const QString s_mark = QStringLiteral("[skryto]");
    return s_mark;
}

struct AgentSecrets::Parsed {
    QStringList values;
    std::vector<std::pair<QString, QString>> literals; // of `values` only
};

AgentSecrets::AgentSecrets(const QStringList &homes, const QProcessEnvironment &environment, const QStringList &more,
                           const QProcessEnvironment &user)
{
    QStringList files;
    for (const QString &home : homes) {
        if (!home.isEmpty())
            files += loginFiles(home, user);
    }
    // Codex keeps its login where CODEX_HOME points when it is set.
    const QString codexHome = environment.value(QStringLiteral("CODEX_HOME"));
    if (!codexHome.isEmpty())
        files.append(codexHome + QStringLiteral("/auth.json"));
    // Claude Code keeps its state where CLAUDE_CONFIG_DIR points; a run's
    // own state holds the login it refreshes (its settings lead to the
    // user's, and its ~/.claude.json is a copy of the user's, read above).
    const QString claudeHome = environment.value(QStringLiteral("CLAUDE_CONFIG_DIR"));
    if (!claudeHome.isEmpty())
        files.append(claudeHome + QStringLiteral("/.credentials.json"));
    files.removeDuplicates();
    for (const QString &path : std::as_const(files)) {
        Seen file;
        file.path = path;
        m_files.push_back(std::move(file));
    }
    // Secret by the variable that holds them, however short (a piece of
    // one is found from s_minimumPiece on): the run's own logins, and every
    // agent's of the user's environment, whatever the run got of it.
    QStringList named = fromEnvironment(environment) + ProviderVariables::secretValues(homes, environment) + more;
    if (!user.isEmpty())
        named += fromEnvironment(user) + ProviderVariables::secretValues(homes, user);
    named.removeDuplicates();
    for (const QString &value : std::as_const(named))
        add(value, {});
    for (Seen &file : m_files)
        readFile(file);
    rebuildLocked();
}

AgentSecrets::~AgentSecrets()
{
    if (m_watches < 0)
        return;
    // Closing an inotify descriptor waits until the kernel has retired its
    // watches, a good part of a millisecond: that wait is no part of a run's
    // end, and runs on a pool thread (while the app closes down there is
    // none, and it is closed here).
    if (QThreadPool *pool = QThreadPool::globalInstance())
        pool->start([watches = m_watches] { ::close(watches); });
    else
        ::close(m_watches);
}

QStringList AgentSecrets::loginFiles(const QString &home, const QProcessEnvironment &user)
{
    QStringList files{home + QStringLiteral("/.codex/auth.json"), home + QStringLiteral("/.claude/.credentials.json"),
                      home + QStringLiteral("/.claude/settings.json"), home + QStringLiteral("/.claude.json")};
    if (user.isEmpty())
        return files;
    const AgentPrivateState::UserState codex = AgentPrivateState::userState(QStringLiteral("codex"), home, user);
    const AgentPrivateState::UserState claude = AgentPrivateState::userState(QStringLiteral("claude-code"), home, user);
    for (const QString &file :
         {codex.folder + QStringLiteral("/auth.json"), claude.folder + QStringLiteral("/.credentials.json"),
          claude.folder + QStringLiteral("/settings.json"), claude.config}) {
        if (!files.contains(file))
            files.append(file);
    }
    return files;
}

QStringList AgentSecrets::fromLoginFile(const QByteArray &text)
{
    // simdjson reads Claude Code's list of every project in a few
    // milliseconds where a tree of nlohmann's takes a tenth of a second; a
    // text nested deeper than the walk goes is read the slow way.
    // One reader per thread, kept: its buffers are as large as the largest
    // file read, and made afresh they cost more than the read.
    thread_local simdjson::ondemand::parser parser;
    // Where the text has room for the padding the reader reads past its
    // end, it is read where it lies; otherwise from a copy that has.
    std::optional<simdjson::padded_string> copy;
    const char *data = text.constData();
    size_t capacity = size_t(text.capacity());
    if (text.capacity() - text.size() < qsizetype(simdjson::SIMDJSON_PADDING)) {
        copy.emplace(text.constData(), size_t(text.size()));
        data = copy->data();
        capacity = copy->size() + simdjson::SIMDJSON_PADDING;
    }
    QStringList values;
    simdjson::ondemand::document document;
    simdjson::error_code error = parser.iterate(data, size_t(text.size()), capacity).get(document);
    simdjson::ondemand::json_type type{};
    if (!error)
        error = document.type().get(type);
    // A document of one plain value holds no login.
    if (!error && type != simdjson::ondemand::json_type::object && type != simdjson::ondemand::json_type::array)
        return {};
    simdjson::ondemand::value root;
    if (!error)
        error = document.get_value().get(root);
    if (!error)
        error = readLoginValues(root, Kind::plain, 0, values);
    if (!error)
        return values;
    if (error != simdjson::DEPTH_ERROR)
        return {};
    const json deep = json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (deep.is_discarded())
        return {};
    return loginValues<DeepTree>(&deep);
}

QStringList AgentSecrets::fromEnvironment(const QProcessEnvironment &environment)
{
    static const QStringList s_prefixes = {QStringLiteral("OPENAI_"), QStringLiteral("CODEX_"),
                                           QStringLiteral("ANTHROPIC_"), QStringLiteral("CLAUDE_")};
    static const QStringList s_words = {QStringLiteral("KEY"),        QStringLiteral("TOKEN"),
                                        QStringLiteral("SECRET"),     QStringLiteral("PASSWORD"),
                                        QStringLiteral("PASSPHRASE"), QStringLiteral("CREDENTIAL")};
    QStringList values;
    for (const QString &name : environment.keys()) {
        const QString upper = name.toUpper();
        const bool agents = std::any_of(s_prefixes.begin(), s_prefixes.end(),
                                        [&upper](const QString &prefix) { return upper.startsWith(prefix); });
        // The proxies that lead to the model (http_proxy, HTTPS_PROXY…).
        const bool proxy = upper.endsWith(QLatin1String("_PROXY")) && upper != QLatin1String("NO_PROXY");
        if (!agents && !proxy)
            continue;
        const QString value = environment.value(name);
        const bool login = std::any_of(s_words.begin(), s_words.end(),
                                       [&upper](const QString &word) { return upper.contains(word); });
        if (agents && login && isLoginValue(value) && !values.contains(value))
            values.append(value);
        addressSecrets(value, proxy, &values);
        if (agents && upper.endsWith(QLatin1String("_HEADERS")))
            headerSecrets(value, &values);
    }
    return values;
}

void AgentSecrets::readFile(Seen &file)
{
    const qint64 now = nowNanoseconds();
    struct stat info {};
    if (::stat(QFile::encodeName(file.path).constData(), &info) != 0) {
        file.identity = Identity{};
        file.read = false;
        return;
    }
    const Identity identity{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
                            nanoseconds(info.st_ctim)};
    const bool force = std::exchange(file.stale, false);
    if (!force && file.read && !file.racy && identity == file.identity)
        return;
    file.identity = identity;
    file.read = true;
    file.racy = identity.changed >= now - s_racyNanoseconds || identity.modified >= now - s_racyNanoseconds;
    if (info.st_size > s_fileLimit || !S_ISREG(info.st_mode))
        return;
    if (const std::shared_ptr<const Parsed> values = parsed(file.path, identity, now, force)) {
        for (const QString &value : values->values)
            add(value, values->literals);
    }
}

std::shared_ptr<const AgentSecrets::Parsed> AgentSecrets::parsed(const QString &path, const Identity &identity,
                                                                 qint64 now, bool force)
{
    // Kept for the whole app: Claude Code's .claude.json holds every project
    // the user ever opened, and parsing it at every run's start would cost
    // more than the rest of the start. Taken again only while the file's
    // identity is the same and was not too recent to tell a change.
    struct Kept {
        Identity identity;
        bool racy = true;
        std::shared_ptr<const Parsed> values;
        quint64 used = 0;
    };
    static QMutex s_lock;
    static QHash<QString, Kept> s_kept;
    static quint64 s_uses = 0;
    {
        QMutexLocker lock(&s_lock);
        const auto kept = s_kept.find(path);
        if (!force && kept != s_kept.end() && !kept->racy && kept->identity == identity) {
            kept->used = ++s_uses;
            return kept->values;
        }
    }
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return nullptr;
    // Read as large as stat said, with room for the parser's padding after
    // it: it then reads the text where it lies, without a copy of its own.
    QByteArray text;
    const qsizetype expected = qsizetype(std::clamp<qint64>(identity.size, 0, s_fileLimit));
    text.reserve(expected + qsizetype(simdjson::SIMDJSON_PADDING));
    text.resize(expected);
    const qint64 got = expected > 0 ? source.read(text.data(), expected) : 0;
    text.resize(qsizetype(std::max<qint64>(got, 0)));
    std::memset(text.data() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    auto values = std::make_shared<Parsed>();
    // A file caught in the middle of a rewrite reads again at its next change.
    values->values = fromLoginFile(text);
    if (!values->values.isEmpty()) {
        qsizetype shortest = values->values.first().size();
        qsizetype longest = shortest;
        for (const QString &value : std::as_const(values->values)) {
            shortest = std::min(shortest, value.size());
            longest = std::max(longest, value.size());
        }
        for (auto &literal : escapedLiterals(text, shortest, longest)) {
            if (values->values.contains(literal.first))
                values->literals.push_back(std::move(literal));
        }
    }
    // What was read may be newer than `identity`, never older: kept under
    // it, it is read again once stat tells the newer one.
    QMutexLocker lock(&s_lock);
    if (s_kept.size() >= s_parsedFilesKept && !s_kept.contains(path)) {
        const auto oldest = std::min_element(s_kept.cbegin(), s_kept.cend(),
                                             [](const Kept &a, const Kept &b) { return a.used < b.used; });
        s_kept.remove(oldest.key());
    }
    const bool racy = identity.changed >= now - s_racyNanoseconds || identity.modified >= now - s_racyNanoseconds;
    s_kept.insert(path, Kept{identity, racy, values, ++s_uses});
    return values;
}

void AgentSecrets::add(const QString &secret, const std::vector<std::pair<QString, QString>> &literals)
{
    const QString value = secret.left(s_longestSecret);
    QStringList forms = jsonForms(value);
    if (value.size() == secret.size()) {
        for (const auto &[decoded, written] : literals) {
            if (decoded == secret)
                forms.append(written);
        }
    }
    for (const QString &form : std::as_const(forms)) {
        const qsizetype windows = form.size() - s_minimumPiece + 1;
        if (windows <= 0 || m_forms.contains(form) || m_windowCount + windows > s_mostWindows)
            continue;
        m_forms.append(form);
        m_windowCount += windows;
    }
}

void AgentSecrets::rebuildLocked()
{
    m_windows = std::make_shared<const Windows>(m_forms);
}

void AgentSecrets::refresh()
{
    QMutexLocker lock(&m_lock);
    refreshLocked();
}

void AgentSecrets::refreshLocked()
{
    const qsizetype before = m_forms.size();
    for (Seen &file : m_files)
        readFile(file);
    if (m_forms.size() != before)
        rebuildLocked();
}

void AgentSecrets::addWatchesLocked()
{
    // Each login file's folder; where that is missing yet, the nearest
    // folder above it that stands, to see the folders on the way made.
    for (const Seen &file : m_files) {
        QString watched = QFileInfo(file.path).absolutePath();
        while (!QFileInfo::exists(watched) && watched != QFileInfo(watched).absolutePath())
            watched = QFileInfo(watched).absolutePath();
        if (std::any_of(m_watched.begin(), m_watched.end(),
                        [&watched](const Watched &w) { return w.folder == watched; }))
            continue;
        const int descriptor =
            ::inotify_add_watch(m_watches, QFile::encodeName(watched).constData(),
                                IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM
                                    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        if (descriptor < 0) {
            // Not even the folder above: nothing to see yet, so nothing to
            // miss; every call then looks at the files themselves.
            m_watchFailed = true;
            continue;
        }
        m_watched.push_back(Watched{watched, descriptor});
    }
}

void AgentSecrets::watch()
{
    QMutexLocker lock(&m_lock);
    if (m_watches >= 0 || m_watchFailed)
        return;
    m_watches = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watches < 0) {
        m_watchFailed = true;
        return;
    }
    addWatchesLocked();
    // Whatever changed before the watches stood is read now.
    refreshLocked();
}

void AgentSecrets::refreshChanged()
{
    QMutexLocker lock(&m_lock);
    if (m_watches < 0 || m_watchFailed) {
        refreshLocked();
        return;
    }
    bool changed = false;
    bool folders = false;
    FolderWatch::drain(m_watches, [this, &changed, &folders](const inotify_event &event) {
        const auto watched = std::find_if(m_watched.begin(), m_watched.end(),
                                          [&event](const Watched &w) { return w.descriptor == event.wd; });
        if (event.mask & IN_Q_OVERFLOW) {
            // Events lost: every file is looked at.
            changed = folders = true;
            for (Seen &file : m_files)
                file.stale = true;
            return;
        }
        if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
            // A watched folder gone or moved away: its watch goes, and the
            // files that lay in it are looked at. The others are as they
            // were: the user's ~/.claude.json is not read again because a
            // run's own folder went.
            if (watched == m_watched.end())
                return;
            const QString inside = watched->folder + QLatin1Char('/');
            ::inotify_rm_watch(m_watches, watched->descriptor);
            m_watched.erase(watched);
            changed = folders = true;
            for (Seen &file : m_files) {
                if (file.path.startsWith(inside))
                    file.stale = true;
            }
            return;
        }
        if (watched == m_watched.end() || event.len == 0)
            return;
        const QString entry = watched->folder + QLatin1Char('/') + QFile::decodeName(event.name);
        for (Seen &file : m_files) {
            if (file.path == entry) {
                // Rewritten in place within one tick of the clock looks
                // the same to stat: read it whatever stat says.
                file.stale = true;
                changed = true;
            } else if (file.path.startsWith(entry + QLatin1Char('/'))) {
                // Its folder made, removed or replaced.
                file.stale = true;
                changed = folders = true;
            }
        }
    });
    // A folder made is watched before its files are read, so nothing written
    // into it from here on goes unseen.
    if (folders)
        addWatchesLocked();
    if (changed)
        refreshLocked();
}

bool AgentSecrets::isEmpty() const
{
    QMutexLocker lock(&m_lock);
    return m_forms.isEmpty();
}

QString AgentSecrets::scrub(const QString &text) const
{
    std::shared_ptr<const Windows> windows;
    {
        QMutexLocker lock(&m_lock);
        windows = m_windows;
    }
    if (!windows || windows->empty() || text.size() < s_minimumPiece)
        return text;
    const std::vector<std::pair<qsizetype, qsizetype>> runs = windows->runs(text);
    if (runs.empty())
        return text;
    QString result;
    qsizetype length = text.size();
    for (const auto &[start, end] : runs)
        length += mark().size() - (end - start);
    result.reserve(length);
    qsizetype at = 0;
    for (const auto &[start, end] : runs) {
        result.append(QStringView(text).mid(at, start - at));
        result.append(mark());
        at = end;
    }
    result.append(QStringView(text).mid(at));
    return result;
}
