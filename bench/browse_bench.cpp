// The table browse over the generated one-million-row ledger in PIUTANG1 order on the
// virtual screen: the cost of a page down and a page up, through the browse's keys
// (PgDn / PgUp read by its loop, the screen presented after each) and through its
// page-move calls.
//
//   browse_bench [--rows=N] [--dir=PATH] [--keep] [--reuse] [benchmark flags]
// --reuse (with --dir) uses a PIUTANG table and its PIUTANG1.NTX left there by an
// earlier run (of this or storage_bench) when the table holds --rows rows.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "piutang_gen.h"
#include "screen/browse.h"
#include "screen/browse_storage.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/virtual.h"
#include "storage/dbf.h"
#include "storage/workarea.h"

namespace fs = std::filesystem;
using namespace piutang_bench;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    long rows = 1000000;
    std::string dir;
    bool keep = false;
    bool reuse = false;
} opt;

std::string g_dir, g_dbf;

long peak_kb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
// The peak is reset to the present resident size (heap left over from the table's
// generation handed back first).
void reset_peak() {
    malloc_trim(0);
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

bool reusable() {
    if (!opt.reuse) return false;
    g_dbf = storage::find_case_insensitive(g_dir + "/PIUTANG.DBF");
    if (!fs::exists(g_dbf) || !fs::exists(g_dir + "/PIUTANG1.NTX")) return false;
    return storage::Table::open(g_dbf, false)->known_count() == static_cast<std::uint32_t>(opt.rows);
}

void setup() {
    g_dir = opt.dir.empty() ? (fs::temp_directory_path() / ("browse_bench." + std::to_string(::getpid()))).string() : opt.dir;
    fs::create_directories(g_dir);
    if (reusable()) {
        std::printf("Reusing %s\n", g_dbf.c_str());
        return;
    }
    std::printf("Generating %ld rows in %s...\n", opt.rows, g_dir.c_str());
    std::fflush(stdout);
    auto t0 = Clock::now();
    g_dbf = storage::Table::create(g_dir + "/PIUTANG", piutang_fields());
    {
        auto t = storage::Table::open(g_dbf, true);
        Generator gen(opt.rows);
        Row r;
        for (long i = 0; i < opt.rows; ++i) {
            gen.next(r);
            t->append_blank();
            put_row(*t, r);
        }
        t->write();
    }
    storage::Workspace ws;
    ws.use(g_dbf, "PIUTANG", true).create_index(g_dir + "/PIUTANG1", piutang_indexes()[0].key);
    std::printf("  table and PIUTANG1 written in %.1f s\n", std::chrono::duration<double>(Clock::now() - t0).count());
}

// The ledger as the program opens it: shared, its index files attached, PIUTANG1 first.
struct Ledger {
    storage::Workspace ws;
    storage::WorkArea* a;
    Ledger() {
        a = &ws.use(g_dbf, "PIUTANG", false);
        for (const IndexDef& ix : piutang_indexes())
            if (fs::exists(g_dir + "/" + ix.file + ".NTX")) a->set_index(g_dir + "/" + ix.file);
        a->set_order(1);
        a->go_top();
    }
};

std::vector<screen::WorkAreaBrowseSource::Column> columns() {
    return {{"RELASI", ""},  {"NOTA", ""}, {"TANGGAL", ""}, {"FORM", ""}, {"TT", ""},
            {"DEBET", "999,999,999.99"}, {"KREDIT", "999,999,999.99"}};
}
std::vector<screen::BrowseColumn> headings() {
    return {{"Relasi", 9}, {"Nota", 13}, {"Tanggal", 10}, {"Form", 5}, {"TT", 7}, {"         Debet", 14}, {"        Kredit", 14}};
}

// Start rows: random existing keys, seeked on PIUTANG1 (same list every run).
std::vector<std::string> start_keys(storage::WorkArea& a, int n) {
    std::mt19937_64 rng(5);
    std::vector<std::string> keys;
    const std::uint32_t count = a.reccount();
    for (int i = 0; i < n; ++i) {
        a.go_to(static_cast<std::uint32_t>(1 + rng() % count));
        keys.push_back(a.str("RELASI") + a.str("NOTA"));
    }
    return keys;
}

struct Figures {
    double per_key_dn = -1, per_key_up = -1, per_call_dn = -1, per_call_up = -1;
    long peak = 0;
} g_fig;

// PgDn or PgUp keys read by the browse's own loop: each run starts at a random row and
// takes `keys_per_run` keys, the screen presented after each (the script's end is Esc).
void keys_bench(benchmark::State& st, int key, double& out) {
    Ledger led;
    screen::WorkAreaBrowseSource src(*led.a, columns());
    screen::VirtualScreen vs;
    auto starts = start_keys(*led.a, 64);
    const int keys_per_run = static_cast<int>(st.range(0));
    reset_peak();
    double total = 0;
    long keys = 0;
    std::size_t run = 0;
    for (auto _ : st) {
        led.a->seek(starts[run++ % starts.size()]);
        screen::Browse b(2, 0, 22, 79, headings(), src, "W/b");
        for (int i = 0; i < keys_per_run; ++i) vs.term->push_key(key);
        auto t0 = Clock::now();
        b.run();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        st.SetIterationTime(s);
        total += s;
        keys += keys_per_run;
    }
    out = total / static_cast<double>(keys);
    g_fig.peak = std::max(g_fig.peak, peak_kb());
    st.counters["us_per_key"] = out * 1e6;
}
void BM_PgDnKeys(benchmark::State& st) { keys_bench(st, screen::key::PgDn, g_fig.per_key_dn); }
void BM_PgUpKeys(benchmark::State& st) { keys_bench(st, screen::key::PgUp, g_fig.per_key_up); }

// The page-move calls alone: down from the top of the ledger (or up from the bottom),
// one page a call, the rows drawn into the screen buffer.
void calls_bench(benchmark::State& st, bool down, double& out) {
    Ledger led;
    screen::WorkAreaBrowseSource src(*led.a, columns());
    screen::VirtualScreen vs;
    if (down) led.a->go_top();
    else led.a->go_bottom();
    screen::Browse b(2, 0, 22, 79, headings(), src, "W/b");
    b.refresh_all();
    reset_peak();
    auto t0 = Clock::now();
    for (auto _ : st) {
        if (down) b.page_down();
        else b.page_up();
    }
    out = std::chrono::duration<double>(Clock::now() - t0).count() / static_cast<double>(st.iterations());
    g_fig.peak = std::max(g_fig.peak, peak_kb());
}
void BM_PageDownCalls(benchmark::State& st) { calls_bench(st, true, g_fig.per_call_dn); }
void BM_PageUpCalls(benchmark::State& st) { calls_bench(st, false, g_fig.per_call_up); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) opt.rows = std::stol(argv[i] + 7);
        else if (std::strncmp(argv[i], "--dir=", 6) == 0) opt.dir = argv[i] + 6;
        else if (std::strcmp(argv[i], "--keep") == 0) opt.keep = true;
        else if (std::strcmp(argv[i], "--reuse") == 0) opt.reuse = opt.keep = true;
        else rest.push_back(argv[i]);
    }
    int rc = static_cast<int>(rest.size());
    benchmark::Initialize(&rc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(rc, rest.data())) return 1;
    try {
        setup();
        // A page is 19 rows; 20,000 page moves cover 380,000 rows of the ledger.
        benchmark::RegisterBenchmark("browse_PgDn_keys", BM_PgDnKeys)->Arg(200)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("browse_PgUp_keys", BM_PgUpKeys)->Arg(200)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("browse_page_down_call", BM_PageDownCalls)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("browse_page_up_call", BM_PageUpCalls)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "browse_bench: %s\n", e.what());
        return 1;
    }
    auto f = [](double s) { return s < 0 ? std::string("-") : std::to_string(s * 1e6).substr(0, 6) + " us"; };
    std::printf("\n%ld rows in PIUTANG1 order, a page of 19 rows on the 25x80 virtual screen:\n", opt.rows);
    std::printf("  PgDn key (read, moved, drawn, presented): %s\n", f(g_fig.per_key_dn).c_str());
    std::printf("  PgUp key (read, moved, drawn, presented): %s\n", f(g_fig.per_key_up).c_str());
    std::printf("  page_down() call:                         %s\n", f(g_fig.per_call_dn).c_str());
    std::printf("  page_up() call:                           %s\n", f(g_fig.per_call_up).c_str());
    std::printf("  peak RSS during the browse phases:        %.0f MiB\n", static_cast<double>(g_fig.peak) / 1024.0);
    if (!opt.keep && opt.dir.empty()) fs::remove_all(g_dir);
    return 0;
}
