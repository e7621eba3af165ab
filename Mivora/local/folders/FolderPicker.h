#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The system's folder chooser, behind an interface: the window supplies the
// real dialog, tests a scripted one.
class FolderPicker
{
public:
    virtual ~FolderPicker() = default;
    // Lets the user choose one or more folders (no files). nullopt when the
    // user cancels; otherwise the chosen folder paths in the chooser's order.
    [[nodiscard]] virtual QCoro::Task<std::optional<QStringList>> pick(QString tlacitko, QString zprava,
                                                          std::optional<QString> pocatecniSlozka) = 0;
};
