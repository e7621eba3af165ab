#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <QString>

#include <exception>
#include <string>

/// The cases of ServiceError.
enum class ServiceErrorCase { http, server, missingName, invalidAddress, invalidResponse, authentication };

/// The error of the custom apps and of their JSON-RPC client: a case, its
/// detail (the HTTP status, the server's message) and the fixed Czech text
/// shown to the user.
class ServiceError : public lintrel::ErrorOf<ServiceErrorCase>
{
public:
    static ServiceError http(int status);
    static ServiceError server(QString message);
    static ServiceError missingName() { return ServiceError(Case::missingName); }
    static ServiceError invalidAddress() { return ServiceError(Case::invalidAddress); }
    static ServiceError invalidResponse() { return ServiceError(Case::invalidResponse); }
    static ServiceError authentication() { return ServiceError(Case::authentication); }

    /// The HTTP status of `http`, 0 otherwise.
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] const QString &localizedDescription() const { return m_text; }

private:
    explicit ServiceError(Case errorCase, QString text = {}, int status = 0);

    int m_status = 0;
    QString m_text;
};
