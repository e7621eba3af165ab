#pragma once

#include <QString>

/// The first `count` user-perceived characters (extended grapheme clusters)
/// of `text`, so a cut never splits a letter from its accent, an emoji
/// sequence or a flag. The whole text when it is shorter.
QString firstGraphemes(const QString &text, qsizetype count);

/// `text` with case and diacritics folded away, without a locale, for
/// matching what people type against names: "Nákup" and "nakup" fold alike.
QString foldCaseAndDiacritics(const QString &text);
