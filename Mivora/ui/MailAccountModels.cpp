#include "MailAccountModels.h"

#include "MacKeychain.h"
#include "MacMailAccounts.h"
#include "LintrelSharedPlatform/common/PopisChyby.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QUuid>
#include <QVariantMap>

MailAccountsSnapshot snimekUctuPosty(const MacMailAccounts &ucty)
{
    return {ucty.available(), ucty.selected(), ucty.selectionConfigured(), ucty.defaultAccount(), ucty.potizIfAny(),
            ucty.enabledAccounts()};
}

MailAccountsContent obsahUctuPosty(const MailAccountsSnapshot &snimek)
{
    MailAccountsContent obsah;
    // The problem only stands in for an empty list; with accounts listed it
    // belongs to the integration row, not to this sheet.
    if (snimek.available.isEmpty()) {
        obsah.potiz = snimek.problem.value_or(QString());
        return obsah;
    }
    for (const QString &nazev : snimek.available)
        obsah.ucty.push_back({nazev, !snimek.selectionConfigured || snimek.selected.contains(nazev)});
    obsah.moznosti = snimek.enabledAccounts;
    if (snimek.defaultAccount) {
        const qsizetype i = obsah.moznosti.indexOf(*snimek.defaultAccount);
        obsah.vychozi = i < 0 ? 0 : static_cast<int>(i) + 1;
    }
    return obsah;
}

TestState stavOvereni(const std::optional<MacSMTPService::AccountState> &stav)
{
    using S = MacSMTPService::AccountState;
    if (!stav)
        return {};
    if (const auto *selhal = std::get_if<S::Failed>(&stav->value))
        return {TestState::Druh::selhalo, selhal->text};
    if (std::holds_alternative<S::Testing>(stav->value))
        return {TestState::Druh::overuje, {}};
    if (std::holds_alternative<S::Ready>(stav->value))
        return {TestState::Druh::overeno, {}};
    return {};
}

bool lzeOverit(const MacSMTPAccount &ucet, const QString &heslo,
               const std::optional<MacSMTPService::AccountState> &stav)
{
    if (!ucet.isComplete() || heslo.isEmpty())
        return false;
    return !stav || !std::holds_alternative<MacSMTPService::AccountState::Testing>(stav->value);
}

std::vector<SenderOption> moznostiOdesilatele(const std::vector<MacSMTPAccount> &ucty)
{
    std::vector<SenderOption> moznosti;
    for (const MacSMTPAccount &ucet : ucty) {
        if (ucet.isComplete())
            moznosti.push_back({ucet.shownName(), ucet.id});
    }
    return moznosti;
}

MacSMTPAccount novyPrimyUcet()
{
    MacSMTPAccount ucet;
    ucet.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return ucet;
}

namespace {

std::optional<MacSMTPService::AccountState> stavUctu(const MacSMTPService &sluzba, const QString &id)
{
    const auto it = sluzba.states().constFind(id);
    if (it == sluzba.states().constEnd())
        return std::nullopt;
    return *it;
}

QString nazevStavu(TestState::Druh druh)
{
    switch (druh) {
    case TestState::Druh::overuje:
        return QStringLiteral("overuje");
    case TestState::Druh::overeno:
        return QStringLiteral("overeno");
    case TestState::Druh::selhalo:
        return QStringLiteral("selhalo");
    case TestState::Druh::nic:
        break;
    }
    return {};
}

// The service calls as coroutines of their own: a lambda's captures would
// not outlive its call, the parameters of a coroutine do.
QCoro::Task<> ulozVeSluzbe(QPointer<MacSMTPService> sluzba, MacSMTPAccount ucet, QString heslo)
{
    if (sluzba)
        co_await sluzba->saveAccount(std::move(ucet), std::move(heslo));
}

QCoro::Task<> overVeSluzbe(QPointer<MacSMTPService> sluzba, MacSMTPAccount ucet, QString heslo)
{
    if (sluzba)
        co_await sluzba->testAccount(std::move(ucet), std::move(heslo));
}

QCoro::Task<> odstranVeSluzbe(QPointer<MacSMTPService> sluzba, MacSMTPAccount ucet)
{
    if (sluzba)
        co_await sluzba->deleteAccount(std::move(ucet));
}

} // namespace

// ---- Apple Mail accounts ----

MailSelectionModel::MailSelectionModel(MacMailAccounts &ucty, QObject *parent)
    : QObject(parent)
    , m_sluzba(&ucty)
{
    QPointer<MacMailAccounts> sluzba(&ucty);
    snimek = [sluzba] { return sluzba ? snimekUctuPosty(*sluzba) : MailAccountsSnapshot{}; };
    for (auto signal : {&MacMailAccounts::availableChanged, &MacMailAccounts::selectionChanged,
                        &MacMailAccounts::defaultAccountChanged, &MacMailAccounts::potizChanged})
        connect(&ucty, signal, this, &MailSelectionModel::obnov);
    obnov();
}

QVariantList MailSelectionModel::ucty() const
{
    QVariantList ucty;
    for (const MailAccountsContent::Ucet &ucet : m_obsah.ucty)
        ucty.append(QVariantMap{{QStringLiteral("nazev"), ucet.nazev}, {QStringLiteral("zapnuty"), ucet.zapnuty}});
    return ucty;
}

void MailSelectionModel::nastavUcet(const QString &nazev, bool zapnuty)
{
    if (m_sluzba)
        m_sluzba->setAccount(nazev, zapnuty);
    // A switch the service left as it was must show so again.
    obnov();
}

void MailSelectionModel::nastavVychozi(int index)
{
    if (!m_sluzba || index < 0 || index > m_obsah.moznosti.size())
        return;
    m_sluzba->setDefaultAccount(index == 0 ? std::nullopt : std::optional<QString>(m_obsah.moznosti.at(index - 1)));
    obnov();
}

void MailSelectionModel::obnov()
{
    m_obsah = obsahUctuPosty(snimek());
    Q_EMIT changed();
}

// ---- Direct accounts ----

SMTPSettingsModel::SMTPSettingsModel(MacSMTPService &sluzba, QObject *parent)
    : QObject(parent)
    , m_sluzba(sluzba)
{
    QPointer<MacSMTPService> s(&sluzba);
    volani.ulozit = [s](MacSMTPAccount ucet, QString heslo) { return ulozVeSluzbe(s, std::move(ucet), std::move(heslo)); };
    volani.overit = [s](MacSMTPAccount ucet, QString heslo) { return overVeSluzbe(s, std::move(ucet), std::move(heslo)); };
    volani.odstranit = [s](MacSMTPAccount ucet) { return odstranVeSluzbe(s, std::move(ucet)); };
    volani.prectiHeslo = [](QString ucet) { return MacKeychain::read(std::move(ucet)); };
    for (auto signal : {&MacSMTPService::accountsChanged, &MacSMTPService::statesChanged,
                        &MacSMTPService::defaultAccountIDChanged})
        connect(&sluzba, signal, this, &SMTPSettingsModel::uctyChanged);
}

SMTPSettingsModel::~SMTPSettingsModel() = default;

QVariantList SMTPSettingsModel::ucty() const
{
    QVariantList ucty;
    for (const MacSMTPAccount &ucet : m_sluzba.accounts()) {
        const TestState stav = stavOvereni(stavUctu(m_sluzba, ucet.id));
        ucty.append(QVariantMap{
            {QStringLiteral("id"), ucet.id},
            {QStringLiteral("nazev"), ucet.shownName()},
            {QStringLiteral("adresa"), ucet.address},
            {QStringLiteral("stav"), nazevStavu(stav.druh)},
            {QStringLiteral("chyba"), stav.text},
        });
    }
    return ucty;
}

QVariantList SMTPSettingsModel::moznosti() const
{
    QVariantList moznosti;
    for (const SenderOption &m : moznostiOdesilatele(m_sluzba.accounts()))
        moznosti.append(QVariantMap{{QStringLiteral("nazev"), m.nazev}, {QStringLiteral("id"), m.id}});
    return moznosti;
}

int SMTPSettingsModel::vychozi() const
{
    const auto &id = m_sluzba.defaultAccountID();
    if (!id)
        return 0;
    const auto moznosti = moznostiOdesilatele(m_sluzba.accounts());
    for (std::size_t i = 0; i < moznosti.size(); ++i) {
        if (moznosti[i].id == *id)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void SMTPSettingsModel::pridat()
{
    otevri(novyPrimyUcet());
}

void SMTPSettingsModel::upravit(const QString &id)
{
    for (const MacSMTPAccount &ucet : m_sluzba.accounts()) {
        if (ucet.id == id) {
            otevri(ucet);
            return;
        }
    }
}

void SMTPSettingsModel::otevri(const MacSMTPAccount &ucet)
{
    if (m_editor)
        m_editor->deleteLater();
    m_editor = new SMTPAccountEditorModel(m_sluzba, ucet, volani, this);
    connect(m_editor, &SMTPAccountEditorModel::zavrit, this, &SMTPSettingsModel::zavritEditor);
    Q_EMIT editorChanged();
}

void SMTPSettingsModel::zavritEditor()
{
    if (!m_editor)
        return;
    // Later: the editor may be the sender that asked to close.
    m_editor->deleteLater();
    m_editor = nullptr;
    Q_EMIT editorChanged();
}

void SMTPSettingsModel::nastavVychozi(int index)
{
    const auto moznosti = moznostiOdesilatele(m_sluzba.accounts());
    if (index < 0 || index > static_cast<int>(moznosti.size()))
        return;
    m_sluzba.setDefaultAccountID(index == 0 ? std::nullopt
                                            : std::optional<QString>(moznosti[static_cast<std::size_t>(index - 1)].id));
    // "No default" is written and announced too.
    m_sluzba.persist();
    if (m_sluzba.onChange())
        m_sluzba.onChange()();
}

// ---- The editor ----

SMTPAccountEditorModel::SMTPAccountEditorModel(MacSMTPService &sluzba, MacSMTPAccount ucet, SMTPCalls volani, QObject *parent)
    : QObject(parent)
    , m_sluzba(sluzba)
    , m_ucet(std::move(ucet))
    , m_volani(std::move(volani))
{
    for (auto signal : {&MacSMTPService::accountsChanged, &MacSMTPService::statesChanged}) {
        connect(&sluzba, signal, this, &SMTPAccountEditorModel::sluzbaChanged);
        connect(&sluzba, signal, this, &SMTPAccountEditorModel::lzeOveritChanged);
    }
    connect(this, &SMTPAccountEditorModel::ucetChanged, this, &SMTPAccountEditorModel::lzeOveritChanged);
    connect(this, &SMTPAccountEditorModel::hesloChanged, this, &SMTPAccountEditorModel::lzeOveritChanged);
    if (m_volani.prectiHeslo)
        startDetached(nactiHeslo(), "reading a mail password");
}

QCoro::Task<> SMTPAccountEditorModel::nactiHeslo()
{
    QPointer<SMTPAccountEditorModel> self(this);
    auto cteni = m_volani.prectiHeslo(QStringLiteral("smtp.password.") + m_ucet.id);
    std::optional<QString> ulozene = co_await std::move(cteni);
    // What the user typed meanwhile wins over the stored password.
    if (!self || m_hesloNapsane || !ulozene)
        co_return;
    m_heslo = std::move(*ulozene);
    Q_EMIT hesloChanged();
}

void SMTPAccountEditorModel::setHeslo(const QString &heslo)
{
    if (heslo == m_heslo)
        return;
    m_heslo = heslo;
    m_hesloNapsane = true;
    Q_EMIT hesloChanged();
}

void SMTPAccountEditorModel::nastav(QString &pole, const QString &hodnota)
{
    if (pole == hodnota)
        return;
    pole = hodnota;
    Q_EMIT ucetChanged();
}

bool SMTPAccountEditorModel::ulozeny() const
{
    const auto &ucty = m_sluzba.accounts();
    return std::any_of(ucty.begin(), ucty.end(), [&](const MacSMTPAccount &u) { return u.id == m_ucet.id; });
}

bool SMTPAccountEditorModel::lzeOverit() const
{
    return ::lzeOverit(m_ucet, m_heslo, stavUctu(m_sluzba, m_ucet.id));
}

QString SMTPAccountEditorModel::testPotiz() const
{
    const TestState stav = stavOvereni(stavUctu(m_sluzba, m_ucet.id));
    return stav.druh == TestState::Druh::selhalo ? stav.text : QString();
}

void SMTPAccountEditorModel::setSavePotiz(QString chyba)
{
    if (chyba == m_savePotiz)
        return;
    m_savePotiz = std::move(chyba);
    Q_EMIT savePotizChanged();
}

QCoro::Task<bool> SMTPAccountEditorModel::uloz()
{
    QPointer<SMTPAccountEditorModel> self(this);
    QString chyba;
    try {
        auto ulozeni = m_volani.ulozit(m_ucet, m_heslo);
        co_await std::move(ulozeni);
    } catch (const std::exception &e) {
        chyba = popisChyby(e);
    }
    if (self)
        setSavePotiz(chyba);
    co_return chyba.isEmpty();
}

void SMTPAccountEditorModel::ulozit()
{
    startDetached(uloz(), "saving a mail account");
}

void SMTPAccountEditorModel::ulozitAOverit()
{
    startDetached(ulozAOver(), "saving and testing a mail account");
}

QCoro::Task<> SMTPAccountEditorModel::ulozAOver()
{
    // The test runs with what was saved, and goes on if the editor closes.
    const MacSMTPAccount ucet = m_ucet;
    const QString heslo = m_heslo;
    const auto overit = m_volani.overit;
    const bool ulozeno = co_await uloz();
    if (!ulozeno)
        co_return;
    startDetached(overit(ucet, heslo), "testing a mail account");
}

void SMTPAccountEditorModel::odstranit()
{
    startDetached(odstranAZavri(), "deleting a mail account");
}

QCoro::Task<> SMTPAccountEditorModel::odstranAZavri()
{
    QPointer<SMTPAccountEditorModel> self(this);
    auto odstraneni = m_volani.odstranit(m_ucet);
    co_await std::move(odstraneni);
    if (self)
        Q_EMIT zavrit();
}
