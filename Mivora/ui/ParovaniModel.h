#pragma once

#include "PairingBlock.h"

#include <QObject>
#include <QPointer>

class Companion;

/// The pairing card's state for QML: which block shows and its values, the
/// relay address while it can be edited, and the card's actions.
class ParovaniModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString block READ block NOTIFY changed)
    Q_PROPERTY(QString zkraceneId READ zkraceneId NOTIFY changed)
    Q_PROPERTY(QDateTime potvrzeno READ potvrzeno NOTIFY changed)
    Q_PROPERTY(QString qr READ qr NOTIFY changed)
    Q_PROPERTY(QDateTime platiDo READ platiDo NOTIFY changed)
    Q_PROPERTY(QString cislo READ cislo NOTIFY changed)
    Q_PROPERTY(QString potiz READ potiz NOTIFY changed)
    Q_PROPERTY(QString relayAdresa READ relayAdresa WRITE setRelayAdresa NOTIFY relayAdresaChanged)
    /// Whether the text last typed into the relay field is an address the
    /// app can use; an unusable one is shown as such and never stored.
    Q_PROPERTY(bool relayAddressUsable READ relayAddressUsable NOTIFY relayAddressUsableChanged)
    Q_PROPERTY(bool pairingLost READ pairingLost NOTIFY changed)
    /// What keeps the keys and the paired phone out of reach (the keyring
    /// is not running, or locked); empty when nothing does.
    Q_PROPERTY(QString keyringProblem READ keyringProblem NOTIFY changed)

public:
    /// The error shown after the user says the codes differ.
    static const QString s_mismatch;

    explicit ParovaniModel(Companion &companion, QObject *parent = nullptr);

    /// "sparovany", "nesparovany", "zakladam", "cekam", "overeni" or "chyba".
    [[nodiscard]] QString block() const;
    [[nodiscard]] QString zkraceneId() const { return m_block.zkraceneId; }
    [[nodiscard]] QDateTime potvrzeno() const { return m_block.potvrzeno; }
    [[nodiscard]] QString qr() const { return m_block.qr; }
    [[nodiscard]] QDateTime platiDo() const { return m_block.platiDo; }
    [[nodiscard]] QString cislo() const { return m_block.cislo; }
    [[nodiscard]] QString potiz() const { return m_block.potiz; }
    [[nodiscard]] QString relayAdresa() const;
    /// Whether the relay no longer accepts the pairing (the phone has been
    /// forgotten for it), so the card says so instead of "no phone yet".
    [[nodiscard]] bool pairingLost() const { return m_pairingLost; }
    [[nodiscard]] QString keyringProblem() const { return m_keyringProblem; }
    /// Stores the address when it is usable (as `--relay` checks it);
    /// otherwise keeps the stored one and marks the typed text unusable.
    void setRelayAdresa(const QString &adresa);
    [[nodiscard]] bool relayAddressUsable() const { return m_relayAddressUsable; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void zrus();
    Q_INVOKABLE void confirm();
    /// The codes differ: drop the pairing, stop its link and say why; a
    /// phone paired before is not reconnected.
    Q_INVOKABLE void mismatch();
    /// The same for any place that compares codes (the terminal pairing too).
    static void mismatch(Companion &companion);
    Q_INVOKABLE void odpoj();

Q_SIGNALS:
    void changed();
    void relayAdresaChanged();
    // Of its own: the field's text is bound to the stored address, which
    // must not be re-read (and the typed text replaced) on every keystroke.
    void relayAddressUsableChanged();

private:
    void refresh();

    QPointer<Companion> m_companion;
    PairingBlock m_block;
    bool m_pairingLost = false;
    QString m_keyringProblem;
    bool m_relayAddressUsable = true;
};
