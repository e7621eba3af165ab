/*
 * Converts between a `QSettings::SettingsMap` and the bytes of an INI text in Qt's own format, so
 * that values round-trip through it. `write` groups keys into sections by the part before their
 * first "/", escapes each key with `appendEscapedKey`, and turns each value into text with
 * `variantToString` before escaping it with `appendEscapedString`. `parse` walks the text one
 * logical line at a time with `nextLine`, decodes keys with `unescapeKey` and values with
 * `unescapeValue`, then types them with `stringToVariant` or `stringListToVariant`. Nothing is
 * shared between calls.
 */
#include "SettingsText.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringList>

#include <utility>

namespace {

// Indexed by a value from 0 to 15, so a character 0xE9 gives "E" then "9".
constexpr char s_hexDigits[] = "0123456789ABCDEF";

// ---- writing ----

// Letters, digits and "_-." as they are, "/" as "\", every other character
// as %XX or %UXXXX.
void appendEscapedKey(QStringView key, QByteArray &out)
{
    for (const QChar character : key) {
        uint ch = character.unicode();
        // "/" is the group separator in the key's name. A key "a/b/c" in section "a" is written
        // "b\c", and `unescapeKey` turns the "\" back.
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += s_hexDigits[ch / 16];
            out += s_hexDigits[ch % 16];
        } else {
            // The digits are filled from the last one back, four bits at a time. For U+4E2D the
            // steps give D, 2, E, 4, written as "%U4E2D". Because `unicode()` is 16 bits, four
            // digits always suffice, and each surrogate of a pair is escaped on its own.
            out += "%U";
            char code[4];
            for (int i = 3; i >= 0; --i) {
                code[i] = s_hexDigits[ch % 16];
                ch >>= 4;
            }
            out.append(code, 4);
        }
    }
}

// Produces the text Qt's INI reader expects: plain text for strings, numbers and booleans, and
// "@Type(...)" for the other types. `stringToVariant` reverses it.
QString variantToString(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // One character per byte. `appendEscapedString` sees the "@ByteArray(" prefix and escapes
        // the bytes from 0x7F up as "\x..".
        return QStringLiteral("@ByteArray(") + QLatin1StringView(bytes.constData(), bytes.size()) + u')';
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QKeySequence: {
        QString text = value.toString();
        // Text holding a NUL is wrapped whole, and `stringToVariant` reads it back from its
        // "@String(" branch.
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + u')';
        // Text such as "@home" becomes "@@home", so that reading it back cannot mistake it for a
        // typed value. The reader drops the extra "@".
        if (text.startsWith(u'@'))
            text.prepend(u'@');
        return text;
    }
    case QMetaType::QRect: {
        const QRect rect = value.toRect();
        // The order is x, y, width, height. QRect(10, 20, 300, 200) gives "@Rect(10 20 300 200)".
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }
    case QMetaType::QSize: {
        const QSize size = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(size.width()).arg(size.height());
    }
    case QMetaType::QPoint: {
        const QPoint point = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(point.x()).arg(point.y());
    }
    default: {
        // Every other type is serialised with QDataStream. `stringToVariant` has to read with the
        // same stream versions, Qt_5_6 for date-times and Qt_4_0 for the rest, or the bytes would
        // be misread.
        const bool dateTime = value.metaType().id() == QMetaType::QDateTime;
        QByteArray bytes;
        {
            // The stream lives in its own block, so it is done with `bytes` before they are copied
            // into the text.
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            stream << value;
        }
        return (dateTime ? QStringLiteral("@DateTime(") : QStringLiteral("@Variant("))
            + QLatin1StringView(bytes.constData(), bytes.size()) + u')';
    }
    }
}

// Text as Qt's writer turns it into UTF-8: one character at a time through
// one encoder, which holds back every surrogate until the next character it
// is given. A high surrogate and the low one given next are written as their
// pair, even with escapes written between them; a surrogate followed by
// anything else becomes U+FFFD, and one still held when the value ends is
// dropped.
class Utf8Writer
{
public:
    // The encoder writes straight into the caller's buffer, which must outlive it. Escapes are
    // appended to that same buffer, past the encoder.
    explicit Utf8Writer(QByteArray &out) : m_out(out) {}

    void append(char16_t ch)
    {
        // A pair joins into one four-byte sequence: D83D then DE00 is U+1F600, written F0 9F 98
        // 80.
        if (QChar::isHighSurrogate(m_held) && QChar::isLowSurrogate(ch)) {
            const char32_t code = QChar::surrogateToUcs4(m_held, ch);
            m_held = 0;
            m_out += char(0xF0 | (code >> 18));
            m_out += char(0x80 | ((code >> 12) & 0x3F));
            m_out += char(0x80 | ((code >> 6) & 0x3F));
            m_out += char(0x80 | (code & 0x3F));
            return;
        }
        releaseHeld();
        // A lone low surrogate is held as well. It becomes U+FFFD with whatever character comes
        // next.
        if (QChar::isSurrogate(ch)) {
            m_held = ch;
        } else if (ch < 0x80) {
            m_out += char(ch);
        } else if (ch < 0x800) {
            // Two bytes up to U+07FF: "é" (0xE9) gives C3 A9. Three bytes are used above that.
            m_out += char(0xC0 | (ch >> 6));
            m_out += char(0x80 | (ch & 0x3F));
        } else {
            m_out += char(0xE0 | (ch >> 12));
            m_out += char(0x80 | ((ch >> 6) & 0x3F));
            m_out += char(0x80 | (ch & 0x3F));
        }
    }

    // What any character but a low surrogate does to a surrogate held.
    void releaseHeld()
    {
        if (m_held == 0)
            return;
        m_held = 0;
        m_out += "\xEF\xBF\xBD"; // U+FFFD
    }

private:
    QByteArray &m_out;
    char16_t m_held = 0;
};

void appendEscapedString(const QString &text, QByteArray &out)
{
    bool needsQuotes = false;
    // After a "\x" or "\0" escape, the reader keeps taking digits into that escape. So a following
    // hex digit is escaped itself, and the flag stays set. For instance, 0x01 then "ab" is written
    // "\x1\x61\x62", never "\x1ab".
    bool escapeNextIfDigit = false;
    // Binary values keep one character per byte, escaping the high ones.
    const bool utf8 = !(text.startsWith(QLatin1StringView("@ByteArray(")) || text.startsWith(QLatin1StringView("@Variant("))
                        || text.startsWith(QLatin1StringView("@DateTime(")));
    // The offset where this value starts in `out`, so that quotes wrap only this value when
    // several list items share the buffer.
    const qsizetype start = out.size();
    Utf8Writer encoder(out);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        const uint ch = character.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // `continue` skips the switch so that the character is not written twice.
        // `QByteArray::number` gives lowercase digits with no padding.
        if (escapeNextIfDigit && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch == 0xFEFF) {
                // A raw U+FEFF where the reader's first text begins would be
                // taken for a byte order mark and dropped. Qt writes it
                // through its encoder, which gives up a surrogate it holds.
                encoder.releaseHeld();
            }
            // Control characters and U+FEFF always take a hex escape, and so does every byte from
            // 0x7F up in a binary value. For example, byte 0xE9 becomes "\xe9".
            if (ch <= 0x1F || (ch >= 0x7F && !utf8) || ch == 0xFEFF) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (utf8) {
                encoder.append(char16_t(ch));
            } else {
                out += char(ch);
            }
        }
    }
    // The reader drops unquoted spaces at the ends of a value and splits or ends a line at ";",
    // "," and "=". Such values are therefore quoted: " a" is written "\" a\"". Tabs need no
    // quoting because they are always written as "\t".
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void appendEscapedValue(const QVariant &value, QByteArray &out)
{
    // A one-element QVariantList is no text list: QVariant(QString).toList()
    // would be empty, so it is written as one variant.
    const int type = value.metaType().id();
    // The other lists are written as their items joined by ", ".
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList list = value.toList();
        if (list.isEmpty()) {
            // An empty list, told apart from a list of one empty text.
            out += "@Invalid()";
            return;
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i != 0)
                out += ", ";
            // Each item is quoted on its own when it needs it, and the reader splits only at
            // commas outside quotes. The list {"a", "b,c"} is written `a, "b,c"`.
            appendEscapedString(variantToString(list.at(i)), out);
        }
        return;
    }
    appendEscapedString(variantToString(value), out);
}

// ---- reading ----

bool isSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

bool isSpecial(char ch)
{
    // The characters `nextLine` has to act on. Runs of all other bytes are skipped in the inner
    // scan.
    return ch == '\n' || ch == '\r' || ch == '"' || ch == ';' || ch == '=' || ch == '\\';
}

// Returns -1 for anything but a hex digit; callers use that to end an escape.
int fromHex(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

int fromOct(char ch)
{
    return ch >= '0' && ch <= '7' ? ch - '0' : -1;
}

// The next logical line from `pos`: comments and blank lines skipped, a
// quoted value or an escaped line end running on. `equals` is the first
// "=" outside quotes, or -1.
bool nextLine(QByteArrayView data, qsizetype &pos, qsizetype &lineStart, qsizetype &lineLength, qsizetype &equals)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    equals = -1;
    lineStart = pos;
    // Leading whitespace, blank lines included, is skipped before the line starts.
    while (lineStart < size && isSpace(data.at(lineStart)))
        ++lineStart;
    qsizetype i = lineStart;
    bool ended = false;
    while (i < size && !ended) {
        while (i < size && !isSpecial(data.at(i)))
            ++i;
        if (i == size)
            break;
        char ch = data.at(i);
        ++i;
        // Only the first unquoted "=" splits key from value; later ones belong to the value.
        if (ch == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                ended = true;
            }
        } else if (ch == '\\') {
            // The escaped byte is consumed, so "\;", "\"" or an escaped line break neither ends
            // the line nor toggles quotes. An escaped CR LF or LF CR consumes both bytes.
            if (i < size) {
                const char escaped = data.at(i++);
                if (i < size) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            // A ";" that opens a line makes a comment, such as "; end", and the line restarts
            // after it. An unquoted ";" later ends the line there. On the next call it opens the
            // line and the rest is skipped, so "a=1 ; note" yields only "a=1 ".
            if (i == lineStart + 1) {
                while (i < size && (ch = data.at(i)) != '\n' && ch != '\r')
                    ++i;
                while (i < size && isSpace(data.at(i)))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                ended = true;
            }
        }
    }
    pos = i;
    lineLength = i - lineStart;
    // Returns false only when no text is left, which ends `parse`.
    return lineLength > 0;
}

void unescapeKey(QByteArrayView key, QString &out)
{
    // Decodes from UTF-8 first; then "\" becomes "/", and "%XX" or "%UXXXX" becomes that
    // character. A malformed escape keeps its "%" and goes on from the next character: "%U4E2D"
    // gives U+4E2D, and "%zz" stays "%zz".
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t ch = decoded.at(i).unicode();
        if (ch == '\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (ch != '%' || i == size - 1) {
            out += QChar(ch);
            ++i;
            continue;
        }
        int digits = 2;
        qsizetype first = i + 1;
        if (decoded.at(i + 1) == u'U') {
            ++first;
            digits = 4;
        }
        // Too few characters left for the digits: the "%" is taken literally.
        if (first + digits > size) {
            out += u'%';
            ++i;
            continue;
        }
        bool ok = false;
        const quint16 code = QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
        if (!ok) {
            out += u'%';
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
}

// Removes trailing spaces and tabs, but never at or below index `limit`. Characters produced by
// escapes therefore stay: "a\t " gives "a" and a tab, since the escape set the limit to 2.
void chopTrailingSpaces(QString &text, qsizetype limit)
{
    qsizetype n = text.size() - 1;
    while (n >= limit && (text.at(n) == u' ' || text.at(n) == u'\t'))
        text.truncate(n--);
}

// One value: a text, or a list when it has a comma outside quotes.
bool unescapeValue(QByteArrayView text, QString &value, QStringList &list)
{
    // One decoder for the whole value, as Qt has: a byte order mark is
    // dropped only where the value's first text begins, and kept after an
    // escape, a quote or a list's comma has been read.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Simple escapes and the character each stands for; "\?" and "\'" stand for themselves.
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                      {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    enum class State { skipSpaces, normal, hexEscape, octalEscape };
    State state = State::skipSpaces;
    // `quoted` means the current item had quotes, so its edge spaces are kept. It is reset at each
    // comma. `inQuotes` tracks whether the scan is between quotes.
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    char16_t escaped = 0;
    qsizetype i = 0;
    qsizetype chopLimit = 0;
    const qsizetype size = text.size();
    // Spaces before a value are dropped, and so are those after it unless it
    // was quoted.
    const auto startValue = [&] {
        while (i < size && (text.at(i) == ' ' || text.at(i) == '\t'))
            ++i;
        // Everything already in `value` is kept, even if it ends in spaces.
        chopLimit = value.size();
        state = State::normal;
    };
    bool done = false;
    while (!done) {
        switch (state) {
        case State::skipSpaces:
            startValue();
            break;
        case State::hexEscape:
        case State::octalEscape: {
            const bool hex = state == State::hexEscape;
            // Digits are taken with no count limit and shifted into 16 bits, so only the last four
            // hex digits count: "\x41" gives "A".
            const int digit = i < size ? (hex ? fromHex(text.at(i)) : fromOct(text.at(i))) : -1;
            if (digit >= 0) {
                escaped = char16_t((escaped << (hex ? 4 : 3)) + digit);
                ++i;
                break;
            }
            // The first non-digit ends the escape and is then read as normal text.
            value += QChar(escaped);
            if (i >= size) {
                done = true;
                break;
            }
            chopLimit = value.size();
            state = State::normal;
            break;
        }
        case State::normal: {
            if (i >= size) {
                if (!quoted)
                    chopTrailingSpaces(value, chopLimit);
                done = true;
                break;
            }
            const char ch = text.at(i);
            if (ch == '\\') {
                ++i;
                // A backslash at the very end of the value adds nothing.
                if (i >= size) {
                    done = true;
                    break;
                }
                const char next = text.at(i++);
                bool known = false;
                for (const auto &escape : escapes) {
                    if (next == escape[0]) {
                        value += QLatin1Char(escape[1]);
                        known = true;
                        break;
                    }
                }
                if (known) {
                    chopLimit = value.size();
                    break;
                }
                // "\x" followed by no hex digit is dropped, and reading goes on at that character:
                // "\xg" gives "g".
                if (next == 'x') {
                    escaped = 0;
                    if (i >= size) {
                        done = true;
                        break;
                    }
                    if (fromHex(text.at(i)) >= 0) {
                        state = State::hexEscape;
                        break;
                    }
                } else if (const int digit = fromOct(next); digit >= 0) {
                    escaped = char16_t(digit);
                    state = State::octalEscape;
                    break;
                } else if ((next == '\n' || next == '\r') && i < size) {
                    const char after = text.at(i);
                    if ((after == '\n' || after == '\r') && after != next)
                        ++i;
                }
                // any other escaped character is dropped
                chopLimit = value.size();
            } else if (ch == '"') {
                // Quote characters are never kept. A closing quote leads to `skipSpaces`, so
                // spaces after it are dropped.
                ++i;
                quoted = true;
                inQuotes = !inQuotes;
                if (!inQuotes)
                    state = State::skipSpaces;
            } else if (ch == ',' && !inQuotes) {
                if (!quoted)
                    chopTrailingSpaces(value, chopLimit);
                if (!isList) {
                    isList = true;
                    list.clear();
                }
                // The first unquoted comma turns the value into a list. Each item's text is moved
                // into `list`.
                list.append(value);
                value.clear();
                quoted = false;
                ++i;
                state = State::skipSpaces;
            } else {
                // A run of plain bytes up to the next backslash, quote or comma. A comma inside
                // quotes arrives here and is kept as text. Runs break only at ASCII bytes, so a
                // multi-byte UTF-8 sequence is never split between decodes.
                qsizetype j = i + 1;
                while (j < size && text.at(j) != '\\' && text.at(j) != '"' && text.at(j) != ',')
                    ++j;
                value += utf8.decode(text.sliced(i, j - i));
                i = j;
            }
            break;
        }
        }
    }
    // The text after the last comma is the final item: `a, "b,c"` gives {"a", "b,c"} and returns
    // true.
    if (isList)
        list.append(value);
    return isList;
}

// "@Rect(1 2 3 4)" → {"1", "2", "3", "4"}. Every ")" ends an argument too,
// as in Qt's reader: "@Size(1 2)x)" has three and stays a text.
QStringList arguments(const QString &text, qsizetype open)
{
    QStringList result;
    QString item;
    // `open` is the index of "(": 5 for "@Rect(" and "@Size(", 6 for "@Point(".
    for (const QChar ch : QStringView(text).sliced(open + 1)) {
        if (ch == u')') {
            result.append(item);
        } else if (ch == u' ') {
            result.append(item);
            item.clear();
        } else {
            item.append(ch);
        }
    }
    return result;
}

QVariant stringToVariant(const QString &text)
{
    if (text.startsWith(u'@')) {
        if (text.endsWith(u')')) {
            // 11 skips "@ByteArray(" and `chopped(1)` drops ")". `toLatin1` turns each character
            // back into the byte it was written from.
            if (text.startsWith(QLatin1StringView("@ByteArray(")))
                return QVariant(QStringView(text).sliced(11).chopped(1).toLatin1());
            if (text.startsWith(QLatin1StringView("@String(")))
                return QVariant(QStringView(text).sliced(8).chopped(1).toString());
            if (text.startsWith(QLatin1StringView("@Variant(")) || text.startsWith(QLatin1StringView("@DateTime("))) {
                // The second character tells "@DateTime(" from "@Variant(". The closing ")" stays
                // in `bytes`, after what the stream reads.
                const bool dateTime = text.at(1) == u'D';
                QByteArray bytes = QStringView(text).sliced(dateTime ? 10 : 9).toLatin1();
                QDataStream stream(&bytes, QIODevice::ReadOnly);
                stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
                QVariant result;
                stream >> result;
                return result;
            }
            if (text.startsWith(QLatin1StringView("@Rect("))) {
                const QStringList args = arguments(text, 5);
                // A wrong number of arguments falls through, and the text is kept as it is:
                // "@Rect(1 2)" stays a QString. A non-number argument reads as 0.
                if (args.size() == 4)
                    return QVariant(QRect(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt()));
            } else if (text.startsWith(QLatin1StringView("@Size("))) {
                const QStringList args = arguments(text, 5);
                if (args.size() == 2)
                    return QVariant(QSize(args[0].toInt(), args[1].toInt()));
            } else if (text.startsWith(QLatin1StringView("@Point("))) {
                const QStringList args = arguments(text, 6);
                if (args.size() == 2)
                    return QVariant(QPoint(args[0].toInt(), args[1].toInt()));
            } else if (text == QLatin1StringView("@Invalid()")) {
                // This form also stands for an empty list, as `appendEscapedValue` writes it.
                return QVariant();
            }
        }
        // Only one "@" is dropped, whether or not the text ends in ")". An unknown form such as
        // "@Foo(x)" stays text as written.
        if (text.startsWith(QLatin1StringView("@@")))
            return QVariant(text.mid(1));
    }
    return QVariant(text);
}

// A list of texts, unless one of them is a typed value: then every item is
// read as a value from its text as written ("@@x" is "@x" either way).
QVariant stringListToVariant(const QStringList &list)
{
    QStringList texts = list;
    for (QString &item : texts) {
        if (!item.startsWith(u'@'))
            continue;
        // An item with a single leading "@" (a lone "@" included) makes the whole list typed.
        // {"a", "@Size(1 2)"} gives {"a", QSize(1, 2)}.
        if (item.size() < 2 || item.at(1) != u'@') {
            QVariantList variants;
            variants.reserve(list.size());
            for (const QString &text : list)
                variants.append(stringToVariant(text));
            return variants;
        }
        // {"a", "@@b"} stays a text list, {"a", "@b"}.
        item.remove(0, 1);
    }
    return texts;
}

} // namespace

namespace SettingsText {

// Returns no map if any header lacks "]" or any line lacks an unquoted "=". Otherwise every key
// and value found is returned, including those after a "; end" line.
std::optional<QSettings::SettingsMap> parse(QByteArrayView text)
{
    // A UTF-8 byte order mark at the very start is skipped.
    if (text.startsWith("\xef\xbb\xbf"))
        text = text.sliced(3);
    QSettings::SettingsMap values;
    QString section;
    qsizetype pos = 0;
    qsizetype lineStart = 0;
    qsizetype lineLength = 0;
    qsizetype equals = -1;
    bool whole = true;
    while (nextLine(text, pos, lineStart, lineLength, equals)) {
        const QByteArrayView line = text.sliced(lineStart, lineLength);
        if (line.startsWith('[')) {
            qsizetype close = line.indexOf(']');
            // The header still takes effect, up to the end of the line, but the file no longer
            // counts as whole.
            if (close < 0) {
                whole = false;
                close = line.size();
            }
            const QByteArrayView name = line.first(close).sliced(1).trimmed();
            section.clear();
            // "[General]" in any case holds the top-level keys, which get no prefix. Keys before
            // any header are top-level as well.
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                continue;
            // "[%General]" is how `write` marks a real section named "general". The name is taken
            // as written, after its "%".
            if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.sliced(1));
            else
                unescapeKey(name, section);
            // The section becomes the prefix of every key that follows, "name/".
            section += u'/';
            continue;
        }
        // Parsing goes on, but the result will be no map.
        if (equals < 0) {
            whole = false;
            continue;
        }
        QString key = section;
        // `equals` counts from the start of `text`, so it is made relative to the line here.
        unescapeKey(line.first(equals - lineStart).trimmed(), key);
        QString value;
        QStringList list;
        const QByteArrayView raw = line.sliced(equals - lineStart + 1);
        // `QMap::insert` replaces, so a key written twice keeps its last value.
        values.insert(key, unescapeValue(raw, value, list) ? stringListToVariant(list) : stringToVariant(value));
    }
    if (!whole)
        return std::nullopt;
    return values;
}

QByteArray write(const QSettings::SettingsMap &values)
{
    // Sections in the order of their first key, as QSettings orders the
    // sections of new keys; the map is sorted, so each section's keys are too.
    QList<QString> order;
    QMap<QString, QStringList> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        // Keys with no "/" go into the empty section, written as "[General]".
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        auto found = sections.find(section);
        if (found == sections.end()) {
            order.append(section);
            found = sections.insert(section, {});
        }
        found->append(it.key());
    }
    QByteArray out;
    for (qsizetype s = 0; s < order.size(); ++s) {
        const QString &section = order.at(s);
        // Sections are separated by a blank line.
        if (s != 0)
            out += '\n';
        QByteArray header;
        appendEscapedKey(section, header);
        if (header.isEmpty())
            out += "[General]";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            out += "[%General]";
        else
            out += '[' + header + ']';
        out += '\n';
        // Each key loses its "section/" prefix; any further "/" in it is written as "\". For {"a":
        // 1, "win/size": QSize(3, 4)} the output is "[General]\na=1\n\n[win]\nsize=@Size(3 4)\n".
        const qsizetype skip = section.isEmpty() ? 0 : section.size() + 1;
        for (const QString &key : std::as_const(sections[section])) {
            appendEscapedKey(QStringView(key).sliced(skip), out);
            out += '=';
            appendEscapedValue(values.value(key), out);
            out += '\n';
        }
    }
    return out;
}

} // namespace SettingsText
