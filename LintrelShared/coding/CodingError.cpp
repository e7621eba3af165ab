/*
 * Builds the text form of a coding error's key path and appends it to the description for what(),
 * while keeping the bare description and the path list for callers.
 */
#include "LintrelShared/coding/CodingError.h"

namespace lintrel {

namespace {

std::string joinPath(const std::vector<std::string>& path)
{
    std::string out;
    for (const auto& component : path) {
        // Index components such as "[2]" attach without a dot, so the path tools, [2], risk joins
        // as "tools[2].risk".
        if (!out.empty() && !component.starts_with('['))
            out += '.';
        out += component;
    }
    return out;
}

std::string describe(const std::string& description, const std::vector<std::string>& path)
{
    const std::string where = joinPath(path);
    return where.empty() ? description : description + " (at " + where + ")";
}

} // namespace

CodingError::CodingError(Case errorCase, std::vector<std::string> path, std::string description)
    : ErrorOf(errorCase, describe(description, path)), m_path(std::move(path)), m_description(std::move(description))
{}

std::string CodingError::pathText() const { return joinPath(m_path); }

} // namespace lintrel
