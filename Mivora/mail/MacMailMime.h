#pragma once

#include <QByteArray>
#include <QString>

/// The few MIME pieces the direct mail road needs to show and send plain
/// text: encoded words, transfer encodings, charsets, the first text part of
/// a multipart message.
namespace MacMailMime {

/// Bytes in the named charset; an unknown or missing charset reads as UTF-8
/// with ill-formed sequences replaced.
QString decodeCharset(const QByteArray &bytes, const QByteArray &charset);

/// Quoted-printable to bytes; soft line breaks are joined.
QByteArray decodeQuotedPrintable(const QByteArray &text);

/// A header value with its encoded words (=?charset?B|Q?...?=) decoded and
/// the rest read as UTF-8.
QString decodeHeader(const QByteArray &value);

/// Unfolded value of the first header of that name in a header block, raw.
QByteArray headerValue(const QByteArray &headers, const QByteArray &name);

/// The readable text of a message from its Content-Type and
/// Content-Transfer-Encoding header block and its body bytes; line ends
/// become LF.
QString decodeBody(const QByteArray &headers, const QByteArray &body);

/// The plain guess for a body without usable MIME headers: base64 when it
/// is clearly base64, quoted-printable when it holds "=", else as it is.
QString decodePlain(const QByteArray &body);

/// A header value as B-encoded words of its UTF-8 bytes (ASCII text too;
/// an empty text is one empty word), folded to short lines.
QByteArray encodeHeader(const QString &text);

} // namespace MacMailMime
