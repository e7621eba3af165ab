#pragma once

#include "LintrelShared/base/Date.h"
#include "LintrelShared/base/Uuid.h"
#include "LintrelShared/records/WorkItem.h"

#include <QString>

#include <cstdint>
#include <optional>

/// One coding-agent task the phone started on this computer, as the task
/// history keeps it. Fields marked fixed never change after creation.
struct UkolAgenta {
    enum class Stav { bezi, hotovo, chyba, preruseno };

    lintrel::Uuid id;                             ///< fixed; the task's own identity
    lintrel::Uuid workItemID;                     ///< fixed; the phone's work item
    std::optional<lintrel::Uuid> conversationID;  ///< fixed
    QString nastroj;                              ///< fixed; "codex" or "claude-code"
    QString nazev;
    QString instrukce;
    QString slozka;                               ///< fixed; full path of the folder
    lintrel::Date zalozeno;                       ///< fixed
    std::optional<lintrel::Date> dokonceno;
    std::optional<QString> relace;
    Stav stav = Stav::bezi;
    std::optional<QString> shrnuti;
    std::optional<QString> chyba;
    lintrel::Date aktualizovano;
    std::uint64_t revize = 1;
    std::uint64_t dorucenaRevize = 0;

    bool operator==(const UkolAgenta &) const = default;

    /// Undelivered while the phone has not acknowledged the latest revision.
    [[nodiscard]] bool undelivered() const { return dorucenaRevize < revize; }
    /// The folder's own name: the last component of `slozka` as a file path.
    [[nodiscard]] QString folderName() const;
    /// The shared work item the phone is sent for this task.
    [[nodiscard]] lintrel::WorkItem workItem() const;
    /// The stored text of a state ("bezi", "hotovo", "chyba", "preruseno").
    [[nodiscard]] static QString stateText(Stav stav);
    /// The title a task gets from its instruction: one line, its first
    /// hundred characters.
    [[nodiscard]] static QString titleFromInstruction(const QString &instrukce);
    [[nodiscard]] static std::optional<Stav> stavFromText(const QString &text);
};
