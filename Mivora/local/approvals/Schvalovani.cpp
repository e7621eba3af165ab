/*
 * Holds at most one pending approval request. pozadat builds and shows the request, hands it to
 * poslatNaTelefon and suspends on a OneShot. The deadline, rozhodnout and dokoncit all end the
 * request through finish, which resolves it. After an approval, the tool and title are kept until
 * actionEnded reports that tool's call.
 */
#include "Schvalovani.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QUuid>

#include <utility>

Q_LOGGING_CATEGORY(lcSchvalovani, "mivora.schvalovani")

Schvalovani::Schvalovani(std::chrono::milliseconds expirace, QObject *parent)
    : QObject(parent)
    , m_expirace(expirace)
{
    // The deadline only acts while a caller waits, and it resolves that caller with false.
    connect(&m_expiraceHlidac, &BootDeadline::expired, this, [this] {
        if (m_cekajici) {
            qCDebug(lcSchvalovani) << "approval request expired" << QString::fromStdString(m_cekajici->zadost.id);
            finish(false, Outcome::Expired);
        }
    });
}

// This resolves the handle directly instead of calling finish, so no signal is emitted during
// destruction.
Schvalovani::~Schvalovani()
{
    // A caller still waiting must not stay suspended for good.
    if (m_cekajici)
        m_cekajici->pokracovani.resolve(false);
}

QString Schvalovani::nadpis() const
{
    return m_zadost ? QString::fromStdString(m_zadost->title) : QString();
}

QString Schvalovani::detail() const
{
    return m_zadost ? QString::fromStdString(m_zadost->detail) : QString();
}

QString Schvalovani::nastroj() const
{
    return m_zadost ? QString::fromStdString(m_zadost->tool) : QString();
}

QString Schvalovani::otisk(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    // Eight digest bytes give 16 hex digits.
    return QString::fromLatin1(digest.left(8).toHex());
}

void Schvalovani::nastavZadost(std::optional<lintrel::ApprovalRequest> zadost)
{
    if (zadost == m_zadost)
        return;
    m_zadost = std::move(zadost);
    Q_EMIT zadostChanged();
}

QCoro::Task<bool> Schvalovani::pozadat(QString nastroj, QString nadpis, QString nahlas, QString detail)
{
    // A second caller gets false at once, and the request already pending is left as it is.
    if (m_cekajici)
        co_return false;
    lintrel::ApprovalRequest zadost;
    zadost.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    zadost.tool = nastroj.toStdString();
    zadost.title = nadpis.toStdString();
    zadost.spoken = nahlas.toStdString();
    zadost.detail = detail.toStdString();
    // The expiry is stored in seconds, so the default 120'000 ms adds 120.0.
    zadost.expiresAt = lintrel::Date::now() + std::chrono::duration<double>(m_expirace).count();
    zadost.contentHash = otisk(detail).toStdString();

    // Everything up to the wait runs without suspension, so nobody sees the
    // shown request without its waiting caller.
    m_approvedTool.clear();
    // A new request drops the approval still being tracked, so actionEnded then ignores that
    // earlier tool.
    m_approvedTitle.clear();
    nastavZadost(zadost);
    if (poslatNaTelefon)
        poslatNaTelefon(zadost);
    OneShot<bool> pokracovani;
    m_cekajici = Cekajici{zadost, pokracovani};
    m_expiraceHlidac.start(m_expirace);
    const bool schvaleno = co_await pokracovani.wait();
    co_return schvaleno;
}

void Schvalovani::rozhodnout(bool schvaleno)
{
    dokoncit(schvaleno);
}

void Schvalovani::dokoncit(bool schvaleno)
{
    finish(schvaleno, schvaleno ? Outcome::Approved : Outcome::Refused);
}

void Schvalovani::actionEnded(const QString &tool, bool ok, const QString &error)
{
    if (m_approvedTool.isEmpty() || tool != m_approvedTool)
        return;
    // The tracking is cleared before any check of ok, so each approval is reported at most once.
    const QString title = std::exchange(m_approvedTitle, QString());
    m_approvedTool.clear();
    if (!ok)
        Q_EMIT approvedActionFailed(title, error);
}

void Schvalovani::finish(bool schvaleno, Outcome outcome)
{
    if (!m_cekajici)
        return;
    // These are copied out before m_cekajici is reset below.
    const OneShot<bool> pokracovani = m_cekajici->pokracovani;
    const QString title = QString::fromStdString(m_cekajici->zadost.title);
    if (outcome == Outcome::Approved) {
        m_approvedTool = QString::fromStdString(m_cekajici->zadost.tool);
        m_approvedTitle = title;
    }
    // Everything is cleared before the signals and the resolve, so handlers and the resumed caller
    // see no pending request and may ask again.
    m_cekajici.reset();
    m_expiraceHlidac.stop();
    nastavZadost(std::nullopt);
    Q_EMIT finished(title, outcome);
    pokracovani.resolve(schvaleno);
}
