#pragma once

#include "ToolDescriptor.h"

#include <vector>

/// The calendar tools; offered once the calendar service exists.
class NastrojeKalendare
{
public:
    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();
};
