#include "LintrelSharedPlatform/common/TextHelpers.h"

#include <QTextBoundaryFinder>

QString firstGraphemes(const QString &text, qsizetype count)
{
    QTextBoundaryFinder hranice(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype i = 0; i < count; ++i) {
        if (hranice.toNextBoundary() < 0)
            return text;
    }
    return text.left(hranice.position());
}

QString foldCaseAndDiacritics(const QString &text)
{
    // Compatibility decomposition splits the accents off their letters;
    // dropping the non-spacing marks leaves the bare letters.
    const QString rozlozeny = text.normalized(QString::NormalizationForm_KD);
    QString vysledek;
    vysledek.reserve(rozlozeny.size());
    for (const QChar c : rozlozeny) {
        if (c.category() != QChar::Mark_NonSpacing)
            vysledek.append(c);
    }
    return vysledek.toCaseFolded();
}
