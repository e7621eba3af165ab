// Qt's INI text against QSettings itself, on values and edits drawn at
// random from a fixed seed: what Qt wrote reads the same, what is written
// reads the same with Qt, and a file edited by hand reads as Qt reads it.
#include "SettingsText.h"

#include "Files.h"

#include <QByteArrayList>
#include <QDir>
#include <QPoint>
#include <QRandomGenerator>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>
#include <optional>

namespace {

// Characters that each take a road of their own through the text: the
// escapes, the quotes, the list comma, the typed-value marks, a byte order
// mark, characters of two, three and four bytes, and the halves of a
// surrogate pair on their own (a text cut inside a pair).
const char16_t s_characters[] = {
    u'a', u'Z',  u'0',  u'9',  u'@',      u' ',      u'\t',     u'"',      u'\\',     u',',      u';',
    u'=', u'\n', u'\r', u'\0', u'\x01',   u'\x7f',   u'(',      u')',      u'%',      u'/',      u'#',
    u'[', u']',  u'x',  u'f',  u'\u00e9', u'\u00ff', u'\u0100', u'\ufeff', u'\u20ac', u'\xd834', u'\xdd1e'};

QString randomText(QRandomGenerator &random)
{
    static const QString starts[] = {QStringLiteral("@"),          QStringLiteral("@@"),
                                     QStringLiteral("@Invalid()"), QStringLiteral("@ByteArray("),
                                     QStringLiteral("@String("),   QStringLiteral("@Size(1 2)"),
                                     QStringLiteral("\ufeff")};
    QString text;
    if (random.bounded(4) == 0)
        text += starts[random.bounded(int(std::size(starts)))];
    const int length = random.bounded(8);
    for (int i = 0; i < length; ++i) {
        if (random.bounded(12) == 0)
            text += QStringView(u"\U0001D11E");
        else
            text += QChar(s_characters[random.bounded(int(std::size(s_characters)))]);
    }
    return text;
}

QVariant randomScalar(QRandomGenerator &random)
{
    switch (random.bounded(9)) {
    case 0: {
        QByteArray bytes;
        const int length = random.bounded(6);
        for (int i = 0; i < length; ++i)
            bytes += char(random.bounded(256));
        return bytes;
    }
    case 1:
        return random.bounded(2) == 0;
    case 2:
        return int(random.generate());
    case 3:
        return QSize(random.bounded(-5, 5), random.bounded(100));
    case 4:
        return QPoint(random.bounded(-5, 5), random.bounded(100));
    case 5:
        return QRect(random.bounded(-5, 5), random.bounded(9), random.bounded(9), random.bounded(9));
    default:
        return randomText(random);
    }
}

QVariant randomValue(QRandomGenerator &random)
{
    const int kind = random.bounded(5);
    if (kind == 0) {
        QStringList list;
        for (int count = random.bounded(4); count > 0; --count)
            list.append(randomText(random));
        return list;
    }
    if (kind == 1) {
        QVariantList list;
        for (int count = random.bounded(4); count > 0; --count)
            list.append(randomScalar(random));
        return list;
    }
    return randomScalar(random);
}

QString randomKey(QRandomGenerator &random)
{
    static const QString words[] = {QStringLiteral("relay.adresa"), QStringLiteral("a b"), QStringLiteral("k\u00e9"),
                                    QStringLiteral("\ufeffk"),      QStringLiteral("x%y"), QStringLiteral("general"),
                                    QStringLiteral("S/t"),          QStringLiteral("q=;")};
    QString key = words[random.bounded(int(std::size(words)))] + QString::number(random.bounded(1000));
    if (random.bounded(3) == 0)
        key.prepend(words[random.bounded(int(std::size(words)))] + u'/');
    return key;
}

// A line as a hand edit leaves it: pieces of INI text in any order.
QByteArray randomLine(QRandomGenerator &random)
{
    // Split at "|", which none of them holds.
    static const QByteArrayList pieces =
        QByteArrayLiteral(
            "@Size(1 2)|@Point(3 4)|@Rect(1 2 3 4)|)|x)| |\t|\"|\\|\\x41|\\101|\\t|\\q|,|, "
            "|;|=|@|@@|@Invalid()|@ByteArray(|@String(|a|\xc3\xa9|\xef\xbb\xbf|%41|%U00e9|[|]|\\\n|\r|0|9|f")
            .split('|');
    QByteArray line = "k" + QByteArray::number(random.bounded(20));
    if (random.bounded(2) == 0)
        line += ' ';
    line += '=';
    for (int count = random.bounded(7); count > 0; --count)
        line += pieces.at(random.bounded(int(pieces.size())));
    return line + '\n';
}

// What QSettings reads of `text`, or nothing when it calls it a format
// error. Each text goes into a file of a new name: Qt keeps what it read
// of a file by name. Keys Qt cannot look up again (empty, or starting with
// "/") are left out, on both sides.
class QtReader
{
public:
    std::optional<QSettings::SettingsMap> read(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("%1.ini").arg(++m_count));
        mivoratest::writeFileOrFail(path, text);
        QSettings qt(path, QSettings::IniFormat);
        QSettings::SettingsMap values;
        for (const QString &key : qt.allKeys()) {
            if (!key.isEmpty() && !key.startsWith(u'/'))
                values.insert(key, qt.value(key));
        }
        if (qt.status() != QSettings::NoError)
            return std::nullopt;
        return values;
    }

    // QSettings' own text for `values`.
    QByteArray write(const QSettings::SettingsMap &values)
    {
        const QString path = m_dir.filePath(QStringLiteral("%1.ini").arg(++m_count));
        {
            QSettings qt(path, QSettings::IniFormat);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                qt.setValue(it.key(), it.value());
        }
        return mivoratest::readFile(path);
    }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

std::optional<QSettings::SettingsMap> oursRead(const QByteArray &text)
{
    std::optional<QSettings::SettingsMap> values = SettingsText::parse(text);
    if (values) {
        for (const QString &key : values->keys()) {
            if (key.isEmpty() || key.startsWith(u'/'))
                values->remove(key);
        }
    }
    return values;
}

// Equal, or the same texts where the one is a list of texts and the other a
// list of values that are all texts: Qt's own format writes both alike (a
// text starting with "@" as "@@"), and reads them back as the first.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a == b)
        return true;
    const auto texts = [](const QVariant &value) -> std::optional<QStringList> {
        if (value.metaType().id() == QMetaType::QStringList)
            return value.toStringList();
        if (value.metaType().id() != QMetaType::QVariantList)
            return std::nullopt;
        QStringList list;
        for (const QVariant &item : value.toList()) {
            if (item.metaType().id() != QMetaType::QString)
                return std::nullopt;
            list.append(item.toString());
        }
        return list;
    };
    const std::optional<QStringList> left = texts(a);
    return left && left == texts(b);
}

void expectSame(const QSettings::SettingsMap &expected, const QSettings::SettingsMap &actual, const QByteArray &text)
{
    EXPECT_EQ(actual.keys(), expected.keys()) << text.toStdString();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        EXPECT_TRUE(sameValue(actual.value(it.key()), it.value()))
            << it.key().toStdString() << ": Qt " << it.value().toString().toStdString() << " | ours "
            << actual.value(it.key()).toString().toStdString() << "\n"
            << text.toStdString();
    }
}

// The values with no U+FEFF in their texts. Qt writes it as it is and reads
// it back as a byte order mark where it is the first text of a value,
// losing it; ours escapes it and keeps it.
QSettings::SettingsMap withoutMarks(QSettings::SettingsMap values)
{
    const auto stripMarks = [](const QVariant &value) {
        if (value.metaType().id() != QMetaType::QString)
            return value;
        return QVariant(value.toString().remove(QChar(0xFEFF)));
    };
    for (QVariant &value : values) {
        if (value.metaType().id() == QMetaType::QStringList) {
            QStringList list = value.toStringList();
            for (QString &item : list)
                item.remove(QChar(0xFEFF));
            value = list;
        } else if (value.metaType().id() == QMetaType::QVariantList) {
            QVariantList list = value.toList();
            for (QVariant &item : list)
                item = stripMarks(item);
            value = list;
        } else {
            value = stripMarks(value);
        }
    }
    return values;
}

TEST(SettingsTextAgainstQt, RandomValuesReadAndWriteAsWithQt)
{
    QtReader qt;
    for (quint32 seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        QSettings::SettingsMap values;
        for (int i = 0; i < 25; ++i)
            values.insert(randomKey(random), randomValue(random));
        const QByteArray byQt = qt.write(values);
        const std::optional<QSettings::SettingsMap> expected = qt.read(byQt);
        ASSERT_TRUE(expected.has_value()) << byQt.toStdString();

        // The values themselves written by us: what Qt reads is what it
        // reads of its own text (a lone surrogate as Qt writes it, too).
        const QSettings::SettingsMap unmarked = withoutMarks(values);
        const QByteArray first = SettingsText::write(unmarked);
        const std::optional<QSettings::SettingsMap> firstBack = qt.read(first);
        ASSERT_TRUE(firstBack.has_value()) << first.toStdString();
        const QByteArray firstByQt = qt.write(unmarked);
        expectSame(*qt.read(firstByQt), *firstBack, first);

        const std::optional<QSettings::SettingsMap> parsed = oursRead(byQt);
        ASSERT_TRUE(parsed.has_value()) << byQt.toStdString();
        expectSame(*expected, *parsed, byQt);

        // Written by us, read by Qt and by us: the same values.
        const QByteArray written = SettingsText::write(*expected);
        const std::optional<QSettings::SettingsMap> back = qt.read(written);
        ASSERT_TRUE(back.has_value()) << written.toStdString();
        expectSame(*expected, *back, written);
        const std::optional<QSettings::SettingsMap> ourBack = oursRead(written);
        ASSERT_TRUE(ourBack.has_value()) << written.toStdString();
        expectSame(*expected, *ourBack, written);
    }
}

// A text with half of a surrogate pair (cut inside a pair, or pasted so):
// Qt writes U+FFFD where the next character is not the other half, joins a
// pair across escapes written between its halves, and drops a half that
// ends the text. What it reads of ours is what it reads of its own.
TEST(SettingsTextAgainstQt, LoneSurrogatesAreWrittenAsWithQt)
{
    const QChar high(0xD834);
    const QChar low(0xDD1E);
    const QString cases[] = {
        QString(high),
        QString(low),
        QStringLiteral("a") + high,
        QString(high) + QStringLiteral("a"),
        QString(low) + QStringLiteral("a"),
        QString(low) + high,
        QString(high) + high + low,
        QString(high) + QStringLiteral("\n") + low,
        QString(high) + QStringLiteral("\"") + low,
        QString(high) + QStringLiteral("\t\u00e9"),
        QString(high) + QChar(0xFEFF),
        QString(high) + QChar(1) + QStringLiteral("a"),
        QString(high) + QChar(0) + QStringLiteral("9x"),
        QString(high) + QStringLiteral(";x"),
        QString(high) + QChar(0x7F),
        QString(high) + QStringLiteral(" "),
        QStringLiteral("@") + high,
        QStringLiteral("@ByteArray(") + high + u')',
    };
    QSettings::SettingsMap values;
    int count = 0;
    for (const QString &text : cases)
        values.insert(QStringLiteral("text%1").arg(++count), text);
    values.insert(QStringLiteral("list"), QStringList{QString(high), QString(low), QStringLiteral("a") + high});
    values.insert(QStringLiteral("variants"), QVariantList{QString(high) + QStringLiteral("x"), 1});

    QtReader qt;
    const QByteArray byQt = qt.write(values);
    const std::optional<QSettings::SettingsMap> expected = qt.read(byQt);
    ASSERT_TRUE(expected.has_value()) << byQt.toStdString();
    const QByteArray ours = SettingsText::write(values);
    EXPECT_FALSE(ours.contains('?')) << ours.toStdString();
    const std::optional<QSettings::SettingsMap> read = qt.read(ours);
    ASSERT_TRUE(read.has_value()) << ours.toStdString();
    expectSame(*expected, *read, ours);
    // And we read it back the same.
    const std::optional<QSettings::SettingsMap> ourRead = oursRead(ours);
    ASSERT_TRUE(ourRead.has_value()) << ours.toStdString();
    expectSame(*expected, *ourRead, ours);
}

TEST(SettingsTextAgainstQt, HandEditedFilesReadAsWithQt)
{
    QtReader qt;
    int compared = 0;
    for (quint32 seed = 1; seed <= 600; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        QByteArray text = "[General]\n";
        for (int lines = 1 + random.bounded(5); lines > 0; --lines)
            text += randomLine(random);
        const std::optional<QSettings::SettingsMap> expected = qt.read(text);
        const std::optional<QSettings::SettingsMap> parsed = oursRead(text);
        ASSERT_EQ(parsed.has_value(), expected.has_value()) << text.toStdString();
        if (expected) {
            ++compared;
            expectSame(*expected, *parsed, text);
        }
    }
    // Most edits are files Qt reads: the comparison is not empty.
    EXPECT_GT(compared, 300);
}

} // namespace
