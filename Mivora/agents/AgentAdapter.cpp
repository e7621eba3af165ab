/*
 * Checks a session id against a fixed ASCII set, so a letter outside ASCII, such as "é", is
 * refused.
 */
#include "AgentAdapter.h"

bool AgentAdapter::isSafeSessionID(const QString &relace)
{
    // The size counts UTF-16 code units.
    if (relace.isEmpty() || relace.size() > 200 || relace.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar znak : relace) {
        const char16_t c = znak.unicode();
        const bool ascii = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!ascii && c != u'-' && c != u'_' && c != u'.' && c != u':')
            return false;
    }
    return true;
}
