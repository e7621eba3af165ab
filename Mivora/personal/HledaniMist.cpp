/*
 * Place search object that owns its own QNetworkAccessManager, together with the service URL and
 * application version text given at construction.
 */
#include "HledaniMist.h"

#include "PersonalError.h"

#include <QNetworkAccessManager>

NominatimHledani::NominatimHledani(QUrl adresa, QString verzeAplikace)
    : m_adresa(std::move(adresa)), m_verze(std::move(verzeAplikace)), m_sit(std::make_unique<QNetworkAccessManager>())
{
}

// Defined here, where QNetworkAccessManager is a complete type, so the unique_ptr can destroy it.
NominatimHledani::~NominatimHledani() = default;

QCoro::Task<std::vector<HledaniMist::Misto>> NominatimHledani::hledej(QString dotaz)
{
    Q_UNUSED(dotaz);
    throw PersonalError(QStringLiteral("Nehotovo."));
    co_return {};
}

std::vector<HledaniMist::Misto> NominatimHledani::precti(const QByteArray &) { return {}; }
