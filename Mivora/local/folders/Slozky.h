#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class FolderPicker;

/// The folders on this computer in which the app may work for the phone.
/// Every file, command argument and agent folder must lie inside one of them.
/// Folders are stored by path and as a bookmark record (see Bookmark) under
/// "slozky.povolene" and "slozky.bezpecnostniZalozky". Main thread only.
class Slozky : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList povolene READ povolene NOTIFY povoleneChanged)
    Q_PROPERTY(QStringList vyzadujiObnoveni READ vyzadujiObnoveniList NOTIFY vyzadujiObnoveniChanged)
    Q_PROPERTY(QString chybaOpravneni READ chybaOpravneniText NOTIFY chybaOpravneniChanged)
    Q_PROPERTY(QStringList nazvy READ nazvy NOTIFY povoleneChanged)
public:
    /// Restores the stored folders from `nastaveni` and saves them again.
    /// `plocha` is the user's Desktop folder (default: the XDG desktop).
    explicit Slozky(std::shared_ptr<QSettings> nastaveni, std::optional<QString> plocha = std::nullopt,
                    QObject *parent = nullptr);
    ~Slozky() override;

    const QStringList &povolene() const { return m_povolene; }
    const QSet<QString> &vyzadujiObnoveni() const { return m_vyzadujiObnoveni; }
    QStringList vyzadujiObnoveniList() const { return m_vyzadujiObnoveni.values(); }
    const std::optional<QString> &chybaOpravneni() const { return m_chybaOpravneni; }
    QString chybaOpravneniText() const { return m_chybaOpravneni.value_or(QString()); }
    const QMap<QString, QByteArray> &zalozky() const { return m_zalozky; }
    /// The settings these folders are stored in: the app's settings file of this run.
    const QSettings &settings() const { return *m_nastaveni; }

    QStringList nazvy() const;
    std::optional<QString> najitSlozku(const std::optional<QString> &nazev) const;
    bool obsahuje(const QString &cesta) const;
    bool jePlocha(const QString &slozka) const;

    /// Opens the chooser and adds (or renews) the chosen folders.
    [[nodiscard]] QCoro::Task<void> vybrat();
    /// Adds or renews folders the user chose (the chooser's confirmed answer).
    Q_INVOKABLE void addChosen(const QStringList &slozky);
    Q_INVOKABLE void odebrat(const QString &slozka);
    void ulozit();

    void setFolderPicker(std::shared_ptr<FolderPicker> pick) { m_pick = std::move(pick); }

    /// Folder-name normal form: case and diacritics folded, trimmed, lower case.
    static QString normalForm(const QString &nazev);

    std::function<void()> priZmene;

Q_SIGNALS:
    void povoleneChanged();
    void vyzadujiObnoveniChanged();
    void chybaOpravneniChanged();

private:
    void obnovit();
    void nastavPovolene(QStringList povolene);
    void nastavVyzadujiObnoveni(QSet<QString> mnozina);
    void setChybaOpravneni(std::optional<QString> chyba);

    std::shared_ptr<QSettings> m_nastaveni;
    QString m_plocha;
    std::shared_ptr<FolderPicker> m_pick;
    QStringList m_povolene;
    QSet<QString> m_vyzadujiObnoveni;
    std::optional<QString> m_chybaOpravneni;
    QMap<QString, QByteArray> m_zalozky;
    QMap<QString, QString> m_aktivniPristupy; // no access grants on Linux: kept for the folder's lifetime
};
