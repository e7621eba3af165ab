#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <QString>

/// The cases of NoteError.
enum class NoteErrorCase {
    missingData,   ///< a title or body that is empty after trimming
    notFound,      ///< no live note has the title
    revisionLimit, ///< the note's revision is already the largest number
    writeFailed,   ///< the notes file could not be written; the detail says why
};

/// The error of the notes tools. Its text is the Czech sentence the tool
/// dispatcher reports to the caller.
class NoteError : public lintrel::ErrorOf<NoteErrorCase>
{
public:
    explicit NoteError(Case errorCase, QString detail = {});

    /// The user text.
    const QString &text() const { return m_text; }

private:
    QString m_text;
};
