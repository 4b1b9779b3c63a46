#pragma once

namespace tavelo {

// Hands the heap pages the process has freed back to the system. The
// allocator keeps freed memory for reuse, in one arena per thread that
// allocated it: after a burst of short-lived buffers (a long list read and
// parsed on several threads) the process would stay that much bigger.
// Costs a walk over the free lists (a few milliseconds); call it after such
// a burst, not routinely.
void returnFreedMemory();

} // namespace tavelo
