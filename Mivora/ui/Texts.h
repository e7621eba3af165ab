#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

/// Texts for QML. Every text is its Czech key: `l` looks it up through
/// `lokalizuj` (the language the phone or the picker chose); dates, times
/// and numbers follow that language too, never the system's. Bindings pass `jazyk` as a last, unused argument so
/// they are evaluated again when the language changes; relative times also
/// pass `tik`, which advances once a minute while a window is visible and
/// stops while none is, so a hidden app wakes for nothing.
class Texts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString jazyk READ jazyk NOTIFY jazykChanged)
    Q_PROPERTY(int tik READ tik NOTIFY tikChanged)

public:
    explicit Texts(QObject *parent = nullptr);

    [[nodiscard]] const QString &jazyk() const { return m_jazyk; }
    [[nodiscard]] int tik() const { return m_tik; }

    /// The text lookup of the app.
    Q_INVOKABLE QString l(const QString &klic, const QVariant &zavislost = {}) const;
    /// A looked-up pattern formatted with `argumenty` ("%@", "%d"); a
    /// pattern with plural forms agrees with its last number.
    Q_INVOKABLE QString f(const QString &vzor, const QVariantList &argumenty, const QVariant &zavislost = {}) const;
    /// `text` with the label that starts each of its lines ("Komu:") looked
    /// up; the rest of each line stays as it is. For texts services compose
    /// in Czech, such as an approval's detail.
    Q_INVOKABLE QString labels(const QString &text, const QVariant &zavislost = {}) const;
    /// A text a service composed in Czech (a problem, a failure), shown in
    /// the current language; see `localizeServiceText`.
    Q_INVOKABLE QString message(const QString &text, const QVariant &zavislost = {}) const;
    /// `text` upper-cased in the current language.
    Q_INVOKABLE QString velka(const QString &text) const;
    /// How long ago `kdy` was, in the current language.
    Q_INVOKABLE QString pred(const QDateTime &kdy, const QVariant &zavislost = {}) const;
    /// Date (abbreviated) and short time, or only the time with seconds.
    Q_INVOKABLE QString datumACas(const QDateTime &kdy, const QVariant &zavislost = {}) const;
    Q_INVOKABLE QString cas(const QDateTime &kdy, const QVariant &zavislost = {}) const;

    /// Reads the language again; call after the settings changed.
    void obnovJazyk();
    /// Whether any window is visible: the minute tick runs only then.
    void setViditelne(bool viditelne);
    [[nodiscard]] bool tikaji() const { return m_minuty.isActive(); }

Q_SIGNALS:
    void jazykChanged();
    void tikChanged();

private:
    QString m_jazyk;
    int m_tik = 0;
    QTimer m_minuty;
};
