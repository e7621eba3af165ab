#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <vector>

/// The scripted mail application: every contact goes through one short
/// JavaScript-for-Automation script run by a scripting host program
/// (osascript on a Mac). Linux has no such host; its path is a setting, and
/// without the program the road is unavailable.
class MailBridge
{
public:
    /// The cases of Chyba.
    enum class ErrorCase { selhalo, nepovoleno, neodpovedel, appleMailBezUctu, nepodporovaneRozhrani };

    /// A failed script run; what() is the Czech text shown.
    class Chyba : public lintrel::ErrorOf<ErrorCase>
    {
    public:
        static Chyba selhalo(const QString &text);
        static Chyba nepovoleno();
        static Chyba neodpovedel();
        static Chyba appleMailBezUctu();
        static Chyba nepodporovaneRozhrani();

    private:
        Chyba(Case errorCase, std::string text) : ErrorOf(errorCase, std::move(text)) {}
    };

    /// One inbox message summary of the mail application.
    struct Zprava {
        QString id; ///< the application's own id; the mail tools prefix "apple:"
        QString ucet;
        QString slozka;
        QString od;
        QString predmet;
        QString datum;
        bool precteno = true;
        QString ukazka; ///< one line, no surrounding blanks
        bool operator==(const Zprava &) const = default;

        /// One record of a list script; a missing or mistyped field takes its
        /// fallback ("(bez předmětu)" for the subject, read for the flag).
        [[nodiscard]] static Zprava fromDictionary(const nlohmann::json &record);
    };

    static constexpr double s_limit = 45.0;
    /// The longest single program argument Linux accepts (MAX_ARG_STRLEN,
    /// 32 pages), less its terminating zero byte.
    static constexpr qsizetype s_maxScriptLength = 32 * 4096 - 1;
    /// What the road answers while the scripting host program is missing.
    static const QString s_unavailableText;

    /// `host`: the scripting host's path (the default is the Mac's).
    explicit MailBridge(QString host = QStringLiteral("/usr/bin/osascript"));

    [[nodiscard]] const QString &host() const { return m_host; }
    /// Whether the scripting host exists and can be run.
    [[nodiscard]] bool jeDostupny() const;

    /// Runs `body` with `params`; the script's last value as JSON. Throws
    /// Chyba, or the runner's start error when the host cannot be started.
    /// Parameters that cannot be written as JSON fail the call: running a
    /// send with none of its values would be worse than not running it.
    [[nodiscard]] QCoro::Task<nlohmann::json> runMailScript(QString body, nlohmann::json params,
                                                            double timeout = s_limit);
    [[nodiscard]] static Chyba chybaZVystupu(const QString &stderrText, bool timedOut);
    /// The complete script text: `PARAMS`, `body` as the inside of `main`,
    /// and the line that prints main's value as JSON. Throws Chyba.
    [[nodiscard]] static QString buildScript(const QString &body, const nlohmann::json &params);

    /// The result forms of runMailScript's value; anything else throws
    /// Chyba::selhalo("Mail vrátil něco, čemu nerozumím.").
    [[nodiscard]] static QString asText(const nlohmann::json &hodnota);
    [[nodiscard]] static QStringList asTexts(const nlohmann::json &hodnota);
    [[nodiscard]] static std::vector<nlohmann::json> asRecords(const nlohmann::json &hodnota);

    [[nodiscard]] QCoro::Task<std::vector<Zprava>> neprectene(std::optional<QString> ucet, int limit);
    [[nodiscard]] QCoro::Task<std::vector<Zprava>> hledat(QString dotaz, std::optional<QString> ucet, int limit);
    [[nodiscard]] QCoro::Task<QString> precist(QString id, std::optional<QStringList> ucty);
    /// Sends a message hidden from the window; "Odesláno." on success.
    /// `ucet` names the sending account (empty: Mail's own choice).
    [[nodiscard]] QCoro::Task<QString> send(QString komu, QString predmet, QString telo, QString ucet,
                                               double timeout = s_limit);
    /// Leaves the message open in Mail as a draft; "Koncept je otevřený v Mailu.".
    [[nodiscard]] QCoro::Task<QString> createDraft(QString komu, QString predmet, QString telo, QString ucet,
                                                       double timeout = s_limit);

    /// The shared script functions in front of every list, read, send and
    /// draft body: norm, najitUcet, najitDorucene, najitZpravu.
    [[nodiscard]] static const QString &pomocneFunkce();
    /// The whole account-list script (it needs none of the shared functions).
    [[nodiscard]] static const QString &accountsScript();
    [[nodiscard]] static const QString &listBody();
    [[nodiscard]] static const QString &readBody();
    [[nodiscard]] static const QString &skriptOdeslani();
    [[nodiscard]] static const QString &skriptKonceptu();

private:
    [[nodiscard]] QCoro::Task<std::vector<Zprava>> seznam(QString dotaz, std::optional<QString> ucet, int limit,
                                                          bool jenNeprectene);
    [[nodiscard]] QCoro::Task<QString> posta(QString telo, QString komu, QString predmet, QString text, QString ucet,
                                             double timeout);

    QString m_host;
};
