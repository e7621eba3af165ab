#include "ParovaniZKonzole.h"

#include "Companion.h"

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
    oznamovac.setEnabled(false);
    QTextStream vstup(stdin);
    QString text = vstup.readLine();
    co_return text;
}

} // namespace

QCoro::Task<> parujZKonzole(QPointer<Companion> self)
{
    if (!self)
        co_return;
    QTextStream out(stdout);
    self->zacniParovani();
    bool vytisknutoQr = false;
    while (self) {
        const Companion::StavParovani stav = self->parovani();
        if (const auto *chyba = std::get_if<Companion::StavParovani::Chyba>(&stav.hodnota)) {
            out << "Párování selhalo: " << chyba->text << "\n" << Qt::flush;
            co_return;
        }
        if (const auto *cekam = std::get_if<Companion::StavParovani::CekamNaTelefon>(&stav.hodnota);
            cekam && !vytisknutoQr) {
            out << "QR: " << cekam->qr << "\n" << Qt::flush;
            vytisknutoQr = true;
        }
        if (const auto *cislo = std::get_if<Companion::StavParovani::OverCislo>(&stav.hodnota)) {
            out << "Kód: " << cislo->cislo << "\nShoduje se s telefonem? Enter potvrdí, cokoli jiného zruší.\n"
                << Qt::flush;
            const QString odpoved = co_await radek();
            if (!self)
                co_return;
            if (odpoved.trimmed().isEmpty())
                co_await self->potvrdCislo();
            else
                self->zrusParovani();
            co_return;
        }
        co_await qCoro(self.data(), &Companion::parovaniChanged);
    }
}
