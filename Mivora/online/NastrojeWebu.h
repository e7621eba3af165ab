#pragma once

#include "ToolTableGroup.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class MacIntegrationSettings;
class QSettings;

/// The web search tool. Offered while the web search switch is on and an
/// OpenAI key has arrived from the phone; the key arrives through a callback,
/// so its changes are watched where the group is registered.
class NastrojeWebu : public ToolTableGroup<NastrojeWebu>
{
public:
    /// The OpenAI key and the assistant's language code as they are now.
    struct Credentials {
        QString apiKey;
        QString languageCode;
    };
    using CredentialSource = std::function<Credentials()>;

    /// `settings` names the OpenAI address; `extraCAs` are extra trusted CAs
    /// for it, for tests only.
    NastrojeWebu(const MacIntegrationSettings &switches, std::shared_ptr<const QSettings> settings,
                 CredentialSource udaje, QList<QSslCertificate> extraCAs = {});

    [[nodiscard]] static const std::vector<Entry> &table();

    [[nodiscard]] bool offersNow(std::string_view name) const override;
    void watchOffer(CatalogWatch &watch) const override;

private:
    [[nodiscard]] QCoro::Task<Outcome> search(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] Credentials udaje() const;

    const MacIntegrationSettings &m_switches;
    const std::shared_ptr<const QSettings> m_settings;
    CredentialSource m_udaje;
    QList<QSslCertificate> m_dalsiCA;
};
