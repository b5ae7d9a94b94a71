// Index rebuild benchmark ("Proses > Index"): the ledger, the giro register and the
// receipt tables of a generated data set, each packed and its index files rebuilt as the
// rebuild does it, timed per table and for the whole selection, the best of the same
// number of runs each; beside it the same indexes built one at a time by the single-index
// build (create_index), once per index file over the whole table, as a yardstick.
//
//   reindex_bench [--invoices N] [--dir DIR] [--runs N] [--single 0] [--alone 0] [--tables PIUTANG,GIRO] [--keep DIR]
//
// --alone 0 leaves out the tables rebuilt one by one: the whole rebuild only.
//
// --keep DIR leaves the tables and index files of the last rebuild in DIR, to compare
// with those of another build byte for byte.
//
// Each figure comes with the processor time of the run it is from (all threads), a
// steadier measure than the wall clock on a machine shared with other work.
//
// The data set is made once under DIR/iN (the report benchmark's directory by default,
// so that both share it) and copied to a scratch directory before each run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "datagen.h"
#include "generated_set.h"
#include "screen/virtual.h"
#include "shell/reindex.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "storage/workarea.h"

namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The tables a rebuild of the ledger's books takes longest over.
const std::vector<std::string> kTables = {"PIUTANG.DBF", "GIRO.DBF", "TT_HDR.DBF", "TT_DTL.DBF", "TT_TN.DBF"};

const shell::IndexedTable* table_of(const std::string& file) {
    for (const auto& t : shell::INDEX_TABLES())
        if (t.file == file) return &t;
    return nullptr;
}

// A fresh copy of the tables (and nothing else) in `scratch`.
void fresh_copy(const std::string& data, const std::string& scratch) {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    for (const auto& f : kTables)
        if (fs::exists(data + "/" + f)) fs::copy_file(data + "/" + f, scratch + "/" + f);
    ::sync();
}

std::vector<shell::IndexRow> rows_for(const std::string& scratch, const std::vector<std::string>& files) {
    std::vector<shell::IndexRow> rows;
    for (const auto& f : files) {
        shell::IndexRow r;
        r.table = table_of(f);
        r.selected = true;
        r.dir = scratch;
        r.size = fs::exists(scratch + "/" + f) ? fs::file_size(scratch + "/" + f) : 0;
        if (r.table) rows.push_back(r);
    }
    return rows;
}

// Processor time of this process so far (all its threads, user and system).
double cpu_seconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A "VmRSS:"-style line of /proc/self/status, in MB (0 when not there).
double status_mb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double mb = 0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) mb = std::atof(line + n) / 1024.0;
    std::fclose(f);
    return mb;
}

// The resident peak starts again from the present size (Linux: "5" to clear_refs).
void reset_peak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Wall-clock and processor seconds of the fastest of n runs, the median wall clock, and
// the largest resident peak of any run above the size at its start.
struct Timing {
    double wall = 1e100, cpu = 0, median = 0, peak_mb = 0;
};

template <class F>
Timing best_of(int n, const std::string& data, const std::string& scratch, F&& f) {
    Timing best;
    std::vector<double> walls;
    double peak = 0;
    for (int i = 0; i < n; ++i) {
        fresh_copy(data, scratch);
        reset_peak();
        const double start_mb = status_mb("VmRSS:");
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpu_seconds();
        f();
        const double wall = seconds_since(t0);
        peak = std::max(peak, status_mb("VmHWM:") - start_mb);
        walls.push_back(wall);
        if (wall < best.wall) best = {wall, cpu_seconds() - c0, 0, 0};
    }
    std::sort(walls.begin(), walls.end());
    best.median = walls[walls.size() / 2];
    best.peak_mb = peak;
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    long invoices = 200000;
    int runs = 3;
    bool single = true;
    bool alone = true;
    std::string only;  // "PIUTANG,GIRO": those tables alone, no whole rebuild
    std::string keep;
    std::string root = (fs::temp_directory_path() / "piutang_report_bench").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--invoices") invoices = std::atol(argv[i + 1]);
        else if (a == "--dir") root = argv[i + 1];
        else if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--single") single = std::string(argv[i + 1]) != "0";
        else if (a == "--alone") alone = std::string(argv[i + 1]) != "0";
        else if (a == "--tables") only = argv[i + 1];
        else if (a == "--keep") keep = argv[i + 1];
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string dir = bench_data::generated_set(root, invoices, *storage::Date::from_ymd(2024, 12, 31));
    const std::string data = dir + "/" + datagen::kMasterDir;
    screen::VirtualScreen vs;  // the progress windows are drawn
    data::reset_state();
    data::reset_workspace();
    const std::string scratch = root + "/reindex_scratch";
    std::printf("%ld invoices, best of %d runs (a machine shared with other builds: compare within one run)\n",
                invoices, runs);
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) > 0) std::printf("  load average at the start %.1f %.1f %.1f\n", load[0], load[1], load[2]);
    double sum = 0;
    for (const auto& f : kTables) {
        if (!fs::exists(data + "/" + f) || !alone) continue;
        if (!only.empty() && only.find(f.substr(0, f.find('.'))) == std::string::npos) continue;
        const Timing t = best_of(runs, data, scratch, [&] { shell::REINDEKS(rows_for(scratch, {f})); });
        sum += t.wall;
        Timing one{0, 0};
        if (single)
            one = best_of(runs, data, scratch, [&] {
                storage::Workspace w;
                storage::WorkArea& a = w.use(scratch + "/" + f, "T", true);
                for (const auto& [file, key] : table_of(f)->indexes) a.create_index(scratch + "/" + file + ".NTX", key);
            });
        std::printf("  %-12s rebuild (pack + %zu indexes) %8.3f s (cpu %7.3f s, median %8.3f s, peak +%.0f MB)"
                    "   one index at a time, no pack %8.3f s\n",
                    f.c_str(), table_of(f)->indexes.size(), t.wall, t.cpu, t.median, t.peak_mb, one.wall);
    }
    if (only.empty()) {
        const Timing all = best_of(runs, data, scratch, [&] { shell::REINDEKS(rows_for(scratch, kTables)); });
        std::printf("  all five tables in one rebuild %8.3f s (cpu %7.3f s, median %8.3f s, peak +%.0f MB)"
                    "   (sum of the tables alone %8.3f s)\n",
                    all.wall, all.cpu, all.median, all.peak_mb, sum);
    }
    if (::getloadavg(load, 3) > 0) std::printf("  load average at the end %.1f %.1f %.1f\n", load[0], load[1], load[2]);
    if (!keep.empty()) {
        fs::remove_all(keep);
        fs::rename(scratch, keep);
    }
    fs::remove_all(scratch);
    return 0;
}
