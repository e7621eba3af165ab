#pragma once

#include "PlaceSearch.h"
#include "CalendarStore.h"
#include "PersonalService.h"
#include "PersonalError.h"
#include "FolderAccess.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

/// The user's reminders: the to-dos of the iCalendar folders of one vdir
/// root ("reminders.root"), each sub-folder a reminder list. Lists,
/// creates (with a due date and an optional place alarm) and completes
/// reminders. Main thread only.
class MacRemindersService : public PersonalService
{
    Q_OBJECT

public:
    /// `mista` finds the places of place alarms (none: place alarms fail
    /// with a clear text); `openFolder` opens a folder, empty means the desktop's.
    MacRemindersService(std::shared_ptr<QSettings> settings, std::shared_ptr<PlaceSearch> mista = {},
                        std::function<void(QUrl)> openFolder = {}, QObject *parent = nullptr);
    ~MacRemindersService() override;

    [[nodiscard]] QString statusText() const override;

    /// {"reminders": the listed reminders, "skipped": a sentence per file
    /// left out as over its budget or not read within the listing's own
    /// budget (only when there is one)}.
    [[nodiscard]] QCoro::Task<nlohmann::json> list(bool includeCompleted);
    [[nodiscard]] QCoro::Task<nlohmann::json> create(QString title, std::optional<QDateTime> due,
                                                     std::optional<QString> list, std::optional<QString> location,
                                                     bool arriving);
    [[nodiscard]] QCoro::Task<nlohmann::json> complete(QString id);

    /// How long one listing may take before it answers with what it has;
    /// tests shorten it.
    void setListingBudget(std::chrono::milliseconds budget);

    /// The text when place alarms have no search service.
    static QString withoutPlaceSearch();

    /// Where place alarms look places up ("reminders.geocoderURL"), as stored.
    [[nodiscard]] QString geocoderURL() const;
    /// Stores a new place search address and searches there from the next
    /// reminder on; an empty text switches place alarms off. Unless the
    /// address is https (or http to this machine: what the user typed goes
    /// there) nothing is stored and the Czech refusal comes back.
    [[nodiscard]] std::optional<QString> setGeocoderURL(const QString &adresa);
    /// Makes the place search of an address; the app names its version there.
    void setGeocoderFactory(std::function<std::shared_ptr<PlaceSearch>(QUrl)> factory);
    /// The text as a place search address the app may use, or none.
    [[nodiscard]] static std::optional<QUrl> geocoderAddress(const QString &text);

Q_SIGNALS:
    void geocoderURLChanged();

private:
    [[nodiscard]] std::optional<Collection> seznamPro(const std::optional<QString> &nazev,
                                                   const std::vector<Collection> &vsechny) const;

    std::shared_ptr<PlaceSearch> m_mista;
    std::function<std::shared_ptr<PlaceSearch>(QUrl)> m_geocoderFactory = [](QUrl adresa) {
        return std::make_shared<NominatimSearch>(std::move(adresa));
    };
    // Shared with the jobs on the calendar thread, which may outlive a call.
    std::shared_ptr<CalendarStore> m_sklad = std::make_shared<CalendarStore>();
};
