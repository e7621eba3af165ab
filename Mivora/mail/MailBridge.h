#pragma once

#include "UserFacingError.h"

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
    /// A failed script run; what() is the Czech text shown.
    class Chyba : public std::exception, public lintrel::UserFacingError
    {
    public:
        enum class Druh { selhalo, nepovoleno, neodpovedel, appleMailBezUctu, nepodporovaneRozhrani };
        static Chyba selhalo(const QString &text);
        static Chyba nepovoleno();
        static Chyba neodpovedel();
        static Chyba appleMailBezUctu();
        static Chyba nepodporovaneRozhrani();
        [[nodiscard]] Druh druh() const { return m_druh; }
        [[nodiscard]] const char *what() const noexcept override { return m_text.c_str(); }

    private:
        Chyba(Druh druh, std::string text) : m_druh(druh), m_text(std::move(text)) {}
        Druh m_druh;
        std::string m_text;
    };

    /// One message summary of the mail application.
    struct Zprava {
        QString id; ///< "apple:" + the application's id
        QString ucet;
        QString od;
        QString predmet;
        QString datum;
        bool precteno = false;
        QString slozka;
        QString ukazka;
        bool operator==(const Zprava &) const = default;
    };

    static constexpr double s_limit = 45.0;

    /// `hostitel`: the scripting host's path (the default is the Mac's).
    explicit MailBridge(QString hostitel = QStringLiteral("/usr/bin/osascript"));

    [[nodiscard]] const QString &hostitel() const { return m_hostitel; }
    /// Whether the scripting host exists and can be run.
    [[nodiscard]] bool jeDostupny() const;

    /// Runs `body` with `params`; the script's last value as JSON. Throws Chyba.
    [[nodiscard]] QCoro::Task<nlohmann::json> runMailScript(QString body, nlohmann::json params,
                                                            double timeout = s_limit);
    [[nodiscard]] static Chyba chybaZVystupu(const QString &stderrText, bool timedOut);

    [[nodiscard]] QCoro::Task<std::vector<Zprava>> neprectene(std::optional<QString> ucet, int limit);
    [[nodiscard]] QCoro::Task<std::vector<Zprava>> hledat(QString dotaz, std::optional<QString> ucet, int limit);
    [[nodiscard]] QCoro::Task<QString> precist(QString id, std::optional<QStringList> ucty);
    /// The shared script functions in front of every list and read body.
    [[nodiscard]] static const QString &pomocneFunkce();

private:
    QString m_hostitel;
};
