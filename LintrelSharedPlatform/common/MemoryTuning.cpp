#include "LintrelSharedPlatform/common/MemoryTuning.h"

#include <malloc.h>

namespace MemoryTuning {

void keepFreedMemoryForReuse()
{
#ifdef __GLIBC__
    constexpr int s_keep = 16 * 1024 * 1024;
    // Setting them fixes the values; glibc otherwise adapts both as it goes.
    mallopt(M_MMAP_THRESHOLD, s_keep);
    mallopt(M_TRIM_THRESHOLD, s_keep);
    mallopt(M_TOP_PAD, 1024 * 1024);
#endif
}

} // namespace MemoryTuning
