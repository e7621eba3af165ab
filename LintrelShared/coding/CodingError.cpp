#include "LintrelShared/coding/CodingError.h"

namespace lintrel {

CodingError::CodingError(Kind kind, std::vector<std::string> path, std::string description)
    : m_kind(kind), m_path(std::move(path)), m_description(std::move(description))
{
    const std::string where = pathText();
    m_what = where.empty() ? m_description : m_description + " (at " + where + ")";
}

std::string CodingError::pathText() const
{
    std::string out;
    for (const auto& component : m_path) {
        if (!out.empty() && !component.starts_with('['))
            out += '.';
        out += component;
    }
    return out;
}

} // namespace lintrel
