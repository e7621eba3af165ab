#pragma once

#include "ArchiveFile.h"

#include "LintrelShared/records/MivoraSummary.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

/// The periodic summaries the phone sends, kept in "summaries-from-iphone.json"
/// newest first. A summary is replaced only by a higher revision of itself;
/// nothing here edits or removes one. Main thread only; synchronous.
class SouhrnyStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString potiz READ potiz NOTIFY potizChanged)

public:
    /// The file's content: {"schemaVersion": 1, "summaries": [...]}, dates in the archive coding.
    struct Archiv {
        std::int64_t schemaVersion = 1;
        std::vector<lintrel::MivoraSummary> summaries;
    };

    /// $XDG_DATA_HOME/Mivora.
    static QString defaultFolder();

    /// Loads "summaries-from-iphone.json" from `slozka`; writes nothing. A file
    /// that cannot be used is moved aside at once and `potiz` says where it went.
    explicit SouhrnyStore(const QString &slozka = defaultFolder(), QObject *parent = nullptr);

    /// Every stored summary, latest `createdAt` first.
    const std::vector<lintrel::MivoraSummary> &summaries() const { return m_summaries; }
    /// The last failure to save a summary, else the notice of an unusable file
    /// moved aside at start; empty when there is neither.
    QString potiz() const { return m_potiz; }
    QString soubor() const { return m_archiv.cesta(); }

    /// Stores a summary whose id is new or whose revision is higher than the
    /// stored one. True when this revision or a newer one is held; false when
    /// it could not be written (nothing changes then, `problem` says why).
    bool prijmoutZTelefonu(const lintrel::MivoraSummary &summary);

    /// Puts "title\n\nbody" on the clipboard.
    void kopirovat(const lintrel::MivoraSummary &summary) const;

Q_SIGNALS:
    void summariesChanged();
    void potizChanged();

private:
    void nacti();
    void nastavSummaries(std::vector<lintrel::MivoraSummary> summaries);
    void setPotiz(const QString &text);
    static void serad(std::vector<lintrel::MivoraSummary> &summaries);

    ArchiveFile m_archiv;
    std::vector<lintrel::MivoraSummary> m_summaries;
    QString m_potiz;
};
