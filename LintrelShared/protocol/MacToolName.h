#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

/// The constant names of the Mac's own tools. "mac.terminal.cancel" and "mac.app.open"
/// belong to the shared vocabulary, but the Mac neither offers nor runs them.
namespace lintrel::MacToolName {

inline constexpr std::string_view status = "mac.status";
inline constexpr std::string_view codexRun = "mac.codex.run";
inline constexpr std::string_view codexCancel = "mac.codex.cancel";
inline constexpr std::string_view claudeRun = "mac.claude.run";
inline constexpr std::string_view claudeCancel = "mac.claude.cancel";
inline constexpr std::string_view agentRename = "mac.agent.rename";
inline constexpr std::string_view mailSearch = "mac.mail.search";
inline constexpr std::string_view mailRead = "mac.mail.read";
inline constexpr std::string_view mailCreateDraft = "mac.mail.createDraft";
inline constexpr std::string_view mailSend = "mac.mail.send";
inline constexpr std::string_view filesSearch = "mac.files.search";
inline constexpr std::string_view filesRead = "mac.files.read";
inline constexpr std::string_view filesWrite = "mac.files.write";
inline constexpr std::string_view terminalRun = "mac.terminal.run";
inline constexpr std::string_view terminalCancel = "mac.terminal.cancel";
inline constexpr std::string_view appOpen = "mac.app.open";
inline constexpr std::string_view calendarList = "mac.calendar.list";
inline constexpr std::string_view calendarCalendars = "mac.calendar.calendars";
inline constexpr std::string_view calendarCreate = "mac.calendar.create";
inline constexpr std::string_view calendarUpdate = "mac.calendar.update";
inline constexpr std::string_view calendarDelete = "mac.calendar.delete";
inline constexpr std::string_view notesSearch = "mac.notes.search";
inline constexpr std::string_view notesCreate = "mac.notes.create";
inline constexpr std::string_view notesUpdate = "mac.notes.update";
inline constexpr std::string_view notesDelete = "mac.notes.delete";
inline constexpr std::string_view remindersList = "mac.reminders.list";
inline constexpr std::string_view remindersCreate = "mac.reminders.create";
inline constexpr std::string_view remindersComplete = "mac.reminders.complete";
inline constexpr std::string_view contactsFind = "mac.contacts.find";
inline constexpr std::string_view webSearch = "mac.web.search";

/// All thirty names.
inline constexpr std::array<std::string_view, 30> vsechny = {
    status, codexRun, codexCancel, claudeRun, claudeCancel, agentRename, mailSearch, mailRead,
    mailCreateDraft, mailSend, filesSearch, filesRead, filesWrite, terminalRun, terminalCancel, appOpen,
    calendarList, calendarCalendars, calendarCreate, calendarUpdate, calendarDelete, notesSearch, notesCreate,
    notesUpdate, notesDelete, remindersList, remindersCreate, remindersComplete, contactsFind, webSearch,
};

/// Whether the text is one of the thirty names.
bool isKnown(std::string_view name);

/// The function-style form of any tool name: every "." replaced by "_".
std::string nazevFunkce(std::string_view name);

/// The tool name whose function-style form is exactly `funkce`; nothing for any text
/// outside the thirty names (custom-app tools included).
std::optional<std::string_view> puvodni(std::string_view funkce);

} // namespace lintrel::MacToolName
