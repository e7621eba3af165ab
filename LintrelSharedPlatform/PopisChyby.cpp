/*
 * Turns an exception into display text: a LintrelError's description, else what() read as UTF-8.
 */
#include "PopisChyby.h"

#include "LintrelError.h"

QString popisChyby(const std::exception &chyba)
{
    if (const auto *lintrel = dynamic_cast<const lintrel::LintrelError *>(&chyba))
        return QString::fromStdString(lintrel->errorDescription());
    return QString::fromUtf8(chyba.what());
}
