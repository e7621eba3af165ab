#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

class Bdelost;
class Companion;
class MacIntegrationSettings;
class MacVoiceController;
class ParovaniModel;
class PrimeUctyPosty;
class PristupOsobnichDat;
class Schvalovani;
class SeznamUkolu;
class SeznamZaznamu;
class StavHlasu;
class Slozky;
class Texty;
class VyberKalendaru;
class VyberUctuPosty;
class VlastniAplikace;

Q_MOC_INCLUDE("Bdelost.h")
Q_MOC_INCLUDE("MacIntegrationSettings.h")
Q_MOC_INCLUDE("MacVoiceController.h")
Q_MOC_INCLUDE("ParovaniModel.h")
Q_MOC_INCLUDE("PostovniUcty.h")
Q_MOC_INCLUDE("PristupOsobnichDat.h")
Q_MOC_INCLUDE("Schvalovani.h")
Q_MOC_INCLUDE("SeznamUkolu.h")
Q_MOC_INCLUDE("SeznamZaznamu.h")
Q_MOC_INCLUDE("Slozky.h")
Q_MOC_INCLUDE("StavHlasu.h")
Q_MOC_INCLUDE("VlastniAplikace.h")
Q_MOC_INCLUDE("VyberKalendaru.h")

/// What the main window and the tray panel show of `Companion`: the section
/// list, the link line, the about values, the integration rows, the pairing
/// card, the agent tasks and the running one, each recomputed when what it
/// reads changes. QML only lays these out; the services it may call directly
/// are exposed as they are.
class OknoModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList sekce READ sekce NOTIFY sekceChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY spojeniChanged)
    Q_PROPERTY(QString stavTelefonu READ stavTelefonu NOTIFY spojeniChanged)
    Q_PROPERTY(bool telefonDostupny READ telefonDostupny NOTIFY spojeniChanged)
    Q_PROPERTY(QString relayAdresa READ relayAdresa NOTIFY relayAdresaChanged)
    Q_PROPERTY(QString potiz READ potiz NOTIFY potizChanged)
    Q_PROPERTY(QString settingsProblem READ settingsProblem CONSTANT)
    Q_PROPERTY(QString identifikator READ identifikator NOTIFY identifikatorChanged)
    Q_PROPERTY(QString jmenoZarizeni READ jmenoZarizeni CONSTANT)
    Q_PROPERTY(QString verzeAplikace READ verzeAplikace CONSTANT)
    Q_PROPERTY(QString verzeProtokolu READ verzeProtokolu CONSTANT)
    Q_PROPERTY(QVariantList radkyIntegraci READ radkyIntegraci NOTIFY radkyIntegraciChanged)
    Q_PROPERTY(QVariantList jazyky READ jazyky CONSTANT)
    Q_PROPERTY(QStringList slozky READ slozky NOTIFY slozkyChanged)
    Q_PROPERTY(QString beziciUkol READ beziciUkol NOTIFY beziciUkolChanged)

    Q_PROPERTY(ParovaniModel *parovani READ parovani CONSTANT)
    Q_PROPERTY(SeznamZaznamu *poznamky READ poznamky CONSTANT)
    Q_PROPERTY(SeznamZaznamu *souhrny READ souhrny CONSTANT)
    Q_PROPERTY(SeznamUkolu *ukoly READ ukoly CONSTANT)
    Q_PROPERTY(Schvalovani *schvalovani READ schvalovani CONSTANT)
    Q_PROPERTY(Bdelost *bdelost READ bdelost CONSTANT)
    Q_PROPERTY(MacIntegrationSettings *prepinace READ prepinace CONSTANT)
    Q_PROPERTY(Slozky *spravceSlozek READ spravceSlozek CONSTANT)
    Q_PROPERTY(MacVoiceController *hlas READ hlas CONSTANT)
    Q_PROPERTY(StavHlasu *stavHlasu READ stavHlasu CONSTANT)
    Q_PROPERTY(VyberUctuPosty *uctyPosty READ uctyPosty CONSTANT)
    Q_PROPERTY(PrimeUctyPosty *primeUcty READ primeUcty CONSTANT)
    Q_PROPERTY(PristupOsobnichDat *osobniData READ osobniData CONSTANT)
    Q_PROPERTY(VyberKalendaru *kalendare READ kalendare CONSTANT)
    Q_PROPERTY(VlastniAplikace *vlastniAplikace READ vlastniAplikace CONSTANT)
    Q_PROPERTY(QString problemPoznamek READ problemPoznamek NOTIFY problemyChanged)
    Q_PROPERTY(QString problemSouhrnu READ problemSouhrnu NOTIFY problemyChanged)

public:
    OknoModel(Companion &companion, Texty &texty, QObject *parent = nullptr);
    ~OknoModel() override;

    [[nodiscard]] QStringList sekce() const { return m_sekce; }
    [[nodiscard]] QString symbol() const;
    [[nodiscard]] QString stavTelefonu() const;
    [[nodiscard]] bool telefonDostupny() const;
    [[nodiscard]] QString relayAdresa() const;
    [[nodiscard]] QString potiz() const;
    [[nodiscard]] QString settingsProblem() const;
    [[nodiscard]] QString identifikator() const;
    [[nodiscard]] QString jmenoZarizeni() const;
    [[nodiscard]] QString verzeAplikace() const;
    [[nodiscard]] QString verzeProtokolu() const;
    [[nodiscard]] QVariantList radkyIntegraci() const;
    [[nodiscard]] QVariantList jazyky() const;
    [[nodiscard]] QStringList slozky() const;
    /// The running agent task's progress, or else its tool; empty when none runs.
    [[nodiscard]] QString beziciUkol() const;
    [[nodiscard]] QString problemPoznamek() const;
    [[nodiscard]] QString problemSouhrnu() const;

    [[nodiscard]] ParovaniModel *parovani() const { return m_parovani; }
    [[nodiscard]] SeznamZaznamu *poznamky() const { return m_poznamky; }
    [[nodiscard]] SeznamZaznamu *souhrny() const { return m_souhrny; }
    [[nodiscard]] SeznamUkolu *ukoly() const { return m_ukoly; }
    [[nodiscard]] VyberUctuPosty *uctyPosty() const { return m_uctyPosty; }
    [[nodiscard]] PrimeUctyPosty *primeUcty() const { return m_primeUcty; }
    [[nodiscard]] PristupOsobnichDat *osobniData() const { return m_osobniData; }
    [[nodiscard]] VyberKalendaru *kalendare() const { return m_kalendare; }
    [[nodiscard]] VlastniAplikace *vlastniAplikace() const { return m_vlastniAplikace; }
    [[nodiscard]] StavHlasu *stavHlasu() const { return m_stavHlasu; }
    [[nodiscard]] Schvalovani *schvalovani() const;
    [[nodiscard]] Bdelost *bdelost() const;
    [[nodiscard]] MacIntegrationSettings *prepinace() const;
    [[nodiscard]] Slozky *spravceSlozek() const;
    [[nodiscard]] MacVoiceController *hlas() const;

    /// Sets a switch of the integrations by its property name.
    Q_INVOKABLE void prepni(const QString &prepinac, bool zapnuto);
    /// Opens the folder chooser; afterwards, whatever was chosen, refreshes
    /// the environment in the background.
    Q_INVOKABLE void pridatSlozku();
    /// "Obnovit stav": the environment refresh, then, with the custom apps
    /// switched on at that moment, their tools.
    Q_INVOKABLE void obnovitStav();
    /// The Apple Mail row's "Spravovat": reads the accounts again, then
    /// says the account sheet may open (uctyPostyNacteny), found or not.
    Q_INVOKABLE void spravovatUctyPosty();
    /// The last path component of a folder.
    Q_INVOKABLE QString nazevSlozky(const QString &cesta) const;
    Q_INVOKABLE bool vyzadujeObnoveni(const QString &cesta) const;

Q_SIGNALS:
    void sekceChanged();
    void spojeniChanged();
    void relayAdresaChanged();
    void potizChanged();
    void identifikatorChanged();
    void radkyIntegraciChanged();
    void slozkyChanged();
    void problemyChanged();
    void beziciUkolChanged();
    void uctyPostyNacteny();

private:
    void obnovSekce();

    QPointer<Companion> m_companion;
    Texty &m_texty;
    QStringList m_sekce;
    ParovaniModel *m_parovani = nullptr;
    SeznamZaznamu *m_poznamky = nullptr;
    SeznamZaznamu *m_souhrny = nullptr;
    SeznamUkolu *m_ukoly = nullptr;
    VyberUctuPosty *m_uctyPosty = nullptr;
    PrimeUctyPosty *m_primeUcty = nullptr;
    PristupOsobnichDat *m_osobniData = nullptr;
    VyberKalendaru *m_kalendare = nullptr;
    VlastniAplikace *m_vlastniAplikace = nullptr;
    StavHlasu *m_stavHlasu = nullptr;
};
