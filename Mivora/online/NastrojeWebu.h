#pragma once

#include "ToolDescriptor.h"

#include <vector>

/// The web search tool; offered once the web search client exists.
class NastrojeWebu
{
public:
    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();
};
