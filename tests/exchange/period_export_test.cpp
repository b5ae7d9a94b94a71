// The period export on generated data: what goes into each "Ekp" file (read back with
// dbfread as the head office's other software would), the form, the refusals.
#include "exchange/period_export.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "datagen.h"
#include "exchange/actions.h"
#include "books/exchange_files.h"
#include "exchange_fixture.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "screen/keys.h"
#include "shell/menu.h"

namespace {

using shellcore::trimmed;
using storage::Date;
namespace fs = std::filesystem;

// Callers pass only real calendar dates, because the optional from Date::from_ymd is dereferenced
// without a check.
Date ymd(int y, int m, int d) { return *Date::from_ymd(y, m, d); }

// Runs a shell command and returns everything it printed on standard output, or an empty string if
// popen fails; standard error is included only when the command redirects it itself.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

// Every .DBF file of a folder read by dbfread: file name -> rows (raw fields, trimmed,
// joined by "|").
std::map<std::string, std::vector<std::string>> read_with_dbfread(const std::string& folder) {
    // For each .DBF file in sorted name order, the script prints "#" plus the file name, then one
    // line per record. raw=True gives each field as its stored bytes, so numbers come out as the
    // text written in the file, stripped of padding.
    const std::string script =
        "import sys, glob, os\n"
        "from dbfread import DBF\n"
        "for p in sorted(glob.glob(os.path.join(sys.argv[1], '*.DBF'))):\n"
        "    t = DBF(p, raw=True, encoding='latin-1')\n"
        "    print('#' + os.path.basename(p))\n"
        "    for r in t:\n"
        "        print('|'.join(v.decode('latin-1').strip() for v in r.values()))\n";
    // The script goes one level above the folder, so the folder keeps only what the export wrote.
    const std::string py = folder + "/../read.py";
    testsupport::write_file(py, script);
    std::map<std::string, std::vector<std::string>> out;
    std::string cur;
    // Standard error is merged in, so a Python failure prints lines before any "#" header and ends
    // up as a test failure below.
    const std::string text = run("/usr/bin/python3 " + py + " " + folder + " 2>&1");
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        // A last line without a trailing newline still gets read whole.
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        if (!line.empty() && line[0] == '#') {
            cur = line.substr(1);
            // Creating the entry here keeps a file with no rows in the map, so an empty export
            // file still counts toward the twelve.
            out[cur];
        } else if (!cur.empty()) {
            out[cur].push_back(line);
        } else {
            // Output before the first header can only come from the interpreter or dbfread, never
            // from a table.
            ADD_FAILURE() << "dbfread: " << line;
        }
    }
    return out;
}

// Builds generated books, an empty export folder under drive/C, and hand-made rows that exercise
// the selection rules. A test that exports to "C:\\EKSPOR" reads its files back from out.
class EksTest : public exchangetest::GeneratedTest {
protected:
    void SetUp() override {
        GeneratedTest::SetUp();
        generate(7, 300);
        out = dir.path() + "/drive/C/EKSPOR";
        // Each test starts with this folder existing and empty, so fs::is_empty can show that a
        // refused export wrote nothing.
        fs::create_directories(out);
        add_tables();
    }

    // The deduction and free-cash tables the generator does not write, with a few rows,
    // and rows that test the selection rules.
    void add_tables() {
        using exchangetest::make_table;
        // Each source table gets the same field layout as the export file it feeds, so rows
        // compare field for field.
        const auto& L = [](const char* n) { return *books::period_layout(n); };
        // Only P000001, dated 10-01-2024, is in January; P000002 is in February.
        make_table(master, "POTT_HDR", L("Ekp09"),
                   {{"P000001", "SBY", "20240110", "T", "T", "F", "20240110", "ADMIN"},
                    {"P000002", "SBY", "20240210", "F", "F", "F", "20240210", "ADMIN"}},
                   {{"POTT_HDR2.NTX", "DTOS(TANGGAL)"}});
        // The detail rows follow their header, so only the two P000001 rows, NOTA-1 and NOTA-3,
        // are expected out, never NOTA-2.
        make_table(master, "POTT_DTL", L("Ekp10"),
                   {{"P000001", "NOTA-1", "DB", "2.5", "125000.00", "DISKON", "", "C0001", "TK", "S001", "PT01", "T"},
                    {"P000002", "NOTA-2", "DB", "1", "1000", "X", "", "C0002", "TK", "S001", "PT01", "F"},
                    {"P000001", "NOTA-3", "DC", "0", "5000", "Y", "", "C0003", "TK", "S001", "PT01", "T"}},
                   {{"POTT_DTL1.NTX", "NOMOR"}});
        // B000000001 falls inside the range; B000000002, dated 31-12-2023, falls one day before
        // it.
        make_table(master, "POTT_BPT", L("Ekp11"),
                   {{"B000000001", "SBY", "20240120", "NOTA-1", "DB", "2.5", "125000", "N", "T", "20240120", "ADMIN"},
                    {"B000000002", "SBY", "20231231", "NOTA-9", "DB", "2.5", "1", "N", "T", "20231231", "ADMIN"}},
                   {{"POTT_BPT3.NTX", "DTOS(TANGGAL)"}});
        make_table(master, "FREECH1", L("Ekp061"),
                   {{"F000000001", "FRCSH", "20240105", "C0001", "1.5", "BUDI", "BM", "NSM", "T"}},
                   {{"FREECH12.NTX", "dtos(tanggal)"}});
        // F000000009 has no header in FREECH1, so SJ-3 is expected to stay out.
        make_table(master, "FREECH2", L("Ekp062"),
                   {{"F000000001", "SJ-1", "20240101", "1000", "0", "900", "15", "1", "0", "0", "0", "FP1"},
                    {"F000000001", "SJ-2", "20240102", "2000", "0", "1800", "30", "1", "0", "0", "0", "FP2"},
                    {"F000000009", "SJ-3", "20240102", "2000", "0", "1800", "30", "1", "0", "0", "0", "FP3"}},
                   {{"FREECH21.NTX", "Nomor"}});

        // Ledger rows for the rules, in the range 01-01-2024 .. 31-01-2024.
        ASSERT_TRUE(books::open_piutang());
        // The work area open_piutang just opened is the current one, and p writes through it.
        auto& p = *data::ws().current();
        auto add = [&](const char* form, const char* tt, Date d, const char* nota, const char* jurnal) {
            ASSERT_TRUE(data::APP_REC(p));
            p.put("RELASI", "C0001");
            p.put("TANGGAL", d);
            p.put("NOTA", nota);
            p.put("KDCB", "SBY");
            p.put("TT", tt);
            p.put("FORM", form);
            // With 2 decimals this is 1234567890123.45, a value the export must keep in full.
            p.put("KREDIT", storage::Decimal(123456789012345, 2));
            p.put("JURNAL", jurnal);
            p.flush();
            p.unlock_record();
        };
        add("PIUT0", "J000001", ymd(2024, 1, 20), "X-NOTA-1", "JURNAL-REF-012345678");  // 20 characters, kept whole
        add("PIUT-", "", ymd(2024, 1, 20), "X-NOTA-2", "");                              // no receipt number
        add("PIUTP", "A000009", ymd(2024, 1, 20), "X-NOTA-3", "");                       // not a payment
        add("PIUT-", "A000010", ymd(2024, 2, 1), "X-NOTA-4", "");                        // after the range
        // The ledger is closed first, so the current area after open_giro is the giro table.
        data::close_all();

        // A giro received in the range but due after it, one due in it but received
        // before, and one number received twice in the range, with its splits.
        ASSERT_TRUE(books::open_giro());
        auto& g = *data::ws().current();
        auto giro_row = [&](const char* nomor, Date due, Date received) {
            ASSERT_TRUE(data::APP_REC(g));
            g.put("FORM", "GIRO+");
            g.put("NOMOR", nomor);
            g.put("KDCB", "SBY");
            g.put("TANGGAL", due);
            g.put("TG_TERIMA", received);
            g.put("DEBET", storage::Decimal(100000, 2));
            g.put("REALISASI", true);
            g.flush();
            g.unlock_record();
        };
        // Received on 31-01-2024, the last day, and due in March: selection goes by the received
        // date, so this row goes.
        giro_row("X-GIRO-IN", ymd(2024, 3, 1), ymd(2024, 1, 31));
        // Due in the range but received a day before it, so it stays out, and so does the split
        // added for it below.
        giro_row("X-GIRO-OUT", ymd(2024, 1, 15), ymd(2023, 12, 31));
        giro_row("X-GIRO-TWICE", ymd(2024, 2, 5), ymd(2024, 1, 2));
        giro_row("X-GIRO-TWICE", ymd(2024, 2, 5), ymd(2024, 1, 3));
        data::close_all();
        // The number received twice gets splits. The export must carry them once, not once per
        // receipt.
        giro_in_two_parts("X-GIRO-TWICE", storage::Decimal(5000, 2));
        giro_share("X-GIRO-OUT", "C0002", storage::Decimal(100, 2));
    }

    // Rows of a table (record order, deleted ones left out) as dbfread shows them.
    static std::string image(storage::WorkArea& a) {
        std::string r;
        for (int i = 0; i < a.table().field_count(); ++i) {
            // A blank number goes out as 0.
            const bool num = a.table().fields()[static_cast<std::size_t>(i)].type == 'N';
            r += (i ? "|" : "") + (num ? a.num(i).to_string() : trimmed(a.str(i)));
        }
        return r;
    }
    // Opens the table in a separate Workspace under alias "S" and walks it in record order,
    // keeping the rows the predicate accepts.
    std::vector<std::string> scan(const std::string& table, const std::function<bool(storage::WorkArea&)>& keep) {
        storage::Workspace w;
        storage::WorkArea& a = w.use(master + "/" + table, "S");
        std::vector<std::string> out;
        for (a.go_top(); !a.eof(); a.skip())
            if (keep(a)) out.push_back(image(a));
        return out;
    }
    // The rows of a detail table whose first field(s) equal the key, once per header.
    std::vector<std::string> details(const std::string& table, const std::vector<std::string>& keys, int key_len) {
        std::vector<std::string> out;
        for (const auto& k : keys) {
            auto rows = scan(table, [&](storage::WorkArea& a) {
                std::string have;
                for (int fi = 0; static_cast<int>(have.size()) < key_len; ++fi) have += std::string(a.raw(fi));
                return have.substr(0, static_cast<std::size_t>(key_len)) == k;
            });
            out.insert(out.end(), rows.begin(), rows.end());
        }
        return out;
    }

    std::string out;
};

// Export order need not match record order, so both sides are sorted before comparing.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(EksTest, ExportsTheRangeIntoTwelveFilesThatDbfreadReads) {
    const Date first = ymd(2024, 1, 1), last = ymd(2024, 1, 31);
    const std::optional<exchange::EksTables> eks = exchange::eks_open_tables();
    ASSERT_TRUE(eks);
    ASSERT_TRUE(exchange::eks_export(*eks, first, last, "C:\\EKSPOR"));
    // A successful export leaves no work area open.
    EXPECT_EQ(data::ws().current(), nullptr);  // all closed

    // Both ends of the range are inclusive.
    auto in_range = [&](storage::WorkArea& a, const char* f) { return a.date(f) >= first && a.date(f) <= last; };
    std::map<std::string, std::vector<std::string>> want;
    // A ledger row goes out only if it is in range, has a non-blank receipt number and has form
    // PIUT- or PIUT0. That excludes X-NOTA-2, X-NOTA-3 and X-NOTA-4.
    want["EKP01.DBF"] = scan("PIUTANG", [&](storage::WorkArea& a) {
        const std::string form = a.str("FORM");
        return in_range(a, "TANGGAL") && !trimmed(a.str("TT")).empty() && (form == "PIUT-" || form == "PIUT0");
    });
    want["EKP02.DBF"] = scan("GIRO", [&](storage::WorkArea& a) { return in_range(a, "TG_TERIMA"); });
    std::vector<std::string> giros;
    // This scan collects the distinct GIRO+ numbers received in the range. It returns false
    // because only that side effect is wanted.
    scan("GIRO", [&](storage::WorkArea& a) {
        // A number's splits go once.
        if (in_range(a, "TG_TERIMA") && a.str("FORM") == "GIRO+" &&
            std::find(giros.begin(), giros.end(), a.str("NOMOR")) == giros.end())
            giros.push_back(a.str("NOMOR"));
        return false;
    });
    // Split rows are matched on the 20-character giro number at the start of the row.
    want["EKP07.DBF"] = details("GIRO_PI", giros, 20);
    want["EKP08.DBF"] = details("GIRO_RL", giros, 20);
    want["EKP03.DBF"] = scan("TT_TN", [&](storage::WorkArea& a) { return in_range(a, "TANGGAL"); });
    std::vector<std::string> receipts;
    want["EKP04.DBF"] = scan("TT_HDR", [&](storage::WorkArea& a) {
        if (!in_range(a, "TANGGAL")) return false;
        // The receipt key is the branch code followed by the receipt number, exactly as stored,
        // matched below as a 13-character prefix.
        receipts.push_back(a.str("KDCB") + a.str("TT"));
        return true;
    });
    want["EKP05.DBF"] = details("TT_DTL", receipts, 13);
    // Fixed expected rows show numbers as written to the file, with their decimals, for example
    // "1.5" read back as "1.50".
    want["EKP061.DBF"] = {"F000000001|FRCSH|20240105|C0001|1.50|BUDI|BM|NSM|T"};
    want["EKP062.DBF"] = {"F000000001|SJ-1|20240101|1000.00|0.00|900.00|15.00|1.00|0.00|0.00|0.00|FP1",
                          "F000000001|SJ-2|20240102|2000.00|0.00|1800.00|30.00|1.00|0.00|0.00|0.00|FP2"};
    want["EKP09.DBF"] = {"P000001|SBY|20240110|T|T|F|20240110|ADMIN"};
    want["EKP10.DBF"] = {"P000001|NOTA-1|DB|2.50|125000.00|DISKON||C0001|TK|S001|PT01|T",
                         "P000001|NOTA-3|DC|0.00|5000.00|Y||C0003|TK|S001|PT01|T"};
    want["EKP11.DBF"] = {"B000000001|SBY|20240120|NOTA-1|DB|2.50|125000.00|N|T|20240120|ADMIN"};

    auto got = read_with_dbfread(out);
    // All twelve files must exist, including any that came out empty.
    ASSERT_EQ(got.size(), 12u);
    for (const auto& [file, rows] : want) EXPECT_EQ(sorted(got[file]), sorted(rows)) << file;

    // The generated data fills the main files; the rules hold on the crafted rows.
    EXPECT_GT(want["EKP01.DBF"].size(), 5u);
    EXPECT_GT(want["EKP02.DBF"].size(), 5u);
    EXPECT_GT(want["EKP05.DBF"].size(), 5u);
    auto has = [&](const std::string& file, const std::string& text) {
        for (const auto& r : got[file])
            if (r.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("EKP01.DBF", "|J000001|"));
    EXPECT_TRUE(has("EKP01.DBF", "|JURNAL-REF-012345678|"));  // the whole journal reference
    EXPECT_TRUE(has("EKP01.DBF", "1234567890123.45"));
    EXPECT_FALSE(has("EKP01.DBF", "X-NOTA-2"));
    EXPECT_FALSE(has("EKP01.DBF", "X-NOTA-3"));
    EXPECT_FALSE(has("EKP01.DBF", "X-NOTA-4"));
    // A ledger row with form PIUT+ must never reach the first file.
    for (const auto& r : got["EKP01.DBF"]) EXPECT_EQ(r.find("|PIUT+|"), std::string::npos);
    EXPECT_TRUE(has("EKP02.DBF", "X-GIRO-IN"));
    EXPECT_FALSE(has("EKP02.DBF", "X-GIRO-OUT"));
    // Counts the rows that start with the twice-received number and its first split; exactly one
    // must.
    EXPECT_EQ(std::count_if(got["EKP07.DBF"].begin(), got["EKP07.DBF"].end(),
                            [](const std::string& r) { return r.find("X-GIRO-TWICE|PRO-1") == 0; }),
              1);  // received twice: its splits still go once
    EXPECT_FALSE(has("EKP08.DBF", "X-GIRO-OUT"));
}

TEST_F(EksTest, ARangeWithoutLedgerRowsGivesAnEmptyFirstFileAndTheRestFilled) {
    // The generated ledger ends before the process date; giros and receipts added later
    // on a day with no ledger rows still go.
    const Date day = ymd(2030, 6, 1);
    ASSERT_TRUE(books::open_tt_hdr());
    auto& h = *data::ws().current();
    ASSERT_TRUE(data::APP_REC(h));
    h.put("KDCB", "SBY");
    h.put("TT", "Z000001");
    h.put("TANGGAL", day);
    h.flush();
    data::close_all();
    const std::optional<exchange::EksTables> eks = exchange::eks_open_tables();
    ASSERT_TRUE(eks);
    ASSERT_TRUE(exchange::eks_export(*eks, day, day, out));
    auto got = read_with_dbfread(out);
    EXPECT_TRUE(got["EKP01.DBF"].empty());
    ASSERT_EQ(got["EKP04.DBF"].size(), 1u);
    // The first 11 characters are the branch code, a "|", and the 7-character receipt number.
    EXPECT_EQ(got["EKP04.DBF"][0].substr(0, 11), "SBY|Z000001");
}

TEST_F(EksTest, FirstDateAfterLastDateIsRefused) {
    const std::optional<exchange::EksTables> eks = exchange::eks_open_tables();
    ASSERT_TRUE(eks);
    // Enter is queued to dismiss the message the refusal shows.
    keys({screen::key::Enter});
    EXPECT_FALSE(exchange::eks_export(*eks, ymd(2024, 2, 1), ymd(2024, 1, 31), out));
    EXPECT_TRUE(saw(std::string(exchange::kEksDatesReversed)));
    // The dates are checked before anything is written.
    EXPECT_TRUE(fs::is_empty(out));
    data::close_all();

    // On the form: the message, and the form again; Esc leaves with nothing written.
    screens.clear();
    // Keys are queued before EKS runs and are consumed in order by the form.
    keys({screen::key::CtrlY});
    text("01022024");
    text("31012024");
    keys({screen::key::Enter, screen::key::Enter, screen::key::Esc});
    exchange::EKS();
    EXPECT_TRUE(saw(std::string(exchange::kEksDatesReversed)));
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(EksTest, TheFormExportsAfterYesAndLeavesOtherwise) {
    // The folder proposed from SETUP ("KIRIM"), replaced by the one typed.
    auto form = [&](const std::string& answer) {
        screens.clear();
        text("01012024");
        text("31012024");
        keys({screen::key::CtrlY});
        text("C:\\EKSPOR");
        keys({screen::key::Enter});
        text(answer);
        exchange::EKS();
    };
    // Any answer other than "Y" leaves the form without exporting and with every work area closed.
    form("T");
    EXPECT_TRUE(saw(" Persiapan Eksport Data "));
    EXPECT_TRUE(saw("KIRIM"));
    EXPECT_TRUE(saw(std::string(exchange::kEksQuestion)));
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_EQ(data::ws().current(), nullptr);

    form("Y");
    EXPECT_TRUE(saw(std::string(exchange::kEksWorking)));
    // Progress is shown per export file during the run.
    EXPECT_TRUE(saw("Ekp01 : "));
    // The twelve tables and the marker of a whole export; nothing of the run's own (its
    // journal) in the folder.
    long written = 0;
    for (const auto& e : fs::directory_iterator(out)) {
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n.ends_with(".DBF") || n == books::kPeriodDoneFile) << n;
        ++written;
    }
    // Twelve .DBF files plus the marker of a complete export make thirteen.
    EXPECT_EQ(written, 13);
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(data::ws().current(), nullptr);

    // Esc on the form writes nothing.
    fs::remove_all(out);
    fs::create_directories(out);
    keys({screen::key::Esc});
    exchange::EKS();
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(EksTest, AMissingTableEndsTheExportBeforeAnythingIsWritten) {
    // With one source table gone, the export stops before writing anything, which shows all tables
    // are opened before the first file is written.
    fs::remove(master + "/FREECH2.DBF");
    // Enter dismisses the message about the missing table.
    keys({screen::key::Enter});
    exchange::EKS();
    EXPECT_TRUE(saw("FREECH2 tidak ditemukan"));
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_EQ(data::ws().current(), nullptr);
}

}  // namespace

namespace {

TEST_F(EksTest, TheMenuItemRunsTheExport) {
    // Registers the exchange actions, so the menu name "EKS" resolves to the export form.
    exchange::install_actions();
    ASSERT_TRUE(shell::action_registered("EKS"));
    // Esc leaves the form at once; the test checks only that the form appeared.
    keys({screen::key::Esc});
    shell::run_action(shell::Action{"EKS", {}, {}});
    EXPECT_TRUE(saw(" Persiapan Eksport Data "));
    EXPECT_EQ(data::ws().current(), nullptr);
    // The registry is cleared, so later tests start with no actions installed.
    shell::reset_actions();
}

}  // namespace
