/*
 * Collects a child's standard output and standard error into byte buffers, each capped at m_limit.
 * When a line callback is given, standard output is also cut at newline bytes into
 * m_nedokoncenyRadek, and each whole, non-blank line is decoded and handed on. The owner feeds
 * chunks through prijmiVystup and prijmiChyby as they are read. It calls dokonciRadek once at the
 * end, so the text after the last newline still arrives.
 */
#include "SberVystupu.h"

#include <algorithm>

SberVystupu::SberVystupu(qsizetype limit, NaRadek naRadek, bool keepLined)
    : m_limit(limit)
    , m_naRadek(std::move(naRadek))
    , m_keepLined(keepLined || !m_naRadek)
{
}

void SberVystupu::pripoj(QByteArray &buffer, const char *data, qsizetype size) const
{
    // Example: limit 10, buffer holding 8, size 5 gives room 2, so two bytes are appended and
    // three dropped. At or past the limit nothing is appended.
    const qsizetype room = m_limit - buffer.size();
    if (room > 0)
        buffer.append(data, std::min(room, size));
}

bool SberVystupu::isBlank(const QString &radek)
{
    // An empty line counts as blank too, because all_of holds on no characters.
    return std::all_of(radek.cbegin(), radek.cend(), [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    });
}

void SberVystupu::dorucit(const QByteArray &radek) const
{
    if (!m_naRadek)
        return;
    const QString text = QString::fromUtf8(radek);
    if (!isBlank(text))
        m_naRadek(text);
}

void SberVystupu::prijmiVystup(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    if (m_keepLined)
        pripoj(m_vystup, chunk.constData(), chunk.size());
    if (!m_naRadek)
        return; // nobody wants lines: no need to split at all
    qsizetype start = 0;
    while (true) {
        const qsizetype newline = chunk.indexOf('\n', start);
        if (newline < 0) {
            // The pending line shares the cap, so a longer line is cut off, not grown.
            pripoj(m_nedokoncenyRadek, chunk.constData() + start, chunk.size() - start);
            return;
        }
        pripoj(m_nedokoncenyRadek, chunk.constData() + start, newline - start);
        QByteArray radek;
        radek.swap(m_nedokoncenyRadek);
        dorucit(radek);
        start = newline + 1;
    }
}

void SberVystupu::prijmiChyby(const QByteArray &chunk)
{
    pripoj(m_chyby, chunk.constData(), chunk.size());
}

void SberVystupu::dokonciRadek()
{
    QByteArray radek;
    radek.swap(m_nedokoncenyRadek);
    if (!radek.isEmpty())
        dorucit(radek);
}
