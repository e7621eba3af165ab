#pragma once

#include "LintrelShared/base/UserFacingError.h"

#include <exception>
#include <string>
#include <vector>

namespace lintrel {

/// The one error of JSON reading and writing. It tells what went wrong and where: the
/// path of keys (and "[index]" for array elements) from the top value to the failing one.
/// Descriptions never quote values taken from the input, only our own keys and type names.
class CodingError : public std::exception, public UserFacingError {
public:
    enum class Kind {
        keyNotFound,   ///< a required key is missing
        valueNotFound, ///< a required value is null
        typeMismatch,  ///< a value of another JSON type, or a tagged union without exactly one case
        dataCorrupted, ///< not JSON, too large or deep, unknown raw text, bad base64/UUID/date/number
        invalidValue,  ///< writing: a value that has no JSON form (non-finite number, date out of range)
    };

    CodingError(Kind kind, std::vector<std::string> path, std::string description);

    Kind kind() const { return m_kind; }
    const std::vector<std::string>& path() const { return m_path; }
    const std::string& description() const { return m_description; }
    /// The path as one text, for example "_0.tools[2].risk"; empty at the top.
    std::string pathText() const;

    /// The description followed by the path.
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    std::vector<std::string> m_path;
    std::string m_description;
    std::string m_what;
};

} // namespace lintrel
