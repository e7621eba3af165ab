#pragma once

#include "SkupinaNastroju.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class MacIntegrationSettings;
class QSettings;

/// The web search tool. Offered while the web search switch is on and an
/// OpenAI key has arrived from the phone.
class NastrojeWebu : public SkupinaNastroju
{
public:
    /// The OpenAI key and the assistant's language code as they are now.
    struct Udaje {
        QString apiKey;
        QString languageCode;
    };
    using ZdrojUdaju = std::function<Udaje()>;

    /// `settings` names the OpenAI address; `dalsiCA` are extra trusted CAs
    /// for it, for tests only.
    NastrojeWebu(const MacIntegrationSettings &prepinace, std::shared_ptr<const QSettings> settings,
                 ZdrojUdaju udaje, QList<QSslCertificate> dalsiCA = {});

    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();

    [[nodiscard]] Misto misto() const override { return Misto::web; }
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> nabidka() const override;
    [[nodiscard]] bool obsluhuje(const std::string &nazev) const override;
    [[nodiscard]] QCoro::Task<Vysledek> proved(std::string nazev, nlohmann::json argumenty,
                                               std::string requestID) override;

private:
    [[nodiscard]] Udaje udaje() const;

    const MacIntegrationSettings &m_prepinace;
    const std::shared_ptr<const QSettings> m_settings;
    ZdrojUdaju m_udaje;
    QList<QSslCertificate> m_dalsiCA;
};
