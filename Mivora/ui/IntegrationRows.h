#pragma once

#include "LintrelShared/protocol/AgentStatus.h"

#include <QString>
#include <QVariantList>

#include <vector>

/// One row of the integrations card: the switch it shows, its status line,
/// whether the service is ready (green dot) and its action, if any.
struct IntegrationRow {
    QString sections;     // "Osobní data", "Nástroje Macu", "Vlastní aplikace" (keys)
    QString symbol;    // the row's icon
    QString nazev;     // title; a key when `translate`
    bool translate = true;
    QString toggle;  // the switch's property name on MacIntegrationSettings
    QString detail;    // pattern key, formatted with `argumenty`, or a text of a service
    QVariantList argumenty;
    bool detailIsKey = true;
    bool healthy = false;
    QString action;      // action title key; empty for none
    /// False for a road this computer cannot offer at all: the row shows
    /// its switch off and greyed, without a warning colour.
    bool available = true;

    bool operator==(const IntegrationRow &) const = default;
};

/// What a personal-data row reads of its service and its switch.
struct PersonalDataState {
    int status = 0; // the service's authorizationStatus (3: allowed)
    QString potiz;
    QString statusText;
    bool switchedOn = false;
    /// Whether the user granted the access here, whatever its folder's
    /// state now.
    bool grantedByUser = false;
};

/// What a row reads of a calendar, reminders or contacts service.
template<class Sluzba>
PersonalDataState personalDataState(const Sluzba &sluzba, bool switchedOn)
{
    return {sluzba.authorizationStatus(), sluzba.potiz(), sluzba.statusText(), switchedOn, sluzba.accessGranted()};
}

/// What the rows read, gathered so the decisions are plain functions.
struct IntegrationInput {
    int poznamky = 0;
    int slozky = 0;
    PersonalDataState calendar;
    /// The calendar service's enabledCalendarCount.
    int calendars = 0;
    PersonalDataState reminders;
    PersonalDataState contacts;
    lintrel::AgentStatus codex;
    lintrel::AgentStatus claude;
    /// Apple Mail: whether its scripting host exists here at all, the
    /// environment refresh's problem (empty for none), whether the mail app
    /// is usable, and how many accounts are enabled.
    bool mailHostAvailable = true;
    QString postaPotiz;
    bool postaDostupna = false;
    int mailAccountRows = 0;
    /// Direct mail: its complete accounts with a stored password, and the
    /// complete ones without one (a send through them would fail).
    int directAccounts = 0;
    int directAccountsWithoutPassword = 0;
    /// Web search: whether the phone has sent its OpenAI key.
    bool openAiKlic = false;
    /// Custom apps: how many are configured and how many tools they offer.
    int customApps = 0;
    int customTools = 0;
};

/// The twelve rows, in display order.
std::vector<IntegrationRow> integrationRows(const IntegrationInput &vstup);
