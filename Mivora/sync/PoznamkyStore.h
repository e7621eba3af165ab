#pragma once

#include "ArchiveFile.h"

#include "LintrelShared/records/MivoraNote.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

/// The notes kept on this machine: notes the phone sends, merged by revision,
/// and notes searched, created, edited and deleted by the notes tools. Every
/// accepted change is written to "notes-from-iphone.json" at once; a change
/// made here is handed to `priZmene` so it can travel to the phone. Deleted
/// notes stay as tombstones. Main thread only; all operations are synchronous.
class PoznamkyStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString potiz READ potiz NOTIFY potizChanged)

public:
    /// The file's content: {"schemaVersion": 1, "notes": [...]}, dates in the archive coding.
    struct Archiv {
        std::int64_t schemaVersion = 1;
        std::vector<lintrel::MivoraNote> notes;
    };

    /// $XDG_DATA_HOME/Mivora.
    static QString defaultFolder();

    /// Loads "notes-from-iphone.json" from `slozka`. A file that cannot be
    /// used is moved aside at once and `potiz` says where it went.
    explicit PoznamkyStore(const QString &slozka = defaultFolder(), QObject *parent = nullptr);

    /// The live notes, latest `updatedAt` first (equal times in stored order).
    const std::vector<lintrel::MivoraNote> &notes() const { return m_notes; }
    /// Every note, tombstones included, in stored order.
    const std::vector<lintrel::MivoraNote> &vsechny() const { return m_vsechny; }
    /// The last failure to save a note from the phone, else the notice of an
    /// unusable file moved aside at start; empty when there is neither.
    QString potiz() const { return m_potiz; }
    QString soubor() const { return m_archiv.cesta(); }

    /// Called after a change made by the tools was written; never for phone notes.
    void setPriZmene(std::function<void(const lintrel::MivoraNote &)> callback) { m_priZmene = std::move(callback); }
    /// The clock of new notes and changes; the wall clock unless set.
    void setClock(std::function<lintrel::Date()> clock) { m_clock = std::move(clock); }

    /// Applies a note from the phone when it is new or newer (higher revision,
    /// or the same revision updated later). True when this note or a newer one
    /// is held; false when it could not be written (nothing changes then).
    bool prijmoutZTelefonu(const lintrel::MivoraNote &note);

    /// Live notes whose title, or else body, contains the trimmed query
    /// (case-insensitive); all for an empty query; at most `limit` clamped to 1...20.
    std::vector<lintrel::MivoraNote> hledat(const QString &dotaz, std::int64_t limit) const;

    /// Creates a note. Throws NoteError (missingData, writeFailed).
    lintrel::MivoraNote vytvorit(const QString &nazev, const QString &obsah);
    /// Edits the first live note with that title (case and diacritics ignored).
    /// Throws NoteError (notFound, missingData, revisionLimit, writeFailed);
    /// a failure changes nothing.
    lintrel::MivoraNote upravit(const QString &nazev, const std::optional<QString> &novyNazev,
                                const std::optional<QString> &novyObsah);
    /// Turns the first live note with that title into a tombstone. Throws like `upravit`.
    lintrel::MivoraNote smazat(const QString &nazev);

    /// Puts "title\n\nbody" on the clipboard.
    void kopirovat(const lintrel::MivoraNote &note) const;

Q_SIGNALS:
    void notesChanged();
    void potizChanged();

private:
    void nacti();
    void setAsideUnusable();
    std::optional<QString> ulozit();
    void prepocitat();
    void setPotiz(const QString &text);
    std::vector<lintrel::MivoraNote>::iterator najdiPodleNazvu(const QString &nazev);
    lintrel::MivoraNote zmenitAUlozit(std::vector<lintrel::MivoraNote>::iterator kde,
                                      const std::function<void(lintrel::MivoraNote &)> &zmena);

    ArchiveFile m_archiv;
    std::vector<lintrel::MivoraNote> m_vsechny;
    std::vector<lintrel::MivoraNote> m_notes;
    QString m_potiz;
    std::function<void(const lintrel::MivoraNote &)> m_priZmene;
    std::function<lintrel::Date()> m_clock = [] { return lintrel::Date::now(); };
};
