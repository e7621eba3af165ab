/*
 * Backs the custom apps sheet: it lists the service's apps as maps, starts switching and removing
 * in the service without waiting for them, and keeps at most one editor model, which it creates
 * and replaces itself. The editor holds the form fields and runs a save as a coroutine. A
 * successful save emits close, which the sheet model answers by deleting the editor later. Both
 * models reach the service through a QPointer, so each call checks it first, and a missing service
 * makes the call do nothing.
 */
#include "CustomAppsModel.h"

#include "MacCustomAppsService.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QVariantMap>

#include <algorithm>

bool canSaveName(const QString &nazev)
{
    // An empty name gives false, and so does one made only of spaces and tabs; any other
    // character, including a line break, gives true.
    return std::any_of(nazev.begin(), nazev.end(), [](QChar c) { return c != u' ' && c != u'\t'; });
}

namespace {

// The service calls as coroutines of their own: their parameters outlive
// the call that started them, a lambda's captures would not.
QCoro::Task<> zapniVeSluzbe(QPointer<MacCustomAppsService> sluzba, QString id, bool switchedOn)
{
    // The QPointer copy is checked inside the coroutine, so a service destroyed before the
    // coroutine runs is skipped rather than dereferenced.
    if (sluzba)
        co_await sluzba->setEnabled(switchedOn, std::move(id));
}

QCoro::Task<> odeberVeSluzbe(QPointer<MacCustomAppsService> sluzba, QString id)
{
    if (sluzba)
        co_await sluzba->removeApp(std::move(id));
}

} // namespace

// ---- The sheet ----

CustomAppsModel::CustomAppsModel(MacCustomAppsService &sluzba, QObject *parent)
    : QObject(parent)
    , m_sluzba(&sluzba)
{
    // Forwarded signal to signal: the list is not cached, so each change simply makes readers call
    // apps() again.
    connect(&sluzba, &MacCustomAppsService::appsChanged, this, &CustomAppsModel::appsChanged);
}

CustomAppsModel::~CustomAppsModel() = default;

QVariantList CustomAppsModel::apps() const
{
    QVariantList apps;
    if (!m_sluzba)
        return apps;
    for (const AppSummary &a : m_sluzba->appSummaries()) {
        apps.append(QVariantMap{
            {QStringLiteral("id"), a.id},
            {QStringLiteral("name"), a.name},
            {QStringLiteral("endpoint"), a.endpoint},
            {QStringLiteral("enabled"), a.enabled},
            {QStringLiteral("comesFromIPhone"), a.comesFromIPhone},
        });
    }
    return apps;
}

void CustomAppsModel::add()
{
    openEditor(std::nullopt, {}, {});
}

void CustomAppsModel::upravit(const QString &id)
{
    if (!m_sluzba)
        return;
    for (const AppSummary &a : m_sluzba->appSummaries()) {
        // Apps that come from the phone never open the editor, and an unknown id does nothing.
        if (a.id == id && !a.comesFromIPhone) {
            openEditor(a.id, a.name, a.endpoint);
            return;
        }
    }
}

void CustomAppsModel::openEditor(std::optional<QString> id, const QString &nazev, const QString &adresa)
{
    if (!m_sluzba)
        return;
    // Only one editor exists at a time; an earlier one is deleted later rather than at once, for
    // the same reasons as in closeEditor.
    if (m_editor)
        m_editor->deleteLater();
    m_editor = new CustomAppEditorModel(*m_sluzba, std::move(id), nazev, adresa, this);
    connect(m_editor, &CustomAppEditorModel::close, this, &CustomAppsModel::closeEditor);
    Q_EMIT editorChanged();
}

void CustomAppsModel::closeEditor()
{
    if (!m_editor)
        return;
    // Later: the editor may be the sender that asked to close, or a save of
    // it may still be on its way; the save runs on in the service.
    m_editor->deleteLater();
    m_editor = nullptr;
    Q_EMIT editorChanged();
}

void CustomAppsModel::setEnabled(const QString &id, bool switchedOn)
{
    startDetached(zapniVeSluzbe(m_sluzba, id, switchedOn), "switching a custom app");
    // A switch the service left as it was must show so again.
    Q_EMIT appsChanged();
}

void CustomAppsModel::odebrat(const QString &id)
{
    // No appsChanged is emitted here; the row goes away when the service reports its stored list
    // through appsChanged.
    startDetached(odeberVeSluzbe(m_sluzba, id), "removing a custom app");
}

// ---- The editor ----

CustomAppEditorModel::CustomAppEditorModel(MacCustomAppsService &sluzba, std::optional<QString> storedID,
                                             QString name, QString endpoint, QObject *parent)
    : QObject(parent)
    , m_sluzba(&sluzba)
    , m_storedID(std::move(storedID))
    , m_name(std::move(name))
    , m_endpoint(std::move(endpoint))
{
}

void CustomAppEditorModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    // canSave is compared before and after the change, so canSaveChanged fires only when it flips,
    // for example when the name goes from "" to "a".
    const bool predtim = canSave();
    m_name = name;
    Q_EMIT nameChanged();
    if (canSave() != predtim)
        Q_EMIT canSaveChanged();
}

void CustomAppEditorModel::setEndpoint(const QString &endpoint)
{
    if (endpoint == m_endpoint)
        return;
    m_endpoint = endpoint;
    Q_EMIT endpointChanged();
}

void CustomAppEditorModel::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged();
    // Emitted on every change, because canSave depends on m_saving.
    Q_EMIT canSaveChanged();
}

void CustomAppEditorModel::setPotiz(QString potiz)
{
    if (potiz == m_potiz)
        return;
    m_potiz = std::move(potiz);
    Q_EMIT potizChanged();
}

void CustomAppEditorModel::ulozit()
{
    // While a save is in flight, canSave is false, so a second press does nothing.
    if (!canSave())
        return;
    startDetached(uloz(), "saving a custom app");
}

QCoro::Task<> CustomAppEditorModel::uloz()
{
    // During the await, closeEditor may delete this editor; self tells afterwards whether members
    // may still be touched.
    QPointer<CustomAppEditorModel> self(this);
    QPointer<MacCustomAppsService> sluzba = m_sluzba;
    if (!sluzba)
        co_return;
    setSaving(true);
    setPotiz({});
    QString chyba;
    try {
        auto ulozeni = sluzba->saveApp(m_storedID, m_name, m_endpoint, m_token);
        // A failed save throws; its text becomes chyba, so an empty chyba means success.
        co_await std::move(ulozeni);
    } catch (const std::exception &e) {
        chyba = describeError(e);
    }
    if (!self)
        co_return;
    if (chyba.isEmpty()) {
        // Still "saving" until the editor is gone: no second save from it.
        Q_EMIT close();
        co_return;
    }
    // The error text is set before saving ends, so the form is enabled again with the reason
    // already shown.
    setPotiz(std::move(chyba));
    setSaving(false);
}
