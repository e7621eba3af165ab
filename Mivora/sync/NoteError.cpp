#include "NoteError.h"

namespace {

QString textPro(NoteError::Kind kind, const QString &detail)
{
    switch (kind) {
    case NoteError::Kind::missingData:
        return QStringLiteral("Poznámka musí mít název i obsah.");
    case NoteError::Kind::notFound:
        return QStringLiteral("Poznámku s tímto názvem jsem nenašel.");
    case NoteError::Kind::revisionLimit:
        return QStringLiteral("Poznámku už nejde dál měnit: došla čísla revizí.");
    case NoteError::Kind::writeFailed:
        return detail;
    }
    return detail;
}

} // namespace

NoteError::NoteError(Kind kind, QString detail)
    : m_kind(kind)
    , m_text(textPro(kind, detail))
    , m_utf8(m_text.toStdString())
{
}
