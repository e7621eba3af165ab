#pragma once

#include "LintrelShared/base/UserFacingError.h"

#include <exception>
#include <string>
#include <utility>

namespace lintrel {

/// A user-facing error whose what() is the text given when it is made.
class TextError : public std::exception, public UserFacingError {
public:
    explicit TextError(std::string text) : m_text(std::move(text)) {}

    [[nodiscard]] const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

/// The one shape of a component's error: a case of the component's own
/// enumeration, read by errorCase(), on top of a base that gives the text
/// (what()). A component's error derives from it, keeps its factories and
/// whatever detail its cases carry, and is caught by its own type:
///
///     enum class RunnerErrorCase { busy, unknownTool };
///     class RunnerError : public ErrorOf<RunnerErrorCase> { ... };
///     ... catch (const RunnerError &e) { if (e.errorCase() == RunnerError::Case::busy) ... }
///
/// Base defaults to TextError; a family of errors that share a base of their
/// own (caught together) passes that base instead. Plain C++, so the shared
/// code below Qt can use it as well as the app.
template <typename CaseType, typename Base = TextError>
class ErrorOf : public Base {
public:
    using Case = CaseType;

    [[nodiscard]] Case errorCase() const noexcept { return m_errorCase; }

protected:
    /// `baseArguments` go to Base (for TextError: the text).
    template <typename... BaseArguments>
    explicit ErrorOf(Case errorCase, BaseArguments&&... baseArguments)
        : Base(std::forward<BaseArguments>(baseArguments)...), m_errorCase(errorCase)
    {}

private:
    Case m_errorCase;
};

} // namespace lintrel
