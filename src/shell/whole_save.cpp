#include "shell/whole_save.h"

#include <cstdint>
#include <exception>
#include <string>

#include "shell/messages.h"
#include "shell/table_access.h"
#include "storage/error.h"
#include "storage/file.h"
#include "storage/journal.h"
#include "storage/workarea.h"

namespace shell {

bool SAVE_WHOLE(const std::function<bool()>& save) {
    if (storage::in_transaction()) return save();  // the outer save decides
    const std::uint64_t given_up = storage::File::waits_given_up();
    bool kept = false;
    std::string failure;
    try {
        storage::Transaction tx;
        // Rolled back as tx goes when the save says no, or when a lock it waited for was
        // given up on the way (even where a step went on without it).
        if (save()) {
            if (storage::File::waits_given_up() != given_up)
                throw storage::Error(storage::ErrorKind::Sharing, "lock");
            ws().flush_all();
            tx.commit();
            kept = true;
        }
    } catch (const storage::Error& e) {
        failure = e.kind() == storage::ErrorKind::Sharing ? std::string(kSaveBusy) : fault_message("Data tidak disimpan", e);
    } catch (const std::exception& e) {
        failure = fault_message("Data tidak disimpan", e);  // a long one is shown whole
    }
    SHOW_AFTER_SAVE(kept, failure);
    return kept;
}

}  // namespace shell
