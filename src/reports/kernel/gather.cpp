#include "reports/kernel/gather.h"

#include <string>

#include "reports/kernel/progress.h"
#include "shell/messages.h"
#include "data/table_access.h"
#include "storage/error.h"
#include "storage/journal.h"

namespace reports {

namespace {

constexpr int kTries = 3;  // the last one holding the saves back
long g_repeats = 0;
std::size_t g_budget = 0;  // 0: each gathering's usual budget

}  // namespace

bool gather_whole(const std::vector<storage::WorkArea*>& areas, const std::function<void()>& gather) {
    std::vector<std::string> paths;
    // A save changing a table's index changes the table too: the tables are enough.
    for (storage::WorkArea* a : areas) paths.push_back(a->table().path());
    try {
        storage::SaveWatch watch(paths);
        const int wait = storage::tx_lock_wait_ms();
        for (int attempt = 1;; ++attempt) {
            const bool last = attempt == kTries;
            if ((last && !watch.hold(wait)) || !watch.begin(wait)) break;
            for (storage::WorkArea* a : areas) a->table().forget_read_ahead();
            gather();
            if (last || build_stopped() || watch.unchanged()) return true;
            ++g_repeats;
        }
    } catch (const storage::Error& e) {
        shell::PESAN(data::fit_row(e.what()));
        return false;
    }
    shell::PESAN("Data sedang disimpan workstation lain, laporan belum dapat dibuat");
    return false;
}

long gather_repeats() { return g_repeats; }

std::size_t gathering_budget(std::size_t usual) { return g_budget != 0 ? g_budget : usual; }
void set_gathering_budget(std::size_t bytes) { g_budget = bytes; }

}  // namespace reports
