/*
 * Lists the entries returned by the nacti callback, capped at s_maxRows, for a view with the roles
 * nazev, telo and time. record hands out one row as a map, and kopirovat turns such a map back
 * into an Entry for the kopiruj callback. refresh runs at construction and whenever the owner
 * calls it; it resets the model only when the capped list differs, and emits countChanged only
 * when the length changes.
 */
#include "EntryListModel.h"

EntryListModel::EntryListModel(std::function<std::vector<Entry>()> nacti, std::function<void(const Entry &)> kopiruj,
                             QObject *parent)
    : QAbstractListModel(parent)
    , m_nacti(std::move(nacti))
    , m_kopiruj(std::move(kopiruj))
{
    refresh();
}

int EntryListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : count();
}

QVariant EntryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Entry &z = m_zaznamy[static_cast<std::size_t>(index.row())];
    switch (role) {
    case NazevRole:
        return z.nazev;
    case TeloRole:
        return z.telo;
    case TimeRole:
        return z.time;
    default:
        return {};
    }
}

QHash<int, QByteArray> EntryListModel::roleNames() const
{
    return {{NazevRole, "nazev"}, {TeloRole, "telo"}, {TimeRole, "time"}};
}

QVariantMap EntryListModel::record(int radek) const
{
    // An out-of-range row gives an empty map, which kopirovat then ignores.
    if (radek < 0 || radek >= count())
        return {};
    const Entry &z = m_zaznamy[static_cast<std::size_t>(radek)];
    return {{QStringLiteral("nazev"), z.nazev}, {QStringLiteral("telo"), z.telo},
            {QStringLiteral("time"), z.time}};
}

void EntryListModel::kopirovat(const QVariantMap &record) const
{
    if (record.isEmpty())
        return;
    m_kopiruj(Entry{record.value(QStringLiteral("nazev")).toString(), record.value(QStringLiteral("telo")).toString(),
                     record.value(QStringLiteral("time")).toDateTime()});
}

void EntryListModel::refresh()
{
    std::vector<Entry> nove = m_nacti();
    // Only the first 20 entries, in the store's order, are kept.
    if (nove.size() > s_maxRows)
        nove.resize(s_maxRows);
    // An unchanged list causes no reset, so views keep their scroll position and selection.
    if (nove == m_zaznamy)
        return;
    // The count is compared before the move empties nove.
    const bool jinyPocet = nove.size() != m_zaznamy.size();
    beginResetModel();
    m_zaznamy = std::move(nove);
    endResetModel();
    if (jinyPocet)
        Q_EMIT countChanged();
}
