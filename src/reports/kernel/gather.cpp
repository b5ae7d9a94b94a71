#include "reports/kernel/gather.h"

#include <string>

#include "reports/kernel/progress.h"
#include "shell/messages.h"
#include "data/table_access.h"
#include "storage/error.h"
#include "storage/journal.h"

namespace reports {

namespace {

constexpr int kTries = 3;  // from this one on, each try holds new saves back and gives way to them
// With no progress line to show the tries on (and nobody to press Esc), given up after these.
constexpr int kQuietTries = 12;
long g_repeats = 0;
std::size_t g_budget = 0;  // 0: each gathering's usual budget

// The progress line's own text while the tries go on, put back at the end.
class RetryLine {
public:
    RetryLine() : p_(running_progress()) {
        if (p_) was_ = p_->detail();
    }
    ~RetryLine() {
        if (p_ && shown_) p_->detail(was_);
    }
    RetryLine(const RetryLine&) = delete;
    RetryLine& operator=(const RetryLine&) = delete;

    // After a try spoilt by a save: whether to try again. From the held tries on, the line
    // says why the report takes longer, and Esc stops it.
    bool again(int attempt) {
        if (attempt < kTries) return true;
        if (!p_) return attempt < kQuietTries;
        p_->detail("Data sedang disimpan workstation lain, laporan diulang : " + std::to_string(attempt - kTries + 1));
        shown_ = true;
        return keep_going();
    }

private:
    Progress* p_;
    std::string was_;
    bool shown_ = false;
};

}  // namespace

bool gather_whole(const std::vector<storage::WorkArea*>& areas, const std::function<void()>& gather) {
    std::vector<std::string> paths;
    // The indexes too: their steps inside a cached leaf are checked by the watch alone.
    for (storage::WorkArea* a : areas) {
        paths.push_back(a->table().path());
        for (int n = 1; n <= a->index_count(); ++n) paths.push_back(a->index_path(n));
    }
    RetryLine line;
    try {
        storage::SaveWatch watch(paths);
        // The tries read the files without their locks, in large blocks: a save meanwhile
        // shows at the end of the try, and so does one whose bytes a try met half written.
        watch.read_lockless();
        const int wait = storage::tx_lock_wait_ms();
        for (int attempt = 1;; ++attempt) {
            try {
                if ((attempt >= kTries && !watch.hold(wait)) || !watch.begin(wait)) break;
                for (storage::WorkArea* a : areas) a->table().forget_read_ahead();
                gather();
                if (build_stopped() || watch.unchanged()) return true;
            } catch (const storage::GiveWay& g) {
                if (g.watch != &watch) throw;  // an outer gathering's
            } catch (const storage::Error& e) {
                // Bytes that are no table or index: torn by a save, which the counters
                // tell, or damaged, which a try under the locks tells (and reports).
                if (e.kind() != storage::ErrorKind::Corrupt || !watch.lockless()) throw;
                if (watch.unchanged()) watch.read_locked();
            }
            watch.release();
            ++g_repeats;
            if (!line.again(attempt)) {
                if (build_stopped()) return true;
                break;
            }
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
