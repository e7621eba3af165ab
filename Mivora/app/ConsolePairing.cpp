#include "ConsolePairing.h"

#include "Companion.h"
#include "Localize.h"
#include "ParovaniModel.h"
#include "QrKod.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTextStream>

#include <qcoro/qcorosignal.h>

#include <coroutine>
#include <optional>

#include <unistd.h>

namespace {

// Resumes the awaiting coroutine once the notifier fires (standard input has
// a line, or has ended). Not QCoro's signal awaiter: QSocketNotifier::activated
// is a private signal, and that awaiter takes the signal's private tag for an
// argument the signal never sends, reading past the arguments it has.
struct OnNotifier {
    QSocketNotifier *notifier;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> coroutine) const
    {
        QSocketNotifier *n = notifier;
        QObject::connect(n, &QSocketNotifier::activated, n, [n, coroutine] {
            // Once only, and from the event loop: the coroutine deletes the
            // notifier when it goes on, which it must not do inside the emission.
            n->setEnabled(false);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [coroutine] { coroutine.resume(); },
                                      Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}
};

// The next line typed on standard input, without blocking the event loop
// while nothing has been typed; nullopt when the input has ended.
[[nodiscard]] QCoro::Task<std::optional<QString>> radek()
{
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    co_await OnNotifier{&notifier};
    QTextStream vstup(stdin);
    QString text = vstup.readLine();
    if (text.isNull())
        co_return std::nullopt;
    co_return text;
}

} // namespace

QCoro::Task<bool> pairFromConsole(QPointer<Companion> self)
{
    if (!self)
        co_return false;
    QTextStream out(stdout);
    self->zacniParovani();
    bool vytisknutoQr = false;
    while (self) {
        const Companion::StavParovani stav = self->parovani();
        if (const auto *chyba = std::get_if<Companion::StavParovani::Chyba>(&stav.hodnota)) {
            out << formatText(lokalizuj(QStringLiteral("Párování selhalo: %@")), {localizeServiceText(chyba->text)})
                << "\n"
                << Qt::flush;
            co_return false;
        }
        if (const auto *cekam = std::get_if<Companion::StavParovani::CekamNaTelefon>(&stav.hodnota);
            cekam && !vytisknutoQr) {
            out << "QR: " << cekam->qr << "\n";
            // The code itself for a phone to scan; coloured only on a terminal.
            out << qrTerminalText(cekam->qr, isatty(STDOUT_FILENO) == 1) << Qt::flush;
            vytisknutoQr = true;
        }
        if (const auto *cislo = std::get_if<Companion::StavParovani::OverCislo>(&stav.hodnota)) {
            // The code verbatim, as the window shows it.
            out << formatText(lokalizuj(QStringLiteral("Kód: %@")), {cislo->cislo}) << "\n"
                << lokalizuj(QStringLiteral("Shoduje se s telefonem? Enter potvrdí, cokoli jiného znamená, že ne."))
                << "\n"
                << Qt::flush;
            auto cteni = radek();
            const std::optional<QString> odpoved = co_await std::move(cteni);
            if (!self)
                co_return false;
            // The end of the input is no confirmation: nobody compared the codes.
            if (!odpoved || !odpoved->trimmed().isEmpty()) {
                // Differing codes drop the pairing exactly as the window does.
                ParovaniModel::mismatch(*self);
                continue;
            }
            co_await self->potvrdCislo();
            if (!self)
                co_return false;
            if (std::holds_alternative<Companion::StavParovani::Necinne>(self->parovani().hodnota)
                && self->paired()) {
                out << lokalizuj(QStringLiteral("Spárováno.")) << "\n" << Qt::flush;
                co_return true;
            }
            continue;
        }
        co_await qCoro(self.data(), &Companion::parovaniChanged);
    }
    co_return false;
}
