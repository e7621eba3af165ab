#pragma once

#include "LintrelShared/base/UserFacingError.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <string>

class Slozky;

/// The phone's guarded access to files: one resolver for every path (credential
/// deny list, then containment in the allowed folders), reading text files,
/// creating new files without ever overwriting, and searching by name. File
/// operations run relative to an open descriptor of the allowed folder, so
/// nothing can lead them out of it between the check and the use.
class SouboryBridge
{
public:
    class Chyba : public std::exception, public lintrel::UserFacingError
    {
    public:
        enum class Kind { mimoPovolene, zakazanaCesta, neniSoubor, prilisVelky, uzExistuje, selhalo };

        Chyba(Kind kind, QString text, int limitKB = 0);
        Kind kind() const { return m_kind; }
        QString text() const { return m_text; } // the case's payload
        QString popis() const;                 // the complete Czech description
        const char *what() const noexcept override { return m_utf8.constData(); }

        static Chyba mimoPovolene(const QString &nazev) { return {Kind::mimoPovolene, nazev}; }
        static Chyba zakazanaCesta(const QString &fragment) { return {Kind::zakazanaCesta, fragment}; }
        static Chyba neniSoubor(const QString &nazev) { return {Kind::neniSoubor, nazev}; }
        static Chyba prilisVelky(const QString &nazev, int kb) { return {Kind::prilisVelky, nazev, kb}; }
        static Chyba uzExistuje(const QString &nazev) { return {Kind::uzExistuje, nazev}; }
        static Chyba selhalo(const QString &zprava) { return {Kind::selhalo, zprava}; }

    private:
        Kind m_kind;
        QString m_text;
        int m_limitKB;
        QByteArray m_utf8;
    };

    static constexpr qint64 s_limitCteni = 262144;

    /// Credential stores, refused wherever they appear in a resolved path.
    static const QStringList &zakazaneCesty();

    static QString vyresitCestu(const QString &cesta, const std::optional<QString> &slozka, const Slozky &slozky);
    /// The file's text as UTF-8, invalid sequences replaced by U+FFFD; the
    /// bytes go to the reply as they are read, with no detour through UTF-16.
    static std::string precist(const QString &cesta, const std::optional<QString> &slozka, const Slozky &slozky);
    static QString vytvorit(const QString &cesta, const QString &obsah, const std::optional<QString> &slozka,
                            const Slozky &slozky);
    static QStringList hledat(const std::optional<QString> &vzor, const std::optional<QString> &slozka,
                              const Slozky &slozky, int limit);
};
