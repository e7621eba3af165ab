#include "MacMailMime.h"

#include <QByteArrayList>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>
#include <utility>

namespace MacMailMime {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray lfToCrlfFree(QByteArray text)
{
    text.replace("\r\n", "\n");
    return text;
}

// Content-Type parameter (charset, boundary), quotes removed.
QByteArray parameter(const QByteArray &contentType, const QByteArray &name)
{
    const QByteArrayList pieces = contentType.split(';');
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces[i].trimmed();
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0 || piece.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = piece.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QByteArray mediaType(const QByteArray &contentType)
{
    return contentType.split(';').first().trimmed().toLower();
}

QByteArray decodeTransfer(const QByteArray &body, const QByteArray &encoding)
{
    const QByteArray e = encoding.trimmed().toLower();
    if (e == "base64")
        return QByteArray::fromBase64(body);
    if (e == "quoted-printable")
        return decodeQuotedPrintable(body);
    return body;
}

// Splits a part into its header block and body at the first empty line.
std::pair<QByteArray, QByteArray> splitPart(const QByteArray &part)
{
    qsizetype at = part.indexOf("\r\n\r\n");
    qsizetype skip = 4;
    const qsizetype lf = part.indexOf("\n\n");
    if (lf >= 0 && (at < 0 || lf < at)) {
        at = lf;
        skip = 2;
    }
    if (part.startsWith("\r\n"))
        return {QByteArray(), part.mid(2)};
    if (part.startsWith('\n'))
        return {QByteArray(), part.mid(1)};
    if (at < 0)
        return {part, QByteArray()};
    return {part.left(at), part.mid(at + skip)};
}

// The first text/plain part, searched depth first through nested multiparts.
std::optional<QString> firstPlainPart(const QByteArray &headers, const QByteArray &body, int depth)
{
    const QByteArray contentType = headerValue(headers, "content-type");
    const QByteArray type = mediaType(contentType);
    if (type.isEmpty() || type == "text/plain")
        return decodeCharset(decodeTransfer(body, headerValue(headers, "content-transfer-encoding")),
                             parameter(contentType, "charset"));
    if (!type.startsWith("multipart/") || depth > 8)
        return std::nullopt;
    const QByteArray boundary = parameter(contentType, "boundary");
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.startsWith(delimiter) ? 0 : body.indexOf("\n" + delimiter);
    while (at >= 0) {
        qsizetype lineEnd = body.indexOf('\n', at + (body[at] == '\n' ? 1 : 0));
        if (lineEnd < 0)
            break;
        const QByteArray marker = body.mid(at, lineEnd - at).trimmed();
        if (marker == delimiter + "--")
            break;
        qsizetype next = body.indexOf("\n" + delimiter, lineEnd);
        QByteArray part = body.mid(lineEnd + 1, (next < 0 ? body.size() : next) - lineEnd - 1);
        if (part.endsWith('\r'))
            part.chop(1);
        const auto [partHeaders, partBody] = splitPart(part);
        if (auto text = firstPlainPart(partHeaders, partBody, depth + 1))
            return text;
        at = next;
    }
    return std::nullopt;
}

} // namespace

QString decodeCharset(const QByteArray &bytes, const QByteArray &charset)
{
    const QByteArray name = charset.trimmed();
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    return QString::fromUtf8(bytes);
}

QByteArray decodeQuotedPrintable(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '=') {
            out.append(c);
            continue;
        }
        // A soft line break: "=" with only spaces before the line end.
        qsizetype j = i + 1;
        while (j < n && (text[j] == ' ' || text[j] == '\t'))
            ++j;
        if (j < n && (text[j] == '\r' || text[j] == '\n')) {
            i = (text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') ? j + 1 : j;
            continue;
        }
        if (i + 2 < n) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QString decodeHeader(const QByteArray &value)
{
    static const QRegularExpression word(QStringLiteral(R"(=\?([^?\s]+)\?([bBqQ])\?([^?\s]*)\?=)"));
    // Matched on Latin-1 so every byte keeps its offset.
    const QString latin = QString::fromLatin1(value);
    QString out;
    qsizetype done = 0;
    bool lastWasWord = false;
    auto it = word.globalMatch(latin);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QByteArray between = value.mid(done, m.capturedStart() - done);
        // White space between two encoded words is not part of the text.
        if (!(lastWasWord && between.trimmed().isEmpty()))
            out += QString::fromUtf8(between);
        QByteArray charset = m.captured(1).toLatin1();
        if (const qsizetype star = charset.indexOf('*'); star >= 0)
            charset.truncate(star); // a language tag
        const QByteArray payload = m.captured(3).toLatin1();
        QByteArray bytes;
        if (m.captured(2).compare(QLatin1String("b"), Qt::CaseInsensitive) == 0) {
            auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
            bytes = decoded ? *decoded : payload;
        } else {
            QByteArray q = payload;
            q.replace('_', ' ');
            bytes = decodeQuotedPrintable(q);
        }
        out += decodeCharset(bytes, charset);
        done = m.capturedEnd();
        lastWasWord = true;
    }
    out += QString::fromUtf8(value.mid(done));
    return out;
}

QByteArray headerValue(const QByteArray &headers, const QByteArray &name)
{
    const QByteArrayList lines = lfToCrlfFree(headers).split('\n');
    const QByteArray wanted = name.toLower() + ':';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].toLower().startsWith(wanted))
            continue;
        QByteArray value = lines[i].mid(wanted.size());
        for (qsizetype k = i + 1; k < lines.size(); ++k) {
            const QByteArray &next = lines[k];
            if (next.isEmpty() || (next[0] != ' ' && next[0] != '\t'))
                break;
            value += ' ' + next.trimmed();
        }
        return value.trimmed();
    }
    return {};
}

QString decodeBody(const QByteArray &headers, const QByteArray &body)
{
    const QByteArray contentType = headerValue(headers, "content-type");
    QString text;
    if (contentType.isEmpty() && headerValue(headers, "content-transfer-encoding").isEmpty())
        text = decodePlain(body);
    else if (auto plain = firstPlainPart(headers, body, 0))
        text = *plain;
    else
        text = decodePlain(body);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString decodePlain(const QByteArray &body)
{
    QByteArray compact = body;
    compact.replace("\r", "").replace("\n", "");
    compact = compact.trimmed();
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/=]+$"));
    if (compact.size() >= 25 && base64.match(QString::fromLatin1(compact)).hasMatch()) {
        if (auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors))
            return QString::fromUtf8(*decoded);
    }
    if (body.contains('='))
        return QString::fromUtf8(decodeQuotedPrintable(body));
    return QString::fromUtf8(body);
}

QByteArray encodeHeader(const QString &text)
{
    // Always B-encoded words of the UTF-8 bytes, plain ASCII too, so no user
    // text reaches the wire as it is; an empty text is one empty word. Each
    // word carries at most 39 bytes (64 characters on the wire, within the
    // 75 a word may have, so even the first line with its header name stays
    // short), never splitting a character. A header is one line, so a line
    // break in the text becomes a space.
    QByteArrayList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString one = text.at(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            one += text.at(++i);
        const QChar c = one.at(0);
        const QByteArray bytes = (c == QLatin1Char('\r') || c == QLatin1Char('\n')) ? QByteArray(" ") : one.toUtf8();
        if (chunk.size() + bytes.size() > 39) {
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    return words.join("\r\n ");
}

} // namespace MacMailMime
