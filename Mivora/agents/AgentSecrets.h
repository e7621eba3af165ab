#pragma once

#include <QMutex>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>
#include <vector>

/// The coding agents' own login secrets, and their removal from whatever the
/// app passes on from an agent run. A program that runs commands can always
/// read its own login, so its output goes through here before it reaches the
/// phone, the window or the task history.
///
/// The values come from the login entries of both agents' files (Codex's
/// auth.json, Claude Code's .credentials.json, settings.json and
/// .claude.json) and from the login variables given to the agent. The files
/// are read again when one changes during a run: a program refreshes its
/// token as it works.
///
/// Thread-safe.
class AgentSecrets
{
public:
    /// What stands where a secret was.
    static const QString &mark();
    /// Shorter values are not taken for secrets ("true", a port, a date).
    static constexpr qsizetype s_minimumLength = 16;
    /// A piece of a secret is removed from this length on.
    static constexpr qsizetype s_minimumPiece = 8;

    /// Reads the login files below each of `homes` and the login variables
    /// of `environment` (the one given to the agent).
    AgentSecrets(const QStringList &homes, const QProcessEnvironment &environment);
    ~AgentSecrets();
    AgentSecrets(const AgentSecrets &) = delete;
    AgentSecrets &operator=(const AgentSecrets &) = delete;

    /// Reads again the login files that changed since they were last read;
    /// values read before are kept.
    void refresh();

    /// `text` with every secret, and every piece of one of at least
    /// s_minimumPiece characters wherever it sits in the secret, replaced by
    /// the mark: plain, and as a JSON encoder or the login file writes it.
    /// A run of such pieces is one mark.
    [[nodiscard]] QString scrub(const QString &text) const;

    [[nodiscard]] bool isEmpty() const;

    /// The login files of both agents below `home`.
    [[nodiscard]] static QStringList loginFiles(const QString &home);
    /// The secret values of a login file's text: the long enough texts under
    /// the names the agents keep a login under (a key, a token, a secret, a
    /// password, the answers about an API key), and the environment and
    /// header values of its MCP servers. Names of objects keyed by anything
    /// else (the folder paths of Claude Code's projects) count for nothing.
    [[nodiscard]] static QStringList fromLoginFile(const QByteArray &text);
    /// The values of the agents' login variables.
    [[nodiscard]] static QStringList fromEnvironment(const QProcessEnvironment &environment);

private:
    struct Seen {
        QString path;
        qint64 size = -1;
        qint64 modified = -1; // nanoseconds
        ino_t inode = 0;
    };
    class Windows;

    void readFile(Seen &file);
    void add(const QString &secret, const QByteArray &fileText);
    void refreshLocked();
    void rebuildLocked();

    mutable QMutex m_lock;
    std::vector<Seen> m_files;
    QStringList m_forms; // every form of every secret
    qsizetype m_windowCount = 0;
    std::shared_ptr<const Windows> m_windows; // the pieces of m_forms, for scrub
};
