#include "MacHotkeyRecorder.h"

namespace {

} // namespace

void MacHotkeyRecorder::startRecording()
{
    stopRecording();
    m_recording = true;
    Q_EMIT recordingChanged();
}

void MacHotkeyRecorder::stopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    Q_EMIT recordingChanged();
}

bool MacHotkeyRecorder::handleKeyDown(int qtKey, int qtModifiers, const QString &text)
{
    if (!m_recording)
        return false;
    if (qtKey == Qt::Key_Escape) {
        stopRecording();
        return true;
    }
    // Caps Lock and the like are no part of a shortcut; a press without a
    // real modifier would fire while typing, so it is not one either.
    const std::uint64_t bity = MacHotkey::modifierBits(qtModifiers) & MacHotkey::mask;
    if (bity == 0)
        return true;
    // A modifier pressed alone has no label and is the start of a
    // combination, not the end of one.
    const QString popisek = MacHotkey::keyLabelFor(qtKey, text);
    const std::uint32_t kod = MacHotkey::keyCodeFor(qtKey);
    if (popisek.isEmpty() || kod == 0)
        return true;
    const MacHotkey zkratka{MacHotkey::Kind::key, kod, bity, popisek};
    // Stopped first, so whoever hears the report sees recording over.
    stopRecording();
    Q_EMIT onChange(zkratka);
    return true;
}

void MacHotkeyRecorder::chooseDefault()
{
    Q_EMIT onChange(MacHotkey::defaultHotkey());
}

QString MacHotkeyRecorder::defaultText() const
{
    return MacHotkey::defaultHotkey().linuxText();
}
