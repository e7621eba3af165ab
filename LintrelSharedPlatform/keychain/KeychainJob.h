#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>
#include <qt6keychain/keychain.h>

namespace lintrel {

// One QtKeychain job run to its end as a coroutine, never in a nested event
// loop. Every job refuses QtKeychain's plaintext fallback: a secret goes to the
// Secret Service or nowhere.
//
// Secret bytes cross QtKeychain's API as QByteArray; callers keep that copy
// short-lived and sole-owned, and wipe it with `wipe` as soon as it has been
// moved into a wiped type.
class KeychainJob
{
public:
    struct Result {
        QKeychain::Error error = QKeychain::NoError;
        QString errorString; // QtKeychain's own text; may be empty
        QByteArray data;     // read only: the stored bytes

        bool ok() const { return error == QKeychain::NoError; }
    };

    [[nodiscard]] static QCoro::Task<Result> read(QString service, QString account);

    // Stores `data` under the account, replacing any stored item in place.
    // Takes the bytes by value: pass them with std::move so the job holds the
    // only copy, which is wiped before the coroutine returns. `label` is what
    // a keyring manager shows for the item (on the Secret Service; a failure
    // to set it is only logged).
    [[nodiscard]] static QCoro::Task<Result> writeBinary(QString service, QString account, QByteArray data,
                                                         QString label);
    [[nodiscard]] static QCoro::Task<Result> writeText(QString service, QString account, QString text,
                                                       QString label);

    [[nodiscard]] static QCoro::Task<Result> remove(QString service, QString account);

    // Zeroes the bytes of a sole-owned QByteArray and empties it.
    static void wipe(QByteArray &bytes);
    static void wipe(QString &text);
};

} // namespace lintrel
