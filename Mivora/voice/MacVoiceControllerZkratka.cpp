/*
 * Gives the shortcut entry points minimal bodies: `setShortcut` keeps a new hotkey in memory,
 * while monitoring, key handling and privacy settings do nothing, and no anchor is reported as
 * openable.
 */
#include "MacVoiceController.h"

#include "ZdrojZkratky.h"
#include "ZdrojeZkratky.h"

// Placeholder: filled in by the shortcut work.

void MacVoiceController::setShortcut(const MacHotkey &hotkey)
{
    // Only a different hotkey replaces the current one and emits `shortcutChanged`; nothing is
    // written to the settings.
    if (hotkey == m_shortcut)
        return;
    m_shortcut = hotkey;
    Q_EMIT shortcutChanged();
}

void MacVoiceController::setZdrojeZkratky(std::vector<std::unique_ptr<ZdrojZkratky>> zdroje)
{
    m_zdrojeZkratky = std::move(zdroje);
}

void MacVoiceController::startMonitoring() {}

void MacVoiceController::handleKeyEvent(int, std::uint64_t, bool) {}

void MacVoiceController::openPrivacySettings(const QString &) {}

bool MacVoiceController::canOpenPrivacySettings(const QString &) const
{
    return false;
}
