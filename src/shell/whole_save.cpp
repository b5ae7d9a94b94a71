#include "shell/whole_save.h"

#include <exception>
#include <string>

#include "shell/gc.h"
#include "shell/tables.h"
#include "storage/journal.h"
#include "storage/workarea.h"

namespace shell {

namespace {
// The message without directories: the row has 80 columns for the file and the reason.
std::string short_paths(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        const std::size_t slash = word.rfind('/');
        if (slash != std::string::npos && slash + 1 < word.size()) word = word.substr(slash + 1);
        out += word;
        if (end < text.size()) out += ' ';
        i = end + 1;
    }
    return out;
}
}  // namespace

bool SAVE_WHOLE(const std::function<bool()>& save) {
    if (storage::in_transaction()) return save();  // the outer save decides
    try {
        storage::Transaction tx;
        if (!save()) return false;  // rolled back as tx goes
        ws().flush_all();
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        PESAN("Data tidak disimpan: " + short_paths(e.what()));
        return false;
    }
}

}  // namespace shell
