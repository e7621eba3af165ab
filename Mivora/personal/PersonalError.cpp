/*
 * Maps each PersonalServiceError case to the Czech sentence reported to the user. The error is
 * built with both its case and that text.
 */
#include "PersonalError.h"

QString PersonalServiceError::textFor(Case value)
{
    switch (value) {
    case Case::remindersAccess:
        return QStringLiteral("Mivora nemá přístup k připomínkám na tomto počítači. "
                              "Povol ho v okně Mivora: Integrace → Připomínky → Povolit.");
    case Case::contactsAccess:
        return QStringLiteral("Mivora nemá přístup ke kontaktům na tomto počítači. "
                              "Povol ho v okně Mivora: Integrace → Kontakty → Povolit.");
    case Case::noReminderList:
        return QStringLiteral("Na Macu není dostupný seznam připomínek pro zápis.");
    case Case::reminderNotFound:
        return QStringLiteral("Připomínku jsem nenašel.");
    case Case::locationNotFound:
        return QStringLiteral("Místo pro polohovou připomínku se nepodařilo najít.");
    }
    // Reached only for a value outside the listed enumerators, for example one cast from an
    // integer. The text is then empty.
    return {};
}

PersonalServiceError::PersonalServiceError(Case errorCase) : ErrorOf(errorCase, textFor(errorCase)) {}
