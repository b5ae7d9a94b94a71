#pragma once
// A document save as one change: its rows in every table, their index keys and the
// counter are kept together or not at all.
#include <functional>

namespace shell {

// Runs save inside one transaction. When save returns true and every write went
// through, the change is kept. When it returns false (it has said why), or a write
// fails, or a lock was not had within the transaction's wait, every table and index is
// put back as it was; a write failure is shown, a lock not had as "File sedang dipakai,
// silakan simpan ulang". What the save had to say is shown after the commit or the
// rollback (no key is waited for while its locks are held). The caller's screen data is
// left alone, so the clerk can save again. Nested calls join the outer one.
bool SAVE_WHOLE(const std::function<bool()>& save);

}  // namespace shell
