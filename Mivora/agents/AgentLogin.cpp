/*
 * Reads, edits and writes the login files of two agent tools as JSON, choosing key names by the
 * tool id. Each edit parses the bytes again, changes the token object in place and dumps it with
 * two-space indentation; nothing is kept between calls. read and write work on raw file
 * descriptors, and write replaces a file by renaming a sibling over it. wipe zeroes a buffer
 * before it is released.
 */
#include "AgentLogin.h"

#include "StateFiles.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

// parse checks nesting against this depth before parsing, so deeper input is refused without
// reaching the parser.
constexpr int s_depth = 64;

bool claude(const QString &tool)
{
    return tool == QLatin1String("claude-code");
}

std::optional<Json> parse(const QByteArray &content)
{
    if (StateFiles::nestsDeeperThan(content, s_depth))
        return std::nullopt;
    // With exceptions off, bad JSON gives a discarded value instead of throwing. A top level that
    // is not an object, such as "[]", is refused too.
    Json parsed = Json::parse(content.constData(), content.constData() + content.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

QByteArray dump(const Json &json)
{
    // ordered_json keeps the file's key order, and invalid UTF-8 is replaced instead of throwing.
    // The temporary string may hold tokens, so it is zeroed; only the returned copy remains.
    std::string text = json.dump(2, ' ', false, Json::error_handler_t::replace);
    QByteArray bytes(text.data(), qsizetype(text.size()));
    sodium_memzero(text.data(), text.size());
    return bytes;
}

// Where the tokens are: Claude Code's "claudeAiOauth", Codex's "tokens".
Json *tokens(Json &login, const QString &tool)
{
    // Any tool id other than "claude-code" is read in the "tokens" layout. A member that is not an
    // object counts as none.
    const char *key = claude(tool) ? "claudeAiOauth" : "tokens";
    const auto found = login.find(key);
    return found != login.end() && found->is_object() ? &*found : nullptr;
}

const char *refreshKey(const QString &tool)
{
    return claude(tool) ? "refreshToken" : "refresh_token";
}

// The claims of a JWT, unverified: only its time is read.
std::optional<Json> claims(const std::string &token)
{
    // Two dots are needed: "a.b.c" gives payload "b", and a token with one dot gives nothing. The
    // payload then meets the same depth and object checks as a file.
    const std::size_t first = token.find('.');
    const std::size_t second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    const QByteArray payload =
        QByteArray::fromBase64(QByteArray::fromStdString(token.substr(first + 1, second - first - 1)),
                               QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return parse(payload);
}

} // namespace

namespace AgentLogin {

QByteArray fileName(const QString &tool)
{
    return claude(tool) ? QByteArrayLiteral(".credentials.json") : QByteArrayLiteral("auth.json");
}

std::optional<QByteArray> withoutRefreshToken(const QString &tool, const QByteArray &content)
{
    std::optional<Json> login = parse(content);
    if (!login)
        return std::nullopt;
    if (Json *held = tokens(*login, tool); held && held->contains(refreshKey(tool)))
        (*held)[refreshKey(tool)] = "";
    return dump(*login);
}

std::optional<qint64> expiresAt(const QString &tool, const QByteArray &content)
{
    std::optional<Json> login = parse(content);
    Json *held = login ? tokens(*login, tool) : nullptr;
    if (!held)
        return std::nullopt;
    // "expiresAt" is already in milliseconds. The other layout's "exp" is in seconds and is
    // scaled, so exp 100 gives 100000.
    if (claude(tool)) {
        const auto at = held->find("expiresAt");
        if (at == held->end() || !at->is_number())
            return std::nullopt;
        return at->get<qint64>();
    }
    const auto access = held->find("access_token");
    if (access == held->end() || !access->is_string())
        return std::nullopt;
    const std::optional<Json> said = claims(access->get<std::string>());
    if (!said)
        return std::nullopt;
    const auto expiry = said->find("exp");
    if (expiry == said->end() || !expiry->is_number())
        return std::nullopt;
    return expiry->get<qint64>() * 1000;
}

bool canRefresh(const QString &tool, const QByteArray &content)
{
    std::optional<Json> login = parse(content);
    Json *held = login ? tokens(*login, tool) : nullptr;
    if (!held)
        return false;
    const auto token = held->find(refreshKey(tool));
    // Only a non-empty string counts.
    return token != held->end() && token->is_string() && !token->get<std::string>().empty();
}

std::optional<QByteArray> withExpiry(const QByteArray &content, qint64 at)
{
    std::optional<Json> login = parse(content);
    // The "claude-code" layout is always used here, whatever the caller's tool.
    Json *held = login ? tokens(*login, QStringLiteral("claude-code")) : nullptr;
    if (!held)
        return std::nullopt;
    (*held)["expiresAt"] = at;
    return dump(*login);
}

std::optional<QByteArray> read(const QString &path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO, which fstat then refuses as not regular.
    // Links are followed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > s_fileLimit) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray content(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    // The buffer is sized from fstat. If the file shrinks, reading stops at end of file and the
    // resize trims the buffer; bytes added after fstat are not read.
    while (done < content.size()) {
        const ssize_t n = ::read(fd, content.data() + done, size_t(content.size() - done));
        // An interrupted read is retried; any other error ends the loop and returns what was read
        // so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    content.resize(done);
    return content;
}

bool write(const QString &path, const QByteArray &content)
{
    // Named as every write of the app beside the user's state is, so that
    // what a killed write left is removed at the next start.
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    // O_EXCL makes the open fail when a file of that name exists, instead of reusing it.
    // O_NOFOLLOW refuses a link, and 0600 limits the file to the user.
    const QByteArray temporary = folder + "/." + name + ".mivora-" + QByteArray::number(qulonglong(::getpid())) + '-'
                                 + QByteArray::number(qulonglong(::random()));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The data is flushed before the rename puts it in place of the original.
    const bool written = StateFiles::writeAll(fd, content) && ::fsync(fd) == 0;
    ::close(fd);
    // On any failure the temporary file is removed and the original is left untouched.
    if (!written || ::rename(temporary.constData(), (folder + '/' + name).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void wipe(QByteArray &content)
{
    // The buffer is zeroed first, then released by clear.
    if (!content.isEmpty())
        sodium_memzero(content.data(), size_t(content.size()));
    content.clear();
}

} // namespace AgentLogin
