// Times the head office's import of a branch's period export with a large ledger file,
// for profiling and for the figures of the import's speed and memory:
//
//   import_probe DIR ROWS
//
// DIR gets a generated head office ("pusat", 300 invoices) and an export folder
// ("ekspor") whose "Ekp01" holds ROWS payment rows of the branch SBY (two rows of a
// receipt per invoice, groups in no order) and whose other files are empty; both are
// made once and reused. Each run imports into a fresh copy of the head office, in a
// child process, and prints the seconds and the child's peak resident memory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "books/exchange_files.h"
#include "child_run.h"
#include "datagen.h"
#include "exchange/period_import.h"
#include "screen/virtual.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: import_probe DIR ROWS\n");
        return 2;
    }
    const std::string dir = fs::absolute(argv[1]).string();
    const long rows = std::atol(argv[2]);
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
    const std::string office = dir + "/run";
    fs::remove_all(office);
    fs::copy(base, office, fs::copy_options::recursive);
    bench::in_child([&] {
        screen::VirtualScreen vs;
        data::reset_state();
        data::reset_workspace();
        data::g().DRVDATA = office + "/";
        data::g().TABLEPATH = office + ";" + office + "/" + datagen::kMasterDir;
        const auto t0 = std::chrono::steady_clock::now();
        exchange::ImportCounts c;
        const bool ok = exchange::import_branch_data(folder, &c);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("import of %ld rows: %s in %.1f s, peak %.0f MB, %d appended\n", rows, ok ? "ok" : "FAILED", s,
                    bench::peak_mb(), c.piutang.appended);
    });
    return 0;
}
