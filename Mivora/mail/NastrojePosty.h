#pragma once

#include "ToolDescriptor.h"

#include <vector>

/// The mail tools; offered once the mail service exists.
class NastrojePosty
{
public:
    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();
};
