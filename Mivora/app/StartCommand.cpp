#include "StartCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

QString shellWord(const QString &word)
{
    static const QRegularExpression s_plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (s_plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString startCommand(const QString &startedAs, const QString &typed, const QString &program, const QString &searchPath)
{
    if (!startedAs.isEmpty())
        return shellWord(startedAs);
    // A path is found again from where it was typed.
    if (typed.contains(u'/'))
        return shellWord(typed);
    // A bare name only where the search path finds this very program: not
    // from the build tree, nor under a name a supervisor gave it.
    if (!typed.isEmpty() && !program.isEmpty()) {
        const QStringList folders = searchPath.split(QDir::listSeparator(), Qt::SkipEmptyParts);
        const QString found = QStandardPaths::findExecutable(typed, folders);
        const QString self = QFileInfo(program).canonicalFilePath();
        if (!found.isEmpty() && !self.isEmpty() && QFileInfo(found).canonicalFilePath() == self)
            return shellWord(typed);
    }
    if (!program.isEmpty())
        return shellWord(program);
    return QStringLiteral("mivora");
}
