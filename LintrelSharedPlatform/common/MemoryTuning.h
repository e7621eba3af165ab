#pragma once

// Process-wide tuning of the C allocator, applied once at start.
namespace MemoryTuning {

// Keeps freed memory in the process for reuse instead of handing it back to
// the system after every message. Relay frames reach several megabytes and
// each passes through a few buffers of its size; with the default settings
// every such buffer was freshly mapped (or the heap trimmed and regrown), so
// each message paid for page faults again. Up to 16 MiB of free heap stays
// with the process after a peak.
void keepFreedMemoryForReuse();

} // namespace MemoryTuning
