// The fixed descriptor lists, owned by their subsystems and gathered here for
// the callers that ask the root object.
#include "Companion.h"

#include "NastrojStavu.h"
#include "NastrojeAgentu.h"
#include "NastrojeKalendare.h"
#include "NastrojeKontaktu.h"
#include "NastrojePoznamek.h"
#include "NastrojePosty.h"
#include "NastrojePripominek.h"
#include "NastrojeSouboru.h"
#include "NastrojeWebu.h"

#include <stdexcept>

using namespace lintrel;

const std::vector<ToolDescriptor> &Companion::nastrojeKalendare()
{
    return NastrojeKalendare::popisy();
}

const std::vector<ToolDescriptor> &Companion::nastrojePoznamek()
{
    return NastrojePoznamek::popisy();
}

const std::vector<ToolDescriptor> &Companion::nastrojePripominek()
{
    return NastrojePripominek::popisy();
}

const std::vector<ToolDescriptor> &Companion::nastrojeKontaktu()
{
    return NastrojeKontaktu::popisy();
}

const std::vector<ToolDescriptor> &Companion::nastrojeWebu()
{
    return NastrojeWebu::popisy();
}

const ToolDescriptor &Companion::vlastniNastroj(const std::string &nazev)
{
    if (nazev == NastrojStavu::popis().name)
        return NastrojStavu::popis();
    for (const auto *seznam : {&NastrojeAgentu::popisy(), &NastrojeSouboru::popisy(), &NastrojePosty::popisy()}) {
        for (const ToolDescriptor &d : *seznam) {
            if (d.name == nazev)
                return d;
        }
    }
    throw std::logic_error("no such catalog entry: " + nazev);
}
