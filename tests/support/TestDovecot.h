#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real Dovecot IMAP server of the test's own: its configuration, runtime
// folders and one user's Maildir in a temporary folder, implicit TLS with the
// test CA's certificate on a loopback port. As root the mail user is
// `nobody`, since Dovecot refuses to serve mail as uid 0.
class TestDovecot
{
public:
    static bool available();

    TestDovecot();
    ~TestDovecot();

    // Puts a message into the Maildir before start(): `seen` files it in
    // cur/ with the seen flag, else in new/.
    void addMessage(const QByteArray &message, bool seen = false);

    // Starts Dovecot and waits until it accepts connections; false and a
    // reason in error() when it does not.
    bool start();
    quint16 port() const { return m_port; }
    QString error() const { return m_error; }

    static QString user() { return QStringLiteral("jana@example.org"); }
    static QString password() { return QStringLiteral("tajné heslo"); }

private:
    void ownMaildir();

    QTemporaryDir m_dir;
    QString m_maildir;
    QProcess m_process;
    quint16 m_port = 0;
    int m_counter = 0;
    QString m_error;
};
