#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <optional>

class MacCustomAppsService;
class CustomAppEditorModel;

/// Whether "Uložit" may be pressed for this name: something besides spaces
/// and tabs. A line break counts; the service trims it and says why.
bool canSaveName(const QString &nazev);

/// The custom apps sheet's model: the service's apps with their switches,
/// and the editor over the sheet while an app is being added or edited.
/// Switching and removing run in the service to their end even when the
/// sheet closes; the list follows what the service stored.
class CustomAppsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList apps READ apps NOTIFY appsChanged)
    Q_PROPERTY(CustomAppEditorModel *editor READ editor NOTIFY editorChanged)

public:
    explicit CustomAppsModel(MacCustomAppsService &sluzba, QObject *parent = nullptr);
    ~CustomAppsModel() override;

    /// One map per app in the service's order: id, name, endpoint, enabled,
    /// comesFromIPhone.
    [[nodiscard]] QVariantList apps() const;
    [[nodiscard]] CustomAppEditorModel *editor() const { return m_editor; }

    /// "Přidat aplikaci": an empty editor for a new app.
    Q_INVOKABLE void add();
    /// "Upravit": the editor over the app's name and address as the service
    /// has them now; the token field starts empty.
    Q_INVOKABLE void upravit(const QString &id);
    Q_INVOKABLE void closeEditor();
    Q_INVOKABLE void setEnabled(const QString &id, bool switchedOn);
    /// "Odebrat", without asking; the service ignores the phone's apps.
    Q_INVOKABLE void odebrat(const QString &id);

Q_SIGNALS:
    void appsChanged();
    void editorChanged();

private:
    void openEditor(std::optional<QString> id, const QString &nazev, const QString &adresa);

    QPointer<MacCustomAppsService> m_sluzba;
    CustomAppEditorModel *m_editor = nullptr;
};

/// The form of one custom app. The token is only ever written here and
/// handed to the service's save, never read back, shown or logged.
class CustomAppEditorModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString endpoint READ endpoint WRITE setEndpoint NOTIFY endpointChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(QString potiz READ potiz NOTIFY potizChanged)

public:
    CustomAppEditorModel(MacCustomAppsService &sluzba, std::optional<QString> storedID, QString name,
                          QString endpoint, QObject *parent = nullptr);

    [[nodiscard]] bool isNew() const { return !m_storedID; }
    [[nodiscard]] const std::optional<QString> &storedID() const { return m_storedID; }
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString endpoint() const { return m_endpoint; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool canSave() const { return !m_saving && canSaveName(m_name); }
    /// The last failed save's text; empty for none.
    [[nodiscard]] QString potiz() const { return m_potiz; }

    void setName(const QString &name);
    void setEndpoint(const QString &endpoint);
    Q_INVOKABLE void setToken(const QString &token) { m_token = token; }

    /// "Uložit": hands the fields, exactly as typed, to the service. A good
    /// save asks to close; a refused one shows why and may be tried again.
    Q_INVOKABLE void ulozit();
    /// The same, for a caller that awaits it.
    [[nodiscard]] QCoro::Task<> uloz();

Q_SIGNALS:
    void nameChanged();
    void endpointChanged();
    void savingChanged();
    void canSaveChanged();
    void potizChanged();
    /// The editor asks to be closed.
    void close();

private:
    void setSaving(bool saving);
    void setPotiz(QString potiz);

    QPointer<MacCustomAppsService> m_sluzba;
    const std::optional<QString> m_storedID;
    QString m_name;
    QString m_endpoint;
    QString m_token;
    bool m_saving = false;
    QString m_potiz;
};
