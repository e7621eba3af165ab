#pragma once

#include "Wait.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

/// A sign-in provider's token endpoint on 127.0.0.1 that rotates refresh
/// tokens (support/fake_token_server.py): it holds `valid` at first, spends
/// each one used and refuses it from then on.
class TokenServer
{
public:
    TokenServer(const QString &script, const QStringList &valid, int lifetimeSeconds = 3600)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"),
                        QStringList{script, m_out.path()} + valid
                            + QStringList{QStringLiteral("--lifetime"), QString::number(lifetimeSeconds)});
        if (waitUntil([this] { return m_process.canReadLine(); }, std::chrono::seconds(30))) {
            const QByteArray ready = m_process.readLine().trimmed();
            if (ready.startsWith("READY "))
                m_url = QStringLiteral("http://127.0.0.1:%1/v1/oauth/token").arg(QString::fromLatin1(ready.mid(6)));
        }
    }
    ~TokenServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    TokenServer(const TokenServer &) = delete;
    TokenServer &operator=(const TokenServer &) = delete;

    /// Empty when the server did not start.
    [[nodiscard]] QString url() const { return m_url; }
    /// How many refreshes it granted, and refused.
    [[nodiscard]] int granted() const { return count("\"ok\": true"); }
    [[nodiscard]] int refused() const { return count("\"ok\": false"); }

private:
    [[nodiscard]] int count(const char *outcome) const
    {
        QFile log(m_out.path() + QStringLiteral("/token-requests.jsonl"));
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return int(log.readAll().count(outcome));
    }

    QTemporaryDir m_out;
    QProcess m_process;
    QString m_url;
};
