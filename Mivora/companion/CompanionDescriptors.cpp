// The fixed descriptor lists, owned by their subsystems and gathered here for
// the callers that ask the root object.
#include "Companion.h"

#include "StatusTool.h"
#include "AgentTools.h"
#include "NastrojeKalendare.h"
#include "NastrojeKontaktu.h"
#include "NastrojePoznamek.h"
#include "MailTools.h"
#include "NastrojePripominek.h"
#include "FileTools.h"
#include "NastrojeWebu.h"

#include <stdexcept>

using namespace lintrel;

// Each accessor below returns a reference to the list its subsystem owns, so callers get no copy.
const std::vector<ToolDescriptor> &Companion::nastrojeKalendare()
{
    return NastrojeKalendare::descriptors();
}

const std::vector<ToolDescriptor> &Companion::nastrojePoznamek()
{
    return NastrojePoznamek::descriptors();
}

const std::vector<ToolDescriptor> &Companion::nastrojePripominek()
{
    return NastrojePripominek::descriptors();
}

const std::vector<ToolDescriptor> &Companion::nastrojeKontaktu()
{
    return NastrojeKontaktu::descriptors();
}

const std::vector<ToolDescriptor> &Companion::nastrojeWebu()
{
    return NastrojeWebu::descriptors();
}

// Searches the status tool first, then the agent, file and mail lists in that order; the first
// entry whose name matches is returned. A name that appears in two lists therefore resolves to the
// earlier list.
const ToolDescriptor &Companion::customTool(const std::string &nazev)
{
    if (nazev == StatusTool::popis().name)
        return StatusTool::popis();
    // Pointers to the lists keep the loop from copying them.
    for (const auto *seznam : {&AgentTools::descriptors(), &FileTools::descriptors(), &MailTools::descriptors()}) {
        for (const ToolDescriptor &d : *seznam) {
            if (d.name == nazev)
                return d;
        }
    }
    // An unknown name is treated as a programming error, so callers must pass a name one of these
    // lists holds.
    throw std::logic_error("no such catalog entry: " + nazev);
}
