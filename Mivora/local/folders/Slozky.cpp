/*
 * Keeps the list of folders the user has allowed, restoring it from settings when constructed and
 * changing it through the chooser, addChosen and odebrat. Each allowed folder may carry a bookmark
 * record in m_zalozky. A folder known only by its stored path, whose record no longer resolves,
 * stays listed but sits in m_vyzadujiObnoveni until the user chooses it again. Every change goes
 * through nastavPovolene and nastavVyzadujiObnoveni, which emit only on a real change. It then
 * ends in ulozit, which writes the settings if they differ and calls priZmene.
 */
#include "Slozky.h"

#include "Paths.h"
#include "SettingsValues.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"
#include "FolderPicker.h"
#include "Bookmark.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcSlozky, "mivora.slozky")

namespace {

const QString s_klicPovolene = QStringLiteral("slozky.povolene");
const QString s_klicZalozky = QStringLiteral("slozky.bezpecnostniZalozky");

const QSet<QString> &aliasyPlochy()
{
    static const QSet<QString> s_aliasy = {
        QStringLiteral("desktop"),         QStringLiteral("plocha"),         QStringLiteral("na plose"),
        QStringLiteral("pracovni plocha"), QStringLiteral("desktop folder"),
    };
    return s_aliasy;
}

QString posledniSlozka(const QString &cesta)
{
    return cesta == QLatin1String("/") ? cesta : QFileInfo(cesta).fileName();
}

bool jeAdresar(const QString &cesta)
{
    const QFileInfo info(cesta);
    return info.exists() && info.isDir();
}

} // namespace

Slozky::Slozky(std::shared_ptr<QSettings> nastaveni, std::optional<QString> plocha, QObject *parent)
    : QObject(parent)
    , m_nastaveni(std::move(nastaveni))
    , m_plocha(plocha.value_or(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)))
{
    obnovit();
}

Slozky::~Slozky() = default;

QString Slozky::normalForm(const QString &nazev)
{
    // Trimming follows folding, so whitespace produced or exposed by the fold is removed too.
    return foldCaseAndDiacritics(nazev).trimmed().toLower();
}

// Folders whose bookmark still resolves are taken first, in stored order. Then come stored paths
// that exist as directories but had no usable bookmark; these are also put in the renewal set.
void Slozky::obnovit()
{
    QStringList povolene;
    const QByteArrayList bloby = SettingsValues::blobList(m_nastaveni->value(s_klicZalozky)).value_or(QByteArrayList());
    for (const QByteArray &blob : bloby) {
        const auto vyreseni = Bookmark::resolve(blob);
        if (!vyreseni)
            continue; // its folder may still come back by its stored path
        const QString cesta = Paths::standardize(vyreseni->cesta);
        if (!jeAdresar(cesta))
            continue;
        if (!povolene.contains(cesta))
            povolene.append(cesta);
        m_aktivniPristupy.insert(cesta, cesta);
        QByteArray ponechana = blob;
        // A stale record is replaced by a fresh one when create succeeds; otherwise the old blob
        // is kept as it was.
        if (vyreseni->stale) {
            if (const auto nova = Bookmark::create(cesta))
                ponechana = *nova;
        }
        m_zalozky.insert(cesta, ponechana);
    }
    QSet<QString> obnovit;
    for (const QString &ulozena : SettingsValues::textList(m_nastaveni->value(s_klicPovolene))) {
        if (ulozena.isEmpty())
            continue;
        const QString cesta = Paths::standardize(ulozena);
        if (jeAdresar(cesta) && !povolene.contains(cesta)) {
            povolene.append(cesta);
            obnovit.insert(cesta);
        }
    }
    nastavPovolene(povolene);
    nastavVyzadujiObnoveni(obnovit);
    // Saving here rewrites the settings only when renewed records or dropped folders changed them.
    ulozit();
}

QStringList Slozky::nazvy() const
{
    QStringList jmena;
    for (const QString &slozka : m_povolene)
        jmena.append(posledniSlozka(slozka));
    return jmena;
}

// A blank or absent name picks the folder only when exactly one is allowed. Otherwise the first
// allowed folder, in list order, whose normalised last component equals the normalised name wins.
// A desktop alias matches any folder jePlocha accepts.
std::optional<QString> Slozky::najitSlozku(const std::optional<QString> &nazev) const
{
    // Blank means nothing but spaces and tabs.
    bool prazdny = true;
    if (nazev) {
        for (const QChar c : *nazev) {
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
                prazdny = false;
                break;
            }
        }
    }
    if (prazdny)
        return m_povolene.size() == 1 ? std::optional<QString>(m_povolene.first()) : std::nullopt;
    const QString hledany = normalForm(*nazev);
    for (const QString &slozka : m_povolene) {
        if (normalForm(posledniSlozka(slozka)) == hledany)
            return slozka;
        // Checked per folder, so with "Projects" before "Desktop" the name "plocha" still reaches
        // the desktop folder.
        if (aliasyPlochy().contains(hledany) && jePlocha(slozka))
            return slozka;
    }
    return std::nullopt;
}

// Both sides are link-resolved, so a link to the configured desktop counts. Failing that, any
// folder whose last component normalises to "desktop" does.
bool Slozky::jePlocha(const QString &slozka) const
{
    const QString cesta = Paths::resolveLinks(slozka);
    if (!m_plocha.isEmpty() && Paths::resolveLinks(m_plocha) == cesta)
        return true;
    return normalForm(posledniSlozka(cesta)) == QLatin1String("desktop");
}

bool Slozky::obsahuje(const QString &cesta) const
{
    if (m_povolene.isEmpty())
        return false;
    // Resolving both sides means a link into an allowed folder is accepted, while a path under an
    // allowed folder that leads out through a link is not.
    const QString cil = Paths::resolveLinks(cesta);
    for (const QString &slozka : m_povolene) {
        if (Paths::liesIn(cil, Paths::resolveLinks(slozka)))
            return true;
    }
    return false;
}

QCoro::Task<void> Slozky::vybrat()
{
    setChybaOpravneni(std::nullopt);
    if (!m_pick)
        co_return;
    std::optional<QString> pocatek;
    // The chooser opens at one of the folders awaiting renewal; with several, QSet order decides
    // which.
    if (!m_vyzadujiObnoveni.isEmpty())
        pocatek = *m_vyzadujiObnoveni.cbegin();
    const auto pick = m_pick; // keeps the chooser alive while it is open
    // The await may outlive this object, so self is checked before touching members afterwards.
    QPointer<Slozky> self(this);
    const auto vybrane = co_await pick->pick(QStringLiteral("Povolit"),
                                               QStringLiteral("Vyber složky, ve kterých smí Mivora pracovat."), pocatek);
    if (!self || !vybrane)
        co_return;
    addChosen(*vybrane);
}

// Each chosen path is link-resolved before its record is made. A folder whose record cannot be
// made sets the error text, with a later failure overwriting an earlier one, and is left out. A
// success adds the folder, replaces its record and removes it from the renewal set.
void Slozky::addChosen(const QStringList &slozky)
{
    QStringList povolene = m_povolene;
    QSet<QString> obnovit = m_vyzadujiObnoveni;
    for (const QString &vybrana : slozky) {
        // Kept by its real location, so the stored path and the bookmark agree.
        const QString cesta = Paths::resolveLinks(vybrana);
        QString chyba;
        const auto zalozka = Bookmark::create(cesta, &chyba);
        if (!zalozka) {
            setChybaOpravneni(QStringLiteral("Oprávnění ke složce ") + posledniSlozka(cesta)
                        + QStringLiteral(" se nepodařilo uložit: ") + chyba);
            continue;
        }
        if (!povolene.contains(cesta))
            povolene.append(cesta);
        m_zalozky.insert(cesta, *zalozka);
        obnovit.remove(cesta);
        m_aktivniPristupy.insert(cesta, cesta);
    }
    nastavPovolene(povolene);
    nastavVyzadujiObnoveni(obnovit);
    ulozit();
}

void Slozky::odebrat(const QString &slozka)
{
    // Only standardised, not link-resolved, so the argument must match the stored string; a link
    // to an allowed folder removes nothing.
    const QString cesta = Paths::standardize(slozka);
    QStringList povolene = m_povolene;
    povolene.removeAll(cesta);
    QSet<QString> obnovit = m_vyzadujiObnoveni;
    obnovit.remove(cesta);
    m_zalozky.remove(cesta);
    m_aktivniPristupy.remove(cesta);
    nastavPovolene(povolene);
    nastavVyzadujiObnoveni(obnovit);
    ulozit();
}

void Slozky::ulozit()
{
    // What is stored already is not written again: a start that restores
    // the folders unchanged leaves the settings file alone.
    const QByteArrayList bookmarks = m_zalozky.values();
    // The records are compared in QMap key order, sorted by path, which can differ from
    // m_povolene's order.
    const bool unchanged =
        SettingsValues::textList(m_nastaveni->value(s_klicPovolene)) == m_povolene
        && SettingsValues::blobList(m_nastaveni->value(s_klicZalozky)).value_or(QByteArrayList()) == bookmarks;
    if (!unchanged) {
        m_nastaveni->setValue(s_klicPovolene, m_povolene);
        m_nastaveni->setValue(s_klicZalozky, SettingsValues::fromBlobList(bookmarks));
        m_nastaveni->sync();
        if (m_nastaveni->status() != QSettings::NoError)
            qCWarning(lcSlozky) << "could not save the allowed folders to" << m_nastaveni->fileName();
    }
    // Called even when nothing was written, so the callback runs after every restore and change.
    if (priZmene)
        priZmene();
}

void Slozky::nastavPovolene(QStringList povolene)
{
    if (povolene == m_povolene)
        return;
    m_povolene = std::move(povolene);
    Q_EMIT povoleneChanged();
}

void Slozky::nastavVyzadujiObnoveni(QSet<QString> mnozina)
{
    if (mnozina == m_vyzadujiObnoveni)
        return;
    m_vyzadujiObnoveni = std::move(mnozina);
    Q_EMIT vyzadujiObnoveniChanged();
}

void Slozky::setChybaOpravneni(std::optional<QString> chyba)
{
    if (chyba == m_chybaOpravneni)
        return;
    m_chybaOpravneni = std::move(chyba);
    Q_EMIT chybaOpravneniChanged();
}
