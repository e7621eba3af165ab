/*
 * Sends the access UI's requests for the three personal-data kinds to the matching service, chosen
 * by the kind string in sluzba(). Each service is wrapped once in a Sluzba of function objects
 * that share one QPointer, so once a service is destroyed its calls give empty strings, false or
 * nothing. The sheet's calls (defaultRoot, root, grant, openFolder, accessGranted, revokeAccess)
 * act on m_kind, and only ukazPristup sets it, so runAction or manageAccess must open the sheet
 * first. Refusals from grant and saveGeocoderURL land in m_potiz, and each state change emits
 * changed.
 */
#include "PersonalDataAccess.h"

#include "MacCalendarService.h"
#include "MacContactsService.h"
#include "MacRemindersService.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QFileInfo>

namespace {

// The only kind strings sluzba() knows; any other string, the empty m_kind included, gets no
// service.
const QString s_calendarKind = QStringLiteral("calendar");
const QString s_pripominky = QStringLiteral("reminders");
const QString s_kontakty = QStringLiteral("contacts");

// A parameter, not a lambda capture: it lives in the coroutine's frame.
template<class S>
QCoro::Task<bool> pozadej(QPointer<S> sluzba)
{
    // A service destroyed before the request counts as a refusal.
    if (!sluzba)
        co_return false;
    co_return co_await sluzba->requestAccess();
}

} // namespace

// The three services have the same access calls but no common base.
struct PersonalDataAccess::Sluzba {
    std::function<QString()> defaultRoot;
    std::function<QString()> root;
    std::function<std::optional<QString>(QString)> grant;
    std::function<QCoro::Task<bool>()> pozadej;
    std::function<void()> otevri;
    std::function<void()> refresh;
    std::function<bool()> grantedByUser;
    std::function<void()> revoke;

    // Builds one set of lambdas that all capture the same QPointer. If the service is deleted,
    // grant returns a refusal with an empty reason, so PersonalDataAccess::grant returns false and
    // shows no text.
    template<class S>
    static std::unique_ptr<Sluzba> nad(S &s)
    {
        QPointer<S> p(&s);
        auto sluzba = std::make_unique<Sluzba>();
        sluzba->defaultRoot = [p] { return p ? p->defaultRoot() : QString(); };
        sluzba->root = [p] { return p ? p->root() : QString(); };
        sluzba->grant = [p](const QString &root) {
            return p ? p->grantAccess(root) : std::optional<QString>(QString());
        };
        // p is passed by value into the coroutine's parameter, so the coroutine frame holds its
        // own copy and does not depend on this lambda.
        sluzba->pozadej = [p] { return ::pozadej(p); };
        sluzba->otevri = [p] {
            if (p)
                p->openPrivacySettings();
        };
        sluzba->refresh = [p] {
            if (p)
                p->refreshAuthorization();
        };
        sluzba->grantedByUser = [p] { return p && p->accessGranted(); };
        sluzba->revoke = [p] {
            if (p)
                p->revokeAccess();
        };
        return sluzba;
    }
};

PersonalDataAccess::PersonalDataAccess(MacCalendarService &kalendar, MacRemindersService &pripominky,
                                       MacContactsService &kontakty, QObject *parent)
    : QObject(parent)
    , m_kalendar(&kalendar)
    , m_pripominky(&pripominky)
    , m_sluzbaKalendare(Sluzba::nad(kalendar))
    , m_sluzbaPripominek(Sluzba::nad(pripominky))
    , m_sluzbaKontaktu(Sluzba::nad(kontakty))
{
    // The sheet shows where the folder is now, whoever changed it.
    connect(&kalendar, &MacCalendarService::authorizationStatusChanged, this, &PersonalDataAccess::changed);
    connect(&pripominky, &MacRemindersService::authorizationStatusChanged, this, &PersonalDataAccess::changed);
    connect(&kontakty, &MacContactsService::authorizationStatusChanged, this, &PersonalDataAccess::changed);
    // The place-search address is part of the same sheet, so its change also re-reads every
    // property through changed.
    connect(&pripominky, &MacRemindersService::geocoderURLChanged, this, &PersonalDataAccess::changed);
}

PersonalDataAccess::~PersonalDataAccess() = default;

// A linear match on the kind; it returns nullptr for unknown text, and every caller treats that as
// "do nothing".
const PersonalDataAccess::Sluzba *PersonalDataAccess::sluzba(const QString &kind) const
{
    if (kind == s_calendarKind)
        return m_sluzbaKalendare.get();
    if (kind == s_pripominky)
        return m_sluzbaPripominek.get();
    if (kind == s_kontakty)
        return m_sluzbaKontaktu.get();
    return nullptr;
}

QString PersonalDataAccess::defaultRoot() const
{
    const Sluzba *s = sluzba(m_kind);
    return s ? s->defaultRoot() : QString();
}

QString PersonalDataAccess::root() const
{
    const Sluzba *s = sluzba(m_kind);
    return s ? s->root() : QString();
}

bool PersonalDataAccess::rootExists() const
{
    const QString cesta = root();
    // An empty root counts as missing, so it is never resolved against the working directory.
    return !cesta.isEmpty() && QFileInfo(cesta).isDir();
}

void PersonalDataAccess::action(const QString &kind)
{
    // Starts the task and returns at once; the task's steps continue after each co_await without
    // the caller.
    startDetached(runAction(kind), "asking for access to personal data");
}

QCoro::Task<> PersonalDataAccess::runAction(QString kind)
{
    const Sluzba *s = sluzba(kind);
    if (!s)
        co_return;
    // The object and the calendar service are held as QPointers because either may be destroyed
    // while the request below is suspended.
    QPointer<PersonalDataAccess> self(this);
    QPointer<MacCalendarService> kalendar = m_kalendar;
    const bool jeKalendar = kind == s_calendarKind;
    // A calendar that is already granted skips the request: it is read again and the selection
    // sheet opens.
    if (jeKalendar && kalendar && kalendar->authorizationStatus() == FolderAccess::granted) {
        kalendar->reload();
        Q_EMIT openCalendars();
        co_return;
    }
    // A copy: the model may be gone when the answer comes.
    const auto pozadani = s->pozadej;
    // Suspends until the service answers; after this point only the QPointers and local copies are
    // used.
    const bool povolen = co_await pozadani();
    if (povolen) {
        // The reload goes to the service, so it runs even if this object is gone.
        if (jeKalendar && kalendar)
            kalendar->reload();
        if (!self)
            co_return;
        // Reminders and contacts: the row's "Spravovat" leads to their
        // folder, the grant's removal and the place search.
        if (jeKalendar)
            Q_EMIT self->openCalendars();
        else
            self->ukazPristup(kind);
        co_return;
    }
    // A refusal opens the access sheet for the kind, where a folder can be granted by hand.
    if (self)
        self->ukazPristup(kind);
}

void PersonalDataAccess::ukazPristup(const QString &kind)
{
    // Switching kind also clears the previous kind's refusal text.
    m_kind = kind;
    m_potiz.clear();
    Q_EMIT changed();
    Q_EMIT openAccess();
}

bool PersonalDataAccess::grant(const QString &root)
{
    const Sluzba *s = sluzba(m_kind);
    if (!s)
        return false;
    // nullopt means granted; a value is the refusal reason, which may be empty.
    const std::optional<QString> potiz = s->grant(root);
    // Granted gives an empty potiz; refused with reason R gives potiz R.
    m_potiz = potiz.value_or(QString());
    Q_EMIT changed();
    if (potiz)
        return false;
    Q_EMIT granted();
    // The grant read the calendars again already.
    if (m_kind == s_calendarKind && m_kalendar && m_kalendar->authorizationStatus() == FolderAccess::granted)
        Q_EMIT openCalendars();
    return true;
}

bool PersonalDataAccess::useDefault()
{
    return grant(defaultRoot());
}

bool PersonalDataAccess::useFolder(const QUrl &slozka)
{
    // URLs that are not local files are refused here and never reach the service.
    if (!slozka.isLocalFile()) {
        m_potiz = QStringLiteral("Vyber složku na tomto počítači.");
        Q_EMIT changed();
        return false;
    }
    return grant(slozka.toLocalFile());
}

void PersonalDataAccess::openFolder()
{
    if (const Sluzba *s = sluzba(m_kind))
        s->otevri();
}

void PersonalDataAccess::refresh()
{
    // Asks all three services, whatever kind the sheet shows.
    for (const Sluzba *s : {m_sluzbaKalendare.get(), m_sluzbaPripominek.get(), m_sluzbaKontaktu.get()})
        s->refresh();
}

bool PersonalDataAccess::accessGranted() const
{
    const Sluzba *s = sluzba(m_kind);
    return s && s->grantedByUser();
}

QString PersonalDataAccess::geocoderURL() const
{
    return m_pripominky ? m_pripominky->geocoderURL() : QString();
}

void PersonalDataAccess::manageAccess(const QString &kind)
{
    // An unknown kind leaves the current sheet and kind as they are.
    if (sluzba(kind))
        ukazPristup(kind);
}

void PersonalDataAccess::revokeAccess()
{
    const Sluzba *s = sluzba(m_kind);
    if (!s)
        return;
    // The refusal text is cleared, and changed makes accessGranted and root read again.
    s->revoke();
    m_potiz.clear();
    Q_EMIT changed();
}

bool PersonalDataAccess::saveGeocoderURL(const QString &adresa)
{
    if (!m_pripominky)
        return false;
    // Same contract as grant: nullopt means stored; a value is the reason, and the method returns
    // false.
    const std::optional<QString> potiz = m_pripominky->setGeocoderURL(adresa);
    m_potiz = potiz.value_or(QString());
    Q_EMIT changed();
    return !potiz;
}
