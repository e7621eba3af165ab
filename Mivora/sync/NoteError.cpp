/*
 * Builds each NoteError's Czech sentence from its case and gives the same text to the ErrorOf base
 * and to `text()`.
 */
#include "NoteError.h"

namespace {

QString textPro(NoteError::Case errorCase, const QString &detail)
{
    switch (errorCase) {
    case NoteError::Case::missingData:
        return QStringLiteral("Poznámka musí mít název i obsah.");
    case NoteError::Case::notFound:
        return QStringLiteral("Poznámku s tímto názvem jsem nenašel.");
    case NoteError::Case::revisionLimit:
        return QStringLiteral("Poznámku už nejde dál měnit: došla čísla revizí.");
    case NoteError::Case::writeFailed:
        // writeFailed has no fixed sentence: the detail, the store's save error, is the whole
        // text.
        return detail;
    }
    return detail;
}

} // namespace

NoteError::NoteError(Case errorCase, QString detail)
    : ErrorOf(errorCase, textPro(errorCase, detail).toStdString())
    , m_text(textPro(errorCase, detail))
{
}
