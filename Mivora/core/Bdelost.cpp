#include "Bdelost.h"

#include "AtomicFile.h"

#include "SettingsValues.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

#include <qcoro/qcorodbuspendingcall.h>

Q_LOGGING_CATEGORY(lcBdelost, "mivora.bdelost")

namespace {

const QString s_klicDrzet = QStringLiteral("bdelost.drzet");
const QString s_login1 = QStringLiteral("org.freedesktop.login1");
const QString s_login1Cesta = QStringLiteral("/org/freedesktop/login1");
const QString s_login1Rozhrani = QStringLiteral("org.freedesktop.login1.Manager");
const QString s_kdo = QStringLiteral("Mivora");
const QString s_duvodAktivity = QStringLiteral("Mivora for Mac má zůstat dostupný pro telefon.");
const QString s_duvodZdrzeni = QStringLiteral("Mivora před uspáním ukončí spojení s telefonem.");

QString vychoziAutostart()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/mivora.desktop");
}

// One argument of a desktop entry's Exec key: quoted, with the characters the
// Exec rules reserve escaped, then escaped again for the string value level.
std::optional<QString> execArgument(const QString &cesta)
{
    if (cesta.isEmpty() || cesta.contains(QLatin1Char('\n')) || cesta.contains(QLatin1Char('\r')))
        return std::nullopt;
    QString uvnitr;
    for (const QChar c : cesta) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            uvnitr += QLatin1Char('\\');
        uvnitr += c;
    }
    QString hodnota = QLatin1Char('"') + uvnitr + QLatin1Char('"');
    hodnota.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    hodnota.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return hodnota;
}

QString prectiRadek(const QString &cesta)
{
    QFile soubor(cesta);
    if (!soubor.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(soubor.readLine(256)).trimmed();
}

} // namespace

Bdelost::Bdelost(QSettings &settings, QObject *parent)
    : Bdelost(settings, Environment{}, parent)
{
}

Bdelost::Bdelost(QSettings &settings, Environment prostredi, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_prostredi(std::move(prostredi))
{
    if (m_prostredi.autostartSoubor.isEmpty())
        m_prostredi.autostartSoubor = vychoziAutostart();

    m_drzetVzhuru = SettingsValues::boolean(m_settings.value(s_klicDrzet)).value_or(false);
    m_spoustetPoPrihlaseni = autostartZapnuty();

    if (m_prostredi.bus.isConnected()) {
        m_prostredi.bus.connect(s_login1, s_login1Cesta, s_login1Rozhrani, QStringLiteral("PrepareForSleep"),
                                     this, SLOT(prepareForSleep(bool)));
    } else {
        qCInfo(lcBdelost) << "no system bus: power counts as battery, sleep is not reported";
    }

    m_limitSpanku.setSingleShot(true);
    connect(&m_limitSpanku, &QTimer::timeout, this, &Bdelost::allowSleep);

    startDetached(takeSleepDelay(), "sleep delay inhibitor");
    startDetached(zkontrolujNapajeni(), "power check");
    m_kontrola.setInterval(m_prostredi.checkInterval);
    connect(&m_kontrola, &QTimer::timeout, this, [this] { startDetached(zkontrolujNapajeni(), "power check"); });
    m_kontrola.start();
    startDetached(aktualizujAktivitu(), "keep-awake update");
}

Bdelost::~Bdelost()
{
    if (m_prostredi.bus.isConnected()) {
        m_prostredi.bus.disconnect(s_login1, s_login1Cesta, s_login1Rozhrani, QStringLiteral("PrepareForSleep"),
                                        this, SLOT(prepareForSleep(bool)));
    }
}

void Bdelost::setSpoustetPoPrihlaseni(bool hodnota)
{
    if (hodnota == m_spoustetPoPrihlaseni)
        return;
    m_spoustetPoPrihlaseni = hodnota;
    Q_EMIT spoustetPoPrihlaseniChanged();
    registruj(hodnota);
}

void Bdelost::setDrzetVzhuru(bool hodnota)
{
    if (hodnota != m_drzetVzhuru) {
        m_drzetVzhuru = hodnota;
        Q_EMIT drzetVzhuruChanged();
        Q_EMIT popisChanged();
    }
    m_settings.setValue(s_klicDrzet, hodnota);
    startDetached(aktualizujAktivitu(), "keep-awake update");
}

QString Bdelost::popis() const
{
    if (m_spi)
        return QStringLiteral("Mac spí");
    if (m_drzetVzhuru && m_naNapajeni)
        return QStringLiteral("Zůstane vzhůru, dokud je v zásuvce");
    if (m_drzetVzhuru)
        return QStringLiteral("Na baterii usne — držení vzhůru platí jen při napájení");
    return QStringLiteral("Po chvíli nečinnosti usne a přestane být dostupný");
}

void Bdelost::nastavNaNapajeni(bool hodnota)
{
    if (hodnota == m_naNapajeni)
        return;
    m_naNapajeni = hodnota;
    Q_EMIT naNapajeniChanged();
    Q_EMIT popisChanged();
}

void Bdelost::nastavSpi(bool hodnota)
{
    if (hodnota == m_spi)
        return;
    m_spi = hodnota;
    Q_EMIT spiChanged();
    Q_EMIT popisChanged();
}

void Bdelost::setPotiz(const QString &text)
{
    if (text == m_potiz)
        return;
    m_potiz = text;
    Q_EMIT potizChanged();
}

QCoro::Task<> Bdelost::zkontrolujNapajeni()
{
    QPointer<Bdelost> self(this);
    std::optional<bool> naSiti;
    if (m_prostredi.bus.isConnected()) {
        auto zprava = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.UPower"),
                                                     QStringLiteral("/org/freedesktop/UPower"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("Get"));
        zprava << QStringLiteral("org.freedesktop.UPower") << QStringLiteral("OnBattery");
        const QDBusPendingCall volani =
            m_prostredi.bus.asyncCall(zprava, int(m_prostredi.callTimeout.count()));
        const QDBusMessage odpoved = co_await volani;
        if (!self)
            co_return;
        if (odpoved.type() == QDBusMessage::ReplyMessage && odpoved.arguments().size() == 1) {
            const QVariant hodnota = odpoved.arguments().constFirst().value<QDBusVariant>().variant();
            if (hodnota.metaType().id() == QMetaType::Bool)
                naSiti = !hodnota.toBool();
        }
        if (!naSiti)
            qCDebug(lcBdelost) << "UPower gave no OnBattery, reading" << m_prostredi.powerSources;
    }
    if (!naSiti)
        naSiti = napajeniZeSysfs();

    if (!naSiti) {
        // No power information at all: count as battery so nothing is held.
        nastavNaNapajeni(false);
        co_await aktualizujAktivitu();
        co_return;
    }
    if (*naSiti == m_naNapajeni)
        co_return;
    nastavNaNapajeni(*naSiti);
    co_await aktualizujAktivitu();
}

std::optional<bool> Bdelost::napajeniZeSysfs() const
{
    QDir slozka(m_prostredi.powerSources);
    if (!slozka.exists() || !slozka.isReadable())
        return std::nullopt;
    bool nejakyZdroj = false;
    const auto polozky = slozka.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &jmeno : polozky) {
        const QString cesta = slozka.filePath(jmeno);
        // Batteries of mice and keyboards say nothing about the machine's power.
        if (prectiRadek(cesta + QStringLiteral("/scope")) == QLatin1String("Device"))
            continue;
        const QString typ = prectiRadek(cesta + QStringLiteral("/type"));
        if (typ.isEmpty())
            continue;
        nejakyZdroj = true;
        if (typ == QLatin1String("Battery")) {
            const QString stav = prectiRadek(cesta + QStringLiteral("/status"));
            if (stav == QLatin1String("Charging") || stav == QLatin1String("Full")
                || stav == QLatin1String("Not charging"))
                return true;
        } else if (prectiRadek(cesta + QStringLiteral("/online")) == QLatin1String("1")) {
            return true;
        }
    }
    // A machine without any power source of its own (a desktop) is on power.
    return !nejakyZdroj;
}

QCoro::Task<std::optional<QDBusUnixFileDescriptor>> Bdelost::inhibuj(QString co, QString proc, QString mode)
{
    if (!m_prostredi.bus.isConnected())
        co_return std::nullopt;
    auto zprava = QDBusMessage::createMethodCall(s_login1, s_login1Cesta, s_login1Rozhrani, QStringLiteral("Inhibit"));
    zprava << co << s_kdo << proc << mode;
    const QDBusPendingCall volani = m_prostredi.bus.asyncCall(zprava, int(m_prostredi.callTimeout.count()));
    const QDBusMessage odpoved = co_await volani;
    if (odpoved.type() != QDBusMessage::ReplyMessage || odpoved.arguments().size() != 1) {
        qCInfo(lcBdelost) << "logind refused the" << co << "inhibitor:" << odpoved.errorName();
        co_return std::nullopt;
    }
    const auto fd = odpoved.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    if (!fd.isValid()) {
        qCInfo(lcBdelost) << "logind answered the" << co << "inhibitor without a descriptor";
        co_return std::nullopt;
    }
    co_return fd;
}

QCoro::Task<> Bdelost::aktualizujAktivitu()
{
    QPointer<Bdelost> self(this);
    const quint64 generace = ++m_generaceAktivity;
    m_aktivita.reset();
    if (!(m_drzetVzhuru && m_naNapajeni))
        co_return;
    IdleSleepInhibitor::Buses bus{m_prostredi.relace, m_prostredi.bus, m_prostredi.callTimeout};
    auto zamek = co_await IdleSleepInhibitor::take(std::move(bus), s_duvodAktivity);
    // A hold that a newer update overtook is dropped, which releases it.
    if (!self || generace != m_generaceAktivity)
        co_return;
    m_aktivita = std::move(zamek);
}

QCoro::Task<> Bdelost::takeSleepDelay()
{
    QPointer<Bdelost> self(this);
    if (m_zdrzeniSpanku || m_spi)
        co_return;
    const quint64 generace = ++m_generaceZdrzeni;
    auto zamek = co_await inhibuj(QStringLiteral("sleep"), s_duvodZdrzeni, QStringLiteral("delay"));
    if (!self || generace != m_generaceZdrzeni || m_spi)
        co_return;
    m_zdrzeniSpanku = std::move(zamek);
}

void Bdelost::allowSleep()
{
    m_limitSpanku.stop();
    ++m_generaceZdrzeni;
    m_zdrzeniSpanku.reset();
}

void Bdelost::prepareForSleep(bool zacina)
{
    QPointer<Bdelost> self(this);
    if (zacina) {
        nastavSpi(true);
        if (!m_naUsnuti) {
            allowSleep();
            return;
        }
        m_limitSpanku.start(m_prostredi.maxSleepDelay);
        m_naUsnuti();
        return;
    }
    allowSleep();
    nastavSpi(false);
    if (m_naProbuzeni)
        m_naProbuzeni();
    if (self)
        startDetached(takeSleepDelay(), "sleep delay inhibitor");
}

QString Bdelost::programForLogin(const QString &installed, const QString &running)
{
    // Installed itself (into whatever prefix): its desktop entry lies beside it.
    const QFileInfo bezi(running);
    if (QFileInfo::exists(bezi.absolutePath() + QStringLiteral("/../share/applications/app.mivora.Mivora.desktop")))
        return bezi.absoluteFilePath();
    const QFileInfo instalovany(installed);
    if (!installed.isEmpty() && instalovany.isFile() && instalovany.isExecutable())
        return instalovany.absoluteFilePath();
    return running;
}

bool Bdelost::autostartZapnuty() const
{
    QFile soubor(m_prostredi.autostartSoubor);
    if (!soubor.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool vHlavniSkupine = false;
    while (!soubor.atEnd()) {
        const QString radek = QString::fromUtf8(soubor.readLine(4096)).trimmed();
        if (radek.startsWith(QLatin1Char('['))) {
            vHlavniSkupine = radek == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!vHlavniSkupine)
            continue;
        // The desktop's own "off" switches leave the file in place.
        const QString bezMezer = QString(radek).remove(QLatin1Char(' '));
        if (bezMezer == QLatin1String("Hidden=true") || bezMezer == QLatin1String("X-GNOME-Autostart-enabled=false"))
            return false;
    }
    return true;
}

void Bdelost::registruj(bool zapnout)
{
    QString chyba;
    const QString &cesta = m_prostredi.autostartSoubor;
    if (zapnout) {
        const QString program = !m_prostredi.program.isEmpty()
            ? m_prostredi.program
            : programForLogin(QStringLiteral(MIVORA_INSTALLED_PROGRAM), QCoreApplication::applicationFilePath());
        const auto exec = execArgument(program);
        if (!exec) {
            chyba = QStringLiteral("cesta k programu nejde zapsat do položky automatického spuštění");
        } else if (!QDir().mkpath(QFileInfo(cesta).absolutePath())) {
            chyba = QStringLiteral("složku %1 nejde vytvořit").arg(QFileInfo(cesta).absolutePath());
        } else {
            const QString obsah =
                QStringLiteral("[Desktop Entry]\nType=Application\nName=Mivora\n"
                               "Comment=Keeps this computer reachable for the Mivora assistant on the phone\n"
                               "Comment[cs]=Udržuje počítač dostupný pro asistenta Mivora v telefonu\n"
                               "Icon=app.mivora.Mivora\nExec=%1\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                    .arg(*exec);
            if (auto selhani = AtomicFile::write(cesta, obsah.toUtf8(), AtomicFile::Mode::KeepExisting))
                chyba = selhani->reason();
        }
    } else {
        QFile soubor(cesta);
        if (soubor.exists() && !soubor.remove())
            chyba = soubor.errorString();
    }

    if (chyba.isEmpty()) {
        setPotiz({});
        return;
    }
    qCWarning(lcBdelost) << "autostart entry" << cesta << "could not be changed:" << chyba;
    setPotiz(QStringLiteral("Spouštění po přihlášení se nepodařilo nastavit: ") + chyba);
    // Show the real state again without a registration in the opposite
    // direction: that would succeed trivially and wipe the problem text.
    const bool real = autostartZapnuty();
    if (real != m_spoustetPoPrihlaseni) {
        m_spoustetPoPrihlaseni = real;
        Q_EMIT spoustetPoPrihlaseniChanged();
    }
}
