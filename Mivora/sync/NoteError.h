#pragma once

#include "LintrelShared/base/UserFacingError.h"

#include <QString>

#include <exception>
#include <string>

/// The error of the notes tools. Its text is the Czech sentence the tool
/// dispatcher reports to the caller.
class NoteError : public std::exception, public lintrel::UserFacingError
{
public:
    enum class Kind {
        missingData,   ///< a title or body that is empty after trimming
        notFound,      ///< no live note has the title
        revisionLimit, ///< the note's revision is already the largest number
        writeFailed,   ///< the notes file could not be written; the detail says why
    };

    explicit NoteError(Kind kind, QString detail = {});

    Kind kind() const { return m_kind; }
    /// The user text.
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    Kind m_kind;
    QString m_text;
    std::string m_utf8;
};
