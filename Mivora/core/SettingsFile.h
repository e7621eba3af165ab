#pragma once

#include <QSettings>
#include <QString>

#include <memory>

/// The app's settings file (INI), opened so that nobody else on the machine
/// reads it and nothing in it is lost to a line QSettings cannot parse.
///
/// The file is created owner-only (0600, in folders created 0700) before
/// QSettings first writes it, and an existing wider one is narrowed. QSettings
/// rewrites the file through a temporary file renamed over it, which takes the
/// old file's mode, so the file stays the owner's only from then on.
///
/// A file that exists but cannot be read (unreadable, not UTF-8, not INI) is
/// moved aside next to it ("Mivora.ini.set-aside-<UTC time>") rather than
/// rewritten with only what could be parsed, and the app starts from the
/// defaults. When it cannot even be moved, the settings live in a throwaway
/// file for this run and the broken file is left untouched.
class SettingsFile
{
public:
    struct Opened {
        std::shared_ptr<QSettings> settings;
        /// What happened to an unreadable file, in the user's language;
        /// empty when the file was fine.
        QString problem;
    };

    /// Where the app keeps its settings: `Mivora.ini` in the app's folder of
    /// the user's configuration folder.
    [[nodiscard]] static QString defaultPath();

    [[nodiscard]] static Opened open(const QString &path);

    /// The file as it stands, for reading a value or two: no checks, nothing
    /// moved. Like `open`, it never reads Qt's fallback files (the
    /// organisation's file beside the settings folder, the system's under
    /// /etc/xdg): a file planted there would otherwise be read as the app's
    /// own after every restart. An empty path means `defaultPath()`.
    [[nodiscard]] static std::unique_ptr<QSettings> read(const QString &path = {});
};
