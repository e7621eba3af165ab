#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSettings>

#include <optional>

/// Qt's own INI text, turned into settings values and back in memory.
///
/// The settings file has always been written in the text of QSettings'
/// IniFormat; these functions read and write exactly that text, so files
/// written by earlier versions read the same and a file written now reads
/// the same with QSettings itself. Nothing touches the disk: the file is
/// read and written by its owner.
namespace SettingsText {

/// The values of `text`, keys with a section written "section/key"; nothing
/// when a line is neither a key, a section, a comment nor empty, or a
/// section header lacks its "]" (what QSettings reports as a format error).
[[nodiscard]] std::optional<QSettings::SettingsMap> parse(QByteArrayView text);

/// The text of `values`: keys without a section under "[General]", each
/// section once, keys sorted within it.
[[nodiscard]] QByteArray write(const QSettings::SettingsMap &values);

} // namespace SettingsText
