#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <string>
#include <vector>

namespace lintrel {

/// The cases of CodingError.
enum class CodingErrorCase {
    keyNotFound,   ///< a required key is missing
    valueNotFound, ///< a required value is null
    typeMismatch,  ///< a value of another JSON type, or a tagged union without exactly one case
    dataCorrupted, ///< not JSON, too large or deep, unknown raw text, bad base64/UUID/date/number
    invalidValue,  ///< writing: a value that has no JSON form (non-finite number, date out of range)
};

/// The one error of JSON reading and writing. It tells what went wrong and where: the
/// path of keys (and "[index]" for array elements) from the top value to the failing one.
/// Descriptions never quote values taken from the input, only our own keys and type names.
/// what() is the description followed by the path.
class CodingError : public ErrorOf<CodingErrorCase> {
public:
    CodingError(Case errorCase, std::vector<std::string> path, std::string description);

    const std::vector<std::string>& path() const { return m_path; }
    const std::string& description() const { return m_description; }
    /// The path as one text, for example "_0.tools[2].risk"; empty at the top.
    std::string pathText() const;

private:
    std::vector<std::string> m_path;
    std::string m_description;
};

} // namespace lintrel
