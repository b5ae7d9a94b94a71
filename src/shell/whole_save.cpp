#include "shell/whole_save.h"

#include <exception>
#include <string>

#include "shell/messages.h"
#include "shell/table_access.h"
#include "storage/journal.h"
#include "storage/workarea.h"

namespace shell {

bool SAVE_WHOLE(const std::function<bool()>& save) {
    if (storage::in_transaction()) return save();  // the outer save decides
    try {
        storage::Transaction tx;
        if (!save()) return false;  // rolled back as tx goes
        ws().flush_all();
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        PESAN("Data tidak disimpan: " + std::string(e.what()));  // a long one is shown whole
        return false;
    }
}

}  // namespace shell
