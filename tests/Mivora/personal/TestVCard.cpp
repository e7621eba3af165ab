// Reading vCard files: folding, escapes, groups, parameters, several cards
// per file, and input that is not a vCard at all.
#include "VCard.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Cases are written with \n, and this turns each LF into CRLF to test the usual vCard line
// endings.
QByteArray crlf(const char *text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// Expects exactly one card. When there is none it returns a default VCard, so the comparison fails
// instead of reading past the end.
VCard jedina(const QByteArray &obsah)
{
    const auto karty = VCard::read(obsah);
    EXPECT_EQ(karty.size(), 1u) << obsah.constData();
    return karty.empty() ? VCard{} : karty.front();
}

// ocekavana is compared whole. Its positional fields, as the cases fill them, are: UID, FN, family
// name, given name, nicknames, organisation, emails and phones.
struct Case {
    const char *nazev;
    QByteArray obsah;
    VCard ocekavana;
};

TEST(VCard, readsThePropertiesOfOneCard)
{
    // "Jiří" folded between the two bytes of "ř" (C5 99): the continuation
    // line starts with a space and the second byte.
    const QByteArray rozdeleneR = QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Nov\xC3\xA1k;Ji\xC5") + "\r\n \x99\xC3\xAD;;;\r\n"
        + "FN:Ji\xC5\x99\xC3\xAD Nov\xC3\xA1k\r\nEND:VCARD\r\n";

    // The cases show that only the first ORG component and the first two N components are kept,
    // and that the "tel:" scheme of a vCard 4 URI is stripped.
    const std::vector<Case> pripady{
        {"vCard 3 with types and several values",
         crlf("BEGIN:VCARD\nVERSION:3.0\nUID:abc-1\nFN:Jan Dvořák\nN:Dvořák;Jan;Karel;Ing.;\n"
              "EMAIL;TYPE=INTERNET,WORK:jan@firma.cz\nEMAIL;TYPE=HOME:jan@doma.cz\n"
              "TEL;TYPE=CELL:+420 601 123 456\nTEL;TYPE=WORK:222 333 444\nORG:Firma s.r.o.;Vývoj\nEND:VCARD\n"),
         {"abc-1", "Jan Dvořák", "Dvořák", "Jan", {}, "Firma s.r.o.", {"jan@firma.cz", "jan@doma.cz"},
          {"+420 601 123 456", "222 333 444"}}},
        {"vCard 4 tel URI, lower-case names, LF endings",
         "begin:vcard\nversion:4.0\nuid:urn:uuid:77\nfn:Eva\ntel;value=uri;type=\"voice,cell\":tel:+420-777-000-111\n"
         "email;pref=1:eva@example.org\nend:vcard\n",
         {"urn:uuid:77", "Eva", {}, {}, {}, {}, {"eva@example.org"}, {"+420-777-000-111"}}},
        {"escapes in values and components",
         "BEGIN:VCARD\nFN:Novák\\, Jiří\\; ml.\\\\\nN:O\\;Brien;Ann\\,Marie;;;\nORG:A\\;B;C\nNICKNAME:Jirka,Jíra\\,J.\n"
         "END:VCARD\n",
         {{}, "Novák, Jiří; ml.\\", "O;Brien", "Ann,Marie", {"Jirka", "Jíra,J."}, "A;B", {}, {}}},
        {"newline escapes",
         "BEGIN:VCARD\nFN:Prvni\\nDruhy\\NTreti\nEND:VCARD\n",
         {{}, "Prvni\nDruhy\nTreti", {}, {}, {}, {}, {}, {}}},
        {"group prefixes and a quoted parameter holding ':' and ';'",
         "BEGIN:VCARD\nitem1.EMAIL;type=INTERNET:a@b.cz\nitem1.X-ABLabel:_$!<Other>!$_\n"
         "item2.TEL;X-NOTE=\"call: after 5; not before\":123\nEND:VCARD\n",
         {{}, {}, {}, {}, {}, {}, {"a@b.cz"}, {"123"}}},
        {"folded lines with a space and with a tab, a fold inside a letter", rozdeleneR,
         {{}, "Jiří Novák", "Novák", "Jiří", {}, {}, {}, {}}},
        {"fold with a tab and LF",
         "BEGIN:VCARD\nEMAIL:very.long.add\n\tress@exam\n ple.com\nEND:VCARD\n",
         {{}, {}, {}, {}, {}, {}, {"very.long.address@example.com"}, {}}},
        {"byte order mark, empty values skipped, first FN and UID kept",
         "\xEF\xBB\xBF" "BEGIN:VCARD\nUID:first\nUID:second\nFN:A\nFN:B\nEMAIL:\nTEL: \nEND:VCARD\n",
         {"first", "A", {}, {}, {}, {}, {}, {}}},
        {"a nested card's properties are not the outer card's",
         "BEGIN:VCARD\nFN:Outer\nAGENT:\nBEGIN:VCARD\nFN:Inner\nEMAIL:inner@x.cz\nEND:VCARD\nEMAIL:outer@x.cz\nEND:VCARD\n",
         {{}, "Outer", {}, {}, {}, {}, {"outer@x.cz"}, {}}},
    };
    // Each case is traced by name, so a failing case is identified in the output.
    for (const Case &errorCase : pripady) {
        SCOPED_TRACE(errorCase.nazev);
        EXPECT_EQ(jedina(errorCase.obsah), errorCase.ocekavana);
    }
}

TEST(VCard, readsSeveralCardsUpToTheCap)
{
    QByteArray obsah;
    // Five cards with CRLF endings, then an FN line inserted before the first BEGIN that must not
    // count.
    for (int i = 0; i < 5; ++i)
        obsah += "BEGIN:VCARD\r\nFN:Karta " + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    // Text between cards is not part of any.
    obsah.insert(0, "FN:Outside\r\n");

    const auto vsechny = VCard::read(obsah);
    ASSERT_EQ(vsechny.size(), 5u);
    EXPECT_EQ(vsechny[0].fn, "Karta 0");
    EXPECT_EQ(vsechny[4].fn, "Karta 4");

    // The second argument caps how many cards are read: 2 keeps the first two, and 0 gives none.
    const auto dve = VCard::read(obsah, 2);
    ASSERT_EQ(dve.size(), 2u);
    EXPECT_EQ(dve[1].fn, "Karta 1");
    EXPECT_TRUE(VCard::read(obsah, 0).empty());
}

TEST(VCard, dropsAnAbsurdlyLongLineButKeepsTheRest)
{
    // After unfolding, the PHOTO value is 100 + 14000 × 75 = 1,050,100 bytes and the NOTE is 2
    // MiB. Only FN and EMAIL are checked, so the long lines may be dropped as long as the lines
    // around them survive.
    QByteArray obsah = "BEGIN:VCARD\nFN:Jana\nPHOTO;ENCODING=b:" + QByteArray(100, 'A') + "\n";
    // An inline photo of a megabyte, folded as writers fold it.
    for (int i = 0; i < 14000; ++i)
        obsah += " " + QByteArray(75, 'B') + "\n";
    obsah += "NOTE:" + QByteArray(2 * 1024 * 1024, 'x') + "\nEMAIL:jana@x.cz\nEND:VCARD\n";

    const VCard karta = jedina(obsah);
    EXPECT_EQ(karta.fn, "Jana");
    EXPECT_EQ(karta.emails, QStringList{"jana@x.cz"});
}

TEST(VCard, gibberishAndTruncatedInputGiveNoCard)
{
    // None of these yields a card: no BEGIN, a card never ended, a fold cut off at the end, END
    // without BEGIN, malformed lines with no END, and NUL bytes followed by a bare "END".
    const std::vector<QByteArray> vstupy{
        "",
        "\xEF\xBB\xBF",
        "not a vcard at all",
        "BEGIN:VCARD\nFN:Unfinished\n",
        "BEGIN:VCARD\nFN:Cut off in a fold\n ",
        "END:VCARD\nEND:VCARD\n",
        "BEGIN:VCARD\nN;\nEMAIL;\"unclosed:quote\nTEL\n:\n;;;\n.\n\\\n",
        QByteArray("BEGIN:VCARD\nFN:\xFF\xFE\x00\x01\nEND", 23),
    };
    for (const QByteArray &vstup : vstupy)
        EXPECT_TRUE(VCard::read(vstup).empty()) << vstup.toHex().constData();

    // Random bytes around vCard keywords never crash the reader.
    QRandomGenerator nahoda(42);
    const QByteArray kousky[] = {"BEGIN:VCARD", "END:VCARD", "\r\n", "\n ", "\\", ";", ":", "\"", "N:", "."};
    for (int pokus = 0; pokus < 2000; ++pokus) {
        QByteArray vstup;
        // Up to 39 pieces, each either a vCard fragment or a random byte, with equal chance.
        const int delka = int(nahoda.bounded(40));
        for (int i = 0; i < delka; ++i) {
            if (nahoda.bounded(2))
                vstup += kousky[nahoda.bounded(int(std::size(kousky)))];
            else
                vstup += char(nahoda.bounded(256));
        }
        // With a cap of 3, the only checks are that the cap holds and that reading returns at all.
        const auto karty = VCard::read(vstup, 3);
        EXPECT_LE(karty.size(), 3u);
    }
}

} // namespace
