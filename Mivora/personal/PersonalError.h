#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <QString>

#include <exception>
#include <string>

/// An error of the personal-data services whose text is the Czech sentence
/// the tool dispatcher reports to the caller. The services' own error types
/// derive from it; a file that cannot be read or written is reported with
/// this type directly, its text saying which and why.
class PersonalError : public std::exception, public lintrel::UserFacingError
{
public:
    explicit PersonalError(QString text) : m_text(std::move(text)), m_utf8(m_text.toStdString()) {}

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_text;
    std::string m_utf8;
};

/// The cases of PersonalServiceError.
enum class PersonalServiceErrorCase {
    remindersAccess,
    contactsAccess,
    noReminderList,
    reminderNotFound,
    locationNotFound
};

/// The errors of the reminders and contacts services.
class PersonalServiceError : public lintrel::ErrorOf<PersonalServiceErrorCase, PersonalError>
{
public:
    explicit PersonalServiceError(Case errorCase);
    [[nodiscard]] static QString textFor(Case errorCase);
};
