#include "data/whole_save.h"

#include <cstdint>
#include <exception>
#include <string>

#include "data/table_access.h"
#include "storage/error.h"
#include "storage/file.h"
#include "storage/journal.h"
#include "storage/workarea.h"

namespace data {

SaveOutcome SAVE_WHOLE(const std::function<bool()>& save) {
    SaveOutcome out;
    if (storage::in_transaction()) {  // the outer save decides
        if (save()) out.result = SaveOutcome::Result::Saved;
        return out;
    }
    const std::uint64_t given_up = storage::File::waits_given_up();
    try {
        storage::Transaction tx;
        // Rolled back as tx goes when the save says no, or when a lock it waited for was
        // given up on the way (even where a step went on without it).
        if (save()) {
            if (storage::File::waits_given_up() != given_up)
                throw storage::Error(storage::ErrorKind::Sharing, "lock");
            ws().flush_all();
            tx.commit();
            out.result = SaveOutcome::Result::Saved;
        }
    } catch (const storage::Error& e) {
        const bool busy = e.kind() == storage::ErrorKind::Sharing;
        out.result = busy ? SaveOutcome::Result::Busy : SaveOutcome::Result::Refused;
        out.cause = busy ? std::string(kSaveBusy) : fault_message("Data tidak disimpan", e);
    } catch (const std::exception& e) {
        out.cause = fault_message("Data tidak disimpan", e);  // a long one is shown whole
    }
    out.notes = take_notes();
    return out;
}

}  // namespace data
