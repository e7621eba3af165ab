/*
 * Splits iCalendar text into unfolded logical lines, each keeping its raw folded form. hideUnknown
 * replaces each unknown property line, and each whole unknown component block, with a numbered
 * marker line. restoreUnknown later puts the saved raw text back at each marker and refolds every
 * other line. Both calls must get the same marker and the same hidden vector, whose indices the
 * markers carry.
 */
#include "CalendarStoreInternal.h"

// libical drops properties and components whose names it does not know
// (RFC 9074's PROXIMITY, RFC 9073's VLOCATION, a vendor's BEGIN:X-…) when it
// parses. Before an edit such lines are swapped for a marker property that
// it keeps, and put back verbatim when the file is written.

namespace CalendarStoreInternal {

namespace {

// logicky is the unfolded line. surovy is its physical lines joined by CRLF, with no trailing line
// break.
struct Line {
    QByteArray logicky;
    QByteArray surovy;
};

// Accepts LF or CRLF endings and drops empty lines. A continuation line loses only its first space
// or tab when appended. A continuation with no line before it stands as a line of its own.
std::vector<Line> rows(const QByteArray &text)
{
    std::vector<Line> vysledek;
    for (QByteArray fyzicky : text.split('\n')) {
        if (fyzicky.endsWith('\r'))
            fyzicky.chop(1);
        if ((fyzicky.startsWith(' ') || fyzicky.startsWith('\t')) && !vysledek.empty()) {
            vysledek.back().logicky += fyzicky.mid(1);
            vysledek.back().surovy += "\r\n" + fyzicky;
        } else if (!fyzicky.isEmpty()) {
            vysledek.push_back({fyzicky, fyzicky});
        }
    }
    return vysledek;
}

// The name runs up to the first ';' or ':', trimmed and upper-cased.
QByteArray jmeno(const QByteArray &radek)
{
    qsizetype end = 0;
    while (end < radek.size() && radek[end] != ';' && radek[end] != ':')
        ++end;
    return radek.left(end).trimmed().toUpper();
}

// Everything after the first colon, trimmed and upper-cased; a line with no colon gives an empty
// value.
QByteArray hodnota(const QByteArray &radek)
{
    const qsizetype colon = radek.indexOf(':');
    return colon < 0 ? QByteArray() : radek.mid(colon + 1).trimmed().toUpper();
}

bool neznamaKomponenta(const QByteArray &nazev)
{
    const icalcomponent_kind kind = icalcomponent_string_to_kind(nazev.constData());
    return kind == ICAL_NO_COMPONENT || kind == ICAL_X_COMPONENT;
}

// X- names are excluded because libical keeps them as X properties; BEGIN and END are handled as
// components.
bool neznamaVlastnost(const QByteArray &nazev)
{
    return !nazev.startsWith("X-") && nazev != "BEGIN" && nazev != "END"
        && icalproperty_string_to_kind(nazev.constData()) == ICAL_NO_PROPERTY;
}

} // namespace

QByteArray hideUnknown(const QByteArray &text, const QByteArray &marker, std::vector<QByteArray> &hidden)
{
    const std::vector<Line> vstup = rows(text);
    QByteArray vystup;
    for (std::size_t i = 0; i < vstup.size(); ++i) {
        const QByteArray nazev = jmeno(vstup[i].logicky);
        std::size_t posledni = i;
        // Depth counts only BEGIN/END lines with the same component name, so nested blocks of that
        // name stay inside. A BEGIN with no matching END is kept as an ordinary line.
        if (nazev == "BEGIN" && neznamaKomponenta(hodnota(vstup[i].logicky))) {
            const QByteArray komponenta = hodnota(vstup[i].logicky);
            int hloubka = 0;
            for (std::size_t j = i; j < vstup.size(); ++j) {
                const QByteArray n = jmeno(vstup[j].logicky);
                if ((n == "BEGIN" || n == "END") && hodnota(vstup[j].logicky) == komponenta)
                    hloubka += n == "BEGIN" ? 1 : -1;
                if (hloubka == 0) {
                    posledni = j;
                    break;
                }
            }
            if (posledni == i) {
                vystup += vstup[i].surovy + "\r\n";
                continue;
            }
        } else if (!neznamaVlastnost(nazev)) {
            vystup += vstup[i].surovy + "\r\n";
            continue;
        }
        QByteArray blok;
        for (std::size_t j = i; j <= posledni; ++j)
            blok += vstup[j].surovy + "\r\n";
        // The marker's value is the block's index in hidden.
        vystup += marker + ':' + QByteArray::number(qulonglong(hidden.size())) + "\r\n";
        hidden.push_back(blok);
        i = posledni;
    }
    return vystup;
}

// Folds a content line at 75 octets without splitting a UTF-8 sequence.
QByteArray slozRadek(const QByteArray &radek)
{
    QByteArray vysledek;
    qsizetype zacatek = 0;
    qsizetype delka = 75;
    while (radek.size() - zacatek > delka) {
        qsizetype rez = zacatek + delka;
        while (rez > zacatek + 1 && (static_cast<unsigned char>(radek[rez]) & 0xC0) == 0x80)
            --rez;
        vysledek += radek.mid(zacatek, rez - zacatek) + "\r\n ";
        zacatek = rez;
        delka = 74;
    }
    return vysledek + radek.mid(zacatek) + "\r\n";
}

// Markers whose index is not a number or is out of range are dropped. An empty marker turns
// restoring off. Hidden blocks go back with their original folding; every other line is refolded.
QByteArray restoreUnknown(const QByteArray &text, const QByteArray &marker, const std::vector<QByteArray> &hidden)
{
    QByteArray vystup;
    for (const Line &r : rows(text)) {
        if (!marker.isEmpty() && jmeno(r.logicky) == marker) {
            bool ok = false;
            const qulonglong index = hodnota(r.logicky).toULongLong(&ok);
            if (ok && index < hidden.size())
                vystup += hidden[index];
            continue;
        }
        vystup += slozRadek(r.logicky);
    }
    return vystup;
}

} // namespace CalendarStoreInternal
