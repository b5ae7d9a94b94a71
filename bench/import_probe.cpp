// Times the head office's import of a branch's period export with a large ledger file,
// for profiling and for the figures of the import's speed and memory:
//
//   import_probe DIR ROWS [compare]
//
// DIR gets a generated head office ("pusat", 300 invoices) and an export folder
// ("ekspor") whose "Ekp01" holds ROWS payment rows of the branch SBY (two rows of a
// receipt per invoice, groups in no order) and whose other files are empty; both are
// made once and reused. Each run imports into a fresh copy of the head office, in a
// child process, and prints the seconds, the child's resident memory at the start and
// its peak, then the ledger's row count and the check of each of its indexes.
// With "compare" the import runs twice, row by row with the ledger's indexes kept
// current ("run-keyed") and with the ledger held alone and its indexes built anew
// ("run-bulk"), and the two ledgers are compared: the table byte for byte, every index
// entry by entry.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "books/exchange_files.h"
#include "books/tables.h"
#include "child_run.h"
#include "datagen.h"
#include "exchange/period_import.h"
#include "screen/virtual.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/integrity.h"
#include "storage/journal.h"

namespace fs = std::filesystem;

namespace {

void make_export(const std::string& folder, long rows) {
    const std::string work = folder + ".work";
    fs::remove_all(work);
    fs::create_directories(work);
    for (const auto& f : books::period_files()) storage::Table::create(work + "/" + data::upper(f.name), f.fields);
    storage::Workspace w;
    storage::WorkArea& a = w.use(work + "/EKP01.DBF", "E", true);
    std::mt19937_64 rng(7);
    const long invoices = rows / 2;
    std::vector<long> order(static_cast<std::size_t>(invoices));
    for (long i = 0; i < invoices; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);
    const storage::Date day = *storage::Date::from_ymd(2024, 2, 1);
    long written = 0;
    for (long i : order) {
        for (int part = 0; part < 2 && written < rows; ++part, ++written) {
            char nota[32], tt[16], rel[16];
            std::snprintf(nota, sizeof nota, "FJSBY%08ld", i);
            std::snprintf(tt, sizeof tt, "T%06ld", i % 1000000);
            std::snprintf(rel, sizeof rel, "C%05ld", i % 5000);
            a.append_blank();
            a.put("RELASI", rel);
            a.put("TIPE", "01");
            a.put("TANGGAL", day.add_days(static_cast<int>(i % 28)));
            a.put("NOTA", nota);
            a.put("SALES", "S1");
            a.put("KDCB", "SBY");
            a.put("TT", tt);
            a.put("KTR", part ? "CS" : "BG");
            a.put("KREDIT", storage::Decimal(1000 + (i % 997) * 100 + part, 2));
            a.put("FORM", "PIUT-");
            a.put("URUT", part ? "002" : "001");
            a.flush();
        }
    }
    w.close_all();
    books::place_period_files(work, folder);
    fs::remove_all(work);
}

double resident_mb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string ledger_path(const std::string& office, const std::string& file) {
    return office + "/" + datagen::kMasterDir + "/" + file;
}

std::vector<std::string> ledger_indexes(const std::string& office) {
    std::vector<std::string> out;
    for (const auto& ix : books::index_defs("PIUTANG")) out.push_back(ledger_path(office, ix.file + ".NTX"));
    return out;
}

// Imports into a fresh copy of the head office (the ledger merged as `how` says) in a child.
void run(const std::string& base, const std::string& office, const std::string& folder, long rows,
         exchange::LedgerMerge how) {
    fs::remove_all(office);
    fs::copy(base, office, fs::copy_options::recursive);
    bench::in_child([&] {
        screen::VirtualScreen vs;
        data::reset_state();
        data::reset_workspace();
        data::g().DRVDATA = office + "/";
        data::g().TABLEPATH = office + ";" + office + "/" + datagen::kMasterDir;
        exchange::set_ledger_merge(how);
        const double start = resident_mb();
        const auto t0 = std::chrono::steady_clock::now();
        exchange::ImportCounts c;
        const bool ok = exchange::import_branch_data(folder, &c);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("import of %ld rows into %s: %s in %.1f s, resident %.0f MB at start, peak %.0f MB, %d appended\n",
                    rows, fs::path(office).filename().c_str(), ok ? "ok" : "FAILED", s, start, bench::peak_mb(),
                    c.piutang.appended);
    });
    const auto t = storage::Table::open(ledger_path(office, "PIUTANG.DBF"), false);
    const auto problems = storage::integrity_check(ledger_path(office, "PIUTANG.DBF"), ledger_indexes(office));
    std::printf("  PIUTANG: %u rows, %zu indexes checked, %zu problems%s%s\n", t->refresh_count(),
                ledger_indexes(office).size(), problems.size(), problems.empty() ? "" : ": ",
                problems.empty() ? "" : problems.front().c_str());
}

std::string bytes_of(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The two ledgers compared: the table's bytes, then each index's entries.
void compare(const std::string& a, const std::string& b) {
    const bool same_table = bytes_of(ledger_path(a, "PIUTANG.DBF")) == bytes_of(ledger_path(b, "PIUTANG.DBF"));
    std::printf("PIUTANG.DBF: %s\n", same_table ? "the same bytes" : "DIFFERENT");
    for (const auto& ix : books::index_defs("PIUTANG")) {
        auto entries = [&](const std::string& office) {
            std::string out;
            storage::NtxIndex::open(ledger_path(office, ix.file + ".NTX"))->walk([&](const storage::NtxEntry& e) {
                out += e.key;
                out.append(reinterpret_cast<const char*>(&e.recno), 4);
            });
            return out;
        };
        std::printf("%s.NTX: %s\n", ix.file.c_str(), entries(a) == entries(b) ? "the same entries" : "DIFFERENT");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: import_probe DIR ROWS [compare]\n");
        return 2;
    }
    const std::string dir = fs::absolute(argv[1]).string();
    const long rows = std::atol(argv[2]);
    const bool comparing = argc > 3 && std::string(argv[3]) == "compare";
    const std::string base = dir + "/pusat", folder = dir + "/ekspor-" + std::to_string(rows);
    if (!fs::exists(base)) {
        datagen::Options o;
        o.dir = base;
        o.seed = 9;
        o.invoices = 300;
        o.today = *storage::Date::from_ymd(2024, 3, 15);
        datagen::generate(o);
    }
    if (!fs::exists(folder + "/" + std::string(books::kPeriodDoneFile))) {
        const auto t0 = std::chrono::steady_clock::now();
        // The fixture is written without the power-loss syncs; the import is timed with them.
        storage::set_durable(false);
        make_export(folder, rows);
        storage::set_durable(true);
        std::printf("export of %ld rows made in %.1f s\n", rows,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    if (!comparing) {
        run(base, dir + "/run", folder, rows, exchange::LedgerMerge::Auto);
        return 0;
    }
    run(base, dir + "/run-keyed", folder, rows, exchange::LedgerMerge::RowByRow);
    run(base, dir + "/run-bulk", folder, rows, exchange::LedgerMerge::HeldAlone);
    compare(dir + "/run-keyed", dir + "/run-bulk");
    return 0;
}
