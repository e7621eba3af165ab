#include "TestDovecot.h"

#include "TestCertificates.h"
#include "Files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString dovecotBin = QStringLiteral("/usr/sbin/dovecot");

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

bool TestDovecot::available()
{
    return QFileInfo(dovecotBin).isExecutable() && QFileInfo(QStringLiteral("/usr/lib/dovecot/imap")).isExecutable();
}

TestDovecot::TestDovecot()
{
    // Dovecot's own users (and `nobody`) must reach the folder.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::ExeOther);
    m_maildir = m_dir.filePath(QStringLiteral("home/Maildir"));
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(m_maildir + QLatin1Char('/') + QLatin1String(sub));
}

TestDovecot::~TestDovecot()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

void TestDovecot::addMessage(const QByteArray &message, bool seen)
{
    const int n = ++m_counter;
    const QString name = QStringLiteral("%1.M%2P1.mivora").arg(1700000000 + n).arg(n);
    if (seen)
        (void)mivoratest::writeFile(m_maildir + QStringLiteral("/cur/") + name + QStringLiteral(":2,S"), message);
    else
        (void)mivoratest::writeFile(m_maildir + QStringLiteral("/new/") + name, message);
}

void TestDovecot::ownMaildir()
{
    if (geteuid() != 0)
        return;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(m_dir.filePath(QStringLiteral("home")).toStdString()))
        (void)::chown(entry.path().c_str(), 65534, 65534);
    (void)::chown(m_dir.filePath(QStringLiteral("home")).toLocal8Bit().constData(), 65534, 65534);
}

bool TestDovecot::start()
{
    const auto &certificates = TestCertificates::instance();
    const QString d = m_dir.path();
    m_port = freePort();
    const bool root = geteuid() == 0;
    const QString uid = root ? QStringLiteral("65534") : QString::number(getuid());
    const QString gid = root ? QStringLiteral("65534") : QString::number(getgid());
    (void)mivoratest::writeFile(d + QStringLiteral("/passwd"),
          (user() + QStringLiteral(":{PLAIN}") + password() + QLatin1Char(':') + uid + QLatin1Char(':') + gid
           + QStringLiteral("::") + d + QStringLiteral("/home::\n"))
              .toUtf8());
    QDir().mkpath(d + QStringLiteral("/run"));
    QDir().mkpath(d + QStringLiteral("/state"));
    QString config = QStringLiteral(R"(
base_dir = %1/run
state_dir = %1/state
log_path = %1/dovecot.log
protocols = imap
listen = 127.0.0.1
ssl = required
ssl_cert = <%2
ssl_key = <%3
auth_mechanisms = plain login
mail_location = maildir:~/Maildir
first_valid_uid = 1
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = %4
    ssl = yes
  }
}
passdb {
  driver = passwd-file
  args = scheme=PLAIN %1/passwd
}
userdb {
  driver = passwd-file
  args = %1/passwd
}
)")
                         .arg(d, certificates.localhost.certificateFile, certificates.localhost.keyFile)
                         .arg(m_port);
    if (QFileInfo::exists(QStringLiteral("/usr/share/dovecot/dh.pem")))
        config += QStringLiteral("ssl_dh = </usr/share/dovecot/dh.pem\n");
    if (!root) {
        // A normal user cannot switch to Dovecot's own users and group, nor
        // chroot its login and anvil processes: all of them run as this user.
        // The names come from the account itself, never from $USER, which a
        // test run need not set.
        const passwd *account = ::getpwuid(::getuid());
        const group *primary = ::getgrgid(::getgid());
        if (!account || !primary) {
            m_error = QStringLiteral("this user has no account or group entry");
            return false;
        }
        config += QStringLiteral("default_internal_user = %1\ndefault_login_user = %1\ndefault_internal_group = %2\n"
                                 "service imap-login {\n  chroot =\n}\nservice anvil {\n  chroot =\n}\n")
                      .arg(QString::fromLocal8Bit(account->pw_name), QString::fromLocal8Bit(primary->gr_name));
    }
    (void)mivoratest::writeFile(d + QStringLiteral("/dovecot.conf"), config.toUtf8());
    ownMaildir();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(dovecotBin, {QStringLiteral("-F"), QStringLiteral("-c"), d + QStringLiteral("/dovecot.conf")});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("dovecot did not start");
        return false;
    }
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning) {
            QFile log(d + QStringLiteral("/dovecot.log"));
            log.open(QIODevice::ReadOnly);
            m_error = QStringLiteral("dovecot ended: ") + QString::fromUtf8(m_process.readAll() + log.readAll());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("dovecot did not listen in time");
    return false;
}
