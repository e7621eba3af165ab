#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// One JSON archive file of a store (notes, summaries).
///
/// A file that exists but cannot be loaded (unreadable, undecodable, another
/// schema version, perhaps written by a newer app) is never overwritten: the
/// first write moves it aside next to the archive, and when that is not
/// possible the write fails. Writes are atomic (the old or the new content,
/// never a mix). The file is the owner's only (0600), and so is every folder
/// the write creates for it (0700). Temporary files that earlier writes left
/// when their process was killed are removed when the archive is opened.
class ArchiveFile
{
public:
    /// `priponaOdlozeni` goes between the file name and the UTC time of a
    /// file moved aside ("notes.json.set-aside-20250301T080509Z").
    explicit ArchiveFile(QString cesta, QString priponaOdlozeni = QStringLiteral(".set-aside-"));

    const QString &cesta() const { return m_cesta; }

    /// The whole file; nothing when it does not exist or cannot be read (an
    /// existing but unreadable file is then marked to be moved aside).
    std::optional<QByteArray> read();
    /// The store could not use what `read` gave; move it aside before writing.
    void markUnusable() { m_odlozit = true; }
    bool awaitsSetAside() const { return m_odlozit; }

    /// Creates the folder, moves an unusable file aside when needed, then
    /// writes atomically. Returns the Czech error text on failure.
    std::optional<QString> zapis(const QByteArray &obsah);

    /// Where an unusable file was moved; empty when none was.
    const QString &setAsidePath() const { return m_setAsidePath; }

    /// Moves the file aside now (see `setAsidePath`); nothing to do when there is
    /// no file. Returns the Czech error text when it cannot be moved.
    std::optional<QString> setAside();

    /// What the user is to know of an unusable file, in Czech: where it was
    /// moved, or that it could not be moved; empty when there was none.
    [[nodiscard]] QString unusableFileNotice() const;

private:
    QString m_cesta;
    QString m_priponaOdlozeni;
    bool m_odlozit = false;
    QString m_setAsidePath;
};
