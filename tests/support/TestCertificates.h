#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>

// A throwaway certificate authority and server certificates signed by it,
// made once per test process with the openssl program: one for "localhost"
// (and 127.0.0.1), one for another host name. PEM throughout.
class TestCertificates
{
public:
    struct Pair {
        QByteArray certificate;
        QByteArray key;
        QString certificateFile;
        QString keyFile;

        /// A TLS server presenting this certificate, asking clients for none.
        [[nodiscard]] QSslConfiguration serverConfiguration() const;
    };

    static const TestCertificates &instance();

    QByteArray ca;
    QString caFile;
    Pair localhost;
    Pair otherHost;

private:
    TestCertificates();
};
