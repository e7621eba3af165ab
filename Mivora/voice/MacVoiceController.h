#pragma once

#include "CompanionPlace.h"
#include "CompanionPreferences.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class QSettings;

/// The voice assistant as the rest of the app sees it. This half keeps the
/// voice settings and the credentials that arrive from the phone: the OpenAI
/// key (in the keychain), the voice, the language mode and code, and the
/// phone's named places. Observed values notify only when they change.
/// Main thread only.
class MacVoiceController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString credentialProblem READ credentialProblem NOTIFY credentialProblemChanged)
    Q_PROPERTY(QString voice READ voice NOTIFY voiceChanged)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageCodeChanged)
    Q_PROPERTY(QString languageMode READ languageMode NOTIFY languageModeChanged)
    Q_PROPERTY(bool hasApiKey READ hasApiKey NOTIFY apiKeyChanged)

public:
    /// The language codes the assistant and the texts support, in order.
    static const QStringList &supportedLanguages();
    /// The voices accepted from the phone, in order.
    static const QStringList &supportedVoices();

    /// Reads the settings at once; the keychain items follow in `nacti`.
    explicit MacVoiceController(std::shared_ptr<QSettings> settings, QObject *parent = nullptr);

    /// Loads the OpenAI key and the places from the keychain.
    [[nodiscard]] QCoro::Task<> nacti();

    [[nodiscard]] const QString &credentialProblem() const { return m_credentialProblem; }
    [[nodiscard]] const QString &voice() const { return m_voice; }
    [[nodiscard]] const QString &languageCode() const { return m_languageCode; }
    [[nodiscard]] const QString &languageMode() const { return m_languageMode; }
    /// The key received from the phone; empty when none. Never shown or logged.
    [[nodiscard]] const QString &apiKey() const { return m_apiKey; }
    [[nodiscard]] bool hasApiKey() const { return !m_apiKey.isEmpty(); }
    [[nodiscard]] const std::vector<lintrel::CompanionPlace> &places() const { return m_places; }

    /// Stores the phone's key (trimmed); a blank key removes the stored one.
    [[nodiscard]] QCoro::Task<> setApiKeyFromPhone(QString key);
    /// Applies the phone's language, voice and places.
    [[nodiscard]] QCoro::Task<> applyPhonePreferences(lintrel::CompanionPreferences preferences);
    /// "phone" or one supported code; anything else is ignored.
    Q_INVOKABLE void setLanguageMode(const QString &mode);
    /// The address of the place named `text` (case and diacritics ignored),
    /// the text itself when no place has that name, none for no text.
    [[nodiscard]] std::optional<QString> placeNamed(const std::optional<QString> &text) const;

    /// The no-phone and no-key problems, for the conversation half.
    static QString noPhoneText();
    static QString noApiKeyText();

Q_SIGNALS:
    void credentialProblemChanged();
    void voiceChanged();
    void languageCodeChanged();
    void languageModeChanged();
    void apiKeyChanged();
    void placesChanged();

private:
    void setCredentialProblem(QString text);
    void setVoice(QString voice);
    void setLanguageCode(QString code);
    void setApiKey(QString key);

    const std::shared_ptr<QSettings> m_settings;
    QString m_credentialProblem;
    QString m_voice;
    QString m_languageCode;
    QString m_languageMode;
    QString m_apiKey;
    std::vector<lintrel::CompanionPlace> m_places;
};
