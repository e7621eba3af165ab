/*
 * Lists the newest tasks of HistorieAgentu for QML. `refresh` copies the first `s_maxRows` items
 * of the history and precomputes a display row for each with `taskRow`. Whenever that copy
 * differs, it resets the model, so `m_ukoly` and `m_rows` keep the same length and order. The stop
 * and resume buttons pass a row index, mapped back to the task and handed to the actions given at
 * construction. A resume remembers the task's id, so a session problem from the history is shown
 * at that row instead of in `potiz`.
 */
#include "TaskListModel.h"

#include "HistorieAgentu.h"
#include "RadekUkoluAgenta.h"
#include "UkolAgenta.h"

TaskListModel::TaskListModel(HistorieAgentu &historie, Action zastav, Action resume, QObject *parent)
    : QAbstractListModel(parent)
    , m_historie(&historie)
    , m_zastav(std::move(zastav))
    , m_resume(std::move(resume))
{
    connect(&historie, &HistorieAgentu::polozkyChanged, this, &TaskListModel::refresh);
    connect(&historie, &HistorieAgentu::potizChanged, this, &TaskListModel::resumeProblemChanged);
    // Fills the rows at once, so the model has content before any view binds to it.
    refresh();
}

TaskListModel::~TaskListModel() = default;

int TaskListModel::count() const
{
    return static_cast<int>(m_ukoly.size());
}

int TaskListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TaskListModel::data(const QModelIndex &index, int role) const
{
    // The row range is checked against `m_ukoly`, which `refresh` keeps the same length as
    // `m_rows`.
    if (!index.isValid() || index.row() >= count())
        return {};
    const auto radek = static_cast<std::size_t>(index.row());
    const RadekUkoluAgenta &r = m_rows[radek];
    switch (role) {
    case ClaudeRole:
        return r.claude;
    case AgentRole:
        return r.agent;
    case SymbolRole:
        return r.symbol;
    case StavRole:
        return r.stav;
    case StateColorRole:
        return r.stateColor;
    case NazevRole:
        return r.nazev;
    case InstrukceRole:
        return r.instrukce;
    case VysledekRole:
        return r.vysledek;
    case ResultIsErrorRole:
        return r.resultIsError;
    case SlozkaRole:
        return r.slozka;
    case ZalozenoRole:
        return r.zalozeno;
    case BeziRole:
        return r.bezi;
    case HasSessionRole:
        return r.hasSession;
    case IsLastRole:
        // No divider under the last task shown; tasks are told apart by id.
        return m_ukoly[radek].id == m_ukoly.back().id;
    case ResumeProblemRole:
        // The problem shows only at the resumed row, and only when the history classes it as a
        // session problem; any other problem goes to `potiz`.
        if (m_historie && index.row() == resumedRow() && HistorieAgentu::isSessionProblem(m_historie->potiz()))
            return m_historie->potiz();
        return QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> TaskListModel::roleNames() const
{
    return {
        {ClaudeRole, "claude"},
        {AgentRole, "agent"},
        {SymbolRole, "symbol"},
        {StavRole, "stav"},
        {StateColorRole, "stateColor"},
        {NazevRole, "nazev"},
        {InstrukceRole, "instrukce"},
        {VysledekRole, "vysledek"},
        {ResultIsErrorRole, "resultIsError"},
        {SlozkaRole, "slozka"},
        {ZalozenoRole, "zalozeno"},
        {BeziRole, "bezi"},
        {HasSessionRole, "hasSession"},
        {IsLastRole, "isLast"},
        {ResumeProblemRole, "resumeProblem"},
    };
}

QString TaskListModel::potiz() const
{
    if (!m_historie)
        return {};
    // Mirrors ResumeProblemRole. If the resumed task has dropped out of the newest 12, its session
    // problem shows here instead.
    if (resumedRow() >= 0 && HistorieAgentu::isSessionProblem(m_historie->potiz()))
        return {};
    return m_historie->potiz();
}

int TaskListModel::resumedRow() const
{
    if (!m_resumed)
        return -1;
    // Searches by id, so the row follows the task when newer tasks push it down.
    for (std::size_t i = 0; i < m_ukoly.size(); ++i) {
        if (m_ukoly[i].id == *m_resumed)
            return static_cast<int>(i);
    }
    return -1;
}

void TaskListModel::resumeProblemChanged()
{
    if (const int row = resumedRow(); row >= 0)
        Q_EMIT dataChanged(index(row), index(row), {ResumeProblemRole});
    Q_EMIT potizChanged();
}

void TaskListModel::zastavit(int radek) const
{
    if (radek >= 0 && radek < count())
        m_zastav(m_ukoly[static_cast<std::size_t>(radek)]);
}

void TaskListModel::resume(int radek)
{
    if (radek < 0 || radek >= count())
        return;
    // The outcome is said where the user asked: at this row, not at another
    // task's foot of the card.
    const int before = resumedRow();
    m_resumed = m_ukoly[static_cast<std::size_t>(radek)].id;
    // The previously resumed row is refreshed so that its problem text clears;
    // `resumeProblemChanged` refreshes the new row.
    if (before >= 0 && before != radek)
        Q_EMIT dataChanged(index(before), index(before), {ResumeProblemRole});
    resumeProblemChanged();
    // The action runs after the row is marked, so a problem the history reports during it is shown
    // at this row.
    m_resume(m_ukoly[static_cast<std::size_t>(radek)]);
}

void TaskListModel::clearAll()
{
    if (!m_historie)
        return;
    // The rows are not touched here; they empty through `refresh` once the history signals the
    // change.
    m_historie->setPolozky({});
    m_historie->uloz();
}

void TaskListModel::refresh()
{
    std::vector<UkolAgenta> nove;
    if (m_historie) {
        const auto &polozky = m_historie->polozky();
        // Takes from the front of the history: 30 items give 12 rows.
        const std::size_t count = std::min(polozky.size(), static_cast<std::size_t>(s_maxRows));
        nove.assign(polozky.begin(), polozky.begin() + static_cast<std::ptrdiff_t>(count));
    }
    // An unchanged list skips the reset, so views keep their delegates.
    if (nove == m_ukoly)
        return;
    // Measured before the move. 12 rows before and 12 after send no `countChanged`.
    const bool jinyPocet = nove.size() != m_ukoly.size();
    std::vector<RadekUkoluAgenta> rows;
    rows.reserve(nove.size());
    for (const UkolAgenta &ukol : nove)
        rows.push_back(taskRow(ukol));
    // Both vectors are replaced inside one reset, so `data` never sees them at different lengths.
    beginResetModel();
    m_ukoly = std::move(nove);
    m_rows = std::move(rows);
    endResetModel();
    if (jinyPocet)
        Q_EMIT countChanged();
}
