/*
 * Keeps the notes in `m_vsechny`, tombstones included, and derives the sorted live list `m_notes`
 * from it. After each accepted change the whole archive is written through JsonArchive. Phone
 * notes are merged in `prijmoutZTelefonu`. Tool edits go through `vytvorit`, `upravit` and
 * `smazat`; they raise the revision, write, and on a failed write put back the previous state
 * before throwing NoteError. `prepocitat` runs only after a successful load or write, so `m_notes`
 * never shows an unsaved change. It emits notesChanged only when the live list really differs.
 */
#include "PoznamkyStore.h"

#include "NoteError.h"

#include "JsonArchive.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

using lintrel::MivoraNote;

nlohmann::json toJson(const PoznamkyStore::Archiv &archiv, const lintrel::JsonWriter &out)
{
    // These key names are the file's format, and `fromJson` reads the same two names back.
    return out.object().put("schemaVersion", archiv.schemaVersion).put("notes", archiv.notes).take();
}

PoznamkyStore::Archiv fromJson(const lintrel::JsonReader &in, std::type_identity<PoznamkyStore::Archiv>)
{
    return {in.field<std::int64_t>("schemaVersion"), in.field<std::vector<MivoraNote>>("notes")};
}

namespace {

// Titles are cut with firstGraphemes to this length, on create and on rename.
constexpr qsizetype s_delkaNazvu = 160;

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}


} // namespace

QString PoznamkyStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Mivora");
}

PoznamkyStore::PoznamkyStore(const QString &slozka, QObject *parent)
    : QObject(parent)
    , m_archiv(slozka + QStringLiteral("/notes-from-iphone.json"))
{
    // Loading happens in the constructor, so signals sent during it reach no listener; the first
    // `notes()` call already sees the loaded list.
    nacti();
}

void PoznamkyStore::nacti()
{
    std::optional<Archiv> archiv = JsonArchive::nacti<Archiv>(m_archiv);
    // When the archive cannot be read, the note lists stay empty.
    if (!archiv) {
        setAsideUnusable();
        return;
    }
    m_vsechny = std::move(archiv->notes);
    prepocitat();
}

std::optional<QString> PoznamkyStore::ulozit()
{
    // Every save writes the whole archive with the current schema version. The text is the error
    // used when a value cannot be encoded.
    if (auto chyba = JsonArchive::zapis(
            m_archiv, Archiv{JsonArchive::s_schemaVersion, m_vsechny},
            QStringLiteral("Poznámky nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit."))) {
        return chyba;
    }
    // A successful write replaces any earlier save failure in `potiz` with the archive's own
    // notice.
    setPotiz(m_archiv.unusableFileNotice());
    prepocitat();
    return std::nullopt;
}

void PoznamkyStore::setAsideUnusable()
{
    // Moved aside now rather than at the first write, so the user learns of
    // it at start, not when a later write replaces what cannot be read.
    if (m_archiv.awaitsSetAside())
        m_archiv.setAside();
    setPotiz(m_archiv.unusableFileNotice());
}

void PoznamkyStore::prepocitat()
{
    std::vector<MivoraNote> zive;
    std::copy_if(m_vsechny.begin(), m_vsechny.end(), std::back_inserter(zive),
                 [](const MivoraNote &n) { return !n.jeSmazana(); });
    // Newest first; stable_sort keeps stored order among notes with equal update times.
    std::stable_sort(zive.begin(), zive.end(),
                     [](const MivoraNote &a, const MivoraNote &b) { return a.updatedAt > b.updatedAt; });
    // Skipping an unchanged list avoids a signal, for example when a phone update only touches a
    // tombstone.
    if (zive == m_notes)
        return;
    m_notes = std::move(zive);
    Q_EMIT notesChanged();
}

void PoznamkyStore::setPotiz(const QString &text)
{
    if (text == m_potiz)
        return;
    m_potiz = text;
    Q_EMIT potizChanged();
}

bool PoznamkyStore::prijmoutZTelefonu(const MivoraNote &note)
{
    // The whole list is copied before each phone note so a failed write can restore it exactly.
    const auto puvodni = m_vsechny;
    const auto kde = std::find_if(m_vsechny.begin(), m_vsechny.end(), [&](const MivoraNote &n) { return n.id == note.id; });
    if (kde == m_vsechny.end()) {
        m_vsechny.push_back(note);
    } else if (note.revision < kde->revision) {
        return true;
    } else if (note.revision > kde->revision || note.updatedAt > kde->updatedAt) {
        *kde = note;
    } else {
        return true;
    }
    if (auto chyba = ulozit()) {
        // After a failed write the old notes return and the failure becomes `potiz`, so a caller
        // can show why.
        m_vsechny = puvodni;
        prepocitat();
        setPotiz(*chyba);
        return false;
    }
    return true;
}

std::vector<MivoraNote> PoznamkyStore::hledat(const QString &dotaz, std::int64_t limit) const
{
    const QString hledany = dotaz.trimmed();
    // The limit is clamped: 0 or a negative value gives 1, and 50 gives 20.
    const auto pocet = size_t(std::clamp<std::int64_t>(limit, 1, 20));
    std::vector<MivoraNote> vysledek;
    for (const auto &note : m_notes) {
        // Scanning stops once enough notes match. Because `m_notes` is newest first, the newest
        // matches are returned.
        if (vysledek.size() >= pocet)
            break;
        if (hledany.isEmpty() || text(note.title).contains(hledany, Qt::CaseInsensitive)
            || text(note.body).contains(hledany, Qt::CaseInsensitive))
            vysledek.push_back(note);
    }
    return vysledek;
}

MivoraNote PoznamkyStore::vytvorit(const QString &nazev, const QString &obsah)
{
    const QString titulek = nazev.trimmed();
    const QString telo = obsah.trimmed();
    if (titulek.isEmpty() || telo.isEmpty())
        throw NoteError(NoteError::Case::missingData);
    const lintrel::Date ted = m_clock();
    // A new note gets a random id, the same moment in both date fields and revision 1.
    MivoraNote note{lintrel::Uuid::random(), firstGraphemes(titulek, s_delkaNazvu).toStdString(), telo.toStdString(),
                    ted, ted, 1, std::nullopt};
    m_vsechny.push_back(note);
    if (auto chyba = ulozit()) {
        // Nothing half-done stays behind for a later write to persist.
        m_vsechny.pop_back();
        throw NoteError(NoteError::Case::writeFailed, *chyba);
    }
    // The callback runs only after a successful write, so nothing unsaved is sent to the phone.
    if (m_priZmene)
        m_priZmene(note);
    return note;
}

std::vector<MivoraNote>::iterator PoznamkyStore::najdiPodleNazvu(const QString &nazev)
{
    // Both sides are folded, so "nakup" finds "Nákup". The query is not trimmed. The first match
    // in stored order wins, not the newest.
    const QString hledany = foldCaseAndDiacritics(nazev);
    const auto kde = std::find_if(m_vsechny.begin(), m_vsechny.end(), [&](const MivoraNote &n) {
        return !n.jeSmazana() && foldCaseAndDiacritics(text(n.title)) == hledany;
    });
    if (kde == m_vsechny.end())
        throw NoteError(NoteError::Case::notFound);
    return kde;
}

MivoraNote PoznamkyStore::zmenitAUlozit(std::vector<MivoraNote>::iterator kde,
                                       const std::function<void(MivoraNote &)> &zmena)
{
    // The phone picks revisions, so one may already be the largest number;
    // wrapping to 0 would make every later change look older than this one.
    if (kde->revision == std::numeric_limits<std::uint64_t>::max())
        throw NoteError(NoteError::Case::revisionLimit);
    // The copy taken before the change is what a failed write restores.
    const MivoraNote puvodni = *kde;
    zmena(*kde);
    kde->revision += 1;
    const MivoraNote zmenena = *kde;
    if (auto chyba = ulozit()) {
        *kde = puvodni;
        throw NoteError(NoteError::Case::writeFailed, *chyba);
    }
    if (m_priZmene)
        m_priZmene(zmenena);
    return zmenena;
}

MivoraNote PoznamkyStore::upravit(const QString &nazev, const std::optional<QString> &novyNazev,
                                  const std::optional<QString> &novyObsah)
{
    const auto kde = najdiPodleNazvu(nazev);
    // Both new values are checked before either is applied.
    const std::optional<QString> titulek = novyNazev ? std::optional(novyNazev->trimmed()) : std::nullopt;
    const std::optional<QString> telo = novyObsah ? std::optional(novyObsah->trimmed()) : std::nullopt;
    if ((titulek && titulek->isEmpty()) || (telo && telo->isEmpty()))
        throw NoteError(NoteError::Case::missingData);
    const lintrel::Date ted = m_clock();
    return zmenitAUlozit(kde, [&](MivoraNote &n) {
        if (titulek)
            n.title = firstGraphemes(*titulek, s_delkaNazvu).toStdString();
        if (telo)
            n.body = telo->toStdString();
        n.updatedAt = ted;
    });
}

MivoraNote PoznamkyStore::smazat(const QString &nazev)
{
    const auto kde = najdiPodleNazvu(nazev);
    const lintrel::Date ted = m_clock();
    return zmenitAUlozit(kde, [&](MivoraNote &n) {
        // The note stays as a tombstone. The revision raised by `zmenitAUlozit` lets it win over
        // the older live copy under `prijmoutZTelefonu`'s rule.
        n.deletedAt = ted;
        n.updatedAt = ted;
    });
}

void PoznamkyStore::kopirovat(const MivoraNote &note) const
{
    // Without a clipboard, for example with no GUI application, nothing is copied.
    if (auto *schranka = QGuiApplication::clipboard())
        schranka->setText(text(note.title) + QStringLiteral("\n\n") + text(note.body));
}
