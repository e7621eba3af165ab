#pragma once

#include <QAbstractListModel>
#include <QDateTime>

#include <functional>
#include <vector>

/// The notes or the summaries as the window lists them: at most 20 entries,
/// title, body and the time to show, re-read whenever the store changes.
/// Opening an entry copies it, so the sheet keeps showing what was opened.
class EntryListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Entry {
        QString nazev;
        QString telo;
        QDateTime time;
        bool operator==(const Entry &) const = default;
    };
    enum Role { NazevRole = Qt::UserRole + 1, TeloRole, TimeRole };

    static constexpr int s_maxRows = 20;

    /// `nacti` gives the store's entries in its order; `kopiruj` puts one
    /// entry, as it was opened, on the clipboard through the store.
    EntryListModel(std::function<std::vector<Entry>()> nacti, std::function<void(const Entry &)> kopiruj,
                  QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(m_zaznamy.size()); }

    /// The entry as a plain object {nazev, telo, time} for a sheet.
    Q_INVOKABLE QVariantMap record(int radek) const;
    /// Copies an entry a sheet holds (an object from `record`).
    Q_INVOKABLE void kopirovat(const QVariantMap &record) const;

    /// Reads the store again; connected to its change signal.
    void refresh();

Q_SIGNALS:
    void countChanged();

private:
    std::function<std::vector<Entry>()> m_nacti;
    std::function<void(const Entry &)> m_kopiruj;
    std::vector<Entry> m_zaznamy;
};
