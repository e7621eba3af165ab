/*
 * Searches vCard address books for contacts whose name words begin with every word of a query, and
 * turns each hit into a JSON record. find waits for folder access and then walks every .vcf file
 * of every collection under the root. A file whose stat fingerprint is unchanged is reused from
 * the Memory cache; any other file is read and parsed again. Each cached card keeps its folded
 * words, so matching needs no re-parsing. The cache is replaced whole at the end of each search,
 * and the static helpers record, matches and queryWords work without an instance.
 */
#include "MacContactsService.h"

#include "Localize.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"
#include "Vdir.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <set>

Q_LOGGING_CATEGORY(lcKontakty, "mivora.personal.kontakty")

using nlohmann::json;

namespace {

// An address book keeps one contact per file; a file this large is not one
// and is left out rather than read into memory.
constexpr qint64 s_largestFile = 4 * 1024 * 1024;
// Cards read from one file at most.
constexpr std::size_t s_nejviceKaret = 1000;

// What tells that a file changed since it was parsed. The inode catches a
// file replaced by a rename within the same clock tick.
struct Otisk {
    // Modification time in nanoseconds since the epoch, e.g. 10 s and 5 ns give 10'000'000'005.
    qint64 zmenenoNs = 0;
    qint64 size = 0;
    quint64 inode = 0;

    // All three fields must agree before a cached parse is reused.
    bool operator==(const Otisk &) const = default;
};

std::optional<Otisk> otiskSouboru(const QString &cesta)
{
    struct stat info {};
    // Anything stat cannot read, or that is not a regular file (a directory, a socket), yields no
    // fingerprint, and find skips it.
    if (::stat(QFile::encodeName(cesta).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Otisk{qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, qint64(info.st_size),
                 quint64(info.st_ino)};
}

// Names split into words at white space and punctuation ("Nováková-Svobodová",
// "Novák, Jiří", "J. R. R."), folded for matching.
QStringList slovaTextu(const QString &text)
{
    QStringList slova;
    QString slovo;
    // The text is folded before it is split, so separators are judged on the folded text. A run of
    // separators produces no empty word, so "Novák, Jiří" gives two words, not three.
    for (const QChar c : foldCaseAndDiacritics(text)) {
        if (c.isSpace() || c.isPunct()) {
            if (!slovo.isEmpty())
                slova.append(std::exchange(slovo, QString()));
        } else {
            slovo.append(c);
        }
    }
    if (!slovo.isEmpty())
        slova.append(slovo);
    return slova;
}

json texts(const QStringList &seznam)
{
    json pole = json::array();
    for (const QString &text : seznam)
        pole.push_back(text.toStdString());
    return pole;
}

} // namespace

// The parsed files keyed by path: the only state find carries from one call to the next.
struct MacContactsService::Memory {
    struct Karta {
        VCard vizitka;
        QStringList slova;
    };
    struct Soubor {
        Otisk otisk;
        QString nazev;
        std::vector<Karta> karty;
    };
    std::unordered_map<QString, Soubor> files;
};

MacContactsService::MacContactsService(std::shared_ptr<QSettings> settings, std::function<void(QUrl)> openFolder,
                                       QObject *parent)
    : PersonalService(settings,
                   FolderAccess(settings, QStringLiteral("contacts"), QStringLiteral("contacts"),
                                   QStringLiteral("Kontakty")),
                   std::move(openFolder), parent)
    , m_pamet(std::make_unique<Memory>())
{
}

MacContactsService::~MacContactsService() = default;

QString MacContactsService::statusText() const
{
    switch (authorizationStatus()) {
    case FolderAccess::notDetermined:
        return lokalizuj(QStringLiteral("Kontakty čekají na povolení"));
    case FolderAccess::restricted:
        return lokalizuj(QStringLiteral("Přístup ke kontaktům je systémem omezený"));
    case FolderAccess::denied:
        return lokalizuj(QStringLiteral("Přístup ke kontaktům byl zamítnut"));
    case FolderAccess::granted:
        return lokalizuj(QStringLiteral("Kontakty jsou připojené"));
    default:
        return lokalizuj(QStringLiteral("Stav kontaktů není známý"));
    }
}

QCoro::Task<json> MacContactsService::find(QString query, int limit)
{
    // The guard notices if the service is destroyed while requestAccess is pending; after that the
    // coroutine must not touch members.
    const QPointer<MacContactsService> zije(this);
    const bool granted = co_await requestAccess();
    if (!granted || !zije)
        throw PersonalServiceError(PersonalServiceError::Case::contactsAccess);

    json nalezene = json::array();
    const QStringList slovaDotazu = queryWords(query.trimmed());
    if (slovaDotazu.isEmpty())
        co_return nalezene;
    // For example, 0 becomes 1 and 25 becomes 10.
    const std::size_t nejvic = std::size_t(std::clamp(limit, 1, 10));

    // Every file is looked at, so the cache ends up holding exactly the files
    // there are; an unchanged one is not parsed again.
    std::unordered_map<QString, Memory::Soubor> files;
    files.reserve(m_pamet->files.size());
    // UIDs already returned in this call; cards without a UID are never deduplicated.
    std::set<QString> videneUid;
    for (const Collection &collections : Vdir::collections(root())) {
        for (const QString &cesta : Vdir::files(collections.cesta, QStringLiteral(".vcf"))) {
            const std::optional<Otisk> otisk = otiskSouboru(cesta);
            if (!otisk || otisk->size > s_largestFile)
                continue;
            Memory::Soubor soubor;
            if (auto stary = m_pamet->files.find(cesta);
                stary != m_pamet->files.end() && stary->second.otisk == *otisk) {
                // The cached entry is moved out, not copied, since the old map is discarded at the
                // end anyway.
                soubor = std::move(stary->second);
            } else {
                QFile f(cesta);
                if (!f.open(QIODevice::ReadOnly)) {
                    qCInfo(lcKontakty) << "contact file not readable:" << cesta;
                    // A file that cannot be opened is left out of the new cache as well, so the
                    // next search tries it again.
                    continue;
                }
                // Reading one byte past the limit catches a file that grew between the stat and
                // the read. Such a file is skipped and not cached.
                const QByteArray obsah = f.read(s_largestFile + 1);
                if (obsah.size() > s_largestFile)
                    continue;
                soubor.otisk = *otisk;
                soubor.nazev = QFileInfo(cesta).fileName();
                for (VCard &vizitka : VCard::read(obsah, s_nejviceKaret)) {
                    QStringList slova = slovaVizitky(vizitka);
                    soubor.karty.push_back({std::move(vizitka), std::move(slova)});
                }
            }
            for (const Memory::Karta &karta : soubor.karty) {
                // This is continue, not break: once the limit is reached the loop still visits
                // every card and file, so the whole cache is refreshed.
                if (std::size_t(nalezene.size()) >= nejvic || !matches(karta.slova, slovaDotazu))
                    continue;
                // One person kept in several address books is listed once.
                if (!karta.vizitka.uid.isEmpty() && !videneUid.insert(karta.vizitka.uid).second)
                    continue;
                // Without a UID the file name serves as the id.
                nalezene.push_back(record(karta.vizitka, karta.vizitka.uid.isEmpty() ? soubor.nazev : karta.vizitka.uid));
            }
            files.insert_or_assign(cesta, std::move(soubor));
        }
    }
    // Files that disappeared since the last call drop out of the cache here.
    m_pamet->files = std::move(files);
    co_return nalezene;
}

json MacContactsService::record(const VCard &vizitka, const QString &id)
{
    QStringList casti;
    // The given and family names are joined by one space, so "Jan" and "Novák" give "Jan Novák".
    // An empty part is skipped, so no stray space remains.
    for (const QString &cast : {vizitka.jmeno, vizitka.familyName}) {
        if (!cast.isEmpty())
            casti.append(cast);
    }
    QString jmeno = casti.join(QLatin1Char(' '));
    if (jmeno.isEmpty())
        jmeno = vizitka.organization;
    // A card may carry nothing but the formatted name.
    if (jmeno.isEmpty())
        jmeno = vizitka.fn;
    return json{
        {"id", id.toStdString()},
        {"name", jmeno.toStdString()},
        {"emails", texts(vizitka.emails)},
        {"phones", texts(vizitka.phones)},
    };
}

bool MacContactsService::matches(const VCard &vizitka, const QStringList &slovaDotazu)
{
    // Recomputes the card's words on every call; find uses the words stored in the cache instead.
    return matches(slovaVizitky(vizitka), slovaDotazu);
}

QStringList MacContactsService::queryWords(const QString &query)
{
    // Split like the names, so "Nováková-Svobodová" or "J." typed as one
    // word still meet the words of a name.
    return slovaTextu(query);
}

QStringList MacContactsService::slovaVizitky(const VCard &vizitka)
{
    QStringList slova;
    // Words of the formatted name and of the name parts may repeat; duplicates do not change the
    // prefix test.
    for (const QString &text : {vizitka.fn, vizitka.jmeno, vizitka.familyName, vizitka.organization})
        slova += slovaTextu(text);
    for (const QString &prezdivka : vizitka.nicknames)
        slova += slovaTextu(prezdivka);
    return slova;
}

bool MacContactsService::matches(const QStringList &slovaKarty, const QStringList &slovaDotazu)
{
    // Every query word must be a prefix of at least one card word. Card words {"jan","novak"}
    // match the query {"no","j"} but not {"nov","x"}. Word order does not matter, and two query
    // words may begin the same card word.
    return std::all_of(slovaDotazu.begin(), slovaDotazu.end(), [&](const QString &slovoDotazu) {
        return std::any_of(slovaKarty.begin(), slovaKarty.end(),
                           [&](const QString &slovo) { return slovo.startsWith(slovoDotazu); });
    });
}

