// Runs one report once over a generated data directory, for profiling:
//
//   report_probe DIR REPORT [--from dd-mm-yyyy] [--to dd-mm-yyyy]
//
// REPORT is pl3, pl3input, kpiumur, rkpiumur or rlaktif (its workbook in DIR), mnk (as of --to), pl1 (all customers), pl12, hp3b,
// penalty, lbg1 or lgr (cleared); the pages
// go to a recording sink unless --sink text (page files) or --sink table (the line-buffer engine's
// tables); pl1 with --sink sheet fills and saves its workbook in DIR and prints the peak memory.
// Over the share's pass-through (scripts/share-bench) it also prints the requests the report
// made to the file server, per 1,000 rows of the ledger, with the delay per request asked.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "child_run.h"
#include "share_requests.h"
#include "storage/dbf.h"
#include "datagen.h"
#include "reports/due/due_classes.h"
#include "reports/due/open_invoices.h"
#include "reports/giro/cleared_giros.h"
#include "reports/giro/giro_use.h"
#include "reports/giro/received_giros.h"
#include "reports/due/payment_age.h"
#include "reports/kernel/kernel.h"
#include "reports/sales/active_customers.h"
#include "reports/ledger/ledger_cards.h"
#include "reports/ledger/ledger_by_date.h"
#include "reports/ledger/payment_delay_evaluation.h"
#include "reports/ledger/payment_punctuality.h"
#include "reports/ledger/receipts_journal.h"
#include "reports/sales/receivable_payment_recap.h"
#include "screen/virtual.h"
#include "sheet/workbook.h"
#include "data/run_state.h"
#include "data/table_access.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: report_probe DIR REPORT [--from dd-mm-yyyy] [--to dd-mm-yyyy] [--sink text|table|sheet]\n");
        return 2;
    }
    const std::string dir = argv[1], what = argv[2];
    // Without --from or --to the period is the whole of 2024. Reports that take a single date use
    // only the --to end.
    storage::Date from = *storage::Date::from_ymd(2024, 1, 1), to = *storage::Date::from_ymd(2024, 12, 31);
    bool text = false, table = false, sheet = false;
    // Options are read in flag-value pairs from the third argument on. A flag with nothing after
    // it is never read, and an unknown flag is skipped together with its value.
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--from")) from = *storage::Date::parse_dmy(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--to")) to = *storage::Date::parse_dmy(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--sink")) {
            // Each --sink sets all three flags, so the last one given wins. A value other than
            // text, table or sheet clears them all and leaves the recording sink; the sheet flag
            // is read only by pl1.
            text = std::string(argv[i + 1]) == "text";
            table = std::string(argv[i + 1]) == "table";
            sheet = std::string(argv[i + 1]) == "sheet";
        }
    }
    screen::VirtualScreen vs;
    data::reset_state();
    data::reset_workspace();
    // Example: if kMasterDir were M and DIR were /d, DRVDATA would be "/d/M/" and TABLEPATH
    // "/d/M;/d", with the master directory listed before DIR itself.
    data::g().DRVDATA = dir + "/" + datagen::kMasterDir + "/";
    data::g().TABLEPATH = dir + "/" + datagen::kMasterDir + ";" + dir;
    // Looks for the counts file in DIR and each directory above it. When there is none, every call
    // below returns nothing or 0 and the share lines at the end are not printed.
    const bench::ShareRequests share(dir);
    long ledger_rows = 0;
    // The ledger is counted before the delay is switched on and before r0 is taken, so this open
    // is neither slowed nor charged to the report. Off the share it stays 0.
    if (share.available()) ledger_rows = storage::Table::open(dir + "/" + datagen::kMasterDir + "/PIUTANG.DBF", false)->refresh_count();
    // From here each request waits delay_us() at the server, so the time measured below includes
    // that wait.
    share.slow(true);
    // These two snapshots are the baseline; every request figure printed at the end is a
    // difference from them.
    const long r0 = share.total();
    const std::string k0 = share.kinds();
    // Reports that do not update it leave it at r0, so their opening count prints as 0.
    long opened = r0;  // after opening the report's tables (pl3, kpiumur)
    const double start_mb = bench::peak_mb();
    // The clock starts before any report's tables are opened, so the time printed includes the
    // open and, for workbook outputs, the save.
    auto t0 = std::chrono::steady_clock::now();
    // Stays 0 for the workbook outputs (rkpiumur, rlaktif, and pl1 with --sink sheet), which never
    // go through sink_run.
    int pages = 0;
    // The areas of the report probed, as its opener gives them.
    reports::LedgerTables lt;
    reports::ledger::Pl3Tables p3t;
    reports::due::KpiTables kt;
    reports::due::DueRecapTables dt;
    // Picks the sink from the flags (table before text, the recording sink otherwise), runs the
    // report into it and keeps its page count in pages.
    auto sink_run = [&](auto&& fn) {
        if (table) {
            reports::TableSink s;
            fn(s);
            pages = s.pages();
        } else if (text) {
            reports::TextSink s;
            fn(s);
            pages = s.pages();
        } else {
            // The same PROBE_DUMP test gives the recording sink its flag and decides whether the
            // dump below is written.
            reports::RecordingSink s(std::getenv("PROBE_DUMP") != nullptr);
            fn(s);
            pages = s.pages();
            // PROBE_DUMP=file: the pages' lines written out, to compare two builds.
            if (const char* dump = std::getenv("PROBE_DUMP"))
                if (std::FILE* f = std::fopen(dump, "w")) {
                    for (const auto& l : s.all_lines()) std::fprintf(f, "%s\n", l.c_str());
                    std::fclose(f);
                }
        }
    };
    if (what == "pl3" || what == "pl3input") {
        // A failed open ends the run with 1 before anything is printed.
        if (!reports::ledger::pl3_open(p3t)) return 1;
        // Taken between the open and the run, so opened - r0 below is the open's part of the
        // requests.
        opened = share.total();
        reports::ledger::Pl3Params p;
        p.period.from = from;
        p.period.to = to;
        // pl3input runs the same report with only by_input set.
        p.by_input = what == "pl3input";
        sink_run([&](reports::Sink& s) { reports::ledger::pl3_text(p3t, p, s); });
    } else if (what == "kpiumur") {
        // kpiumur and rkpiumur open the same tables, differing only in the flag given to kpi_open:
        // false here, true for the workbook.
        if (!reports::due::kpi_open(kt, false)) return 1;
        opened = share.total();
        reports::due::KpiParams p;
        p.period.from = from;
        p.period.to = to;
        sink_run([&](reports::Sink& s) { reports::due::kpiumur_lines(kt, p, s); });
    } else if (what == "rkpiumur") {
        if (!reports::due::kpi_open(kt, true)) return 1;
        reports::due::KpiParams p;
        p.period.from = from;
        p.period.to = to;
        // The workbook is written into DIR; a failed save prints the workbook's message in place
        // of its path.
        sheet::Workbook wb(dir, "RKPI_PROBE.xlsx");
        reports::due::rkpiumur_book(kt, p, wb);
        const bool saved = wb.save();
        std::printf("rkpiumur workbook: %s, peak %.1f MB\n", saved ? wb.path().c_str() : wb.message().c_str(),
                    bench::peak_mb());
    } else if (what == "rlaktif") {
        if (!reports::sales::rlaktif_open(lt)) return 1;
        sheet::Workbook wb(dir, "RLAKTIF_PROBE.xlsx");
        // Example: --to 31-12-2024 gives 01-12-2024, 30 days back. --from plays no part in this
        // report.
        const int n = reports::sales::rlaktif_sheet(lt, to.add_days(-30), wb);
        const bool saved = wb.save();
        std::printf("rlaktif workbook: %d customers, %s, peak %.1f MB\n", n,
                    saved ? wb.path().c_str() : wb.message().c_str(), bench::peak_mb());
    } else if (what == "mnk") {
        if (!reports::due::due_recap_open(dt, reports::due::DueRecap::MNK)) return 1;
        reports::due::DueRecapParams p;
        // All three dates are --to; --from plays no part.
        p.d1 = p.d2 = p.d3 = to;
        sink_run([&](reports::Sink& s) { reports::due::due_recap_text(dt, reports::due::DueRecap::MNK, p, s); });
    } else if (what == "pl1") {
        if (!reports::ledger::pl1_open(lt, false)) return 1;
        reports::ledger::Pl1Params p;
        p.period.from = from;
        p.period.to = to;
        // The only report that reads the sheet flag.
        if (sheet) {
            // The workbook the card's "Excell" output fills and saves, and the peak memory.
            sheet::Workbook wb(dir, "KARTU_PROBE.xlsx");
            reports::ledger::pl1_sheet(lt, p, wb);
            const bool saved = wb.save();
            std::printf("pl1 workbook: %s, peak %.1f MB\n", saved ? wb.path().c_str() : wb.message().c_str(),
                        bench::peak_mb());
        } else {
            sink_run([&](reports::Sink& s) { reports::ledger::pl1_text(lt, p, s); });
        }
    } else if (what == "pl12") {
        if (!reports::due::pl12_open(lt)) return 1;
        reports::due::Pl12Params p;
        // Only --to is used, as the single date.
        p.date = to;
        sink_run([&](reports::Sink& s) { reports::due::pl12_text(lt, p, s); });
    } else if (what == "hp3b") {
        if (!reports::sales::hp3b_open(lt)) return 1;
        reports::sales::Hp3bParams p;
        p.period.from = from;
        p.period.to = to;
        // The cutoff is the period's end.
        p.cutoff = to;
        sink_run([&](reports::Sink& s) { reports::sales::hp3b_text(lt, p, s); });
    } else if (what == "penalty") {
        if (!reports::ledger::penalty_open(lt)) return 1;
        reports::ledger::PenaltyParams p;
        p.period.from = from;
        p.period.to = to;
        sink_run([&](reports::Sink& s) { reports::ledger::penalty_text(lt, p, s); });
    } else if (what == "lbg1") {
        // The giro opens return their tables as an optional instead of filling one of the structs
        // above. An empty optional means the open failed.
        const std::optional<reports::giro::GiroTables> t = reports::giro::lbg1_open(false);
        if (!t) return 1;
        reports::giro::UseParams p;
        p.period.from = from;
        p.period.to = to;
        sink_run([&](reports::Sink& s) { reports::giro::lbg1_text(*t, p, s); });
    } else if (what == "lgr") {
        const std::optional<reports::giro::GiroTables> t = reports::giro::lgr_open();
        if (!t) return 1;
        reports::giro::ClearParams p;
        // lgr is run for cleared giros.
        p.cleared = true;
        p.period.from = from;
        p.period.to = to;
        sink_run([&](reports::Sink& s) { reports::giro::lgr_text(*t, p, s); });
    } else {
        // An unknown name exits with 2, as a short command line does.
        std::fprintf(stderr, "unknown report %s\n", what.c_str());
        return 2;
    }
    std::printf("%s: %d pages in %.3f s, peak %.1f MB (%.1f MB before it)\n", what.c_str(), pages,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), bench::peak_mb(), start_mb);
    if (share.available()) {
        // Counts everything since r0, the open included, and is read before slow(false) turns the
        // delay off.
        const long r = share.total() - r0;
        share.slow(false);
        std::printf("  over the share: %ld requests to the file server, %.1f per 1,000 ledger rows (%ld rows), %ld us added to each\n",
                    r, 1000.0 * static_cast<double>(r) / static_cast<double>(std::max(1L, ledger_rows)), ledger_rows,
                    share.delay_us());
        // kinds_since lists only the kinds whose count moved since k0.
        std::printf("  by kind: %s; %ld of them opening the tables\n", share.kinds_since(k0).c_str(), opened - r0);
    }
    // Closes the tables only after everything has been printed.
    data::close_all();
    return 0;
}
