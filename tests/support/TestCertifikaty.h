#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>

// A throwaway certificate authority and server certificates signed by it,
// made once per test process with the openssl program: one for "localhost"
// (and 127.0.0.1), one for another host name. PEM throughout.
class TestCertifikaty
{
public:
    struct Par {
        QByteArray certifikat;
        QByteArray klic;
        QString certifikatSoubor;
        QString klicSoubor;

        /// A TLS server presenting this certificate, asking clients for none.
        [[nodiscard]] QSslConfiguration serverova() const;
    };

    static const TestCertifikaty &instance();

    QByteArray ca;
    QString caSoubor;
    Par localhost;
    Par jinyHost;

private:
    TestCertifikaty();
};
