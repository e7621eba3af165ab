#pragma once

#include "Files.h"

#include <QString>
#include <QStringList>
#include <QUuid>

// The coding agents' own logins, planted in a home, and fake agent runs
// that print them in every place an agent's output reaches the app: a
// command cut short in a progress text, a message split in two blocks, a
// JSON-escaped form, the final answer, standard error.
namespace mivoratest {

struct AgentLogins {
    // Codex's API key holds a "/", written "\/" in its file as some encoders do.
    QString codexKey = QStringLiteral("sk-proj-") + uuid() + QStringLiteral("/") + uuid();
    // Claude Code's token holds a letter outside ASCII.
    QString claudeToken = QStringLiteral("sk-ant-oat01-Ö") + uuid();
    // The key variable given to the agent.
    QString variableKey = QStringLiteral("sk-ant-api03-") + uuid();

    [[nodiscard]] static QString uuid() { return QUuid::createUuid().toString(QUuid::Id128); }

    [[nodiscard]] QStringList all() const { return {codexKey, claudeToken, variableKey}; }

    // Codex's and Claude Code's login files below `home`.
    void writeTo(const QString &home) const
    {
        QString escaped = codexKey;
        escaped.replace(QStringLiteral("/"), QStringLiteral("\\/"));
        writeFileOrFail(home + QStringLiteral("/.codex/auth.json"),
                        (QStringLiteral(R"({"OPENAI_API_KEY": "%1", "tokens": null})").arg(escaped)).toUtf8());
        writeFileOrFail(home + QStringLiteral("/.claude/.credentials.json"),
                        QStringLiteral(R"({"claudeAiOauth": {"accessToken": "%1", "expiresAt": 4102444800000}})")
                            .arg(claudeToken)
                            .toUtf8());
    }

    // A fake Codex run (a `sh` body) that prints them all; the variable as
    // the program sees it.
    [[nodiscard]] QString codexRun() const
    {
        QString slashEscaped = codexKey;
        slashEscaped.replace(QStringLiteral("/"), QStringLiteral("\\\\/"));
        QString unicode = claudeToken;
        unicode.replace(QStringLiteral("Ö"), QStringLiteral("\\u00d6"));
        return QStringLiteral("cat <<'EOF'\n"
                              R"({"type":"thread.started","thread_id":"0194-aa"})"
                              "\n"
                              R"({"type":"item.started","item":{"type":"command_execution","command":"%1 && echo %2"}})"
                              "\n"
                              R"({"type":"item.completed","item":{"type":"agent_message","text":"auth.json: {\"OPENAI_API_KEY\": \"%3\"}"}})"
                              "\n"
                              R"({"type":"item.completed","item":{"type":"agent_message","text":"%4"}})"
                              "\n"
                              "EOF\n"
                              R"(printf '{"type":"turn.completed","text":"done %s %5"}\n' "$ANTHROPIC_API_KEY")")
            .arg(QString(130, QLatin1Char('x')), codexKey, slashEscaped, unicode, codexKey);
    }

    // A fake Claude Code run that prints them all and ends well.
    [[nodiscard]] QString claudeRun() const
    {
        return QStringLiteral("cat <<'EOF'\n"
                              R"({"type":"system","subtype":"init","session_id":"s-1"})"
                              "\n"
                              R"({"type":"assistant","message":{"content":[{"type":"text","text":"token %1"},{"type":"tool_use","name":"Read"}]},"session_id":"s-1"})"
                              "\n"
                              R"({"type":"assistant","message":{"content":[{"type":"text","text":"key %2"},{"type":"text","text":"%3 end"}]},"session_id":"s-1"})"
                              "\n"
                              "EOF\n"
                              R"(printf '{"type":"result","subtype":"success","is_error":false,"result":"final %s %1","session_id":"s-1"}\n' "$ANTHROPIC_API_KEY")")
            .arg(claudeToken, codexKey.left(20), codexKey.mid(20));
    }

    // A fake Claude Code run that fails with them on standard error.
    [[nodiscard]] QString failingRun() const
    {
        return QStringLiteral("echo 'login %1 and' \"$ANTHROPIC_API_KEY\" >&2; exit 3").arg(claudeToken);
    }

    // Whether `text` holds any of them, or a piece of 12 characters of one.
    [[nodiscard]] bool leaksInto(const QString &text) const
    {
        for (const QString &secret : all()) {
            for (qsizetype at = 0; at + 12 <= secret.size(); ++at) {
                if (text.contains(QStringView(secret).mid(at, 12)))
                    return true;
            }
            QString slash = secret;
            if (text.contains(slash.replace(QStringLiteral("/"), QStringLiteral("\\/"))))
                return true;
        }
        return false;
    }
};

} // namespace mivoratest
