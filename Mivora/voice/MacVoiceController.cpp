#include "MacVoiceController.h"

#include "JsonCoding.h"
#include "Lokalizuj.h"
#include "MacKeychain.h"
#include "PopisChyby.h"
#include "SettingsValues.h"
#include "TextHelpers.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>

using namespace lintrel;

Q_LOGGING_CATEGORY(lcHlas, "mivora.hlas")

namespace {

const QString s_klicApi = QStringLiteral("openai.apiKey");
const QString s_klicMist = QStringLiteral("companion.places");

} // namespace

const QStringList &MacVoiceController::supportedLanguages()
{
    static const QStringList s_jazyky{QStringLiteral("cs"), QStringLiteral("en"), QStringLiteral("de"),
                                      QStringLiteral("fr"), QStringLiteral("es")};
    return s_jazyky;
}

const QStringList &MacVoiceController::supportedVoices()
{
    static const QStringList s_hlasy{
        QStringLiteral("marin"), QStringLiteral("cedar"), QStringLiteral("alloy"),   QStringLiteral("ash"),
        QStringLiteral("ballad"), QStringLiteral("coral"), QStringLiteral("echo"),   QStringLiteral("sage"),
        QStringLiteral("shimmer"), QStringLiteral("verse")};
    return s_hlasy;
}

QString MacVoiceController::noPhoneText()
{
    return lokalizuj(QStringLiteral("Nejdřív bezpečně spáruj Mivora s iPhonem, na kterém je hlavní aplikace."));
}

QString MacVoiceController::noApiKeyText()
{
    return lokalizuj(QStringLiteral("Čekám na bezpečné předání OpenAI klíče z iPhonu."));
}

MacVoiceController::MacVoiceController(std::shared_ptr<QSettings> settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
    const QVariant ulozenyHlas = m_settings->value(QStringLiteral("voice.name"));
    setVoice(ulozenyHlas.isValid() ? ulozenyHlas.toString() : QStringLiteral("sage"));

    QString rezim = m_settings->value(QStringLiteral("app.language.mode")).toString();
    if (rezim != QLatin1String("phone") && !supportedLanguages().contains(rezim))
        rezim = QStringLiteral("phone");
    m_languageMode = rezim;

    QString kod = QStringLiteral("cs");
    const bool odTelefonu =
        SettingsValues::boolean(m_settings->value(QStringLiteral("app.language.receivedFromPhone"))).value_or(false);
    const QString ulozenyKod = m_settings->value(QStringLiteral("app.language")).toString();
    if (odTelefonu && supportedLanguages().contains(ulozenyKod))
        kod = ulozenyKod;
    if (supportedLanguages().contains(m_languageMode))
        kod = m_languageMode;
    m_languageCode = kod;
}

QCoro::Task<> MacVoiceController::nacti()
{
    QPointer<MacVoiceController> self(this);
    const std::optional<QString> klic = co_await MacKeychain::read(s_klicApi);
    if (!self)
        co_return;
    self->setApiKey(klic.value_or(QString()));

    const std::optional<QString> mista = co_await MacKeychain::read(s_klicMist);
    if (!self || !mista)
        co_return;
    try {
        self->m_places = decodeJson<std::vector<CompanionPlace>>(mista->toStdString(), DateCoding::wire);
        Q_EMIT self->placesChanged();
    } catch (const std::exception &) {
        // A damaged list keeps the empty one; the phone sends it again.
        qCWarning(lcHlas) << "stored places could not be read";
    }
}

QCoro::Task<> MacVoiceController::setApiKeyFromPhone(QString key)
{
    QPointer<MacVoiceController> self(this);
    const QString klic = key.trimmed();
    if (klic.isEmpty()) {
        co_await MacKeychain::deleteItem(s_klicApi);
        if (!self)
            co_return;
        self->setApiKey(QString());
        self->setCredentialProblem(noApiKeyText());
        co_return;
    }
    try {
        co_await MacKeychain::save(klic, s_klicApi);
    } catch (const std::exception &chyba) {
        if (self)
            self->setCredentialProblem(popisChyby(chyba));
        co_return;
    }
    if (!self)
        co_return;
    self->setApiKey(klic);
    self->setCredentialProblem(QString());
}

QCoro::Task<> MacVoiceController::applyPhonePreferences(CompanionPreferences preferences)
{
    QPointer<MacVoiceController> self(this);
    const QString jazyk = QString::fromStdString(preferences.language);
    if (supportedLanguages().contains(jazyk)) {
        m_settings->setValue(QStringLiteral("app.language.phone"), jazyk);
        m_settings->setValue(QStringLiteral("app.language.receivedFromPhone"), true);
        if (m_languageMode == QLatin1String("phone")) {
            m_settings->setValue(QStringLiteral("app.language"), jazyk);
            setLanguageCode(jazyk);
        }
    }
    const QString hlas = QString::fromStdString(preferences.voice);
    if (supportedVoices().contains(hlas))
        setVoice(hlas);
    if (!preferences.places)
        co_return;
    if (m_places != *preferences.places) {
        m_places = *preferences.places;
        Q_EMIT placesChanged();
    }
    try {
        const QString text = QString::fromStdString(encodeJson(*preferences.places, DateCoding::wire));
        co_await MacKeychain::save(text, s_klicMist);
    } catch (const std::exception &) {
        // The places still work for this run; only keeping them failed.
        qCWarning(lcHlas) << "places could not be kept in the keychain";
    }
}

void MacVoiceController::setLanguageMode(const QString &mode)
{
    if (mode != QLatin1String("phone") && !supportedLanguages().contains(mode))
        return;
    if (m_languageMode != mode) {
        m_languageMode = mode;
        Q_EMIT languageModeChanged();
    }
    m_settings->setValue(QStringLiteral("app.language.mode"), mode);
    QString kod = mode;
    if (mode == QLatin1String("phone")) {
        kod = m_settings->value(QStringLiteral("app.language.phone"), m_languageCode).toString();
        if (!supportedLanguages().contains(kod))
            kod = QStringLiteral("cs");
    }
    m_settings->setValue(QStringLiteral("app.language"), kod);
    setLanguageCode(kod);
}

std::optional<QString> MacVoiceController::placeNamed(const std::optional<QString> &text) const
{
    if (!text)
        return std::nullopt;
    const QString hledane = foldCaseAndDiacritics(*text);
    for (const CompanionPlace &misto : m_places) {
        if (foldCaseAndDiacritics(QString::fromStdString(misto.name)) == hledane)
            return QString::fromStdString(misto.address);
    }
    return *text;
}

void MacVoiceController::setCredentialProblem(QString text)
{
    if (m_credentialProblem == text)
        return;
    m_credentialProblem = std::move(text);
    Q_EMIT credentialProblemChanged();
}

void MacVoiceController::setVoice(QString voice)
{
    // Every assignment is written, changed or not.
    m_settings->setValue(QStringLiteral("voice.name"), voice);
    if (m_voice == voice)
        return;
    m_voice = std::move(voice);
    Q_EMIT voiceChanged();
}

void MacVoiceController::setLanguageCode(QString code)
{
    if (m_languageCode == code)
        return;
    m_languageCode = std::move(code);
    Q_EMIT languageCodeChanged();
}

void MacVoiceController::setApiKey(QString key)
{
    if (m_apiKey == key)
        return;
    m_apiKey = std::move(key);
    Q_EMIT apiKeyChanged();
}
