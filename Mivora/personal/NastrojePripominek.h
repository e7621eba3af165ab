#pragma once

#include "ToolDescriptor.h"

#include <vector>

/// The reminders tools; offered once the reminders service exists.
class NastrojePripominek
{
public:
    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();
};
