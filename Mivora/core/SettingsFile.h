#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>

#include <memory>

class SettingsWrites;

/// The app's settings file (INI), opened so that nobody else on the machine
/// reads it and nothing in it is lost to a line QSettings cannot parse, to a
/// file cut short or to a write the disk refused.
///
/// The file is owner-only (0600, in folders created 0700). It keeps the text
/// of Qt's own INI format, so files written by earlier versions read as
/// before, between a first line naming the app and a last line "; end": a
/// file that has the first line and lacks the last was cut short. Every
/// write goes to a new file that replaces the old one only once all of it
/// reached the disk; a failed write leaves the old file whole and is told
/// through `SettingsWrites`.
///
/// A file that exists but cannot be read (unreadable, not UTF-8, not INI, cut
/// short) is moved aside next to it ("Mivora.ini.set-aside-<UTC time>")
/// rather than rewritten with only what could be parsed, and the app starts
/// from the defaults. When it cannot even be moved, the settings live in a
/// throwaway file for this run and the broken file is left untouched.
class SettingsFile
{
public:
    struct Opened {
        std::shared_ptr<QSettings> settings;
        /// What happened to an unreadable file, in the user's language;
        /// empty when the file was fine.
        QString problem;
        /// How the writes of the file go from now on.
        std::shared_ptr<SettingsWrites> writes;
    };

    /// Where the app keeps its settings: `Mivora.ini` in the app's folder of
    /// the user's configuration folder.
    [[nodiscard]] static QString defaultPath();

    [[nodiscard]] static Opened open(const QString &path);

    /// The file as it stands, for reading a value or two: nothing moved.
    /// Like `open`, it never reads Qt's fallback files (the organisation's
    /// file beside the settings folder, the system's under /etc/xdg): a file
    /// planted there would otherwise be read as the app's own after every
    /// restart. An empty path means `defaultPath()`.
    [[nodiscard]] static std::unique_ptr<QSettings> read(const QString &path = {});
};

/// Tells how the writes of one settings file went, on the thread this object
/// lives in; QSettings writes on whichever thread syncs it.
class SettingsWrites : public QObject
{
    Q_OBJECT

public:
    explicit SettingsWrites(QString path, QObject *parent = nullptr);
    ~SettingsWrites() override;

    /// Why the last write failed, in the user's language; empty when it
    /// succeeded (or none failed yet).
    [[nodiscard]] const QString &problem() const { return m_problem; }

    /// Also checks the file after each write `settings` makes on its own:
    /// one that never reached the writer (the file could not be locked)
    /// counts as failed too.
    void watch(QSettings *settings);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void problemChanged();

private:
    friend struct SettingsWritesRegistry;
    void setLastWrite(const QString &failure);
    void checkFile();

    QPointer<QSettings> m_settings;
    QString m_path;
    QString m_problem;
};
