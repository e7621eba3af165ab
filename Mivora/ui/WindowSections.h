#pragma once

#include <QString>
#include <QStringList>

/// Which sections the main window shows, top to bottom. The sections are
/// registered here in their order, each with the condition that shows it;
/// a service that brings a card adds one entry.
struct SectionInput {
    bool awaitingApproval = false;
    bool files = false;
    bool terminal = false;
    bool codex = false;
    bool claude = false;
    bool poznamky = false;
};

/// The identifiers of the visible sections ("spojeni", "integrace", …), which
/// are also the names of their QML files.
QStringList windowSections(const SectionInput &vstup);
