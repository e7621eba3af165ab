#include "TestCertificates.h"

#include <QSslSocket>

#include <QSslKey>

#include <QSslCertificate>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

void openssl(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + process.readAll().toStdString());
}

QByteArray readOrThrow(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

TestCertificates::Pair issue(const QString &name, const QString &san)
{
    const QString dir = folder().path();
    const QString key = dir + QLatin1Char('/') + name + QStringLiteral(".key");
    const QString request = dir + QLatin1Char('/') + name + QStringLiteral(".csr");
    const QString cert = dir + QLatin1Char('/') + name + QStringLiteral(".pem");
    const QString ext = dir + QLatin1Char('/') + name + QStringLiteral(".ext");
    QFile extFile(ext);
    extFile.open(QIODevice::WriteOnly);
    extFile.write("subjectAltName=" + san.toLatin1() + "\nextendedKeyUsage=serverAuth\n");
    extFile.close();
    openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
             QStringLiteral("-out"), request, QStringLiteral("-subj"), QStringLiteral("/CN=") + name});
    openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request, QStringLiteral("-CA"),
             dir + QStringLiteral("/ca.pem"), QStringLiteral("-CAkey"), dir + QStringLiteral("/ca.key"),
             QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
             ext, QStringLiteral("-out"), cert});
    return {readOrThrow(cert), readOrThrow(key), cert, key};
}

} // namespace

const TestCertificates &TestCertificates::instance()
{
    static const TestCertificates certificates;
    return certificates;
}

TestCertificates::TestCertificates()
{
    const QString dir = folder().path();
    openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), dir + QStringLiteral("/ca.key"), QStringLiteral("-out"),
             dir + QStringLiteral("/ca.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=Mivora test CA"), QStringLiteral("-addext"),
             QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
             QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    caFile = dir + QStringLiteral("/ca.pem");
    ca = readOrThrow(caFile);
    localhost = issue(QStringLiteral("localhost"), QStringLiteral("DNS:localhost,IP:127.0.0.1"));
    otherHost = issue(QStringLiteral("jiny"), QStringLiteral("DNS:mail.example.org"));
}

QSslConfiguration TestCertificates::Pair::serverConfiguration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certificate, QSsl::Pem));
    config.setPrivateKey(QSslKey(key, QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}
