#pragma once

#include "MacHotkey.h"

#include <QObject>
#include <QString>

/// Records the voice shortcut in the integrations card: while `recording`,
/// the control that shows it hands every key press here, and the first
/// press with Shift, Ctrl, Alt or Super and a key that has a label becomes
/// the new shortcut. Escape ends recording without one. Every new shortcut
/// is reported through `onChange`, once (QML handles it as `onOnChange`).
/// Main thread only.
class MacHotkeyRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)

public:
    using QObject::QObject;

    [[nodiscard]] bool recording() const { return m_recording; }

    /// Starts awaiting a key combination; starting again keeps one recording.
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    /// One key press while recording (`qtKey` a Qt::Key, `qtModifiers`
    /// Qt::KeyboardModifiers as int, `text` the key's text). Returns whether
    /// the press was taken, which is always the case while recording, so
    /// nothing typed then reaches the window.
    Q_INVOKABLE bool handleKeyDown(int qtKey, int qtModifiers, const QString &text);
    /// The menu's default item: reports `MacHotkey::defaultHotkey()` and leaves
    /// recording as it is.
    Q_INVOKABLE void chooseDefault();
    /// What the menu's default item is labelled: the default's own text.
    Q_INVOKABLE QString defaultText() const;

Q_SIGNALS:
    void recordingChanged();
    /// A chosen or recorded shortcut.
    void onChange(const MacHotkey &zkratka);

private:
    bool m_recording = false;
};
