#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

/// One contact of a vCard 3.0 or 4.0 file, with the properties the contacts
/// lookup uses. Unknown properties are ignored; the file is never written.
struct VCard {
    QString uid;
    QString fn;
    /// N's family and given names.
    QString familyName;
    QString jmeno;
    QStringList nicknames;
    /// ORG's first component (the organization's name).
    QString organization;
    QStringList emails;
    QStringList phones;

    bool operator==(const VCard &) const = default;

    /// Reads every BEGIN:VCARD … END:VCARD of a file: unfolds continued
    /// lines, undoes the escapes, skips group prefixes and parameters. Input
    /// that is not a vCard gives no card; it never throws. Only the first
    /// `nejvic` cards are read.
    [[nodiscard]] static std::vector<VCard> read(const QByteArray &obsah, std::size_t nejvic = 1000);
};
