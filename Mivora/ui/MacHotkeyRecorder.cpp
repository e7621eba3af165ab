#include "MacHotkeyRecorder.h"

namespace {

// The 16-bit stored code of a Qt key, folded as the shortcut watchers
// compare it: printable keys are their own code, Qt's named keys (Return,
// F1…, from 0x01000000) land in the private-use block from 0xE000. 0 for a
// key that cannot be stored.
std::uint16_t kodKlavesy(int qtKey)
{
    constexpr int prvniPojmenovana = 0x01000000;
    constexpr int pocetPojmenovanych = 0x1000;
    constexpr int soukromeOd = 0xE000;
    if (qtKey > 0 && qtKey < soukromeOd && (qtKey < 0xD800 || qtKey > 0xDFFF))
        return static_cast<std::uint16_t>(qtKey);
    if (qtKey >= prvniPojmenovana && qtKey < prvniPojmenovana + pocetPojmenovanych)
        return static_cast<std::uint16_t>(soukromeOd + (qtKey - prvniPojmenovana));
    return 0;
}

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
    const std::uint64_t bity = MacHotkey::bityModifikatoru(qtModifiers) & MacHotkey::maska;
    if (bity == 0)
        return true;
    // A modifier pressed alone has no label and is the start of a
    // combination, not the end of one.
    const QString popisek = MacHotkey::keyLabelFor(qtKey, text);
    const std::uint16_t kod = kodKlavesy(qtKey);
    if (popisek.isEmpty() || kod == 0)
        return true;
    const MacHotkey zkratka{MacHotkey::Kind::key, kod, bity, popisek};
    // Stopped first, so whoever hears the report sees recording over.
    stopRecording();
    Q_EMIT zmena(zkratka);
    return true;
}

void MacHotkeyRecorder::chooseDefault()
{
    Q_EMIT zmena(MacHotkey::vychozi());
}

QString MacHotkeyRecorder::defaultText() const
{
    return MacHotkey::vychozi().displayText();
}
