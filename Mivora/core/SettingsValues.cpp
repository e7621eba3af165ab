/*
 * Lenient readers for values that come back from the INI settings file. Each function checks the
 * QVariant's type and converts only the shapes it accepts. fromBlobList writes the one list shape
 * that blobList accepts.
 */
#include "SettingsValues.h"

namespace SettingsValues {

std::optional<bool> boolean(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        // A QByteArray is read as text too, and the text is trimmed and lower-cased first, so "
        // TRUE " gives true.
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

QStringList textList(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        return {value.toString()};
    case QMetaType::QVariantList: {
        QStringList texts;
        // One element that is not a text discards the whole list, not just that element.
        for (const QVariant &element : value.toList()) {
            if (element.typeId() != QMetaType::QString)
                return {};
            texts.append(element.toString());
        }
        return texts;
    }
    default:
        return {};
    }
}

std::optional<QByteArrayList> blobList(const QVariant &value)
{
    // An absent key (an invalid QVariant) gives nullopt, not an empty list.
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QByteArray)
        return QByteArrayList{value.toByteArray()};
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QByteArrayList blobs;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        blobs.append(element.toByteArray());
    }
    return blobs;
}

QVariant fromBlobList(const QByteArrayList &blobs)
{
    // Every element is a QByteArray, so blobList accepts the list. An empty input gives an empty
    // QVariantList, which blobList reads back as an empty list.
    QVariantList list;
    list.reserve(blobs.size());
    for (const QByteArray &blob : blobs)
        list.append(QVariant(blob));
    return list;
}

} // namespace SettingsValues
