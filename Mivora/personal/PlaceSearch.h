#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

/// Finds a place by a name or an address typed by a person, for the place
/// alarms of reminders.
class PlaceSearch
{
public:
    struct Place {
        /// The place's own name; absent when the service gives none.
        std::optional<QString> nazev;
        double latitude = 0;
        double longitude = 0;
    };

    virtual ~PlaceSearch() = default;
    /// The places found, best first; an empty list when there is none.
    /// Throws PersonalError with a Czech text when the search fails.
    [[nodiscard]] virtual QCoro::Task<std::vector<Place>> search(QString dotaz) = 0;
};

/// A geocoder answering in the Nominatim JSON form (a list of objects with
/// "lat", "lon" as texts and "name" / "display_name"): GET <adresa>?q=…
/// &format=jsonv2&limit=5. The answer is capped in size and time.
class NominatimSearch : public PlaceSearch
{
public:
    static constexpr qint64 s_maxReply = 1024 * 1024;
    static constexpr int s_limitMs = 15000;

    explicit NominatimSearch(QUrl adresa, QString verzeAplikace = {});
    ~NominatimSearch() override;
    [[nodiscard]] QCoro::Task<std::vector<Place>> search(QString dotaz) override;

    /// Reads an answer; throws PersonalError when it is not one.
    [[nodiscard]] static std::vector<Place> read(const QByteArray &odpoved);

private:
    QUrl m_adresa;
    QString m_verze;
};
