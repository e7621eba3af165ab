#pragma once

#include <QMutex>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>
#include <utility>
#include <vector>

/// The coding agents' own login secrets, and their removal from whatever the
/// app passes on from an agent run. A program that runs commands can always
/// read its own login, so its output goes through here before it reaches the
/// phone, the window or the task history.
///
/// The values come from the login entries of both agents' files (Codex's
/// auth.json, Claude Code's .credentials.json, settings.json and
/// .claude.json), from the agents' login variables and the secret parts of
/// their addresses, headers and proxies (fromEnvironment()), and from the
/// secret variables their configurations name for their providers
/// (ProviderVariables, read with the login files of each home). The files
/// are read again when one changes during a run: a program refreshes its
/// token as it works.
///
/// Thread-safe.
class AgentSecrets
{
public:
    /// What stands where a secret was.
    static const QString &mark();
    /// Shorter values of a login file are not taken for secrets ("true", a
    /// port, a date); a variable's are when its name says they are one.
    static constexpr qsizetype s_minimumLength = 16;
    /// A piece of a secret is removed from this length on.
    static constexpr qsizetype s_minimumPiece = 8;

    /// Reads the login files below each of `homes` and the login variables
    /// of `environment` (the one given to the agent).
    /// `more`: further values to take for secrets (the provider's keys that
    /// the user's own configuration names, where `environment` points the
    /// agent at a state of the run's own).
    /// `user`: the environment the user's own agents get, whose
    /// CLAUDE_CONFIG_DIR and CODEX_HOME name where the user keeps their
    /// state below each home (AgentPrivateState::userState); its login files
    /// are read too, and the secrets of both agents' variables in it are
    /// taken, whatever of them the run got.
    AgentSecrets(const QStringList &homes, const QProcessEnvironment &environment, const QStringList &more = {},
                 const QProcessEnvironment &user = {});
    ~AgentSecrets();
    AgentSecrets(const AgentSecrets &) = delete;
    AgentSecrets &operator=(const AgentSecrets &) = delete;

    /// Reads again the login files that changed since they were last read;
    /// values read before are kept. Looks at every file.
    void refresh();

    /// From now on the folders of the login files are watched, so that
    /// refreshChanged() costs next to nothing while none of them changes.
    void watch();
    /// Like refresh(), but only when a watched folder reported a change of a
    /// login file since the last call (every time when watching failed). A
    /// change made before this call is always seen: the kernel records it
    /// when it happens.
    void refreshChanged();

    /// `text` with every secret, and every piece of one of at least
    /// s_minimumPiece characters wherever it sits in the secret, replaced by
    /// the mark: plain, and as a JSON encoder or the login file writes it.
    /// A run of such pieces is one mark.
    [[nodiscard]] QString scrub(const QString &text) const;

    [[nodiscard]] bool isEmpty() const;

    /// The login files of both agents below `home`, where each keeps its
    /// state unless told, and where `user` tells it to.
    [[nodiscard]] static QStringList loginFiles(const QString &home, const QProcessEnvironment &user = {});
    /// The secret values of a login file's text: the long enough texts under
    /// the names the agents keep a login under (a key, a token, a secret, a
    /// password, the answers about an API key), and the environment and
    /// header values of its MCP servers. Names of objects keyed by anything
    /// else (the folder paths of Claude Code's projects) count for nothing.
    [[nodiscard]] static QStringList fromLoginFile(const QByteArray &text);
    /// The secrets of both agents' variables (ANTHROPIC_…, CLAUDE_…, OPENAI_…,
    /// CODEX_…) and of the proxies: a variable named as a login (a key, a
    /// token, a secret, a password) whole, from s_minimumPiece characters
    /// on; of an address anywhere among them, its user and password and its
    /// query values named as a login (key=, token=, sig=…); of a list of
    /// headers (ANTHROPIC_CUSTOM_HEADERS, "Name: value" a line), the values.
    [[nodiscard]] static QStringList fromEnvironment(const QProcessEnvironment &environment);

private:
    /// What stat tells of a file: any change of its content gives another
    /// (a change time never goes back), unless made within the clock's tick
    /// of the one seen, which `racy` says may have happened.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = -1;
        qint64 modified = -1; // nanoseconds
        qint64 changed = -1;  // nanoseconds

        bool operator==(const Identity &) const = default;
    };
    struct Seen {
        QString path;
        Identity identity;
        bool read = false;  // the values of `identity` were taken
        bool racy = false;  // changed too recently to trust its identity
        bool stale = false; // a change was reported: read whatever stat says
    };
    struct Parsed;
    struct Watched {
        QString folder;
        int descriptor = -1;
    };
    class Windows;

    void readFile(Seen &file);
    /// The values of the login file `path`, known by `identity` from any
    /// earlier read in the app while the file did not change; read and
    /// parsed otherwise.
    static std::shared_ptr<const Parsed> parsed(const QString &path, const Identity &identity, qint64 now, bool force);
    /// `literals`: the escaped string literals of its file, decoded and as
    /// written, for the forms that file gives it.
    void add(const QString &secret, const std::vector<std::pair<QString, QString>> &literals);
    void refreshLocked();
    void addWatchesLocked();
    void rebuildLocked();

    mutable QMutex m_lock;
    std::vector<Seen> m_files;
    QStringList m_forms; // every form of every secret
    qsizetype m_windowCount = 0;
    std::shared_ptr<const Windows> m_windows; // the pieces of m_forms, for scrub
    int m_watches = -1;                       // the inotify descriptor
    bool m_watchFailed = false;
    std::vector<Watched> m_watched;
};
