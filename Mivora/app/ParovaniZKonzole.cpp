/*
 * Runs phone pairing on a terminal as a coroutine loop. It starts pairing, then re-reads the
 * Companion's pairing state after every change, prints the QR once, and at the code check reads
 * one line from standard input to confirm or reject. It ends on failure, on success, or when the
 * Companion is gone.
 */
#include "ParovaniZKonzole.h"

#include "Companion.h"
#include "ParovaniModel.h"
#include "QrKod.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTextStream>

#include <qcoro/qcorosignal.h>

#include <unistd.h>

namespace {

// The next line typed on standard input, without blocking the event loop
// while nothing has been typed.
[[nodiscard]] QCoro::Task<QString> radek()
{
    QSocketNotifier oznamovac(STDIN_FILENO, QSocketNotifier::Read);
    co_await qCoro(&oznamovac, &QSocketNotifier::activated);
    // Turned off after the first activation so the notifier does not fire again while the line is
    // read.
    oznamovac.setEnabled(false);
    QTextStream vstup(stdin);
    QString text = vstup.readLine();
    co_return text;
}

} // namespace

QCoro::Task<bool> parujZKonzole(QPointer<Companion> self)
{
    if (!self)
        co_return false;
    QTextStream out(stdout);
    self->zacniParovani();
    // The state is read again after every change, so this keeps the QR from being printed more
    // than once.
    bool vytisknutoQr = false;
    while (self) {
        const Companion::StavParovani stav = self->parovani();
        if (const auto *chyba = std::get_if<Companion::StavParovani::Chyba>(&stav.hodnota)) {
            out << "Párování selhalo: " << chyba->text << "\n" << Qt::flush;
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
            out << "Kód: " << cislo->cislo << "\nShoduje se s telefonem? Enter potvrdí, cokoli jiného znamená, že ne.\n"
                << Qt::flush;
            const QString odpoved = co_await radek();
            if (!self)
                co_return false;
            // Only an empty or all-space answer confirms; "n" or any other text calls neshoda and
            // the loop goes on.
            if (!odpoved.trimmed().isEmpty()) {
                // Differing codes drop the pairing exactly as the window does.
                ParovaniModel::neshoda(*self);
                continue;
            }
            co_await self->potvrdCislo();
            if (!self)
                co_return false;
            // Success needs both an idle state and a stored phone; otherwise the loop re-reads the
            // state, which may now be an error.
            if (std::holds_alternative<Companion::StavParovani::Necinne>(self->parovani().hodnota)
                && self->sparovano()) {
                out << "Spárováno.\n" << Qt::flush;
                co_return true;
            }
            continue;
        }
        co_await qCoro(self.data(), &Companion::parovaniChanged);
    }
    co_return false;
}
