#include "TestCertifikaty.h"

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

QByteArray precti(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

QTemporaryDir &slozka()
{
    static QTemporaryDir dir;
    return dir;
}

TestCertifikaty::Par podepis(const QString &jmeno, const QString &san)
{
    const QString dir = slozka().path();
    const QString klic = dir + QLatin1Char('/') + jmeno + QStringLiteral(".key");
    const QString zadost = dir + QLatin1Char('/') + jmeno + QStringLiteral(".csr");
    const QString cert = dir + QLatin1Char('/') + jmeno + QStringLiteral(".pem");
    const QString ext = dir + QLatin1Char('/') + jmeno + QStringLiteral(".ext");
    QFile extFile(ext);
    extFile.open(QIODevice::WriteOnly);
    extFile.write("subjectAltName=" + san.toLatin1() + "\nextendedKeyUsage=serverAuth\n");
    extFile.close();
    openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), klic,
             QStringLiteral("-out"), zadost, QStringLiteral("-subj"), QStringLiteral("/CN=") + jmeno});
    openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), zadost, QStringLiteral("-CA"),
             dir + QStringLiteral("/ca.pem"), QStringLiteral("-CAkey"), dir + QStringLiteral("/ca.key"),
             QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
             ext, QStringLiteral("-out"), cert});
    return {precti(cert), precti(klic), cert, klic};
}

} // namespace

const TestCertifikaty &TestCertifikaty::instance()
{
    static const TestCertifikaty certifikaty;
    return certifikaty;
}

TestCertifikaty::TestCertifikaty()
{
    const QString dir = slozka().path();
    openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), dir + QStringLiteral("/ca.key"), QStringLiteral("-out"),
             dir + QStringLiteral("/ca.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=Mivora test CA"), QStringLiteral("-addext"),
             QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
             QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    caSoubor = dir + QStringLiteral("/ca.pem");
    ca = precti(caSoubor);
    localhost = podepis(QStringLiteral("localhost"), QStringLiteral("DNS:localhost,IP:127.0.0.1"));
    jinyHost = podepis(QStringLiteral("jiny"), QStringLiteral("DNS:mail.example.org"));
}

QSslConfiguration TestCertifikaty::Par::serverova() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certifikat, QSsl::Pem));
    config.setPrivateKey(QSslKey(klic, QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}
