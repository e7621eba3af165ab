/*
 * Maps an exception to the text a user sees. Our UserFacingError types show their own message; any
 * other exception is logged with its runtime type and replaced by the fallback.
 */
#include "LintrelSharedPlatform/common/ErrorText.h"

#include "LintrelShared/base/UserFacingError.h"

#include <QLoggingCategory>

#include <typeinfo>

Q_LOGGING_CATEGORY(lcErrors, "lintrel.errors")

QString describeError(const std::exception &chyba, const char *zaNeznamou)
{
    if (dynamic_cast<const lintrel::UserFacingError *>(&chyba))
        return QString::fromUtf8(chyba.what());
    qCWarning(lcErrors).nospace() << "unexpected " << typeid(chyba).name() << ": " << chyba.what();
    return QString::fromUtf8(zaNeznamou);
}
