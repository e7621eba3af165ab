#pragma once

#include "ToolDescriptor.h"

#include <vector>

/// The contacts tool; offered once the contacts service exists.
class NastrojeKontaktu
{
public:
    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();
};
