#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Collects one run's output for ProcessRunner. Lines are split at the newline
// byte and each whole line is decoded, so a multi-byte character split across
// two reads is never corrupted. What is kept is capped; the rest is counted as
// read and dropped, so a chatty child cannot exhaust memory.
class SberVystupu
{
public:
    using NaRadek = std::function<void(const QString &)>;

    /// `keepLined`: standard output handed on line by line is also kept
    /// whole.
    SberVystupu(qsizetype limit, NaRadek naRadek, bool keepLined = true);

    void prijmiVystup(const QByteArray &chunk);
    void prijmiChyby(const QByteArray &chunk);
    // Delivers the text after the last newline, once the child has ended.
    void dokonciRadek();

    QString vystup() const { return QString::fromUtf8(m_vystup); }
    QString chyby() const { return QString::fromUtf8(m_chyby); }

    bool vyprselo = false;

    // Blank by the line rule: nothing but space separators and tabs.
    static bool isBlank(const QString &radek);

private:
    void pripoj(QByteArray &buffer, const char *data, qsizetype size) const;
    void dorucit(const QByteArray &radek) const;

    qsizetype m_limit;
    NaRadek m_naRadek;
    bool m_keepLined;
    QByteArray m_vystup;
    QByteArray m_chyby;
    QByteArray m_nedokoncenyRadek;
};
