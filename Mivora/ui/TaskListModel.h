#pragma once

#include <QAbstractListModel>
#include <QPointer>

#include "LintrelShared/base/Uuid.h"

#include <functional>
#include <optional>
#include <vector>

class HistorieAgentu;
struct RadekUkoluAgenta;
struct UkolAgenta;

/// The task history as the window lists it: the newest 12 tasks, one row
/// each, re-read whenever the history changes. A row's buttons act on the
/// task as the row shows it.
class TaskListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString potiz READ potiz NOTIFY potizChanged)

public:
    enum Role {
        ClaudeRole = Qt::UserRole + 1,
        AgentRole,
        SymbolRole,
        StavRole,
        StateColorRole,
        NazevRole,
        InstrukceRole,
        VysledekRole,
        ResultIsErrorRole,
        SlozkaRole,
        ZalozenoRole,
        BeziRole,
        HasSessionRole,
        IsLastRole,
        /// Why the task's session did not open, when the user asked this
        /// row to continue it; empty otherwise.
        ResumeProblemRole,
    };

    static constexpr int s_maxRows = 12;

    using Action = std::function<void(const UkolAgenta &)>;

    /// `zastav` stops a task's run, `resume` opens its session.
    TaskListModel(HistorieAgentu &historie, Action zastav, Action resume, QObject *parent = nullptr);
    ~TaskListModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const;
    /// The history's problem for the card's foot; a session that did not
    /// open is said at its task's row instead.
    [[nodiscard]] QString potiz() const;

    Q_INVOKABLE void zastavit(int radek) const;
    Q_INVOKABLE void resume(int radek);
    /// Empties the history and writes it so; a failed write becomes the
    /// history's problem text.
    Q_INVOKABLE void clearAll();

Q_SIGNALS:
    void countChanged();
    void potizChanged();

private:
    void refresh();
    /// The row of the task last asked to continue; -1 when it is not shown.
    [[nodiscard]] int resumedRow() const;
    void resumeProblemChanged();

    QPointer<HistorieAgentu> m_historie;
    Action m_zastav;
    Action m_resume;
    std::vector<UkolAgenta> m_ukoly;
    std::vector<RadekUkoluAgenta> m_rows;
    std::optional<lintrel::Uuid> m_resumed;
};
