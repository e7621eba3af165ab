#include "SouboryBridge.h"

#include "Paths.h"
#include "Slozky.h"
#include "FileAccess.h"
#include "CredentialStoreIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using FileAccess::Fd;

namespace {

QString posledni(const QString &cesta)
{
    return QFileInfo(cesta).fileName();
}

QString systemovaChyba(int cislo)
{
    return QString::fromLocal8Bit(std::strerror(cislo));
}

// The allowed folder (resolved) that holds the resolved path, and the path
// relative to it.
struct Location {
    QString slozka;
    QByteArray relativni;
};

// A path as resolved for a request, and where it lies.
struct Resolved {
    QString cesta;
    Location kde;
};

// The first allowed folder that holds the resolved path, each folder resolved
// as it is now (a folder swapped for a link is judged by where it leads).
std::optional<Location> umisteni(const QString &cesta, const Slozky &slozky)
{
    for (const QString &povolena : slozky.povolene()) {
        const QString slozka = Paths::resolveLinks(povolena);
        if (!Paths::liesIn(cesta, slozka))
            continue;
        const qsizetype delka = slozka == QLatin1String("/") ? 1 : slozka.size() + 1;
        return Location{slozka, QFile::encodeName(cesta.mid(delka))};
    }
    return std::nullopt;
}

bool hasHiddenName(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part.startsWith(QLatin1Char('.')) && part != QLatin1String(".") && part != QLatin1String("..");
    });
}

// Whether a file written at `cesta` (resolved; `asNamed` as the phone named
// it) could run by itself later. Any hidden name on the way: the shell and
// session start-up files, git's folder and configuration, every tool's and
// agent's configuration (.claude, .codex, .mcp.json, .vscode, .envrc) and
// all of ~/.config and ~/.local; a list of names would always miss one. Then
// the configuration and data folders where they are not hidden (settings of
// every program, the desktop's autostart, URL handlers and services, this
// app's own settings and data), and this run's settings file wherever it is.
// Matched on the resolved path, so neither the allowed folder it was named
// through nor a link or ".." on the way changes the answer.
bool mohloBySeSpustit(const QString &cesta, const QString &asNamed, const Slozky &slozky)
{
    if (hasHiddenName(cesta) || hasHiddenName(asNamed))
        return true;
    const QString settingsFile = slozky.settings().fileName();
    const QString ownPlaces[] = {
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        QDir::isAbsolutePath(settingsFile) ? settingsFile : QString(),
    };
    for (const QString &place : ownPlaces) {
        if (!place.isEmpty() && Paths::liesIn(cesta, Paths::resolveLinks(place)))
            return true;
    }
    return false;
}

// Python runs these by itself at every start of an interpreter whose search
// path holds them: the import lines of every ".pth" file, and the modules
// sitecustomize and usercustomize in any form (source, compiled, extension
// or package folder). Anywhere, since a virtual environment's
// site-packages is an ordinary visible folder.
bool pythonRunsIt(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.last().endsWith(QLatin1String(".pth"), Qt::CaseInsensitive))
        return true;
    return std::any_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        for (const QLatin1String module : {QLatin1String("sitecustomize"), QLatin1String("usercustomize")}) {
            if (part.startsWith(module, Qt::CaseInsensitive)
                && (part.size() == module.size() || part.at(module.size()) == QLatin1Char('.')))
                return true;
        }
        return false;
    });
}

// What git looks for when it takes a folder for a repository: HEAD, objects/
// and refs/ (or a commondir that lends them, and the config, from another
// folder), plus the config whose core.worktree gives it a work tree and whose
// core.fsmonitor is a command `git status` runs; config.worktree is read as
// configuration too in a repository that asks for it. Git finds such a folder
// from any folder below it that is not a repository itself. Each entry
// counts only in the kind git uses (a config/ folder or a plain refs file,
// which is never executable, are ordinary project files), a link always.
struct GitEntry {
    const char *name;
    bool folder;
};
constexpr GitEntry s_gitEntries[] = {
    {"HEAD", false},      {"config", false}, {"config.worktree", false},
    {"commondir", false}, {"objects", true}, {"refs", true},
};

QByteArray below(const QByteArray &folder, const QByteArray &name)
{
    return folder.isEmpty() ? name : folder + '/' + name;
}

bool holdsGitEntry(int root, const QByteArray &folder, const GitEntry &entry)
{
    struct stat info {};
    if (::fstatat(root, below(folder, entry.name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode) == entry.folder;
}

// The folder (relative to `root`, the allowed folder) that creating
// `relative` would leave holding two or more of git's entries, the new one
// among them. Refusing the second one makes the order of writes irrelevant:
// a write adds at most one entry to any folder, and a repository needs
// three, and an existing one (a bare repository) takes no planted config.
// Names are compared without case, for file systems that ignore it.
std::optional<QByteArray> wouldBecomeGitDirectory(int root, const QByteArray &relative)
{
    const QList<QByteArray> parts = relative.split('/');
    QByteArray folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray path = below(folder, parts[i]);
        struct stat info {};
        if (::fstatat(root, path.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            folder = path;
            continue;
        }
        // The first entry the write creates; every folder below it is new.
        const bool createsFolder = i + 1 < parts.size();
        for (const GitEntry &entry : s_gitEntries) {
            if (parts[i].compare(entry.name, Qt::CaseInsensitive) != 0 || entry.folder != createsFolder)
                continue;
            for (const GitEntry &other : s_gitEntries) {
                if (&other != &entry && holdsGitEntry(root, folder, other))
                    return folder;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QString describe(SouboryBridge::Chyba::Case errorCase, const QString &text, int limitKB)
{
    switch (errorCase) {
    case SouboryBridge::Chyba::Case::mimoPovolene:
        return QStringLiteral("Cesta ") + text + QStringLiteral(" leží mimo povolené složky. Nesahám na ni.");
    case SouboryBridge::Chyba::Case::zakazanaCesta:
        return QStringLiteral("Na ") + text
               + QStringLiteral(" nesahám za žádných okolností — jsou to přihlašovací údaje.");
    case SouboryBridge::Chyba::Case::neniSoubor:
        return text + QStringLiteral(" není soubor.");
    case SouboryBridge::Chyba::Case::prilisVelky:
        return QStringLiteral("Soubor ") + text + QStringLiteral(" má přes ") + QString::number(limitKB)
               + QStringLiteral(" kB. Na čtení hlasem je to moc; řekni, co v něm hledat.");
    case SouboryBridge::Chyba::Case::uzExistuje:
        return QStringLiteral("Soubor ") + text
               + QStringLiteral(" už existuje. Přepsání musíš potvrdit — to zatím neumím.");
    case SouboryBridge::Chyba::Case::selhalo:
        return text;
    }
    return text;
}

} // namespace

SouboryBridge::Chyba::Chyba(Case errorCase, QString text, int limitKB)
    : ErrorOf(errorCase, describe(errorCase, text, limitKB).toStdString())
    , m_text(std::move(text))
    , m_limitKB(limitKB)
{}

QString SouboryBridge::Chyba::popis() const
{
    return describe(errorCase(), m_text, m_limitKB);
}

const QStringList &SouboryBridge::zakazaneCesty()
{
    static const QStringList s_fragmenty = {
        QStringLiteral("/Library/Keychains"),
        QStringLiteral("/.ssh"),
        QStringLiteral("/.aws"),
        QStringLiteral("/.gnupg"),
        QStringLiteral("/.config/gh"),
        QStringLiteral("/.docker/config.json"),
        QStringLiteral("/.netrc"),
        QStringLiteral("/.npmrc"),
        QStringLiteral("/.pypirc"),
        QStringLiteral("/.kube"),
        // The Linux homes of the same kinds of credentials, and our own settings.
        QStringLiteral("/.local/share/keyrings"),
        QStringLiteral("/.password-store"),
        QStringLiteral("/.git-credentials"),
        QStringLiteral("/.config/Mivora"),
        QStringLiteral("/.config/git/credentials"),
        QStringLiteral("/.local/share/kwalletd"),
        QStringLiteral("/.pgpass"),
        // Browser profiles: saved passwords, cookies and session tokens.
        QStringLiteral("/.mozilla"),
        QStringLiteral("/.config/google-chrome"),
        QStringLiteral("/.config/chromium"),
        // Logins of coding agents, cloud and developer tools: tokens that
        // act as the user. A fragment ending in a partial name also covers
        // its longer siblings (credentials and credentials.toml).
        QStringLiteral("/.codex/auth.json"),
        QStringLiteral("/.claude/.credentials.json"),
        QStringLiteral("/.config/gcloud"),
        QStringLiteral("/.azure"),
        QStringLiteral("/.cargo/credentials"),
        QStringLiteral("/.config/hub"),
        QStringLiteral("/.config/glab-cli"),
        QStringLiteral("/.terraform.d/credentials.tfrc.json"),
        QStringLiteral("/.pulumi/credentials.json"),
        QStringLiteral("/.vault-token"),
        QStringLiteral("/.gem/credentials"),
        QStringLiteral("/.config/containers/auth.json"),
        QStringLiteral("/.s3cfg"),
        // Shell and REPL histories: passwords and tokens typed or pasted
        // into commands.
        QStringLiteral("/.bash_history"),
        QStringLiteral("/.zsh_history"),
        QStringLiteral("/.zhistory"),
        QStringLiteral("/.histfile"),
        QStringLiteral("/.sh_history"),
        QStringLiteral("/.local/share/fish/fish_history"),
        QStringLiteral("/.python_history"),
        QStringLiteral("/.node_repl_history"),
        QStringLiteral("/.irb_history"),
        QStringLiteral("/.psql_history"),
        QStringLiteral("/.mysql_history"),
        QStringLiteral("/.sqlite_history"),
        QStringLiteral("/.rediscli_history"),
        QStringLiteral("/.history"),
        // IPython's folder: history.sqlite in each profile, and the startup
        // scripts beside it.
        QStringLiteral("/.ipython"),
        // Other mail clients' profiles and the mail tools' configurations
        // that hold account passwords ("/.mozilla" already covers
        // .mozilla-thunderbird, "/.mutt" .muttrc, "/.neomutt" .neomuttrc).
        QStringLiteral("/.thunderbird"),
        QStringLiteral("/.icedove"),
        QStringLiteral("/.local/share/evolution"),
        QStringLiteral("/.config/evolution"),
        QStringLiteral("/.claws-mail"),
        QStringLiteral("/.sylpheed"),
        QStringLiteral("/.local/share/akonadi"),
        QStringLiteral("/.config/akonadi"),
        QStringLiteral("/.local/share/geary"),
        QStringLiteral("/.config/geary"),
        QStringLiteral("/.config/aerc/accounts.conf"),
        QStringLiteral("/.mutt"),
        QStringLiteral("/.config/mutt"),
        QStringLiteral("/.neomutt"),
        QStringLiteral("/.config/neomutt"),
        QStringLiteral("/.msmtprc"),
        QStringLiteral("/.config/msmtp"),
        QStringLiteral("/.fetchmailrc"),
        QStringLiteral("/.mbsyncrc"),
        QStringLiteral("/.offlineimaprc"),
        QStringLiteral("/.pine-passfile"),
        QStringLiteral("/.balsa"),
        QStringLiteral("/.mailrc"),
    };
    return s_fragmenty;
}

const QStringList &SouboryBridge::agentState()
{
    // .claude.json before .claude, so the refusal names the file itself; a
    // partial name covers the longer siblings (.claude.json.backup).
    static const QStringList s_state = {
        QStringLiteral("/.codex"),
        QStringLiteral("/.claude.json"),
        QStringLiteral("/.claude"),
    };
    return s_state;
}

namespace {

void addPlaces(QStringList &names, const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (!QDir::isAbsolutePath(folder))
            continue;
        for (const QString &name : {Paths::standardize(folder), Paths::resolveLinks(folder)}) {
            // The root would refuse every path: no state is kept there.
            if (name != QLatin1String("/") && !names.contains(name))
                names.append(name);
        }
    }
}

struct StatePlaces {
    QMutex lock;
    QStringList own;   // the app's own environment's, each folder as named and as resolved
    QStringList names; // the own ones and those set
};

StatePlaces &statePlaces()
{
    static StatePlaces s_places;
    static const bool s_own = [] {
        const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
        addPlaces(s_places.own,
                  {own.value(QStringLiteral("CLAUDE_CONFIG_DIR")), own.value(QStringLiteral("CODEX_HOME"))});
        s_places.names = s_places.own;
        return true;
    }();
    Q_UNUSED(s_own)
    return s_places;
}

} // namespace

QStringList SouboryBridge::agentStatePlaces()
{
    StatePlaces &places = statePlaces();
    QMutexLocker lock(&places.lock);
    return places.names;
}

void SouboryBridge::setAgentStatePlaces(const QStringList &folders)
{
    StatePlaces &places = statePlaces();
    QStringList names = places.own; // (never changed after the first use)
    addPlaces(names, folders);
    QMutexLocker lock(&places.lock);
    places.names = std::move(names);
}

const QStringList &SouboryBridge::homeStores()
{
    static const QStringList s_stores = zakazaneCesty() + agentState();
    return s_stores;
}

QStringList SouboryBridge::homeNames()
{
    // Resolving the home costs a readlink per component, at every read:
    // kept while the home keeps its name.
    static QMutex s_lock;
    static QString s_home;
    static QStringList s_names;
    const QString home = QDir::homePath();
    QMutexLocker lock(&s_lock);
    if (home != s_home || s_names.isEmpty()) {
        s_home = home;
        const QString named = QDir::cleanPath(home);
        const QString resolved = Paths::resolveLinks(home);
        s_names = resolved == named ? QStringList{named} : QStringList{named, resolved};
    }
    return s_names;
}

QStringList SouboryBridge::appCacheNames()
{
    // Kept while the cache keeps its name, as the home's are.
    static QMutex s_lock;
    static QString s_place;
    static QStringList s_names;
    const QString place =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Mivora");
    QMutexLocker lock(&s_lock);
    if (place != s_place || s_names.isEmpty()) {
        s_place = place;
        s_names.clear();
        addPlaces(s_names, {place});
    }
    return s_names;
}

std::optional<QString> SouboryBridge::deniedFragment(const QString &cesta)
{
    if (auto byName = deniedByName(cesta))
        return byName;
    // A store kept elsewhere and linked into the home is the same store
    // under the name it has there.
    const QList<CredentialStoreIndex::Place> places = CredentialStoreIndex::shared().places(QDir::homePath());
    for (const CredentialStoreIndex::Place &place : places) {
        if (Paths::liesIn(cesta, place.path))
            return place.store;
    }
    return std::nullopt;
}

std::optional<QString> SouboryBridge::deniedByName(const QString &cesta)
{
    for (const QString &fragment : zakazaneCesty()) {
        if (cesta.contains(fragment))
            return fragment;
    }
    for (const QString &home : homeNames()) {
        if (home == QLatin1String("/") || !cesta.startsWith(home) || cesta.size() <= home.size()
            || cesta.at(home.size()) != QLatin1Char('/'))
            continue;
        const QStringView rest = QStringView(cesta).mid(home.size());
        for (const QString &state : agentState()) {
            if (rest.startsWith(state))
                return state;
        }
    }
    for (const QString &place : agentStatePlaces()) {
        if (Paths::liesIn(cesta, place))
            return place;
    }
    for (const QString &place : appCacheNames()) {
        if (Paths::liesIn(cesta, place))
            return place;
    }
    return std::nullopt;
}

namespace {

// Resolves the path once and finds its folder in the same pass: every
// resolution is a readlink per component, the largest cost of a small read.
Resolved vyresit(const QString &cesta, const std::optional<QString> &slozka, const Slozky &slozky)
{
    using Chyba = SouboryBridge::Chyba;
    QString text = cesta.trimmed();
    if (text.isEmpty())
        throw Chyba::selhalo(QStringLiteral("Chybí cesta k souboru."));
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        text = QDir::homePath() + text.mid(1);
    else if (text.startsWith(QLatin1Char('~')))
        // "~name" is another user's home, never one of this user's folders;
        // taken as a relative name it would land inside an allowed folder.
        throw Chyba::mimoPovolene(posledni(text));

    QString kandidat;
    if (QDir::isAbsolutePath(text)) {
        kandidat = text;
    } else {
        QStringList casti = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        std::optional<QString> zaklad;
        if (!casti.isEmpty()) {
            zaklad = slozky.najitSlozku(casti.first());
            if (zaklad)
                casti.removeFirst();
        }
        if (!zaklad)
            zaklad = slozky.najitSlozku(slozka);
        if (!zaklad) {
            if (slozky.povolene().isEmpty())
                throw Chyba::selhalo(QStringLiteral("Na Macu není povolená žádná složka."));
            throw Chyba::selhalo(QStringLiteral("Urči povolenou složku. Povolené: ") + slozky.nazvy().join(QStringLiteral(", "))
                                 + QLatin1Char('.'));
        }
        kandidat = *zaklad;
        for (const QString &cast : casti)
            kandidat += QLatin1Char('/') + cast;
    }
    QString vysledek = Paths::resolveLinks(kandidat);
    if (const auto fragment = SouboryBridge::deniedFragment(vysledek))
        throw Chyba::zakazanaCesta(*fragment);
    auto kde = umisteni(vysledek, slozky);
    if (!kde)
        throw Chyba::mimoPovolene(posledni(vysledek));
    return Resolved{std::move(vysledek), std::move(*kde)};
}

} // namespace

QString SouboryBridge::vyresitCestu(const QString &cesta, const std::optional<QString> &slozka, const Slozky &slozky)
{
    return vyresit(cesta, slozka, slozky).cesta;
}

std::string SouboryBridge::precist(const QString &cesta, const std::optional<QString> &slozka, const Slozky &slozky)
{
    const Resolved vyresena = vyresit(cesta, slozka, slozky);
    const QString nazev = posledni(vyresena.cesta);
    const Location &kde = vyresena.kde;
    if (kde.relativni.isEmpty())
        throw Chyba::neniSoubor(nazev);
    const Fd root = FileAccess::openFolder(QFile::encodeName(kde.slozka));
    // Non-blocking, so a FIFO can never stall the main thread; only regular
    // files are read, and never more than the limit plus one byte.
    const Fd soubor = root.valid()
        ? FileAccess::openBelow(root.get(), kde.relativni, O_RDONLY | O_NONBLOCK | O_NOCTTY)
        : Fd();
    if (!soubor.valid()) {
        if (errno == ELOOP || errno == EXDEV)
            throw Chyba::mimoPovolene(nazev);
        if (errno == ENOENT || errno == ENOTDIR)
            throw Chyba::neniSoubor(nazev);
        throw Chyba::selhalo(QStringLiteral("Soubor ") + nazev + QStringLiteral(" se nepodařilo přečíst."));
    }
    // One look tells what the file is and, should it have a second name,
    // which file it is, with its birth where the file system tells: a
    // number a store's file freed and this file took is then told apart at
    // once.
    struct stat info {};
    std::optional<CredentialStoreIndex::Identity> identity;
    struct statx details {};
    if (::statx(soubor.get(), "", AT_EMPTY_PATH, CredentialStoreIndex::Identity::s_fields | STATX_NLINK | STATX_SIZE,
                &details)
        == 0) {
        info.st_mode = details.stx_mode;
        info.st_nlink = details.stx_nlink;
        info.st_size = static_cast<off_t>(details.stx_size);
        identity = CredentialStoreIndex::Identity::of(details);
    } else if (::fstat(soubor.get(), &info) != 0) {
        throw Chyba::neniSoubor(nazev);
    }
    if (!S_ISREG(info.st_mode))
        throw Chyba::neniSoubor(nazev);
    // A hard link carries a credential file into an allowed folder, where
    // the deny list, which matches names, does not see it; so a file with a
    // second name is looked up among the stores' files by what it is. One
    // with a single name passed the deny list by that name.
    if (info.st_nlink > 1) {
        const auto found = CredentialStoreIndex::shared().find(
            QDir::homePath(), identity.value_or(CredentialStoreIndex::Identity::of(info)));
        if (found.store)
            throw Chyba::zakazanaCesta(*found.store);
        if (!found.checked)
            throw Chyba::selhalo(QStringLiteral("Soubor ") + nazev
                                 + QStringLiteral(" má i jiný název a úložiště přihlašovacích údajů jsou příliš velká "
                                                  "na to, abych ověřil, že to není jeden z nich. Nečtu ho."));
    }
    if (info.st_size > s_readLimit)
        throw Chyba::prilisVelky(nazev, static_cast<int>(s_readLimit / 1024));
    // Room for the size the file has plus one byte, to notice one that grew;
    // more only when it did (files of /proc and the like report no size).
    std::string data(static_cast<std::size_t>(info.st_size) + 1, '\0');
    qint64 precteno = 0;
    while (true) {
        if (precteno == qint64(data.size())) {
            if (precteno > s_readLimit)
                break;
            data.resize(std::min<std::size_t>(data.size() * 2, s_readLimit + 1));
        }
        const ssize_t n = ::read(soubor.get(), data.data() + precteno, static_cast<size_t>(data.size() - precteno));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Chyba::selhalo(QStringLiteral("Soubor ") + nazev + QStringLiteral(" se nepodařilo přečíst."));
        if (n == 0)
            break;
        precteno += n;
    }
    if (precteno > s_readLimit) // grew since fstat
        throw Chyba::prilisVelky(nazev, static_cast<int>(s_readLimit / 1024));
    data.resize(static_cast<std::size_t>(precteno));
    if (QByteArrayView(data).isValidUtf8())
        return data;
    // Replacement characters placed by Qt's rules, as for every other text.
    return QString::fromUtf8(data).toStdString();
}

QString SouboryBridge::vytvorit(const QString &cesta, const QString &obsah, const std::optional<QString> &slozka,
                                const Slozky &slozky)
{
    const Resolved vyresena = vyresit(cesta, slozka, slozky);
    const QString nazev = posledni(vyresena.cesta);
    if (mohloBySeSpustit(vyresena.cesta, cesta.trimmed(), slozky))
        throw Chyba::selhalo(QStringLiteral("Cestu ") + cesta.trimmed()
                             + QStringLiteral(" nezapíšu: obsah by se mohl sám spustit."));
    if (pythonRunsIt(vyresena.cesta))
        throw Chyba::selhalo(QStringLiteral("Cestu ") + cesta.trimmed()
                             + QStringLiteral(" nezapíšu: takový soubor Python sám spouští při startu."));
    const Location &kde = vyresena.kde;
    if (kde.relativni.isEmpty())
        throw Chyba::uzExistuje(nazev);
    const Fd root = FileAccess::openFolder(QFile::encodeName(kde.slozka));
    const qsizetype lomitko = kde.relativni.lastIndexOf('/');
    const QByteArray rodic = lomitko < 0 ? QByteArray() : kde.relativni.left(lomitko);
    const QByteArray list = kde.relativni.mid(lomitko + 1);
    auto selhani = [](int cislo) { return Chyba::selhalo(QStringLiteral("Zápis selhal: ") + systemovaChyba(cislo)); };
    if (!root.valid())
        throw selhani(errno);
    if (const auto repository = wouldBecomeGitDirectory(root.get(), kde.relativni)) {
        const QString folderName = posledni(
            repository->isEmpty() ? kde.slozka : kde.slozka + QLatin1Char('/') + QFile::decodeName(*repository));
        throw Chyba::selhalo(QStringLiteral("Cestu ") + cesta.trimmed() + QStringLiteral(" nezapíšu: složka ")
                             + folderName
                             + QStringLiteral(" by se stala repozitářem gitu a git by v ní mohl spouštět příkazy."));
    }
    const Fd slozkaFd = FileAccess::createFolders(root.get(), rodic);
    // A link on the way is an escape; a file where a folder should be is an
    // ordinary failure of the write.
    if (!slozkaFd.valid())
        throw errno == ELOOP || errno == EXDEV ? Chyba::mimoPovolene(nazev) : selhani(errno);
    // O_EXCL|O_NOFOLLOW: never replaces anything, not even a dangling link.
    const Fd soubor = FileAccess::openBelow(slozkaFd.get(), list, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (!soubor.valid()) {
        if (errno == EEXIST)
            throw Chyba::uzExistuje(nazev);
        if (errno == ELOOP || errno == EXDEV)
            throw Chyba::mimoPovolene(nazev);
        throw selhani(errno);
    }
    const QByteArray data = obsah.toUtf8();
    qsizetype zapsano = 0;
    while (zapsano < data.size()) {
        const ssize_t n = ::write(soubor.get(), data.constData() + zapsano, static_cast<size_t>(data.size() - zapsano));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int cislo = n < 0 ? errno : EIO;
            ::unlinkat(slozkaFd.get(), list.constData(), 0); // no half-written file stays behind
            throw selhani(cislo);
        }
        zapsano += n;
    }
    return nazev;
}

namespace {

bool obsahujeBezVelikosti(const char *jmeno, const QByteArray &dotazAscii, const QString &dotaz)
{
    if (dotaz.isEmpty())
        return true;
    bool ascii = !dotazAscii.isEmpty();
    for (const char *c = jmeno; ascii && *c; ++c)
        ascii = static_cast<unsigned char>(*c) < 0x80;
    if (ascii) // fast path: byte-wise, ASCII case folding
        return ::strcasestr(jmeno, dotazAscii.constData()) != nullptr;
    return QFile::decodeName(jmeno).toLower().contains(dotaz);
}

// `skipped`: entries (relative to the searched folder) that are places
// the stores lead to; their names are not listed either.
void projit(int slozka, const QByteArray &prefix, const QByteArray &dotazAscii, const QString &dotaz, int limit,
            const QSet<QByteArray> &skipped, QStringList &nalezene)
{
    const int fd = ::openat(slozka, prefix.isEmpty() ? "." : prefix.constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *adresar = ::fdopendir(fd);
    if (!adresar) {
        ::close(fd);
        return;
    }
    while (nalezene.size() < limit) {
        const dirent *polozka = ::readdir(adresar);
        if (!polozka)
            break;
        if (polozka->d_name[0] == '.')
            continue; // hidden entries, "." and ".."
        const QByteArray relativni = prefix.isEmpty() ? QByteArray(polozka->d_name) : prefix + '/' + polozka->d_name;
        unsigned char typ = polozka->d_type;
        if (typ == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(slozka, relativni.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            typ = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (!skipped.isEmpty() && skipped.contains(relativni))
            continue;
        if (typ == DT_DIR)
            projit(slozka, relativni, dotazAscii, dotaz, limit, skipped, nalezene);
        else if (typ == DT_REG && obsahujeBezVelikosti(polozka->d_name, dotazAscii, dotaz))
            nalezene.append(QFile::decodeName(relativni));
    }
    ::closedir(adresar);
}

} // namespace

QStringList SouboryBridge::hledat(const std::optional<QString> &vzor, const std::optional<QString> &slozka,
                                  const Slozky &slozky, int limit)
{
    const auto nalezena = slozky.najitSlozku(slozka);
    if (!nalezena) {
        if (slozky.povolene().isEmpty())
            throw Chyba::selhalo(QStringLiteral("Na Macu není povolená žádná složka."));
        throw Chyba::selhalo(QStringLiteral("Neurčil jsi složku. Povolené: ") + slozky.nazvy().join(QStringLiteral(", "))
                             + QLatin1Char('.'));
    }
    // An allowed folder inside a store (the agents' state, say) lists
    // nothing of it: the names alone tell what is there.
    const QString resolved = Paths::resolveLinks(*nalezena);
    if (const auto fragment = deniedFragment(resolved))
        throw Chyba::zakazanaCesta(*fragment);
    QSet<QByteArray> skipped;
    for (const CredentialStoreIndex::Place &place : CredentialStoreIndex::shared().places(QDir::homePath())) {
        if (place.path != resolved && Paths::liesIn(place.path, resolved))
            skipped.insert(QFile::encodeName(place.path.mid(resolved == QLatin1String("/") ? 1 : resolved.size() + 1)));
    }
    for (const QString &place : agentStatePlaces() + appCacheNames()) {
        if (Paths::liesIn(place, resolved))
            skipped.insert(QFile::encodeName(place.mid(resolved == QLatin1String("/") ? 1 : resolved.size() + 1)));
    }
    QStringList nalezene;
    if (limit <= 0)
        return nalezene;
    const QString dotaz = vzor.value_or(QString()).toLower();
    bool ascii = true;
    for (const QChar c : dotaz)
        ascii = ascii && c.unicode() < 0x80;
    const QByteArray dotazAscii = ascii ? dotaz.toLatin1() : QByteArray();
    const Fd root(::open(QFile::encodeName(resolved).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.valid())
        projit(root.get(), QByteArray(), dotazAscii, dotaz, limit, skipped, nalezene);
    return nalezene;
}
