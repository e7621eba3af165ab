#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// The sign-in an agent's program keeps in its state folder: Claude Code's
/// .credentials.json ("claudeAiOauth": "accessToken", "refreshToken",
/// "expiresAt" in milliseconds), Codex's auth.json ("tokens":
/// "access_token", a JWT whose "exp" is in seconds, "refresh_token").
///
/// Both programs refresh an access token that has a few minutes left and
/// store the refresh token the provider returns, and providers that rotate
/// refresh tokens take a used one back. A run therefore never gets the
/// user's refresh token: it could spend it, and nothing of the run comes
/// back, so the user's own login would end with it. A run works on the
/// access token alone, which the user's own program refreshes before the
/// run when it would end during it (AgentLoginRefresh).
///
/// Everything here takes the file's bytes and gives bytes; nothing is kept.
namespace AgentLogin {

/// The login file of `tool` ("claude-code", "codex") in its state folder.
[[nodiscard]] QByteArray fileName(const QString &tool);

/// The largest login file read.
constexpr qint64 s_fileLimit = 1024 * 1024;

/// The login as a run gets it: the refresh token emptied. Nothing when
/// `content` is no JSON object (a program that reads it as one would find
/// nothing either, and no run gets bytes that might hold a refresh token).
[[nodiscard]] std::optional<QByteArray> withoutRefreshToken(const QString &tool, const QByteArray &content);

/// When the access token ends, in milliseconds since the epoch; nothing
/// when the login does not say (a key, or no access token).
[[nodiscard]] std::optional<qint64> expiresAt(const QString &tool, const QByteArray &content);

/// Whether the login holds a refresh token its program can refresh with.
[[nodiscard]] bool canRefresh(const QString &tool, const QByteArray &content);

/// Claude Code's login with the end of its access token moved to `at`
/// (milliseconds): the program refreshes only a token with five minutes or
/// less left. Nothing when `content` is no such login.
[[nodiscard]] std::optional<QByteArray> withExpiry(const QByteArray &content, qint64 at);

/// Reads the login file at `path` (a regular file, where a link of the
/// user's leads too, of at most s_fileLimit bytes); nothing when there is
/// none to read.
[[nodiscard]] std::optional<QByteArray> read(const QString &path);

/// Writes `content` over the file at `path` whole (beside it, then renamed
/// over it), readable by the user alone.
[[nodiscard]] bool write(const QString &path, const QByteArray &content);

/// Wipes a login's bytes before they are freed.
void wipe(QByteArray &content);

} // namespace AgentLogin
