#include "SouhrnyStore.h"

#include "JsonCoding.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSouhrny, "mivora.souhrny")

using lintrel::MivoraSummary;

nlohmann::json toJson(const SouhrnyStore::Archiv &archiv, const lintrel::JsonWriter &out)
{
    return out.object().put("schemaVersion", archiv.schemaVersion).put("summaries", archiv.summaries).take();
}

SouhrnyStore::Archiv fromJson(const lintrel::JsonReader &in, std::type_identity<SouhrnyStore::Archiv>)
{
    return {in.field<std::int64_t>("schemaVersion"), in.field<std::vector<MivoraSummary>>("summaries")};
}

QString SouhrnyStore::vychoziSlozka()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Mivora");
}

SouhrnyStore::SouhrnyStore(const QString &slozka, QObject *parent)
    : QObject(parent)
    , m_archiv(slozka + QStringLiteral("/summaries-from-iphone.json"))
{
    nacti();
}

void SouhrnyStore::serad(std::vector<MivoraSummary> &summaries)
{
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const MivoraSummary &a, const MivoraSummary &b) { return a.createdAt > b.createdAt; });
}

void SouhrnyStore::nacti()
{
    const auto obsah = m_archiv.precti();
    if (!obsah)
        return;
    try {
        const auto json = lintrel::parseJson(std::string_view(obsah->constData(), size_t(obsah->size())),
                                             lintrel::JsonLimits::localFile());
        auto archiv = lintrel::decodeJsonValue<Archiv>(json, lintrel::DateCoding::archive);
        if (archiv.schemaVersion != 1) {
            qCWarning(lcSouhrny) << "summaries archive" << m_archiv.cesta() << "has schema version"
                                 << archiv.schemaVersion << "; it stays unused and is moved aside on the next save";
            m_archiv.oznacNepouzitelny();
            return;
        }
        serad(archiv.summaries);
        nastavSummaries(std::move(archiv.summaries));
    } catch (const std::exception &e) {
        qCWarning(lcSouhrny) << "summaries archive" << m_archiv.cesta() << "cannot be decoded:" << e.what()
                             << "; it stays unused and is moved aside on the next save";
        m_archiv.oznacNepouzitelny();
    }
}

void SouhrnyStore::nastavSummaries(std::vector<MivoraSummary> summaries)
{
    if (summaries == m_summaries)
        return;
    m_summaries = std::move(summaries);
    Q_EMIT summariesChanged();
}

void SouhrnyStore::nastavProblem(const QString &text)
{
    if (text == m_problem)
        return;
    m_problem = text;
    Q_EMIT problemChanged();
}

bool SouhrnyStore::prijmoutZTelefonu(const MivoraSummary &summary)
{
    const auto kde = std::find_if(m_summaries.begin(), m_summaries.end(),
                                  [&](const MivoraSummary &s) { return s.id == summary.id; });
    if (kde != m_summaries.end() && kde->revision >= summary.revision)
        return true;

    // Merged into a copy, so a failed write leaves the held list untouched.
    auto nove = m_summaries;
    if (kde != m_summaries.end())
        nove[size_t(kde - m_summaries.begin())] = summary;
    else
        nove.push_back(summary);
    serad(nove);

    std::optional<QString> chyba;
    try {
        chyba = m_archiv.zapis(QByteArray::fromStdString(
            lintrel::encodeJson(Archiv{1, nove}, lintrel::DateCoding::archive)));
    } catch (const std::exception &e) {
        qCWarning(lcSouhrny) << "summaries cannot be encoded:" << e.what();
        chyba = QStringLiteral("Souhrny nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit.");
    }
    if (chyba) {
        qCWarning(lcSouhrny) << "summaries archive" << m_archiv.cesta() << "not written:" << *chyba;
        nastavProblem(*chyba);
        return false;
    }
    m_summaries = std::move(nove);
    Q_EMIT summariesChanged();
    nastavProblem({});
    return true;
}

void SouhrnyStore::kopirovat(const MivoraSummary &summary) const
{
    if (auto *schranka = QGuiApplication::clipboard())
        schranka->setText(QString::fromStdString(summary.title) + QStringLiteral("\n\n")
                          + QString::fromStdString(summary.body));
}
