#include "RejstrikNastroju.h"

#include <algorithm>

using lintrel::ToolDescriptor;

void RejstrikNastroju::registruj(std::unique_ptr<SkupinaNastroju> skupina)
{
    const SkupinaNastroju::Misto misto = skupina->misto();
    const auto za = std::upper_bound(m_skupiny.begin(), m_skupiny.end(), misto,
                                     [](SkupinaNastroju::Misto m, const std::unique_ptr<SkupinaNastroju> &s) {
                                         return m < s->misto();
                                     });
    m_skupiny.insert(za, std::move(skupina));
}

std::vector<ToolDescriptor> RejstrikNastroju::katalog() const
{
    std::vector<ToolDescriptor> katalog;
    for (const auto &skupina : m_skupiny) {
        std::vector<ToolDescriptor> nabidka = skupina->nabidka();
        katalog.insert(katalog.end(), std::make_move_iterator(nabidka.begin()), std::make_move_iterator(nabidka.end()));
    }
    return katalog;
}

bool RejstrikNastroju::offers(const std::string &nazev) const
{
    return std::any_of(m_skupiny.begin(), m_skupiny.end(), [&nazev](const std::unique_ptr<SkupinaNastroju> &skupina) {
        return skupina->obsluhuje(nazev) && SkupinaNastroju::obsahuje(skupina->nabidka(), nazev);
    });
}

SkupinaNastroju *RejstrikNastroju::najdi(const std::string &nazev) const
{
    for (const auto &skupina : m_skupiny) {
        if (skupina->obsluhuje(nazev))
            return skupina.get();
    }
    return nullptr;
}
