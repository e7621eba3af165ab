#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class SettingsWrites;

/// The app's settings file (INI), opened so that nobody else on the machine
/// reads it and nothing in it is lost to a line QSettings cannot parse, to a
/// file cut short, to a write the disk refused or to a read that failed.
///
/// The file is owner-only (0600, in folders created 0700). It keeps the text
/// of Qt's own INI format, so files written by earlier versions read as
/// before, between a first line naming the app and a line "; end": a file
/// that has the first line and no such line was cut short. Lines after
/// "; end" were added by hand and are read as well. The text is read and
/// written in memory, from and to the file itself. Every write goes to a new
/// file beside it that replaces the old one once all of it was written; a
/// failed write leaves the old file whole and is told through
/// `SettingsWrites`.
///
/// A file whose content cannot be used (not UTF-8, not INI, cut short, a
/// folder) is moved aside next to it ("Mivora.ini.set-aside-<UTC time>")
/// rather than rewritten with only what could be parsed, and the app starts
/// from the defaults. When it cannot even be moved, the settings live in a
/// throwaway file for this run and the broken file is left untouched. A file
/// that cannot be read for a reason outside it (no permission, an I/O error)
/// is neither moved nor written over: the trouble is told, and the file is
/// read once it can be.
class SettingsFile
{
public:
    struct Opened {
        std::shared_ptr<QSettings> settings;
        /// What happened to an unusable file, in the user's language; empty
        /// when the file was fine. Trouble that lasts is told by `writes`.
        QString problem;
        /// How the writes of the file go from now on.
        std::shared_ptr<SettingsWrites> writes;
    };

    /// Where the app keeps its settings: `Mivora.ini` in the app's folder of
    /// the user's configuration folder.
    [[nodiscard]] static QString defaultPath();

    /// Opens the file; the settings of `defaultPath()` become the ones
    /// `shared()` gives.
    [[nodiscard]] static Opened open(const QString &path);

    /// The file as it stands, for reading a value or two: nothing moved.
    /// Like `open`, it never reads Qt's fallback files (the organisation's
    /// file beside the settings folder, the system's under /etc/xdg): a file
    /// planted there would otherwise be read as the app's own after every
    /// restart. An empty path means `defaultPath()`.
    [[nodiscard]] static std::unique_ptr<QSettings> read(const QString &path = {});

    /// The settings the app holds for `defaultPath()` (what `open` gave):
    /// lookups read their values from it instead of opening the file again.
    /// Before that (or in a program that never opens it), the file as it
    /// stands, valid until the next call. Main thread only.
    [[nodiscard]] static const QSettings &shared();

    /// Removes the scratch folders earlier versions left in the runtime
    /// folder ("mivora-settings-XXXXXX", this user's). Returns how many.
    static int removeStaleScratch();
};

/// Tells how the reads and writes of one settings file went, on the thread
/// this object lives in; QSettings writes on whichever thread syncs it.
///
/// A refused write is tried once and told once. It is tried again with the
/// next change, when the app quits, and on a timer whose interval doubles
/// from `firstRetry` up to `lastRetry`; nothing else retries it. The limit is
/// short: a change kept only in memory is lost if the app is killed, so it
/// reaches the file within seconds of the fault's end, however long the
/// fault lasted. A retry is one attempt to write a small file; between them
/// nothing runs.
class SettingsWrites : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds firstRetry{1000};
    static constexpr std::chrono::milliseconds lastRetry{4000};

    explicit SettingsWrites(QString path, QObject *parent = nullptr);
    ~SettingsWrites() override;

    /// Why the file cannot be read now, or else why the last write failed,
    /// in the user's language; empty when all is well.
    [[nodiscard]] const QString &problem() const { return m_problem; }

    /// Also checks the file after each write `settings` makes on its own:
    /// one that never reached the writer (the file could not be locked)
    /// counts as failed too. The retries sync `settings`.
    void watch(QSettings *settings);

    /// When the next retry is due; inactive when none is.
    [[nodiscard]] const QTimer &retryTimer() const { return m_retry; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void problemChanged();

private:
    friend struct SettingsWritesRegistry;
    void update();
    void checkFile();
    void retry();

    QPointer<QSettings> m_settings;
    QString m_path;
    QString m_problem;
    QTimer m_retry;
    std::chrono::milliseconds m_nextDelay = firstRetry;
};
