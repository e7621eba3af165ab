#include "ZdrojeZkratky.h"

// Placeholder: filled in by the shortcut work.

std::vector<std::unique_ptr<ZdrojZkratky>> vychoziZdrojeZkratky()
{
    return {};
}
