#include "StatePins.h"

#include "Paths.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel gives up a resolution after this many links (ELOOP): so does
// the user's agent, and every link met until then is pinned.
constexpr int s_hops = 40;

QString join(const QString &folder, const QString &name)
{
    return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

class Resolver
{
public:
    explicit Resolver(QList<StatePins::Name> *names) : m_names(names) {}

    // Resolves `path` the way the kernel does, from the root, and records
    // each name on the way. Where it ends when that is a folder reached
    // through a link, else empty.
    QString resolve(const QString &path)
    {
        QStringList pending = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString current = QStringLiteral("/"); // a folder, every link before it resolved
        bool throughLink = false;
        int hops = 0;
        while (!pending.isEmpty()) {
            const QString name = pending.takeFirst();
            if (name == QLatin1String("."))
                continue;
            if (name == QLatin1String("..")) {
                current = parentOf(current);
                continue;
            }
            const QString next = join(current, name);
            const QByteArray native = QFile::encodeName(next);
            struct stat info {};
            if (::lstat(native.constData(), &info) != 0) {
                if (errno == ENOENT) {
                    add(next, StatePins::Kind::Missing);
                } else {
                    // The folder cannot be looked into (no right to search
                    // it): what lies below it stays as it is, whole.
                    add(current, StatePins::Kind::End);
                }
                return {};
            }
            if (S_ISLNK(info.st_mode)) {
                add(next, StatePins::Kind::Link);
                char target[PATH_MAX];
                const ssize_t length = ::readlink(native.constData(), target, sizeof target);
                if (++hops > s_hops || length <= 0 || std::size_t(length) >= sizeof target)
                    return {};
                const QString text = QFile::decodeName(QByteArray(target, length));
                if (text.startsWith(QLatin1Char('/')))
                    current = QStringLiteral("/");
                pending = text.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
                throughLink = true;
                continue;
            }
            if (pending.isEmpty() || !S_ISDIR(info.st_mode)) {
                // (A file with more to come ends the way as well: ENOTDIR.)
                add(next, StatePins::Kind::End);
                return pending.isEmpty() && S_ISDIR(info.st_mode) && throughLink ? next : QString();
            }
            add(next, StatePins::Kind::Folder);
            current = next;
        }
        add(current, StatePins::Kind::End); // the root, or a way that ends in ".."
        return throughLink ? current : QString();
    }

private:
    void add(const QString &path, StatePins::Kind kind)
    {
        const StatePins::Name name{path, kind};
        if (!m_seen.contains(path + QLatin1Char('\n') + QString::number(int(kind)))) {
            m_seen.insert(path + QLatin1Char('\n') + QString::number(int(kind)));
            m_names->append(name);
        }
    }

    QList<StatePins::Name> *m_names;
    QSet<QString> m_seen;
};

} // namespace

bool StatePins::resolve(const QStringList &roots, const std::function<bool(const QString &)> &walk, qint64 limit,
                        QList<Name> *names, QString *tooLarge)
{
    Resolver resolver(names);
    QStringList folders; // where a way through a link ended, to look through
    QSet<QString> looked;
    const auto follow = [&](const QString &path) {
        const QString end = resolver.resolve(path);
        if (!end.isEmpty() && !looked.contains(end) && walk(end)) {
            looked.insert(end);
            folders.append(end);
        }
    };
    for (const QString &root : roots)
        follow(root);
    // Each folder read whole is looked through, without following a link,
    // for the links inside: each leads on as a way of its own.
    qint64 entries = 0;
    while (!folders.isEmpty()) {
        const QString top = folders.takeFirst();
        QStringList pending{top};
        while (!pending.isEmpty()) {
            const QString folder = pending.takeLast();
            DIR *dir = ::opendir(QFile::encodeName(folder).constData());
            if (!dir)
                continue;
            QStringList links;
            while (const dirent *entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                if (++entries > limit) {
                    ::closedir(dir);
                    if (tooLarge)
                        *tooLarge = top;
                    return false;
                }
                const QString path = join(folder, QFile::decodeName(entry->d_name));
                unsigned char type = entry->d_type;
                if (type == DT_UNKNOWN) {
                    struct stat info {};
                    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
                        continue;
                    type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
                }
                if (type == DT_LNK)
                    links.append(path);
                else if (type == DT_DIR)
                    pending.append(path);
            }
            ::closedir(dir);
            for (const QString &link : std::as_const(links))
                follow(link);
        }
    }
    return true;
}

QString StatePins::pin(const QList<Name> &names, Confinement::Permit &permit)
{
    const QString grant = permit.slozka;
    const auto inside = [&grant](const QString &path) { return path != grant && Paths::liesIn(path, grant); };
    QStringList readOnly;
    QStringList sealed;
    QStringList pinned;
    QString sealsGrant;
    for (const Name &name : names) {
        if (!inside(name.path))
            continue;
        const QString holder = parentOf(name.path);
        switch (name.kind) {
        case Kind::End:
            // The folder the run was given keeps taking new entries: what
            // ends there is pinned itself, and the agent's own sandbox for
            // its commands (Codex's) makes entries at its top.
            readOnly.append(name.path);
            if (holder != grant)
                sealed.append(holder);
            break;
        case Kind::Missing:
        case Kind::Link:
            if (name.kind == Kind::Missing)
                readOnly.append(name.path); // nor may it be made
            sealed.append(holder);
            if (holder == grant && sealsGrant.isEmpty())
                sealsGrant = name.path;
            break;
        case Kind::Folder:
            pinned.append(name.path);
            break;
        }
    }
    // Nothing inside what stays read-only whole needs more: it cannot
    // change, and a folder bound writable there would make it writable again.
    QStringList wholes = permit.readOnly + readOnly;
    const auto underReadOnly = [&wholes](const QString &path) {
        return std::any_of(wholes.begin(), wholes.end(),
                           [&path](const QString &whole) { return Paths::liesIn(path, whole); });
    };
    const auto addTo = [](QStringList &list, const QString &path) {
        if (!list.contains(path))
            list.append(path);
    };
    for (const QString &path : std::as_const(readOnly))
        addTo(permit.readOnly, path);
    for (const QString &path : std::as_const(sealed)) {
        if (!underReadOnly(path))
            addTo(permit.sealed, path);
    }
    for (const QString &path : std::as_const(pinned)) {
        if (!underReadOnly(path) && !permit.sealed.contains(path))
            addTo(permit.pinned, path);
    }
    return sealsGrant;
}
