#include "ArchiveFile.h"

#include "AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcArchiv, "mivora.archiv")

namespace {

// What the phone sent is the user's own: nobody else on the machine reads it.
constexpr QFileDevice::Permissions s_slozkaVlastnika =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Like mkpath, but every folder it creates is the owner's only; folders that
// already exist are left as they are.
bool vytvorSlozky(const QString &cesta)
{
    const QFileInfo info(cesta);
    if (info.isDir())
        return true;
    const QString rodic = info.absolutePath();
    if (rodic != info.absoluteFilePath() && !vytvorSlozky(rodic))
        return false;
    return QDir().mkdir(cesta, s_slozkaVlastnika) || QFileInfo(cesta).isDir();
}

} // namespace

ArchiveFile::ArchiveFile(QString cesta, QString priponaOdlozeni)
    : m_cesta(std::move(cesta)), m_priponaOdlozeni(std::move(priponaOdlozeni))
{
    // Left by an earlier run killed in the middle of a write.
    if (const int removed = AtomicFile::removeStaleTemporaries(m_cesta))
        qCWarning(lcArchiv) << "removed" << removed << "unfinished temporary files of" << m_cesta;
}

std::optional<QByteArray> ArchiveFile::read()
{
    QFile soubor(m_cesta);
    if (!soubor.exists())
        return std::nullopt;
    if (!soubor.open(QIODevice::ReadOnly)) {
        qCWarning(lcArchiv) << "archive" << m_cesta << "cannot be read:" << soubor.errorString();
        m_odlozit = true;
        return std::nullopt;
    }
    return soubor.readAll();
}

std::optional<QString> ArchiveFile::setAside()
{
    if (!QFileInfo::exists(m_cesta) && !QFileInfo(m_cesta).isSymLink()) {
        m_odlozit = false;
        return std::nullopt;
    }
    const QString razitko = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString cil = m_cesta + m_priponaOdlozeni + razitko;
    for (int i = 2; QFileInfo::exists(cil) || QFileInfo(cil).isSymLink(); ++i)
        cil = m_cesta + m_priponaOdlozeni + QStringLiteral("%1-%2").arg(razitko).arg(i);
    if (!QFile::rename(m_cesta, cil)) {
        return QStringLiteral("Soubor %1 nejde přečíst ani odložit stranou, proto ho nepřepíšu.")
            .arg(QFileInfo(m_cesta).fileName());
    }
    qCWarning(lcArchiv) << "unusable archive" << m_cesta << "moved aside to" << cil;
    m_setAsidePath = cil;
    m_odlozit = false;
    return std::nullopt;
}

QString ArchiveFile::unusableFileNotice() const
{
    const QString jmeno = QFileInfo(m_cesta).fileName();
    if (m_odlozit)
        return QStringLiteral("Soubor %1 nejde přečíst ani odložit stranou, proto ho nepřepíšu.").arg(jmeno);
    if (!m_setAsidePath.isEmpty())
        return QStringLiteral("Soubor %1 nejde přečíst, proto je odložený stranou jako %2.")
            .arg(jmeno, QFileInfo(m_setAsidePath).fileName());
    return {};
}

std::optional<QString> ArchiveFile::zapis(const QByteArray &obsah)
{
    const QFileInfo info(m_cesta);
    const QString jmeno = info.fileName();
    if (!vytvorSlozky(info.absolutePath()))
        return QStringLiteral("Složku pro soubor %1 nejde vytvořit.").arg(jmeno);
    if (m_odlozit) {
        if (auto chyba = setAside())
            return chyba;
    }
    if (auto chyba = AtomicFile::write(m_cesta, obsah, AtomicFile::Mode::OwnerOnly))
        return QStringLiteral("Soubor %1 nejde uložit: %2").arg(jmeno, chyba->reason());
    return std::nullopt;
}
