#include "Texts.h"

#include "Localize.h"
#include "RelativeTime.h"

#include <QLocale>
#include <QRegularExpression>

Texts::Texts(QObject *parent)
    : QObject(parent)
    , m_language(textLanguage())
{
    m_minuty.setInterval(60 * 1000);
    // A minute's resolution is all a relative time needs; let the system
    // batch this wake-up with others.
    m_minuty.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_minuty, &QTimer::timeout, this, [this] {
        ++m_tick;
        Q_EMIT tickChanged();
    });
}

QString Texts::l(const QString &klic, const QVariant &) const
{
    return lokalizuj(klic);
}

QString Texts::f(const QString &vzor, const QVariantList &argumenty, const QVariant &) const
{
    return lokalizuj(vzor, argumenty);
}

QString Texts::labels(const QString &text, const QVariant &) const
{
    // A label is a short run without a colon up to the first ": ".
    static const QRegularExpression s_stitek(QStringLiteral(R"(^([^:\n]{1,40}:)(?= ))"),
                                              QRegularExpression::MultilineOption);
    QString vysledek;
    qsizetype od = 0;
    auto shody = s_stitek.globalMatch(text);
    while (shody.hasNext()) {
        const QRegularExpressionMatch shoda = shody.next();
        vysledek += QStringView(text).mid(od, shoda.capturedStart(1) - od);
        vysledek += lokalizuj(shoda.captured(1));
        od = shoda.capturedEnd(1);
    }
    vysledek += QStringView(text).mid(od);
    return vysledek;
}

QString Texts::message(const QString &text, const QVariant &) const
{
    return localizeServiceText(text);
}

QString Texts::capitalized(const QString &text) const
{
    return QLocale(m_language).toUpper(text);
}

QString Texts::ago(const QDateTime &kdy, const QVariant &) const
{
    return relativeTime(kdy, QDateTime::currentDateTimeUtc(), m_language);
}

QString Texts::dateAndTime(const QDateTime &kdy, const QVariant &) const
{
    const QLocale locale(m_language);
    const QDateTime mistni = kdy.toLocalTime();
    return locale.toString(mistni.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(mistni.time(), QLocale::ShortFormat);
}

QString Texts::timeOfDay(const QDateTime &kdy, const QVariant &) const
{
    // The short time of the language with seconds added, without the zone
    // name the long format carries.
    const QLocale locale(m_language);
    QString vzor = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype minuty = vzor.indexOf(QLatin1String("mm"));
    if (minuty >= 0 && !vzor.contains(QLatin1String("ss")))
        vzor.insert(minuty + 2, QLatin1String(":ss"));
    return locale.toString(kdy.toLocalTime().time(), vzor);
}

void Texts::reloadLanguage()
{
    QString language = textLanguage();
    if (language == m_language)
        return;
    m_language = std::move(language);
    Q_EMIT languageChanged();
}

void Texts::setVisible(bool viditelne)
{
    if (viditelne == m_minuty.isActive())
        return;
    if (viditelne) {
        // What was shown while hidden may be stale by now.
        ++m_tick;
        Q_EMIT tickChanged();
        m_minuty.start();
    } else {
        m_minuty.stop();
    }
}
