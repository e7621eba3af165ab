// Which OpenAI address the settings give: the key travels with every
// request, so only HTTPS, or plain HTTP to this machine, is taken.
#include "OpenAIService.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Address {
    const char *popis;
    std::optional<QString> nastaveno;
    QString zaklad;
    QString responses;
};

class OpenAIServiceAddress : public ::testing::TestWithParam<Address> {};

const QString s_vychozi = QStringLiteral("https://api.openai.com");
const QString s_vychoziResponses = QStringLiteral("https://api.openai.com/v1/responses");

} // namespace

TEST_P(OpenAIServiceAddress, TakesOnlyASafeAddress)
{
    QTemporaryDir slozka;
    QSettings settings(slozka.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    if (GetParam().nastaveno)
        settings.setValue(OpenAIService::s_addressKey, *GetParam().nastaveno);
    EXPECT_EQ(OpenAIService::baseURL(settings).toString(), GetParam().zaklad);
    EXPECT_EQ(OpenAIService::endpoint(settings, QStringLiteral("/v1/responses")).toString(), GetParam().responses);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenAIServiceAddress,
    ::testing::Values(
        Address{"Unset", std::nullopt, s_vychozi, s_vychoziResponses},
        Address{"HttpsCustom", QStringLiteral(" https://ai.example.com:8443 "), QStringLiteral("https://ai.example.com:8443"),
               QStringLiteral("https://ai.example.com:8443/v1/responses")},
        Address{"HttpsWithPath", QStringLiteral("https://gw.example.com/openai/"),
               QStringLiteral("https://gw.example.com/openai/"), QStringLiteral("https://gw.example.com/openai/v1/responses")},
        Address{"HttpLoopback", QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080"),
               QStringLiteral("http://127.0.0.1:8080/v1/responses")},
        Address{"HttpLocalhost", QStringLiteral("http://localhost:9"), QStringLiteral("http://localhost:9"),
               QStringLiteral("http://localhost:9/v1/responses")},
        Address{"HttpLoopbackV6", QStringLiteral("http://[::1]:9"), QStringLiteral("http://[::1]:9"),
               QStringLiteral("http://[::1]:9/v1/responses")},
        Address{"HttpRemoteRefused", QStringLiteral("http://api.openai.com"), s_vychozi, s_vychoziResponses},
        Address{"HttpLookalikeRefused", QStringLiteral("http://127.0.0.1.example.com"), s_vychozi, s_vychoziResponses},
        Address{"OtherScheme", QStringLiteral("ftp://api.example.com"), s_vychozi, s_vychoziResponses},
        Address{"Garbage", QStringLiteral("není adresa"), s_vychozi, s_vychoziResponses},
        Address{"Empty", QString(), s_vychozi, s_vychoziResponses},
        Address{"NoHost", QStringLiteral("https:///v1"), s_vychozi, s_vychoziResponses},
        Address{"UserInfo", QStringLiteral("https://user:heslo@ai.example.com"), s_vychozi, s_vychoziResponses},
        Address{"Query", QStringLiteral("https://ai.example.com/?key=1"), s_vychozi, s_vychoziResponses}),
    [](const auto &info) { return std::string(info.param.popis); });
