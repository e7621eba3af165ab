#pragma once

#include <QByteArrayList>
#include <QStringList>
#include <QVariant>

#include <optional>

// Reading values back from the INI settings file. INI keeps no value types:
// a boolean comes back as the text "true"/"false", a one-element list may
// come back as a single text, and a hand-edited file can hold anything. These
// helpers give every component the same lenient reading.
namespace SettingsValues {

// A boolean, or the texts "true"/"false" (any case); anything else is nullopt.
std::optional<bool> boolean(const QVariant &value);

// A list of texts. A single text counts as a one-element list; a list that
// holds anything but texts, or any other value, counts as an empty list.
QStringList textList(const QVariant &value);

// A list of byte blobs. A single blob counts as a one-element list. Any other
// value, or a list with an element that is not a blob, gives nullopt so the
// caller can tell "unreadable" from "empty".
std::optional<QByteArrayList> blobList(const QVariant &value);

// Writes a list of blobs so that blobList() reads back exactly the same.
QVariant fromBlobList(const QByteArrayList &blobs);

} // namespace SettingsValues
