#pragma once

#include "ToolDescriptor.h"

#include <vector>

/// The coding-agent tools; offered once the agent runner exists.
class NastrojeAgentu
{
public:
    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();
};
