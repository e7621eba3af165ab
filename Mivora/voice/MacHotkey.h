#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>

/// The keyboard shortcut that opens the voice conversation from anywhere.
///
/// `keyCode` holds the Qt key code (`Qt::Key`) itself: `Qt::Key_Space`,
/// `Qt::Key_K`, `Qt::Key_Return` (0x01000004), `Qt::Key_Escape`. Qt's named
/// keys lie above 16 bits, so the field is 32 bits wide. `modifiers`
/// keeps the stored bit values below whatever the keyboard layer calls
/// them: Ctrl is `control`, Alt is `option`, Shift is `shift` and the Super
/// (logo) key is `command`.
///
/// The Fn key never reaches a Linux program, so a stored `function`
/// shortcut (the form older settings may hold) stands for the default key
/// combination, `defaultHotkey()`.
struct MacHotkey
{
    Q_GADGET
    Q_PROPERTY(QString displayText READ displayText)

public:
    enum class Kind { function, key };

    static constexpr std::uint64_t shift = 0x20000;
    static constexpr std::uint64_t control = 0x40000;
    static constexpr std::uint64_t option = 0x80000;
    static constexpr std::uint64_t command = 0x100000;
    static constexpr std::uint64_t functionBit = 0x800000;
    /// The bits a key shortcut is compared on: shift, control, option, command.
    static constexpr std::uint64_t mask = 0x1E0000;

    Kind kind = Kind::key;
    std::uint32_t keyCode = 0;
    std::uint64_t modifiers = 0;
    QString keyLabel;

    /// The default shortcut, Ctrl+Alt+Space: a key combination that common
    /// desktops leave free. Stored as kind `key`.
    static MacHotkey defaultHotkey();
    /// The Fn shortcut as older settings store it; it acts as `defaultHotkey()`.
    static MacHotkey fn();

    /// The shortcut that is actually listened for: `defaultHotkey()` for `function`.
    [[nodiscard]] MacHotkey effective() const;

    /// The stored code of a Qt key: the key itself; 0 for no key or
    /// `Qt::Key_unknown`, which cannot be a shortcut.
    [[nodiscard]] static std::uint32_t keyCodeFor(int qtKey);
    /// The Qt key of a stored code.
    [[nodiscard]] static int qtKeyFor(std::uint32_t keyCode);

    /// "fn" for `function`; otherwise the glyphs of the modifiers present,
    /// always in the order ⌃ ⌥ ⇧ ⌘, followed by `keyLabel`.
    [[nodiscard]] QString displayText() const;
    /// The shortcut as this system's desktops name it, which is what the
    /// windows show: "Ctrl+Alt+Space", modifiers in the order Ctrl, Alt,
    /// Shift, Super. A `function` shortcut shows what it acts as.
    [[nodiscard]] QString linuxText() const;

    /// What a key is called on screen: "Space" for the space bar, "Return"
    /// for Return and Enter, otherwise the key's text upper-cased (`text` as
    /// the key event gives it without modifiers); empty when it has none.
    [[nodiscard]] static QString keyLabelFor(int qtKey, const QString &text);

    /// The stored bits of Qt's modifier flags (`Qt::KeyboardModifiers` as int).
    [[nodiscard]] static std::uint64_t modifierBits(int qtModifiers);

    /// Whether a key press matches: same key, not an automatic repeat, and
    /// the same shift/control/option/command bits. A `function` shortcut
    /// matches as `defaultHotkey()`.
    [[nodiscard]] bool matches(int qtKey, std::uint64_t modifikatory, bool opakovani) const;

    /// {"kind", "keyCode", "modifiers", "keyLabel"}, compact.
    [[nodiscard]] QByteArray json() const;
    /// None when a key is missing, has the wrong type, or the kind is neither
    /// "function" nor "key".
    [[nodiscard]] static std::optional<MacHotkey> zJson(const QByteArray &data);

    friend bool operator==(const MacHotkey &, const MacHotkey &) = default;
};

Q_DECLARE_METATYPE(MacHotkey)
