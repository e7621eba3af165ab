#include "MacHotkey.h"

// Placeholder: filled in by the shortcut work.

MacHotkey MacHotkey::vychozi()
{
    return MacHotkey{Kind::key, 0x20, control | option, QStringLiteral("Space")};
}

MacHotkey MacHotkey::fn()
{
    return MacHotkey{Kind::function, 0, 0, QStringLiteral("fn")};
}

MacHotkey MacHotkey::ucinna() const
{
    return kind == Kind::function ? vychozi() : *this;
}

QString MacHotkey::displayText() const
{
    return keyLabel;
}

QString MacHotkey::keyLabelFor(int, const QString &text)
{
    return text.toUpper();
}

std::uint64_t MacHotkey::bityModifikatoru(int)
{
    return 0;
}

bool MacHotkey::odpovida(int, std::uint64_t, bool) const
{
    return false;
}

QByteArray MacHotkey::json() const
{
    return {};
}

std::optional<MacHotkey> MacHotkey::zJson(const QByteArray &)
{
    return std::nullopt;
}
