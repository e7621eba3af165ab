#pragma once

#include "LintrelShared/base/UserFacingError.h"

#include <QString>

#include <exception>
#include <string>

/// The error of the custom apps and of their JSON-RPC client: a case, its
/// detail (the HTTP status, the server's message) and the fixed Czech text
/// shown to the user.
class ServiceError : public std::exception, public lintrel::UserFacingError
{
public:
    enum class Case { http, server, missingName, invalidAddress, invalidResponse, authentication };

    static ServiceError http(int status);
    static ServiceError server(QString message);
    static ServiceError missingName() { return ServiceError(Case::missingName); }
    static ServiceError invalidAddress() { return ServiceError(Case::invalidAddress); }
    static ServiceError invalidResponse() { return ServiceError(Case::invalidResponse); }
    static ServiceError authentication() { return ServiceError(Case::authentication); }

    [[nodiscard]] Case value() const { return m_case; }
    /// The HTTP status of `http`, 0 otherwise.
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] const QString &localizedDescription() const { return m_text; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    explicit ServiceError(Case value, QString text = {}, int status = 0);

    Case m_case;
    int m_status = 0;
    QString m_text;
    std::string m_utf8;
};
