#pragma once

#ifndef Q_MOC_RUN // moc cannot parse the C++20 library headers these pull in
#include "LintrelShared/protocol/ApprovalRequest.h"
#include "LintrelSharedPlatform/async/OneShot.h"
#endif

#include "LintrelSharedPlatform/async/BootDeadline.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

/// The one action that waits for the user's approval. A caller asks and is
/// suspended until the user decides in the window or on the phone, the app
/// refuses it (sleep, link loss) or it expires; a second caller is refused at
/// once. The waiting caller is resumed exactly once, through a posted event.
/// Main thread only.
class Schvalovani : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool waiting READ waiting NOTIFY zadostChanged)
    Q_PROPERTY(QString nadpis READ nadpis NOTIFY zadostChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY zadostChanged)
    Q_PROPERTY(QString nastroj READ nastroj NOTIFY zadostChanged)
public:
    struct Cekajici {
        lintrel::ApprovalRequest zadost;
        OneShot<bool> pokracovani;
    };

    static constexpr std::chrono::milliseconds s_defaultExpiry{120'000};

    /// How a request ended: decided either way, or left until it expired.
    enum class Outcome { Approved, Refused, Expired };
    Q_ENUM(Outcome)

    explicit Schvalovani(std::chrono::milliseconds expirace = s_defaultExpiry, QObject *parent = nullptr);
    ~Schvalovani() override;

    const std::optional<lintrel::ApprovalRequest> &zadost() const { return m_zadost; }
    const std::optional<Cekajici> &cekajici() const { return m_cekajici; }
    bool waiting() const { return m_zadost.has_value(); }
    QString nadpis() const;
    QString detail() const;
    QString nastroj() const;

    /// True when approved; false when refused, expired, pre-empted, or when
    /// another request is already waiting. Never fails.
    [[nodiscard]] QCoro::Task<bool> pozadat(QString nastroj, QString nadpis, QString nahlas, QString detail);
    /// The user's decision in the window or the menu.
    Q_INVOKABLE void rozhodnout(bool schvaleno);
    /// Resolves the pending request, whoever decided; nothing when none waits.
    void dokoncit(bool schvaleno);

    /// How a tool call ended: `tool` names it, `ok` whether it did what it
    /// was asked, `error` why not. Every call reports; only the action
    /// approved last is taken, once.
    void actionEnded(const QString &tool, bool ok, const QString &error);

    /// First 8 bytes of SHA-256 of the UTF-8 text, as 16 lower-case hex digits.
    static QString otisk(const QString &text);

    /// Forwards a new request to the phone; installed by the app core.
    std::function<void(const lintrel::ApprovalRequest &)> poslatNaTelefon;

Q_SIGNALS:
    void zadostChanged();
    /// A request ended; `title` is its title. Follows `zadostChanged`.
    void finished(const QString &title, Schvalovani::Outcome outcome);
    /// The action approved last, `title`, then failed; `reason` as its tool
    /// said it (in Czech, as the services say their errors).
    void approvedActionFailed(const QString &title, const QString &reason);

private:
    void finish(bool schvaleno, Outcome outcome);
    void nastavZadost(std::optional<lintrel::ApprovalRequest> zadost);
    std::chrono::milliseconds m_expirace;
    // Counts time asleep too: a request older than its expiry is refused at
    // wake-up, not two minutes later.
    BootDeadline m_expiraceHlidac;
    std::optional<lintrel::ApprovalRequest> m_zadost;
    std::optional<Cekajici> m_cekajici;
    // The action approved last, by tool and title, until its call ends.
    QString m_approvedTool;
    QString m_approvedTitle;
};
