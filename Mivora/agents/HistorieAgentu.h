#pragma once

#include "ArchiveFile.h"
#include "UkolAgenta.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class UrlOpener;

/// The coding-agent tasks the phone started here, newest first, kept in
/// "agent-tasks.json" and rewritten as a whole after every change. It maps
/// each task to the phone's work item and tracks which revision the phone has
/// acknowledged, finds the agent session to continue, renames tasks and opens
/// a task's session in the agent's desktop application.
///
/// A file that cannot be read or decoded is never overwritten: the first save
/// moves it aside ("agent-tasks.json.unreadable-<UTC time>"). A save the disk
/// refuses (full, read-only) keeps the change in memory and is tried again on
/// a timer, at growing intervals, until it succeeds: a task the phone was told
/// of reaches the file once the disk takes it. Nothing runs while the file is
/// up to date. Main thread only; every operation is synchronous and none throws.
class HistorieAgentu : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString potiz READ potiz NOTIFY potizChanged)

public:
    static constexpr int s_maximum = 50;

    /// $XDG_DATA_HOME/Lintrel.
    static QString defaultFolder();

    /// Loads "agent-tasks.json" from `slozka`; a task still running in the
    /// file is marked interrupted (and saved).
    explicit HistorieAgentu(const QString &slozka = defaultFolder(), QObject *parent = nullptr);
    ~HistorieAgentu() override;

    /// Copies of the tasks, newest first.
    [[nodiscard]] const std::vector<UkolAgenta> &polozky() const { return m_polozky; }
    /// Replaces the list (the window's clear-history action); observers hear
    /// of it only when it differs. Does not save: call `uloz`.
    void setPolozky(std::vector<UkolAgenta> polozky);
    /// The last problem as a Czech sentence; empty when there is none.
    [[nodiscard]] const QString &potiz() const { return m_potiz; }
    [[nodiscard]] QString soubor() const { return m_archiv.cesta(); }

    /// The clock of new records and changes; the wall clock unless set.
    void setClock(std::function<lintrel::Date()> clock) { m_clock = std::move(clock); }
    /// Where continuation addresses go; the desktop's opener unless set.
    void setOpener(UrlOpener *opener) { m_opener = opener; }

    void uloz();
    /// Whether a change waits to be written again.
    [[nodiscard]] bool awaitsRetry() const { return m_retry.isActive(); }

    /// Records a start and returns the task's id. A work item id of a task
    /// of the same tool reuses that record (moved to the front, session kept).
    lintrel::Uuid zaznamenejStart(const QString &nastroj, const QString &instrukce, const QString &slozka,
                                  const std::optional<QString> &nazev, const std::optional<lintrel::Uuid> &workItemID,
                                  const std::optional<lintrel::Uuid> &conversationID);
    [[nodiscard]] std::optional<UkolAgenta> ukol(const lintrel::Uuid &id) const;
    [[nodiscard]] std::optional<QString> relaceUkolu(const lintrel::Uuid &workItemID, const QString &nastroj) const;
    [[nodiscard]] std::optional<QString> posledniRelace(const QString &nastroj, const QString &slozka) const;

    void nastavRelaci(const QString &relace, const lintrel::Uuid &id);
    void dokonci(const lintrel::Uuid &id, const QString &odpoved);
    void prerus(const lintrel::Uuid &id);
    void zaznamenejChybu(const lintrel::Uuid &id, const QString &chyba);

    /// Renames the task of that work item, or else the newest task of the
    /// tool in the folder (name compared ignoring case and diacritics).
    /// Nothing when no task matches or the title is blank.
    std::optional<UkolAgenta> prejmenuj(const std::optional<lintrel::Uuid> &workItemID,
                                        const std::optional<QString> &nastroj,
                                        const std::optional<QString> &slozka, const QString &nazev);

    /// Tasks whose latest revision the phone has not acknowledged, newest first.
    [[nodiscard]] std::vector<UkolAgenta> nedorucene() const;
    void potvrdDoruceni(const lintrel::Uuid &workItemID, std::uint64_t revize);

    /// Opens the task's session in Claude or Codex; the outcome is in `potiz`
    /// once the task ends (at once with an opener that answers at once).
    QCoro::Task<> otevriRelaci(UkolAgenta ukol);
    /// Whether `potiz` is what `otevriRelaci` said of the task it opened,
    /// not a problem of the history itself.
    [[nodiscard]] static bool isSessionProblem(const QString &potiz);
    /// The continuation address of a task with a session; empty otherwise.
    [[nodiscard]] static QUrl sessionUrl(const UkolAgenta &ukol);

    /// "claude-code" for any name containing claude, "codex" for one
    /// containing codex, else the text unchanged.
    [[nodiscard]] static QString normalizujNastroj(const QString &text);

Q_SIGNALS:
    void polozkyChanged();
    void potizChanged();

private:
    void nacti();
    [[nodiscard]] std::optional<QString> write();
    void setPotiz(QString text);
    void oznacZmenu(UkolAgenta &ukol);
    void orizni();
    UkolAgenta *najdi(const lintrel::Uuid &id);

    ArchiveFile m_archiv;
    std::vector<UkolAgenta> m_polozky;
    QString m_potiz;
    std::function<lintrel::Date()> m_clock = [] { return lintrel::Date::now(); };
    UrlOpener *m_opener = nullptr;
    QTimer m_retry;
    std::chrono::milliseconds m_retryDelay;
};
