#pragma once

#include "AgentRunner.h"
#include "UkolAgenta.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

/// What one row of the task history shows of a task, decided once so the
/// QML only lays it out. Agent names and state labels are shown verbatim.
struct RadekUkoluAgenta {
    bool claude = false;   // Claude Code; any other tool reads as Codex
    QString agent;         // "Claude" or "Codex"
    QString symbol;        // "sparkles" or "terminal"
    QString stav;          // "Pracuje", "Dokončeno", "Nepodařilo se", "Přerušeno"
    QColor stateColor;
    QString nazev;
    QString instrukce;     // empty when the title already says it
    QString vysledek;      // the error, else the summary, else empty
    bool resultIsError = false;
    QString slozka;        // the folder's last path component
    QDateTime zalozeno;
    bool bezi = false;     // offers "Zastavit"
    bool hasSession = false; // the continue button is enabled

    bool operator==(const RadekUkoluAgenta &) const = default;
};

RadekUkoluAgenta taskRow(const UkolAgenta &ukol);

/// Whether the instruction adds anything under the title: a title made from
/// the instruction is its first 100 characters with line breaks as spaces.
bool showInstruction(const QString &nazev, const QString &instrukce);

/// What the tray panel says of the running agent task: its progress, or
/// else its tool; empty when nothing runs.
QString runDescription(const std::optional<AgentRunner::Bezici> &bezici);
