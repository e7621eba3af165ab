// Reading a tool call's arguments by kind: what counts as the kind asked
// for and what counts as absent.
#include "ToolArguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(ToolArguments, WholeNumbersCountEvenPastTheRangeAndOthersAreAbsent)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char *json;
        std::optional<std::int64_t> ocekavano;
    };
    const Case pripady[] = {
        {"5", 5},
        {"5.0", 5},
        {"-7", -7},
        {"9223372036854775807", max},
        {"-9223372036854775808", min},
        // Regression: numbers past the range counted as absent, so a huge
        // limit fell back to the default instead of meaning "as many as allowed".
        {"9223372036854775808", max},
        {"18446744073709551615", max},
        {"123456789012345678901234567890", max},
        {"1e300", max},
        {"-9223372036854775809", min},
        {"-1e300", min},
        {"5.5", std::nullopt},
        {"\"5\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[5]", std::nullopt},
    };
    for (const Case &errorCase : pripady) {
        const nlohmann::json argumenty = nlohmann::json::parse(std::string(R"({"limit":)") + errorCase.json + "}");
        EXPECT_EQ(ToolArguments::cislo(argumenty, "limit"), errorCase.ocekavano) << errorCase.json;
    }
    EXPECT_EQ(ToolArguments::cislo(nlohmann::json::object(), "limit"), std::nullopt);
    EXPECT_EQ(ToolArguments::cislo(nlohmann::json::array(), "limit"), std::nullopt);
}

} // namespace
