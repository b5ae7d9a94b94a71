// Test programs write with the power-loss syncs off: the writes are the same, only the
// fdatasync calls go (a test about the syncs turns them on itself). Linked into every
// test program directly.
#include "storage/journal.h"

namespace {
struct DurabilityOff {
    DurabilityOff() { storage::set_durable(false); }
} g_durability_off;
}  // namespace
