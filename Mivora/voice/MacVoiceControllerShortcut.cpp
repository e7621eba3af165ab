// The shortcut half of the voice controller: the stored shortcut, the
// sources that watch it, the key presses of our own windows, and the
// desktop's settings the privacy buttons open.
#include "MacVoiceController.h"

#include "SystemSettings.h"
#include "ShortcutSource.h"
#include "ShortcutSources.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSettings>

#include <algorithm>
#include <functional>

namespace {

// Sees the key presses aimed at this application's windows, where a global
// grab may not reach (or where no grab could be made). Every event goes on
// unchanged.
class LocalWatcher : public QObject
{
public:
    using Callback = std::function<void(int, std::uint64_t, bool)>;

    LocalWatcher(Callback volani, QObject *parent) : QObject(parent), m_volani(std::move(volani)) {}

protected:
    bool eventFilter(QObject *cil, QEvent *udalost) override
    {
        // A key event travels on from the window to its items and widgets,
        // each delivery passing the application's filters again: only the
        // window's delivery counts, so one press is one call.
        if (udalost->type() == QEvent::KeyPress && cil->isWindowType()) {
            const auto *keyPressed = static_cast<const QKeyEvent *>(udalost);
            m_volani(keyPressed->key(), MacHotkey::modifierBits(static_cast<int>(keyPressed->modifiers())),
                     keyPressed->isAutoRepeat());
        }
        return false;
    }

private:
    Callback m_volani;
};

// A key of the text lookup: the windows look it up when they show it.
QString textProblemuZkratky()
{
    return QStringLiteral(
        "Zkratku se nepodařilo zaregistrovat. Nastav v systému klávesovou zkratku na příkaz „mivora --voice“.");
}

} // namespace

void MacVoiceController::setShortcut(const MacHotkey &hotkey)
{
    m_settings->setValue(QStringLiteral("voice.hotkey"), hotkey.json());
    const MacHotkey effective = hotkey.effective();
    if (effective == m_shortcut)
        return;
    m_shortcut = effective;
    Q_EMIT shortcutChanged();
    if (m_monitoring)
        sledujZkratku();
}

void MacVoiceController::setShortcutSources(std::vector<std::unique_ptr<ShortcutSource>> zdroje)
{
    m_shortcutSources = std::move(zdroje);
    m_zdrojeNastaveny = true;
}

void MacVoiceController::startMonitoring()
{
    if (m_monitoring)
        return;
    if (!m_zdrojeNastaveny) {
        m_shortcutSources = defaultShortcutSources();
        m_zdrojeNastaveny = true;
    }
    if (!m_zdrojeZapojeny) {
        m_zdrojeZapojeny = true;
        m_zdrojSleduje.assign(m_shortcutSources.size(), false);
        for (std::size_t i = 0; i < m_shortcutSources.size(); ++i) {
            ShortcutSource *zdroj = m_shortcutSources[i].get();
            connect(zdroj, &ShortcutSource::keyPressed, this,
                    [this](int qtKey, quint64 modifikatory, bool opakovani) {
                        handleKeyEvent(qtKey, modifikatory, opakovani);
                    });
            connect(zdroj, &ShortcutSource::activated, this, &MacVoiceController::trigger);
            connect(zdroj, &ShortcutSource::unavailable, this, [this, i] {
                m_zdrojSleduje[i] = false;
                obnovProblemZkratky();
            });
        }
    }
    if (!m_mistniHlidac && QCoreApplication::instance()) {
        m_mistniHlidac = new LocalWatcher(
            [this](int qtKey, std::uint64_t modifikatory, bool opakovani) {
                handleKeyEvent(qtKey, modifikatory, opakovani);
            },
            this);
        QCoreApplication::instance()->installEventFilter(m_mistniHlidac);
    }
    sledujZkratku();
    // No problem text means some source observes the shortcut.
    if (m_hotkeyProblem.isEmpty() || m_mistniHlidac) {
        m_monitoring = true;
        Q_EMIT monitoringChanged();
    }
}

void MacVoiceController::sledujZkratku()
{
    for (std::size_t i = 0; i < m_shortcutSources.size(); ++i)
        m_zdrojSleduje[i] = m_shortcutSources[i]->watch(m_shortcut.effective());
    obnovProblemZkratky();
}

void MacVoiceController::obnovProblemZkratky()
{
    const bool nekteryZdroj = std::any_of(m_zdrojSleduje.begin(), m_zdrojSleduje.end(), [](bool s) { return s; });
    setHotkeyProblem(nekteryZdroj ? QString() : textProblemuZkratky());
}

void MacVoiceController::handleKeyEvent(int qtKey, std::uint64_t modifikatory, bool opakovani)
{
    if (m_shortcut.matches(qtKey, modifikatory, opakovani))
        trigger();
}

void MacVoiceController::openPrivacySettings(const QString &anchor)
{
    if (const std::optional<SystemSettings::Command> command = SystemSettings::command(anchor))
        QProcess::startDetached(command->program, command->argumenty);
}

bool MacVoiceController::canOpenPrivacySettings(const QString &anchor) const
{
    return SystemSettings::command(anchor).has_value();
}
