#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

/// Texts for QML. Every text is its Czech key: `l` looks it up through
/// `lokalizuj` (the language the phone or the picker chose); dates, times
/// and numbers follow that language too, never the system's. Bindings pass `language` as a last, unused argument so
/// they are evaluated again when the language changes; relative times also
/// pass `tick`, which advances once a minute while a window is visible and
/// stops while none is, so a hidden app wakes for nothing.
class Texts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(int tick READ tick NOTIFY tickChanged)

public:
    explicit Texts(QObject *parent = nullptr);

    [[nodiscard]] const QString &language() const { return m_language; }
    [[nodiscard]] int tick() const { return m_tick; }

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
    Q_INVOKABLE QString capitalized(const QString &text) const;
    /// How long ago `kdy` was, in the current language.
    Q_INVOKABLE QString ago(const QDateTime &kdy, const QVariant &zavislost = {}) const;
    /// Date (abbreviated) and short time, or only the time with seconds.
    Q_INVOKABLE QString dateAndTime(const QDateTime &kdy, const QVariant &zavislost = {}) const;
    Q_INVOKABLE QString timeOfDay(const QDateTime &kdy, const QVariant &zavislost = {}) const;

    /// Reads the language again; call after the settings changed.
    void reloadLanguage();
    /// Whether any window is visible: the minute tick runs only then.
    void setVisible(bool viditelne);
    [[nodiscard]] bool ticking() const { return m_minuty.isActive(); }

Q_SIGNALS:
    void languageChanged();
    void tickChanged();

private:
    QString m_language;
    int m_tick = 0;
    QTimer m_minuty;
};
