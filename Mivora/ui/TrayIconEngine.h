#pragma once

#include <QIconEngine>
#include <QString>

/// The tray icon: the theme name of the installed symbolic icon, for a
/// StatusNotifier host that finds it and draws it in the panel's own text
/// colour, with our own two-tone picture (a dark shape on a light halo) for
/// every pixel anyone else asks for. Qt draws the pixels itself in an XEmbed
/// tray, and a host that does not search the prefix the app is installed in
/// falls back to the pixels sent with the name; a symbolic icon drawn in its
/// own dark colour there is unreadable on a dark panel.
class TrayIconEngine : public QIconEngine
{
public:
    /// `themeName` may be empty; `picture` is an SVG in the resources.
    TrayIconEngine(QString themeName, QString picture);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString iconName() override { return m_themeName; }
    [[nodiscard]] QString key() const override { return QStringLiteral("mivora-tray"); }
    [[nodiscard]] QIconEngine *clone() const override { return new TrayIconEngine(m_themeName, m_picture); }
    bool isNull() override { return false; }

private:
    QString m_themeName;
    QString m_picture;
};
