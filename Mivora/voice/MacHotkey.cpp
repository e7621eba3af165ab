/*
 * Models the push-to-talk hotkey as either a Qt key code plus modifier bits, or the fn key, which
 * `effective` replaces with Ctrl+Option+Space wherever a key is needed. When a hotkey is recorded,
 * key events become codes, modifier bits and labels, and `matches` then tests incoming presses
 * against it. The hotkey is shown with Mac symbols or Linux names, and stored as JSON that `zJson`
 * reads back.
 */
#include "MacHotkey.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace {

// Below this Qt's key codes are characters; its named keys start at 0x01000000.
constexpr int s_znakyDo = 0xE000;

bool jeRidici(const QString &text)
{
    // An empty text counts as control, though `keyLabelFor` checks for emptiness first.
    for (const QChar znak : text) {
        if (znak.unicode() >= 0x20 && znak.unicode() != 0x7F)
            return false;
    }
    return true;
}

} // namespace

MacHotkey MacHotkey::defaultHotkey()
{
    return MacHotkey{Kind::key, static_cast<std::uint32_t>(Qt::Key_Space), control | option, QStringLiteral("Space")};
}

MacHotkey MacHotkey::fn()
{
    return MacHotkey{Kind::function, 0, 0, QStringLiteral("fn")};
}

MacHotkey MacHotkey::effective() const
{
    return kind == Kind::function ? defaultHotkey() : *this;
}

std::uint32_t MacHotkey::keyCodeFor(int qtKey)
{
    // Zero means no key, and `matches` never accepts it.
    if (qtKey <= 0 || qtKey == Qt::Key_unknown)
        return 0;
    return static_cast<std::uint32_t>(qtKey);
}

int MacHotkey::qtKeyFor(std::uint32_t keyCode)
{
    // Codes beyond int range, which `zJson` also refuses, read as 0.
    return keyCode > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(keyCode);
}

QString MacHotkey::displayText() const
{
    if (kind == Kind::function)
        return QStringLiteral("fn");
    QString text;
    // Symbols are added in the fixed order control, option, shift, command, e.g. ⌃⌥Space for the
    // default.
    if (modifiers & control)
        text += QChar(0x2303);
    if (modifiers & option)
        text += QChar(0x2325);
    if (modifiers & shift)
        text += QChar(0x21E7);
    if (modifiers & command)
        text += QChar(0x2318);
    return text + keyLabel;
}

QString MacHotkey::linuxText() const
{
    // fn has no Linux name here, so the default's text, Ctrl+Alt+Space, is shown.
    if (kind == Kind::function)
        return defaultHotkey().linuxText();
    QString text;
    const std::pair<std::uint64_t, const char *> nazvy[] = {
        {control, "Ctrl+"}, {option, "Alt+"}, {shift, "Shift+"}, {command, "Super+"}};
    for (const auto &[bit, nazev] : nazvy) {
        if (modifiers & bit)
            text += QLatin1String(nazev);
    }
    return text + keyLabel;
}

QString MacHotkey::keyLabelFor(int qtKey, const QString &text)
{
    if (qtKey == Qt::Key_Space)
        return QStringLiteral("Space");
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        return QStringLiteral("Return");
    if (!text.isEmpty() && !jeRidici(text))
        return text.toUpper();
    // With Ctrl held the event's text is a control character (Ctrl+K gives
    // "\x0b"), so a printable key is named by its code instead.
    if (qtKey > 0x20 && qtKey < s_znakyDo && (qtKey < 0xD800 || qtKey > 0xDFFF))
        return QString(QChar(static_cast<char16_t>(qtKey))).toUpper();
    return {};
}

std::uint64_t MacHotkey::modifierBits(int qtModifiers)
{
    std::uint64_t bity = 0;
    if (qtModifiers & Qt::ControlModifier)
        bity |= control;
    if (qtModifiers & Qt::AltModifier)
        bity |= option;
    if (qtModifiers & Qt::ShiftModifier)
        bity |= shift;
    if (qtModifiers & Qt::MetaModifier)
        bity |= command;
    return bity;
}

bool MacHotkey::matches(int qtKey, std::uint64_t modifikatory, bool opakovani) const
{
    // An fn hotkey is matched as the default key, and auto-repeated presses never match, so
    // holding the key fires once.
    const MacHotkey keyPressed = effective();
    const std::uint32_t kod = keyCodeFor(qtKey);
    // Only modifier bits within `mask` are compared, so other bits set on either side don't affect
    // the result.
    return kod != 0 && kod == keyPressed.keyCode && !opakovani && (modifikatory & mask) == (keyPressed.modifiers & mask);
}

QByteArray MacHotkey::json() const
{
    nlohmann::ordered_json objekt;
    objekt["kind"] = kind == Kind::function ? "function" : "key";
    objekt["keyCode"] = keyCode;
    objekt["modifiers"] = modifiers;
    objekt["keyLabel"] = keyLabel.toStdString();
    return QByteArray::fromStdString(objekt.dump());
}

std::optional<MacHotkey> MacHotkey::zJson(const QByteArray &data)
{
    // Parsed without exceptions: malformed input yields a discarded value that fails `is_object`.
    const nlohmann::json objekt = nlohmann::json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (!objekt.is_object())
        return std::nullopt;
    const auto kind = objekt.find("kind");
    const auto keyCode = objekt.find("keyCode");
    const auto modifiers = objekt.find("modifiers");
    const auto keyLabel = objekt.find("keyLabel");
    if (kind == objekt.end() || keyCode == objekt.end() || modifiers == objekt.end() || keyLabel == objekt.end())
        return std::nullopt;
    // Requiring unsigned numbers rejects negative codes and modifiers; keys beyond these four are
    // ignored.
    if (!kind->is_string() || !keyLabel->is_string() || !keyCode->is_number_unsigned()
        || !modifiers->is_number_unsigned())
        return std::nullopt;
    MacHotkey zkratka;
    const std::string &kindText = kind->get_ref<const std::string &>();
    if (kindText == "function")
        zkratka.kind = Kind::function;
    else if (kindText == "key")
        zkratka.kind = Kind::key;
    else
        return std::nullopt;
    const auto kod = keyCode->get<std::uint64_t>();
    // Capped at int max so that `qtKeyFor` gives the code back unchanged.
    if (kod > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    zkratka.keyCode = static_cast<std::uint32_t>(kod);
    zkratka.modifiers = modifiers->get<std::uint64_t>();
    zkratka.keyLabel = QString::fromStdString(keyLabel->get<std::string>());
    return zkratka;
}
