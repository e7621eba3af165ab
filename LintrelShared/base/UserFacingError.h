#pragma once

namespace lintrel {

/// Marks the error types of this code base: their what() is the text shown
/// to the user (a Czech sentence, or the generic description of an error
/// that has none of its own), and never carries keys, tokens or payload
/// bytes. Any other exception that reaches the user is unexpected: it is
/// shown by a fixed text and its own text goes only to the log
/// (describeError). Every error type we throw derives from it beside
/// std::exception.
class UserFacingError {
public:
    virtual ~UserFacingError() = default;

protected:
    UserFacingError() = default;
    UserFacingError(const UserFacingError &) = default;
    UserFacingError &operator=(const UserFacingError &) = default;
};

} // namespace lintrel
