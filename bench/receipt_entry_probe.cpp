// One-line receipts saved through the program's own receipt entry, on the virtual screen,
// over a generated data directory: what a clerk's save costs on the office network.
//
//   receipt_entry_probe DIR [--saves=N] [--invoices=N]
//
// DIR is generated when it holds no SETUP.DBF (--invoices, default 3000). Each receipt is
// a new one of the first branch, as offered, with one deduction line on an open invoice,
// saved with F10 and "Y". Over the share's pass-through (scripts/share-bench) each save
// is measured from its question to the first screen shown once its transaction ended:
// the requests it made to the file server, and its time with the delay per request asked.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen.h"
#include "ledger/receipts.h"
#include "os/host.h"
#include "screen/keys.h"
#include "screen/virtual.h"
#include "share_requests.h"
#include "shell/load_setup.h"
#include "data/run_state.h"
#include "data/text.h"
#include "data/table_access.h"
#include "storage/journal.h"
#include "storage/workarea.h"

namespace fs = std::filesystem;
namespace k = screen::key;
using Clock = std::chrono::steady_clock;

namespace {

const storage::Date kToday = *storage::Date::from_ymd(2024, 3, 15);
const char* const kBranch = "SBY";

// Invoices of the branch, dated before today, with room for a small deduction.
std::vector<std::string> open_invoices(const std::string& master, std::size_t want) {
    std::vector<std::string> out;
    storage::Workspace w;
    auto& p = w.use(master + "/PIUTANG.DBF", "P");
    for (p.go_top(); !p.eof() && out.size() < want; p.skip()) {
        if (p.str("FORM") != "PIUT+" || data::trim(p.str("KDCB")) != kBranch) continue;
        if (p.date("TANGGAL") > kToday || p.num("DEBET") < storage::Decimal::parse("100000").value()) continue;
        out.push_back(data::trim(p.str("NOTA")));
    }
    return out;
}

long arg_of(int argc, char** argv, const std::string& name, long fallback) {
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]).rfind(name + "=", 0) == 0) return std::atol(argv[i] + name.size() + 1);
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: receipt_entry_probe DIR [--saves=N] [--invoices=N]\n");
        return 2;
    }
    const std::string dir = fs::absolute(argv[1]).string();
    const long saves = arg_of(argc, argv, "--saves", 20);
    if (!fs::exists(dir + "/SETUP.DBF")) {
        datagen::Options o;
        o.dir = dir;
        o.seed = 7;
        o.invoices = arg_of(argc, argv, "--invoices", 3000);
        o.today = kToday;
        datagen::generate(o);
    }
    setenv("TZ", "UTC", 1);
    // 2024-03-15 12:34:56 UTC, the day the data was generated for.
    const auto noon = std::chrono::system_clock::time_point(std::chrono::seconds(1710506096));
    os::set_clock([noon] { return noon; });
    screen::VirtualScreen vs;
    vs.clock->set_wall(noon);
    data::reset_state();
    data::reset_workspace();
    data::g().DRVDATA = dir + "/";
    if (!shell::LOADSETUP()) {
        std::fprintf(stderr, "the settings of %s could not be loaded\n", dir.c_str());
        return 1;
    }
    auto& st = data::g();
    st.MNIK = data::pad(datagen::kClerkNik, 10);
    st.MLEVEL = "5";
    st.MKODEP = data::pad("M", 50);
    st.PROGKODE = "M";

    const std::vector<std::string> notas = open_invoices(dir + "/" + datagen::kMasterDir, 50);
    if (notas.empty()) {
        std::fprintf(stderr, "no open invoice of %s\n", kBranch);
        return 1;
    }
    for (long s = 0; s <= saves; ++s) {  // the first save creates the journal: not measured
        vs.term->push_text(kBranch);
        vs.term->push_keys({k::Enter, k::Enter, k::Enter});  // the offered number, today
        vs.term->push_text(notas[static_cast<std::size_t>(s) % notas.size()]);
        vs.term->push_keys({k::Enter});
        vs.term->push_text("DB");
        vs.term->push_keys({k::Enter, k::Enter});  // no number
        vs.term->push_text("100");
        vs.term->push_keys({k::Enter});
        vs.term->push_text("PROBE");
        vs.term->push_keys({k::Enter, k::F10});
        vs.term->push_text("Y");
    }
    vs.term->push_keys({k::Esc, k::Esc});

    const bench::ShareRequests share(dir);
    bool asked = false;
    long r0 = 0, seen = 0;
    std::string k0;
    std::map<std::string, long> kinds;  // requests by kind over the saves measured
    Clock::time_point t0;
    std::vector<long> requests;
    std::vector<double> ms;
    std::string last24;
    vs.term->on_present([&] {
        const std::string row = vs.term->text(24);
        const bool question = row.find("Yakin data akan disimpan") != std::string::npos;
        if (question && !asked) {
            asked = true;
            share.slow(true);
            r0 = share.total();
            k0 = share.kinds();
            t0 = Clock::now();
        } else if (!question && asked && !storage::in_transaction()) {  // the save's end
            const double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            const long r = share.total() - r0;
            share.slow(false);
            asked = false;
            if (seen++ > 0) {
                requests.push_back(r);
                ms.push_back(t);
                share.add_since(k0, kinds);
            }
        }
        if (!question && row.find_first_not_of(' ') != std::string::npos) last24 = row;
    });
    ledger::LN();
    data::close_all();
    if (requests.empty()) {
        std::fprintf(stderr, "no receipt was saved (row 24: %s)\n", last24.c_str());
        return 1;
    }
    std::sort(requests.begin(), requests.end());
    std::sort(ms.begin(), ms.end());
    std::printf("one-line receipt saved through the entry screen, %zu saves measured\n", requests.size());
    std::printf("  time per save: median %.2f ms, min %.2f ms\n", ms[ms.size() / 2], ms.front());
    if (share.available())
        std::printf("  over the share: median %ld requests to the file server per save (min %ld, max %ld), %ld us added to each\n",
                    requests[requests.size() / 2], requests.front(), requests.back(), share.delay_us());
    if (share.available())
        std::printf("  by kind per save: %s\n",
                    bench::ShareRequests::per_save(kinds, static_cast<long>(requests.size())).c_str());
    if (!last24.empty()) std::printf("  row 24 last showed: %s\n", last24.c_str());
    return 0;
}
