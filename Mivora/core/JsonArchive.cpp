/*
 * Logs archive load and save problems under the "mivora.archiv" category, giving each archive's
 * path but never its content.
 */
#include "JsonArchive.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcArchivJson, "mivora.archiv")

namespace JsonArchive::detail {

// Only this helper changes the archive: after warning, it calls markUnusable on it.
void unusable(ArchiveFile &archiv, const QString &proc)
{
    qCWarning(lcArchivJson).noquote() << "archive" << archiv.cesta() << proc << "; it is not used";
    archiv.markUnusable();
}

void notEncoded(const ArchiveFile &archiv, const char *chyba)
{
    qCWarning(lcArchivJson) << "archive" << archiv.cesta() << "cannot be encoded:" << chyba;
}

void notWritten(const ArchiveFile &archiv, const QString &chyba)
{
    qCWarning(lcArchivJson) << "archive" << archiv.cesta() << "not written:" << chyba;
}

} // namespace JsonArchive::detail
