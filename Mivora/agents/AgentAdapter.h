#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

/// What one output line of a coding agent says. Absent and empty differ: an
/// empty answer or message is still a value the runner keeps.
struct ZpravaAgenta {
    std::optional<QString> relace; ///< the agent's session (thread) id
    std::optional<QString> prubeh; ///< a short Czech progress text for the phone
    std::optional<QString> text;   ///< text of an assistant message
    std::optional<QString> zaver;  ///< the final answer of the run
    std::optional<QString> chyba;  ///< an error; the run then ends as failed

    bool operator==(const ZpravaAgenta &) const = default;
};

/// Everything that differs between the coding-agent programs: how to find
/// them, how to call them and how to read what they print. Adapters hold no
/// state, so the runner may call them from the thread that reads a child's
/// output while the main thread uses them too.
class AgentAdapter
{
public:
    virtual ~AgentAdapter() = default;

    /// The tool id: "codex" or "claude-code".
    [[nodiscard]] virtual QString id() const = 0;
    /// Executable names to look for along the login-shell PATH, preferred first.
    [[nodiscard]] virtual QStringList jmenaBinarky() const = 0;
    /// Czech install hint, appended when no executable is found.
    [[nodiscard]] virtual QString napoveda() const = 0;
    /// The argument list (program name not included). `prompt` is already
    /// trimmed; it is placed so that it is never read as an option, and a
    /// session id of an unsafe shape is left out.
    [[nodiscard]] virtual QStringList argumenty(const QString &prompt, const QString &slozka,
                                                const std::optional<QString> &relace) const = 0;
    /// Reads one line of standard output; nothing when it carries nothing of use.
    [[nodiscard]] virtual std::optional<ZpravaAgenta> rozeberRadek(const QString &radek) const = 0;
    /// The same for a line as the program printed it, in UTF-8 (bytes that
    /// are not UTF-8 read as replacement characters).
    [[nodiscard]] virtual std::optional<ZpravaAgenta> rozeberRadekUtf8(QByteArrayView line) const = 0;
    /// Whether an error text (the run's standard error, or its collected
    /// error) says that the session to resume no longer exists.
    [[nodiscard]] virtual bool jeChybejiciRelace(const QString &text) const = 0;
    /// Whether an error text (the run's collected error or its standard
    /// error) says that the run failed on its sign-in.
    [[nodiscard]] virtual bool isLoginFailure(const QString &text) const = 0;
    /// What a task that failed on its sign-in adds to its answer: how to
    /// sign in again (Czech).
    [[nodiscard]] virtual QString signInAgain() const = 0;

    /// Whether a session id from outside may go into an argument list: letters,
    /// digits, "-", "_", ".", ":", not starting with "-", at most 200 characters.
    [[nodiscard]] static bool isSafeSessionID(const QString &relace);
};

/// Codex (OpenAI's command-line agent).
class CodexAdapter final : public AgentAdapter
{
public:
    [[nodiscard]] QString id() const override;
    [[nodiscard]] QStringList jmenaBinarky() const override;
    [[nodiscard]] QString napoveda() const override;
    [[nodiscard]] QStringList argumenty(const QString &prompt, const QString &slozka,
                                        const std::optional<QString> &relace) const override;
    [[nodiscard]] std::optional<ZpravaAgenta> rozeberRadek(const QString &radek) const override;
    [[nodiscard]] std::optional<ZpravaAgenta> rozeberRadekUtf8(QByteArrayView line) const override;
    [[nodiscard]] bool jeChybejiciRelace(const QString &text) const override;
    [[nodiscard]] bool isLoginFailure(const QString &text) const override;
    [[nodiscard]] QString signInAgain() const override;
};

/// Claude Code (Anthropic's command-line agent).
class ClaudeCodeAdapter final : public AgentAdapter
{
public:
    [[nodiscard]] QString id() const override;
    [[nodiscard]] QStringList jmenaBinarky() const override;
    [[nodiscard]] QString napoveda() const override;
    /// The Claude Code tools a run may use without asking.
    [[nodiscard]] QStringList povoleneNastroje() const;
    [[nodiscard]] QStringList argumenty(const QString &prompt, const QString &slozka,
                                        const std::optional<QString> &relace) const override;
    [[nodiscard]] std::optional<ZpravaAgenta> rozeberRadek(const QString &radek) const override;
    [[nodiscard]] std::optional<ZpravaAgenta> rozeberRadekUtf8(QByteArrayView line) const override;
    [[nodiscard]] bool jeChybejiciRelace(const QString &text) const override;
    [[nodiscard]] bool isLoginFailure(const QString &text) const override;
    [[nodiscard]] QString signInAgain() const override;

    /// Whether a text reports a failed login.
    [[nodiscard]] static bool jeChybaPrihlaseni(const QString &text);
    /// The Czech login hint when the text reports a failed login, else the text.
    [[nodiscard]] static QString zpravaPrihlaseni(const QString &text);
    /// The Czech login hint: how to sign in again.
    [[nodiscard]] static QString signInHint();
};
