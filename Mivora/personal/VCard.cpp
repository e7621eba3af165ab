#include "VCard.h"

#include <string_view>

namespace {

// A logical line longer than this is dropped whole: nothing the lookup reads
// comes near it, and the long ones in practice are inline photos and keys.
constexpr std::size_t s_nejdelsiRadek = 64 * 1024;

bool stejne(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

std::string_view orizni(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Splits a value at the separators that are not escaped with a backslash.
std::vector<std::string_view> rozdel(std::string_view hodnota, char oddelovac)
{
    std::vector<std::string_view> casti;
    std::size_t zacatek = 0;
    for (std::size_t i = 0; i < hodnota.size(); ++i) {
        if (hodnota[i] == '\\') {
            ++i;
        } else if (hodnota[i] == oddelovac) {
            casti.push_back(hodnota.substr(zacatek, i - zacatek));
            zacatek = i + 1;
        }
    }
    casti.push_back(hodnota.substr(std::min(zacatek, hodnota.size())));
    return casti;
}

// Undoes the text escapes. Escapes are ASCII, so working on the UTF-8 bytes
// cannot split a letter; an unknown escape keeps the escaped character.
QString odescapuj(std::string_view hodnota)
{
    std::string vysledek;
    vysledek.reserve(hodnota.size());
    for (std::size_t i = 0; i < hodnota.size(); ++i) {
        const char c = hodnota[i];
        if (c != '\\' || i + 1 == hodnota.size()) {
            vysledek.push_back(c);
            continue;
        }
        const char dalsi = hodnota[++i];
        vysledek.push_back(dalsi == 'n' || dalsi == 'N' ? '\n' : dalsi);
    }
    return QString::fromUtf8(vysledek.data(), qsizetype(vysledek.size())).trimmed();
}

// A structured component that may itself be a comma-separated list, as
// several given names can be: the items joined by a space.
QString slozka(std::string_view hodnota)
{
    QStringList polozky;
    for (const std::string_view polozka : rozdel(hodnota, ',')) {
        const QString text = odescapuj(polozka);
        if (!text.isEmpty())
            polozky.append(text);
    }
    return polozky.join(QLatin1Char(' '));
}

class VCardReader
{
public:
    VCardReader(std::vector<VCard> &karty, std::size_t nejvic) : m_karty(karty), m_nejvic(nejvic) {}

    [[nodiscard]] bool hotovo() const { return m_karty.size() >= m_nejvic; }

    void radek(std::string_view radek)
    {
        // The name runs to the first ';' (parameters follow) or ':' (the value).
        const std::size_t konecJmena = radek.find_first_of(";:");
        if (konecJmena == std::string_view::npos)
            return;
        std::string_view jmeno = radek.substr(0, konecJmena);
        // "item1.EMAIL": the group only ties properties together for display.
        if (const std::size_t tecka = jmeno.rfind('.'); tecka != std::string_view::npos)
            jmeno.remove_prefix(tecka + 1);
        jmeno = orizni(jmeno);

        std::size_t colon = konecJmena;
        if (radek[konecJmena] == ';') {
            // Parameters are ignored, but a quoted one may hold a ':'.
            bool vUvozovkach = false;
            colon = std::string_view::npos;
            for (std::size_t i = konecJmena; i < radek.size(); ++i) {
                if (radek[i] == '"')
                    vUvozovkach = !vUvozovkach;
                else if (radek[i] == ':' && !vUvozovkach) {
                    colon = i;
                    break;
                }
            }
            if (colon == std::string_view::npos)
                return;
        }
        const std::string_view hodnota = radek.substr(colon + 1);

        if (stejne(jmeno, "BEGIN")) {
            if (stejne(orizni(hodnota), "VCARD") && ++m_hloubka == 1) {
                m_karta = VCard{};
                m_maJmeno = false;
            }
            return;
        }
        if (stejne(jmeno, "END")) {
            if (stejne(orizni(hodnota), "VCARD") && m_hloubka > 0 && --m_hloubka == 0)
                m_karty.push_back(std::move(m_karta));
            return;
        }
        // Only the card's own properties, not those of a card nested in it.
        if (m_hloubka == 1)
            pouzij(jmeno, hodnota);
    }

private:
    void pouzij(std::string_view jmeno, std::string_view hodnota)
    {
        VCard &karta = m_karta;
        if (stejne(jmeno, "FN")) {
            if (karta.fn.isEmpty())
                karta.fn = odescapuj(hodnota);
        } else if (stejne(jmeno, "N")) {
            if (m_maJmeno)
                return;
            m_maJmeno = true;
            const auto casti = rozdel(hodnota, ';');
            karta.familyName = slozka(casti[0]);
            if (casti.size() > 1)
                karta.jmeno = slozka(casti[1]);
        } else if (stejne(jmeno, "NICKNAME")) {
            for (const std::string_view prezdivka : rozdel(hodnota, ',')) {
                const QString text = odescapuj(prezdivka);
                if (!text.isEmpty())
                    karta.nicknames.append(text);
            }
        } else if (stejne(jmeno, "ORG")) {
            if (karta.organization.isEmpty())
                karta.organization = odescapuj(rozdel(hodnota, ';').front());
        } else if (stejne(jmeno, "EMAIL")) {
            const QString email = odescapuj(hodnota);
            if (!email.isEmpty())
                karta.emails.append(email);
        } else if (stejne(jmeno, "TEL")) {
            QString telefon = odescapuj(hodnota);
            // vCard 4 may give the number as a "tel:" URI.
            if (telefon.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                telefon = telefon.mid(4).trimmed();
            if (!telefon.isEmpty())
                karta.phones.append(telefon);
        } else if (stejne(jmeno, "UID")) {
            if (karta.uid.isEmpty())
                karta.uid = odescapuj(hodnota);
        }
    }

    std::vector<VCard> &m_karty;
    std::size_t m_nejvic;
    int m_hloubka = 0;
    VCard m_karta;
    bool m_maJmeno = false;
};

} // namespace

std::vector<VCard> VCard::read(const QByteArray &obsah, std::size_t nejvic)
{
    std::vector<VCard> karty;
    std::string_view zbytek(obsah.constData(), std::size_t(obsah.size()));
    if (zbytek.starts_with("\xEF\xBB\xBF"))
        zbytek.remove_prefix(3);

    VCardReader cteni(karty, nejvic);
    // The logical line being put together from its folded pieces; unfolding
    // works on bytes, so a fold inside a multi-byte letter joins it again.
    std::string radek;
    bool mameRadek = false;
    bool prilisDlouhy = false;
    const auto dokonci = [&] {
        if (mameRadek && !prilisDlouhy && !cteni.hotovo())
            cteni.radek(radek);
        radek.clear();
        mameRadek = false;
        prilisDlouhy = false;
    };

    while (!zbytek.empty() && !cteni.hotovo()) {
        const std::size_t end = zbytek.find('\n');
        std::string_view fyzicky = zbytek.substr(0, end);
        zbytek.remove_prefix(end == std::string_view::npos ? zbytek.size() : end + 1);
        if (!fyzicky.empty() && fyzicky.back() == '\r')
            fyzicky.remove_suffix(1);

        if (!fyzicky.empty() && (fyzicky.front() == ' ' || fyzicky.front() == '\t')) {
            if (!mameRadek || prilisDlouhy)
                continue;
            fyzicky.remove_prefix(1);
            if (radek.size() + fyzicky.size() > s_nejdelsiRadek) {
                prilisDlouhy = true;
                radek.clear();
                radek.shrink_to_fit();
            } else {
                radek.append(fyzicky);
            }
            continue;
        }
        dokonci();
        mameRadek = true;
        if (fyzicky.size() > s_nejdelsiRadek)
            prilisDlouhy = true;
        else
            radek.assign(fyzicky);
    }
    dokonci();
    return karty;
}
