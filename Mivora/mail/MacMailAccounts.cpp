#include "MacMailAccounts.h"

#include "MailBridge.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "SettingsValues.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"

#include <QCollator>
#include <QPointer>
#include <QSettings>

#include <algorithm>

namespace {

const QString s_klicVybrane = QStringLiteral("mail.selectedAccounts");
const QString s_klicNastaveno = QStringLiteral("mail.selectionConfigured");
const QString s_klicVychozi = QStringLiteral("mail.defaultAccount");

// Stored in code-point order, so the file does not change with the locale.
QStringList seradPodleKodu(const QSet<QString> &jmena)
{
    QStringList serazene(jmena.cbegin(), jmena.cend());
    std::sort(serazene.begin(), serazene.end(),
              [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    return serazene;
}

} // namespace

MacMailAccounts::Error MacMailAccounts::Error::accountNotEnabled(const QString &name)
{
    return {Case::accountNotEnabled, ("Poštovní účet „" + name + "“ není v Mivora povolený.").toStdString()};
}
MacMailAccounts::Error MacMailAccounts::Error::noAccountEnabled()
{
    return {Case::noAccountEnabled, "V Mivora není povolený žádný poštovní účet."};
}
MacMailAccounts::Error MacMailAccounts::Error::chooseDefault()
{
    return {Case::chooseDefault, "Vyber v nastavení Mivora výchozí účet pro odesílání."};
}

MacMailAccounts::MacMailAccounts(QSettings &settings, MailBridge &bridge, QObject *parent)
    : QObject(parent), m_settings(settings), m_bridge(bridge)
{
    const QStringList vybrane = SettingsValues::textList(m_settings.value(s_klicVybrane));
    m_selected = QSet<QString>(vybrane.cbegin(), vybrane.cend());
    m_selectionConfigured = SettingsValues::boolean(m_settings.value(s_klicNastaveno)).value_or(false);
    const QVariant vychozi = m_settings.value(s_klicVychozi);
    if (vychozi.typeId() == QMetaType::QString)
        m_defaultAccount = vychozi.toString();
}
MacMailAccounts::~MacMailAccounts() = default;

QCoro::Task<> MacMailAccounts::refresh()
{
    QPointer<MacMailAccounts> self(this);
    std::optional<QStringList> jmena;
    QString chyba;
    try {
        // The bridge refuses at once, without starting anything, when the
        // scripting host is missing; its text becomes the problem.
        const nlohmann::json hodnota =
            co_await m_bridge.runMailScript(MailBridge::accountsScript(), nlohmann::json::object(), MailBridge::s_limit);
        QStringList nalezene = MailBridge::asTexts(hodnota);
        if (nalezene.isEmpty())
            throw MailBridge::Chyba::appleMailBezUctu();
        jmena = std::move(nalezene);
    } catch (const std::exception &e) {
        chyba = describeError(e);
    }
    if (!self)
        co_return;

    if (!jmena) {
        setAvailable({});
        setPotiz(chyba);
        co_return;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(jmena->begin(), jmena->end(),
                     // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): a plain callback, not a coroutine
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    setAvailable(*jmena);
    QSet<QString> zbyle;
    for (const QString &nazev : std::as_const(m_selected))
        if (jmena->contains(nazev))
            zbyle.insert(nazev);
    setSelected(std::move(zbyle));
    // Pruned in memory only: the stored state follows with the next edit.
    if (m_defaultAccount && !jmena->contains(*m_defaultAccount))
        setDefaultAccountValue(std::nullopt);
    setPotiz(std::nullopt);
}

QStringList MacMailAccounts::enabledAccounts() const
{
    if (!m_selectionConfigured)
        return m_available;
    QStringList povolene;
    for (const QString &nazev : m_available)
        if (m_selected.contains(nazev))
            povolene.append(nazev);
    return povolene;
}

std::optional<QString> MacMailAccounts::accountForSending(const std::optional<QString> &name) const
{
    const QStringList povolene = enabledAccounts();
    if (!name || name->isEmpty()) {
        if (m_defaultAccount && povolene.contains(*m_defaultAccount))
            return m_defaultAccount;
        if (povolene.size() == 1)
            return povolene.first();
        return std::nullopt;
    }
    const QString hledane = foldCaseAndDiacritics(*name);
    for (const QString &nazev : povolene)
        if (foldCaseAndDiacritics(nazev) == hledane)
            return nazev;
    throw Error::accountNotEnabled(*name);
}

void MacMailAccounts::setAccount(const QString &name, bool enabled)
{
    QSet<QString> vybrane = m_selected;
    if (!m_selectionConfigured)
        vybrane = QSet<QString>(m_available.cbegin(), m_available.cend());
    if (enabled) {
        vybrane.insert(name);
    } else {
        vybrane.remove(name);
        if (m_defaultAccount == name)
            setDefaultAccountValue(std::nullopt);
    }
    setSelected(std::move(vybrane), true);
    persistSelection();
    if (m_onChange)
        m_onChange();
}

void MacMailAccounts::setDefaultAccount(const std::optional<QString> &name)
{
    if (name && m_selectionConfigured && !m_selected.contains(*name))
        return;
    setDefaultAccountValue(name);
    persistSelection();
    if (m_onChange)
        m_onChange();
}

void MacMailAccounts::persistSelection()
{
    m_settings.setValue(s_klicVybrane, seradPodleKodu(m_selected));
    m_settings.setValue(s_klicNastaveno, m_selectionConfigured);
    if (m_defaultAccount)
        m_settings.setValue(s_klicVychozi, *m_defaultAccount);
    else
        m_settings.remove(s_klicVychozi);
}

void MacMailAccounts::setAvailable(QStringList available)
{
    if (available == m_available)
        return;
    const QStringList povolenePred = enabledAccounts();
    m_available = std::move(available);
    Q_EMIT availableChanged();
    if (enabledAccounts() != povolenePred)
        Q_EMIT selectionChanged();
}

void MacMailAccounts::setSelected(QSet<QString> selected, bool configured)
{
    const bool nastaveno = m_selectionConfigured || configured;
    if (selected == m_selected && nastaveno == m_selectionConfigured)
        return;
    m_selected = std::move(selected);
    m_selectionConfigured = nastaveno;
    Q_EMIT selectionChanged();
}

void MacMailAccounts::setDefaultAccountValue(std::optional<QString> name)
{
    if (name == m_defaultAccount)
        return;
    m_defaultAccount = std::move(name);
    Q_EMIT defaultAccountChanged();
}

void MacMailAccounts::setPotiz(std::optional<QString> potizIfAny)
{
    if (potizIfAny == m_potiz)
        return;
    m_potiz = std::move(potizIfAny);
    Q_EMIT potizChanged();
}
