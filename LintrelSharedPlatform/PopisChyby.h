#pragma once

#include <QString>

#include <exception>

/// The text shown for an error that reaches the user through a link event: a
/// LintrelError's Czech user text, otherwise the error's own description.
/// Error descriptions in this code never carry keys, tokens or payload bytes.
QString popisChyby(const std::exception &chyba);
