/*
 * Works out where one kind of personal data lives and whether the user allowed its use, keeping
 * both in shared QSettings under keys prefixed by the kind. root() prefers a stored absolute path
 * and otherwise falls back to a folder under the generic data location. read() combines the stored
 * grant flag with a live check of that folder. grant() validates or creates the folder and seeds
 * one collection when none exists, and only then writes the root and the flag, so any failing step
 * leaves the settings untouched. revoke() clears only the flag.
 */
#include "FolderAccess.h"

#include "SettingsValues.h"
#include "Vdir.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

FolderAccess::FolderAccess(std::shared_ptr<QSettings> settings, QString kind, QString defaultFolder,
                                 QString nazevKolekce)
    : m_settings(std::move(settings))
    , m_kind(std::move(kind))
    , m_vychoziSlozka(std::move(defaultFolder))
    , m_nazevKolekce(std::move(nazevKolekce))
{
}

QString FolderAccess::defaultRoot() const
{
    // For example, a data location of ~/.local/share and a default folder "calendars" give
    // ~/.local/share/Mivora/calendars.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Mivora/")
        + m_vychoziSlozka;
}

QString FolderAccess::root() const
{
    const QVariant ulozeno = m_settings->value(m_kind + QStringLiteral(".root"));
    // A stored value that is not a string counts as absent rather than being converted, so it
    // falls back to the default root like an empty one.
    const QString cesta = ulozeno.typeId() == QMetaType::QString ? ulozeno.toString().trimmed() : QString();
    // A relative path would depend on the folder the app was started from.
    if (cesta.isEmpty() || QDir::isRelativePath(cesta))
        return defaultRoot();
    // cleanPath folds "//" and ".." segments, so "/data//x/../cal" becomes "/data/cal"; grant()
    // relies on this when it compares the path with defaultRoot().
    return QDir::cleanPath(cesta);
}

bool FolderAccess::grantedByUser() const
{
    // A missing value, or one SettingsValues::boolean cannot read, yields false, so the status
    // stays notDetermined.
    return SettingsValues::boolean(m_settings->value(m_kind + QStringLiteral(".accessGranted"))).value_or(false);
}

FolderAccess::Stav FolderAccess::read() const
{
    if (!grantedByUser())
        return notDetermined;
    const QFileInfo info(root());
    // A directory also needs the execute bit to be entered and listed, so a folder that is only
    // readable reports denied.
    return info.isDir() && info.isReadable() && info.isExecutable() ? granted : denied;
}

std::optional<QString> FolderAccess::grant(const QString &novyKoren)
{
    // An empty or whitespace-only argument re-grants the current root instead of setting a new
    // one.
    const QString cesta = novyKoren.trimmed().isEmpty() ? root() : QDir::cleanPath(novyKoren.trimmed());
    if (QDir::isRelativePath(cesta))
        return QStringLiteral("Složka musí být zadaná celou cestou.");
    const QFileInfo info(cesta);
    // An existing file at the path is refused before anything is created or stored.
    if (info.exists() && !info.isDir())
        return QStringLiteral("„%1“ není složka.").arg(cesta);
    if (!info.exists()) {
        if (!QDir().mkpath(cesta))
            return QStringLiteral("Složku „%1“ se nepodařilo vytvořit.").arg(cesta);
        // Only a newly created folder is restricted to the owner, and only the last folder of the
        // path; an existing folder keeps its permissions.
        QFile::setPermissions(cesta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // An empty root gets one collection, so the first item has somewhere to go.
    if (Vdir::collections(cesta).empty()) {
        // If creating the collection fails, its message is returned before any setting is written,
        // although a folder made just above stays on disk.
        if (auto chyba = Vdir::createCollection(cesta, QStringLiteral("default"), m_nazevKolekce))
            return chyba;
    }
    // Only an explicitly given path changes the stored root. Choosing the default path removes the
    // key, so root() goes on computing the default instead of keeping a fixed copy of it.
    if (!novyKoren.trimmed().isEmpty()) {
        if (cesta == defaultRoot())
            m_settings->remove(m_kind + QStringLiteral(".root"));
        else
            m_settings->setValue(m_kind + QStringLiteral(".root"), cesta);
    }
    m_settings->setValue(m_kind + QStringLiteral(".accessGranted"), true);
    // sync() writes the change to storage now instead of at a later automatic save.
    m_settings->sync();
    return std::nullopt;
}

void FolderAccess::revoke()
{
    // The stored root and the files are left alone, so a later grant with empty text reuses the
    // same folder.
    m_settings->setValue(m_kind + QStringLiteral(".accessGranted"), false);
    m_settings->sync();
}
