#pragma once

#include "LintrelShared/coding/EnumTexts.h"

#include <string_view>

namespace lintrel {

/// The device on which a work item was captured.
enum class WorkItemSource { iPhone, mac };

template <>
struct EnumTexts<WorkItemSource> {
    static constexpr std::pair<WorkItemSource, std::string_view> cases[] = {
        {WorkItemSource::iPhone, "iPhone"},
        {WorkItemSource::mac, "mac"},
    };
};

} // namespace lintrel
