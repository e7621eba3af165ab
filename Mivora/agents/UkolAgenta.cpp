/*
 * Turns a stored agent task into the shared work item the phone receives. It also converts a state
 * to its stored text and back, takes a title from an instruction, and takes the folder's last path
 * component for the agent continuation.
 */
#include "UkolAgenta.h"

#include "LintrelSharedPlatform/common/TextHelpers.h"

namespace {

std::optional<std::string> utf8(const std::optional<QString> &text)
{
    // An absent value stays absent; present text is converted with toStdString.
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

lintrel::WorkItemStatus stavPolozky(UkolAgenta::Stav stav)
{
    using Case = lintrel::WorkItemStatus::Case;
    switch (stav) {
    case UkolAgenta::Stav::bezi:
        return lintrel::WorkItemStatus(Case::inProgress);
    case UkolAgenta::Stav::hotovo:
        return lintrel::WorkItemStatus(Case::completed);
    case UkolAgenta::Stav::chyba:
        return lintrel::WorkItemStatus(Case::failed);
    case UkolAgenta::Stav::preruseno:
        // Falls out of the switch, so the interrupted status is also the answer for any value
        // outside the four cases.
        break;
    }
    return lintrel::WorkItemStatus(Case::interrupted);
}

} // namespace

QString UkolAgenta::titleFromInstruction(const QString &instrukce)
{
    QString radek = instrukce;
    // Newlines become spaces so the title stays on one line: "fix\nbug" gives "fix bug".
    radek.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return firstGraphemes(radek, 100);
}

QString UkolAgenta::folderName() const
{
    // Trailing slashes belong to no component ("/a/b/" is the folder b);
    // the root alone keeps its slash as its name.
    qsizetype end = slozka.size();
    // Example: "/a/b//" trims to "/a/b" and gives "b"; "///" stops at one character and gives "/";
    // a path without a slash is returned whole.
    while (end > 1 && slozka.at(end - 1) == QLatin1Char('/'))
        --end;
    const QString cesta = slozka.left(end);
    if (cesta == QLatin1String("/"))
        return cesta;
    return cesta.mid(cesta.lastIndexOf(QLatin1Char('/')) + 1);
}

lintrel::WorkItem UkolAgenta::workItem() const
{
    return lintrel::WorkItem{
        .id = workItemID,
        .conversationID = conversationID,
        .title = nazev.toStdString(),
        .originalRequest = instrukce.toStdString(),
        .summary = utf8(shrnuti),
        .status = stavPolozky(stav),
        .nextAction = std::nullopt,
        .lastError = utf8(chyba),
        .source = lintrel::WorkItemSource::iPhone,
        .createdAt = zalozeno,
        .updatedAt = aktualizovano,
        .revision = revize,
        .agent = lintrel::AgentContinuation{nastroj.toStdString(), utf8(relace), folderName().toStdString()},
    };
}

QString UkolAgenta::stateText(Stav stav)
{
    switch (stav) {
    case Stav::bezi:
        return QStringLiteral("bezi");
    case Stav::hotovo:
        return QStringLiteral("hotovo");
    case Stav::chyba:
        return QStringLiteral("chyba");
    case Stav::preruseno:
        break;
    }
    return QStringLiteral("preruseno");
}

std::optional<UkolAgenta::Stav> UkolAgenta::stavFromText(const QString &text)
{
    // Tries each of the four states in turn, so only an exact stored text maps back; any other
    // text gives nullopt.
    for (const Stav stav : {Stav::bezi, Stav::hotovo, Stav::chyba, Stav::preruseno}) {
        if (stateText(stav) == text)
            return stav;
    }
    return std::nullopt;
}
