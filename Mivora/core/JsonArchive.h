#pragma once

#include "ArchiveFile.h"

#include "LintrelShared/coding/DateCoding.h"
#include "LintrelShared/coding/JsonCoding.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

/// Loading and saving a store's archive record `A` in its ArchiveFile: JSON
/// with dates in the archive coding and a "schemaVersion" that must be 1.
/// `A` has an integral `schemaVersion` and toJson/fromJson of its own, which
/// name the store's list. Problems are logged under "mivora.archiv" with the
/// path, never the content.
namespace JsonArchive {

inline constexpr std::int64_t s_schemaVersion = 1;

namespace detail {
void unusable(ArchiveFile &archiv, const QString &proc);
void notEncoded(const ArchiveFile &archiv, const char *chyba);
void notWritten(const ArchiveFile &archiv, const QString &chyba);
} // namespace detail

/// The stored record; nothing when there is no file or it cannot be used. An
/// unusable file (undecodable, another schema version) is marked so; the store
/// moves it aside (`ArchiveFile::setAside`), at the latest at the first write.
template<class A>
std::optional<A> nacti(ArchiveFile &archiv)
{
    const std::optional<QByteArray> obsah = archiv.read();
    if (!obsah)
        return std::nullopt;
    try {
        const auto json = lintrel::parseJson(std::string_view(obsah->constData(), size_t(obsah->size())),
                                             lintrel::JsonLimits::localFile());
        A record = lintrel::decodeJsonValue<A>(json, lintrel::DateCoding::archive);
        if (record.schemaVersion != s_schemaVersion) {
            detail::unusable(archiv, QStringLiteral("has schema version %1").arg(record.schemaVersion));
            return std::nullopt;
        }
        return record;
    } catch (const std::exception &e) {
        detail::unusable(archiv, QStringLiteral("cannot be decoded: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

/// Writes `record` atomically. On failure the Czech text to show: `nejdeZakodovat`
/// when the record has a value JSON cannot hold, else ArchiveFile's own.
template<class A>
std::optional<QString> zapis(ArchiveFile &archiv, const A &record, const QString &nejdeZakodovat)
{
    std::string json;
    try {
        json = lintrel::encodeJson(record, lintrel::DateCoding::archive);
    } catch (const std::exception &e) {
        detail::notEncoded(archiv, e.what());
        return nejdeZakodovat;
    }
    if (std::optional<QString> chyba = archiv.zapis(QByteArray::fromStdString(json))) {
        detail::notWritten(archiv, *chyba);
        return chyba;
    }
    return std::nullopt;
}

} // namespace JsonArchive
