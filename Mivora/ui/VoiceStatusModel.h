#pragma once

#include "MacRealtimeClientState.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class Companion;
class MacVoiceController;
class Texts;

/// One line about the voice assistant: its text and the colour of the text
/// (the main window) or of its dot (the tray panel).
struct VoiceLine {
    QString text;
    QColor barva;
};

/// The state line of the main window's voice card. `zkratka` is the
/// shortcut's display text; a failure shows its own text as it is. Idle,
/// with `missing` (a key of the text lookup, see `voiceMissing`) it says
/// what keeps the voice from running rather than that it is ready, in the
/// same words as the tray panel.
VoiceLine voiceLineInWindow(const MacRealtimeClientState &stav, bool continuous, const QString &zkratka,
                            const QString &missing = QString());

/// The voice row of the tray panel: the same states in fewer words, and a
/// failure only says that the assistant needs attention. Idle, with
/// `missing` it says what is missing, as the window does.
VoiceLine voiceLineInPanel(const MacRealtimeClientState &stav, const QString &zkratka,
                           const QString &missing = QString());

/// What keeps the voice from running, as a key of the text lookup: the
/// controller's own reason (`readiness`, no phone or no key), except that a
/// phone kept in a keyring that is not there yet (`keyringProblem` is not
/// empty) is no missing pairing: then the pairing card's words, that the
/// stored pairing is kept. Empty when the voice may start.
QString voiceMissing(const QString &readiness, const QString &keyringProblem);

/// The one problem shown under the voice state: the credential problem,
/// else the shortcut's; empty when there is none.
QString voiceProblem(const QString &credentialProblem, const QString &hotkeyProblem);

/// What the voice card and the tray panel show of the voice controller,
/// recomputed when the conversation, the shortcut, a problem, a transcript,
/// the OpenAI key, the language, the pairing or the keyring changes (the
/// last two once `followPairing` is called). Main thread only.
class VoiceStatusModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QColor barva READ barva NOTIFY changed)
    Q_PROPERTY(QString panelText READ panelText NOTIFY changed)
    Q_PROPERTY(QColor panelColor READ panelColor NOTIFY changed)
    Q_PROPERTY(QString potiz READ potiz NOTIFY changed)
    /// Whether pressing the voice shortcut now would start the voice: it is
    /// set up, and nothing (no phone, no key, a problem) keeps the voice from
    /// running. The hint to press it is shown only then.
    Q_PROPERTY(bool shortcutWorks READ shortcutWorks NOTIFY changed)
    /// Whether a conversation could start now: nothing the state line names
    /// (no phone, no key, no keyring yet) keeps the voice from running.
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    /// Whether the tray panel shows that hint: where the shortcut works and
    /// its voice row does not name the shortcut already (ready and idle).
    Q_PROPERTY(bool panelShortcutHint READ panelShortcutHint NOTIFY changed)
    /// "Ty: …" with the last thing the user said; empty while there is none.
    Q_PROPERTY(QString lastQuestion READ lastQuestion NOTIFY changed)
    /// "Mivora: …" with the last answer; empty while there is none.
    Q_PROPERTY(QString lastAnswer READ lastAnswer NOTIFY changed)

public:
    VoiceStatusModel(MacVoiceController &hlas, Texts &texts, QObject *parent = nullptr);

    /// Reads whether the phone's keys wait for the keyring from `companion`,
    /// and follows its pairing and keyring.
    void followPairing(Companion &companion);

    [[nodiscard]] QString text() const;
    [[nodiscard]] QColor barva() const;
    [[nodiscard]] QString panelText() const;
    [[nodiscard]] QColor panelColor() const;
    [[nodiscard]] QString potiz() const;
    [[nodiscard]] bool shortcutWorks() const;
    [[nodiscard]] bool canStart() const;
    [[nodiscard]] bool panelShortcutHint() const;
    [[nodiscard]] QString lastQuestion() const;
    [[nodiscard]] QString lastAnswer() const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] VoiceLine vOkne() const;
    [[nodiscard]] VoiceLine vPanelu() const;
    [[nodiscard]] QString missing() const;

    QPointer<MacVoiceController> m_hlas;
    QPointer<Companion> m_companion;
};
