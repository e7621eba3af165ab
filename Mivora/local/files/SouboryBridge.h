#pragma once

#include "LintrelShared/base/ErrorOf.h"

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
    /// The cases of Chyba.
    enum class ErrorCase { mimoPovolene, zakazanaCesta, neniSoubor, prilisVelky, uzExistuje, selhalo };

    class Chyba : public lintrel::ErrorOf<ErrorCase>
    {
    public:
        Chyba(Case errorCase, QString text, int limitKB = 0);
        QString text() const { return m_text; } // the case's payload
        QString popis() const;                  // the complete Czech description

        static Chyba mimoPovolene(const QString &nazev) { return {Case::mimoPovolene, nazev}; }
        static Chyba zakazanaCesta(const QString &fragment) { return {Case::zakazanaCesta, fragment}; }
        static Chyba neniSoubor(const QString &nazev) { return {Case::neniSoubor, nazev}; }
        static Chyba prilisVelky(const QString &nazev, int kb) { return {Case::prilisVelky, nazev, kb}; }
        static Chyba uzExistuje(const QString &nazev) { return {Case::uzExistuje, nazev}; }
        static Chyba selhalo(const QString &zprava) { return {Case::selhalo, zprava}; }

    private:
        QString m_text;
        int m_limitKB;
    };

    static constexpr qint64 s_readLimit = 262144;

    /// Credential stores, refused wherever they appear in a resolved path.
    static const QStringList &zakazaneCesty();
    /// The coding agents' whole state, refused where it lies in the home:
    /// their logins, settings, and session logs that hold every command's
    /// output, a printed login included. (A project's own .claude folder is
    /// not theirs.)
    static const QStringList &agentState();
    /// Where the user's environment keeps the agents' state instead
    /// (CLAUDE_CONFIG_DIR, CODEX_HOME, perhaps inside an allowed folder),
    /// refused wherever it lies, under its name and where it leads: the app's
    /// own environment's from the start, and those last set.
    static QStringList agentStatePlaces();
    /// Sets the folders agentStatePlaces() holds beside the app's own
    /// environment's, in place of those set before (the agents' runner sets
    /// those its environment and the login shell's name).
    static void setAgentStatePlaces(const QStringList &folders);
    /// Every entry refused where it lies in the home: the credential stores
    /// and the agents' state, each relative to the home.
    static const QStringList &homeStores();
    /// The entry of either list that a resolved path lies in: by its name,
    /// or in a place a store leads to through links (CredentialStoreIndex).
    static std::optional<QString> deniedFragment(const QString &cesta);
    /// The same by the name alone.
    static std::optional<QString> deniedByName(const QString &cesta);
    /// The home under the name it is given and resolved (one name when they
    /// are the same).
    static QStringList homeNames();
    /// The app's own cache folder, named and resolved: a running agent's
    /// copy of the session it resumes lies there (every command's output of
    /// that session), refused wherever the cache lies.
    static QStringList appCacheNames();

    static QString vyresitCestu(const QString &cesta, const std::optional<QString> &slozka, const Slozky &slozky);
    /// The file's text as UTF-8, invalid sequences replaced by U+FFFD; the
    /// bytes go to the reply as they are read, with no detour through UTF-16.
    static std::string precist(const QString &cesta, const std::optional<QString> &slozka, const Slozky &slozky);
    static QString vytvorit(const QString &cesta, const QString &obsah, const std::optional<QString> &slozka,
                            const Slozky &slozky);
    static QStringList hledat(const std::optional<QString> &vzor, const std::optional<QString> &slozka,
                              const Slozky &slozky, int limit);
};
