/*
 * Keeps the summaries the phone sends in one JSON archive file and holds them in memory newest
 * first. The constructor loads the file through nacti, which sorts the list and publishes it.
 * prijmoutZTelefonu merges an incoming summary into a copy by id and revision, writes the copy,
 * and only after a successful write adopts it and emits summariesChanged. The problem text changes
 * only through setPotiz, so potizChanged fires only when the text really differs.
 */
#include "SouhrnyStore.h"

#include "JsonArchive.h"
#include "LintrelShared/coding/JsonCoding.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStandardPaths>

#include <algorithm>

using lintrel::MivoraSummary;

nlohmann::json toJson(const SouhrnyStore::Archiv &archiv, const lintrel::JsonWriter &out)
{
    return out.object().put("schemaVersion", archiv.schemaVersion).put("summaries", archiv.summaries).take();
}

SouhrnyStore::Archiv fromJson(const lintrel::JsonReader &in, std::type_identity<SouhrnyStore::Archiv>)
{
    // The braces follow Archiv's member order, schemaVersion first and summaries second, matching
    // the keys toJson writes.
    return {in.field<std::int64_t>("schemaVersion"), in.field<std::vector<MivoraSummary>>("summaries")};
}

QString SouhrnyStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Mivora");
}

SouhrnyStore::SouhrnyStore(const QString &slozka, QObject *parent)
    : QObject(parent)
    , m_archiv(slozka + QStringLiteral("/summaries-from-iphone.json"))
{
    // Loading runs inside the constructor, so any summariesChanged or potizChanged it emits
    // reaches no receiver yet; callers read summaries() and potiz() after construction instead.
    nacti();
}

void SouhrnyStore::serad(std::vector<MivoraSummary> &summaries)
{
    // The comparison with > puts the later createdAt first. A stable sort keeps summaries with
    // equal createdAt in their previous order, so sorting again after a merge does not reshuffle
    // them.
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const MivoraSummary &a, const MivoraSummary &b) { return a.createdAt > b.createdAt; });
}

void SouhrnyStore::nacti()
{
    std::optional<Archiv> archiv = JsonArchive::nacti<Archiv>(m_archiv);
    if (!archiv) {
        // Moved aside now rather than at the first write, so the user learns
        // of it at start, not when a later write replaces what cannot be read.
        if (m_archiv.awaitsSetAside())
            m_archiv.setAside();
        setPotiz(m_archiv.unusableFileNotice());
        return;
    }
    // The file's order is not relied on; the list is sorted here so summaries() is newest first
    // from the start.
    serad(archiv->summaries);
    nastavSummaries(std::move(archiv->summaries));
}

void SouhrnyStore::nastavSummaries(std::vector<MivoraSummary> summaries)
{
    // An equal list emits nothing.
    if (summaries == m_summaries)
        return;
    m_summaries = std::move(summaries);
    Q_EMIT summariesChanged();
}

void SouhrnyStore::setPotiz(const QString &text)
{
    if (text == m_potiz)
        return;
    m_potiz = text;
    Q_EMIT potizChanged();
}

bool SouhrnyStore::prijmoutZTelefonu(const MivoraSummary &summary)
{
    const auto kde = std::find_if(m_summaries.begin(), m_summaries.end(),
                                  [&](const MivoraSummary &s) { return s.id == summary.id; });
    // A revision equal to or lower than the stored one counts as already held. For example, with
    // revision 3 stored, an incoming 3 or 2 returns true and nothing is written.
    if (kde != m_summaries.end() && kde->revision >= summary.revision)
        return true;

    // Merged into a copy, so a failed write leaves the held list untouched.
    auto nove = m_summaries;
    if (kde != m_summaries.end())
        nove[size_t(kde - m_summaries.begin())] = summary;
    else
        nove.push_back(summary);
    serad(nove);

    if (auto chyba = JsonArchive::zapis(
            m_archiv, Archiv{JsonArchive::s_schemaVersion, nove},
            QStringLiteral("Souhrny nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit."))) {
        setPotiz(*chyba);
        return false;
    }
    m_summaries = std::move(nove);
    Q_EMIT summariesChanged();
    // After a successful write, the problem text becomes whatever notice the archive gives now,
    // replacing any earlier write error.
    setPotiz(m_archiv.unusableFileNotice());
    return true;
}

void SouhrnyStore::kopirovat(const MivoraSummary &summary) const
{
    // Nothing is copied when there is no clipboard.
    if (auto *schranka = QGuiApplication::clipboard())
        schranka->setText(QString::fromStdString(summary.title) + QStringLiteral("\n\n")
                          + QString::fromStdString(summary.body));
}
