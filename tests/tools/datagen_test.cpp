// The generated data directory: every table opens, every index is sound, the figures
// agree with each other, and the command writes a connection file the program reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "datagen.h"
#include "screen/keys.h"
#include "screen/virtual.h"
#include "data/run_state.h"
#include "data/text.h"
#include "shell/login.h"
#include "shell/program_start.h"
#include "data/setup.h"
#include "storage/integrity.h"
#include "storage/workarea.h"
#include "support/tempdir.h"

namespace {

using storage::Date;
using storage::Decimal;

// Removes leading and trailing blanks. An all-blank string ends up empty, because find_last_not_of
// gives npos and npos + 1 wraps to 0. For example, "  AB " becomes "AB".
std::string trim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return s;
}

// Reads a whole file as raw bytes, for byte-by-byte comparison.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Generates one 400-invoice demo with seed 7, dated 15 March 2024, once for the whole suite. Every
// TEST_F of Generated reads that same directory and compares against the Summary generate
// returned, so none of them may change the data. dir_ is created and deleted with the suite, which
// removes the directory.
class Generated : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir();
        datagen::Options o;
        o.dir = dir_->path();
        o.seed = 7;
        o.invoices = 400;
        o.today = *Date::from_ymd(2024, 3, 15);
        sum_ = datagen::generate(o);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Path of a table or index file under the DATA subdirectory.
    static std::string master(const std::string& name) { return dir_->path() + "/DATA/" + name; }

    static testsupport::TempDir* dir_;
    static datagen::Summary sum_;
};
testsupport::TempDir* Generated::dir_ = nullptr;
datagen::Summary Generated::sum_;

TEST_F(Generated, EveryTableOpensAndEveryIndexIsSound) {
    const auto tables = datagen::written_tables(dir_->path());
    // At least 18 tables are written; each index must attach and then pass the integrity check
    // once the work area is closed.
    ASSERT_GE(tables.size(), 18u);
    for (const auto& t : tables) {
        SCOPED_TRACE(t.table);
        storage::Workspace ws;
        storage::WorkArea& a = ws.use(t.table, "T");
        for (const auto& ix : t.indexes) EXPECT_GE(a.set_index(ix), 1);
        // Closed before the check, so the check reads the files with no area of this test holding
        // them.
        ws.close_all();
        EXPECT_EQ(storage::integrity_check(t.table, t.indexes), std::vector<std::string>{});
    }
}

// The kwitansi, collection-list and deduction entries find their tables, empty, with
// their indexes.
// Empty, but for the one collection list of the demo.
TEST_F(Generated, KwitansiCollectionListAndDeductionTablesAreThere) {
    const std::map<std::string, std::vector<std::string>> tables = {
        {"KWIT_1", {"KWIT_1"}},
        {"KWIT_2", {"KWIT_2"}},
        {"KWIT_3", {"KWIT_3"}},
        {"TAGIHAN", {"TAGIHAN1", "TAGIHAN2", "TAGIHAN3"}},
        {"POTT_HDR", {"POTT_HDR1", "POTT_HDR2"}},
        {"POTT_DTL", {"POTT_DTL1", "POTT_DTL2"}},
        {"POTT_BPT", {"POTT_BPT1", "POTT_BPT2", "POTT_BPT3"}},
        {"MEMBPT1", {"MEMBPT11"}},
        {"MEMBPT2", {"MEMBPT21", "MEMBPT22"}}};
    for (const auto& [table, indexes] : tables) {
        SCOPED_TRACE(table);
        std::vector<std::string> ix;
        for (const auto& i : indexes) ix.push_back(master(i + ".NTX"));
        storage::Workspace ws;
        storage::WorkArea& a = ws.use(master(table + ".DBF"), "T");
        // TAGIHAN alone holds rows, the five of the demo's collection list; the other tables are
        // empty.
        EXPECT_EQ(a.reccount(), table == "TAGIHAN" ? 5u : 0u);
        ws.close_all();
        EXPECT_EQ(storage::integrity_check(master(table + ".DBF"), ix), std::vector<std::string>{});
    }
}

TEST_F(Generated, LedgerBalancesAgreeWithCustomersAndSummary) {
    storage::Workspace ws;
    storage::WorkArea& p = ws.use(master("PIUTANG.DBF"), "PIUTANG");
    std::map<std::string, Decimal> per_customer;
    std::map<std::string, int> kinds;
    std::set<std::string> invoices, printed12;
    // The sums start at zero with two decimal places.
    Decimal debet(0, 2), kredit(0, 2);
    long rows = 0;
    for (p.go_top(); !p.eof(); p.skip()) {
        ++rows;
        const std::string form = p.str("FORM");
        ++kinds[form];
        debet += p.num("DEBET");
        kredit += p.num("KREDIT");
        // Each customer's expected balance is its debits minus its credits over all its ledger
        // rows.
        per_customer[p.str("RELASI")] += p.num("DEBET") - p.num("KREDIT");
        // Invoices (PIUT+) must be unique and well formed. Every other row's number must name an
        // invoice already seen in table order, so each payment follows its invoice.
        if (form == "PIUT+") {
            // insert returns false in .second when the number was already present.
            EXPECT_TRUE(invoices.insert(p.str("NOTA")).second) << "invoice twice";
            // The forms print 12 characters of the number, and the period import reads
            // the salesman from characters 8 and 9.
            const std::string nota = data::trim(p.str("NOTA"));
            EXPECT_LE(nota.size(), 12u) << nota;
            EXPECT_TRUE(printed12.insert(nota.substr(0, 12)).second) << nota << " prints like another invoice";
            // Zero-based positions 7 and 8 are the eighth and ninth characters, compared with the
            // last two characters of the salesman code; salesman S07 needs 07 there.
            EXPECT_EQ(nota.substr(7, 2), data::trim(p.str("SALES")).substr(data::trim(p.str("SALES")).size() - 2))
                << nota;
        }
        else EXPECT_EQ(invoices.count(p.str("NOTA")), 1u) << "payment before its invoice";
        // No row is dated after the demo's today, 15 March 2024.
        EXPECT_FALSE(p.date("TANGGAL") > *Date::from_ymd(2024, 3, 15));
    }
    EXPECT_EQ(rows, sum_.ledger_rows);
    EXPECT_EQ(static_cast<long>(invoices.size()), sum_.invoices);
    EXPECT_EQ(debet, sum_.debet);
    EXPECT_EQ(kredit, sum_.kredit);
    EXPECT_GT(kinds["PIUT-"], 0);
    EXPECT_TRUE(kredit < debet) << "some invoices stay open";

    storage::WorkArea& r = ws.use(master("RELASI.DBF"), "RELASI");
    long customers = 0;
    for (r.go_top(); !r.eof(); r.skip()) {
        ++customers;
        SCOPED_TRACE(r.str("RELASI"));
        EXPECT_EQ(r.num("SALDO"), per_customer[r.str("RELASI")]);
        // Each customer found is erased, so anything left after the loop belongs to no customer
        // record.
        per_customer.erase(r.str("RELASI"));
    }
    EXPECT_EQ(customers, sum_.customers);
    EXPECT_TRUE(per_customer.empty()) << "ledger rows of an unknown customer";
}

TEST_F(Generated, ReceiptsGirosAndCountersFitTogether) {
    storage::Workspace ws;
    // Every posted receipt line is a "PIUT-" row of the same receipt, invoice and amount.
    storage::WorkArea& p = ws.use(master("PIUTANG.DBF"), "PIUTANG");
    std::map<std::string, Decimal> posted;  // KDCB+TT+NOTA -> credit
    // Credits are summed per branch, receipt and invoice, so several payments of one invoice on
    // one receipt add up.
    for (p.go_top(); !p.eof(); p.skip())
        if (p.str("FORM") == "PIUT-") posted[p.str("KDCB") + p.str("TT") + p.str("NOTA")] += p.num("KREDIT");
    storage::WorkArea& h = ws.use(master("TT_HDR.DBF"), "TT_HDR");
    h.set_index(master("TT_HDR1.NTX"));
    storage::WorkArea& d = ws.use(master("TT_DTL.DBF"), "TT_DTL");
    std::map<std::string, Decimal> lines;
    std::map<std::string, std::string> last_tt;  // branch -> highest receipt number
    long n = 0;
    for (d.go_top(); !d.eof(); d.skip()) {
        ++n;
        // Every receipt line must have its header, found by branch and receipt number.
        ASSERT_TRUE(h.seek(d.str("KDCB") + d.str("TT"))) << d.str("TT");
        // Only lines under printed headers are counted, since only those are expected among the
        // postings.
        if (h.logical("CETAK")) lines[d.str("KDCB") + d.str("TT") + d.str("NOTA")] += d.num("KREDIT");
        std::string& last = last_tt[trim(d.str("KDCB"))];
        // Keeps the highest receipt number per branch in string order, later compared with the
        // branch counter.
        last = std::max(last, d.str("TT"));
    }
    EXPECT_EQ(n, sum_.receipt_lines);
    // Map equality needs the same keys with the same amounts, so no posting lacks a printed line
    // and no printed line lacks a posting.
    EXPECT_EQ(lines, posted);

    // Each instrument: the uses never exceed what was received.
    storage::WorkArea& gi = ws.use(master("GIRO.DBF"), "GIRO");
    std::map<std::string, Decimal> balance;
    std::set<std::string> received;
    for (gi.go_top(); !gi.eof(); gi.skip()) {
        const std::string form = gi.str("FORM");
        // GIRO+ and RETR+ rows take an instrument in, once per number and already realised; every
        // other form must use one already taken in.
        if (form == "GIRO+" || form == "RETR+") {
            EXPECT_TRUE(received.insert(gi.str("NOMOR")).second) << "number taken in twice";
            EXPECT_TRUE(gi.logical("REALISASI"));
        } else {
            EXPECT_EQ(received.count(gi.str("NOMOR")), 1u) << "use before the instrument";
        }
        balance[gi.str("NOMOR")] += gi.num("DEBET") - gi.num("KREDIT");
    }
    // A negative balance would mean more was used than received.
    for (const auto& [nomor, b] : balance) EXPECT_FALSE(b < Decimal(0, 2)) << nomor;

    // The receipt counters hold the highest number of each branch; payment codes
    // carry their class digit.
    storage::WorkArea& s = ws.use(dir_->path() + "/SETUP.DBF", "Setup");
    // SETUP is indexed so that seek finds its entries by key.
    s.set_index(dir_->path() + "/SETUP.NTX");
    for (const auto& [branch, tt] : last_tt) {
        ASSERT_TRUE(s.seek("NOTT" + branch)) << branch;
        EXPECT_EQ(trim(s.str("KET")), tt);
        // Reversing journals number in the receipts' TT column: a prefix no receipt has.
        ASSERT_TRUE(s.seek("NTDB" + branch)) << branch;
        EXPECT_NE(trim(s.str("KET"))[0], tt[0]) << branch;
        // The counter stays at its untouched start, DB00000.
        EXPECT_EQ(trim(s.str("KET")), "DB00000") << branch;
    }
    const std::map<std::string, char> classes = {{"BS", '1'}, {"BT", '1'}, {"CS", '2'}, {"RB", '3'}, {"DB", '4'}, {"DP", '6'}};
    for (const auto& [code, digit] : classes) {
        // Each payment code's entry starts with the class digit paired with it above, such as CS
        // with 2.
        ASSERT_TRUE(s.seek(std::string("\xFD") + code)) << code;
        EXPECT_EQ(s.str("KET")[0], digit) << code;
    }
    ASSERT_TRUE(s.seek(data::kSetSlotPrefix + "13"));
    // That setup slot names the master directory.
    EXPECT_EQ(trim(s.str("KET")), datagen::kMasterDir);
}

// Exactly one LOGSETUP row is the default: its process date is 31 March 2024, its limit is the
// demo's today, and its path is the master directory. After that, the administrator and clerk
// records are checked in TRANSAK and KARYAWAN.
TEST_F(Generated, PeriodAndUsers) {
    storage::Workspace ws;
    storage::WorkArea& l = ws.use(dir_->path() + "/LOGSETUP.DBF", "Logsetup");
    l.set_index(dir_->path() + "/LOGSETUP.NTX");
    int defaults = 0;
    for (l.go_top(); !l.eof(); l.skip()) {
        if (!l.logical("DEFAULT")) continue;
        ++defaults;
        const data::Budget b = data::parse_budget(l.str("BUDGET"));
        EXPECT_EQ(b.process, *Date::from_ymd(2024, 3, 31));
        EXPECT_EQ(b.limit, *Date::from_ymd(2024, 3, 15));
        EXPECT_EQ(trim(l.str("LOGEDPATH")), datagen::kMasterDir);
    }
    EXPECT_EQ(defaults, 1);

    storage::WorkArea& t = ws.use(dir_->path() + "/TRANSAK.DBF", "TRANSAK");
    t.set_index(dir_->path() + "/TRANSAK.NTX");
    ASSERT_TRUE(t.seek(datagen::kAdminNik));
    // The stored password is the coded form of the known one, both compared without surrounding
    // blanks.
    EXPECT_EQ(trim(t.str("PASS")), trim(shell::PASSWORD_CODE(datagen::kAdminPassword)));
    EXPECT_EQ(t.str("LEVEL"), "9");
    // The administrator, at level 9, passes HAK for every listed code.
    for (const char* code : {"M", "EDP", "I", "L", "T", "S", "R", "AAO", "\\ACC", "\\EDP", "\\SUPER", "\\M"})
        EXPECT_TRUE(shell::HAK(t.str("LEVEL"), t.str("KODEPROG"), code, "9")) << code;
    ASSERT_TRUE(t.seek(datagen::kClerkNik));
    EXPECT_EQ(trim(t.str("PASS")), trim(shell::PASSWORD_CODE(datagen::kClerkPassword)));
    // The clerk does not pass HAK for EDP.
    EXPECT_FALSE(shell::HAK(t.str("LEVEL"), t.str("KODEPROG"), "EDP", "7"));

    storage::WorkArea& k = ws.use(dir_->path() + "/KARYAWAN.DBF", "KARYAWAN");
    k.set_index(dir_->path() + "/KARYAWAN.NTX");
    EXPECT_TRUE(k.seek(datagen::kAdminNik));
    EXPECT_TRUE(k.seek(datagen::kClerkNik));
}

// The program's start on the generated directory, on the virtual screen: the connection
// file, the loading, the login of the administrator, the menu, and the way out.
TEST(Datagen, TheProgramStartsOnItAndLogsTheAdministratorIn) {
    // No today is set here, and the process month is later compared with the month of
    // Date::today().
    testsupport::TempDir d;
    datagen::Options o;
    o.dir = d.path();
    o.invoices = 60;
    datagen::generate(o);
    ASSERT_TRUE(shell::write_connection(d.path() + "/Piutang.ini", shell::Connection{"SRV", "", "", d.path()}));
    const auto old = std::filesystem::current_path();
    // The program runs with the generated directory as its working directory, where the connection
    // file was written; the old directory is restored right after MULAI returns.
    std::filesystem::current_path(d.path());

    screen::VirtualScreen vs;
    std::string menu_screen;
    vs.term->on_present([&] {
        const std::string row0 = vs.term->text(0);
        // Keeps only the first screen whose top row begins with "Bln Proses : "; rfind at position
        // 0 is a prefix test.
        if (menu_screen.empty() && row0.rfind("Bln Proses : ", 0) == 0) menu_screen = vs.term->dump_text();
    });
    // All input is queued before MULAI runs and is consumed in order: NIK, password, then Esc and
    // Y to leave.
    vs.term->push_text(datagen::kAdminNik);
    vs.term->push_key(screen::key::Enter);
    vs.term->push_text(datagen::kAdminPassword);
    vs.term->push_key(screen::key::Enter);
    vs.term->push_key(screen::key::Esc);  // the pad bar asks
    vs.term->push_key('Y');
    shell::MULAI();
    std::filesystem::current_path(old);

    // The program ended without running out of queued input.
    EXPECT_FALSE(vs.term->exhausted());
    const data::RunState& st = data::g();
    EXPECT_EQ(trim(st.MNIK), datagen::kAdminNik);
    EXPECT_EQ(trim(st.MLEVEL), "9");
    EXPECT_EQ(st.PERWAKILAN, "");
    EXPECT_EQ(trim(st.STP[1]), "PT SUMBER REJEKI NUSANTARA");
    // DRVDATA ends in a backslash, not a slash.
    EXPECT_EQ(st.DRVDATA, d.path() + "\\");
    EXPECT_EQ(st.ZTGPROSES.month(), Date::today().month());
    ASSERT_FALSE(menu_screen.empty());
    EXPECT_NE(menu_screen.find("Pendataan Piutang"), std::string::npos) << menu_screen;
    // The master directory name must appear on the menu screen with a blank on each side.
    EXPECT_NE(menu_screen.find(std::string(" ") + datagen::kMasterDir + " "), std::string::npos) << menu_screen;
}

TEST(Datagen, SameSeedSameData) {
    testsupport::TempDir a, b;
    datagen::Options o;
    o.seed = 3;
    o.invoices = 50;
    o.today = *Date::from_ymd(2025, 1, 10);
    o.dir = a.path();
    datagen::generate(o);
    o.dir = b.path();
    datagen::generate(o);
    // Two generations with one seed and one today must write the same bytes in these tables.
    for (const char* f : {"/DATA/PIUTANG.DBF", "/DATA/GIRO.DBF", "/DATA/RELASI.DBF", "/SETUP.DBF"}) {
        // The header's last-update date is the day of writing: compare from byte 4 on.
        EXPECT_EQ(slurp(a.path() + f).substr(4), slurp(b.path() + f).substr(4)) << f;
    }
}

TEST(Datagen, CommandWritesTheConnectionFile) {
    testsupport::TempDir d;
    // The command is run from PIUTANG_DATAGEN and must exit with status 0.
    const std::string dir = d.path() + "/demo";
    // The home is the test's: the command also fills the fixed exchange directory of the
    // local drive, which lives under it.
    ASSERT_EQ(std::system(("HOME='" + d.path() + "' " + std::string(PIUTANG_DATAGEN) + " --invoices 40 --seed 2 '" + dir +
                           "' >/dev/null").c_str()),
              0);
    // The exchange table lands under the test's HOME.
    EXPECT_TRUE(std::filesystem::exists(d.path() + "/piutang/D/data/piutang/KIRIMAN.DBF"));
    auto c = shell::read_connection(dir + "/Piutang.ini");
    ASSERT_TRUE(c.has_value());
    // The file records the canonical form of the directory given.
    EXPECT_EQ(c->directory, std::filesystem::canonical(dir).string());
    EXPECT_FALSE(c->server.empty());
    EXPECT_TRUE(std::filesystem::exists(dir + "/DATA/PIUTANG.DBF"));

    // --ini-only rewrites only the file.
    std::filesystem::remove(dir + "/Piutang.ini");
    // The main table's write time is kept to show that --ini-only leaves the data untouched.
    const auto stamp = std::filesystem::last_write_time(dir + "/DATA/PIUTANG.DBF");
    ASSERT_EQ(std::system((std::string(PIUTANG_DATAGEN) + " --ini-only '" + dir + "'").c_str()), 0);
    EXPECT_TRUE(shell::read_connection(dir + "/Piutang.ini").has_value());
    EXPECT_EQ(std::filesystem::last_write_time(dir + "/DATA/PIUTANG.DBF"), stamp);

    // A non-numeric invoice count makes the command exit with a nonzero status.
    EXPECT_NE(std::system((std::string(PIUTANG_DATAGEN) + " --invoices x '" + dir + "' 2>/dev/null").c_str()), 0);
}

}  // namespace

namespace {

// The demo's collection list: open invoices of one branch under the number its counter
// now holds, so that the next list a clerk makes takes the number after it.
TEST_F(Generated, CollectionListIsNumberedByTheBranchCounter) {
    // Collects each row's trimmed list number, with JUMLAH equal to NOMINAL on every row.
    storage::Workspace w;
    storage::WorkArea& t = w.use(master("TAGIHAN.DBF"), "T");
    std::set<std::string> numbers;
    long rows = 0;
    for (t.go_top(); !t.eof(); t.skip(), ++rows) {
        numbers.insert(trim(t.str("NOMOR")));
        EXPECT_EQ(t.num("JUMLAH"), t.num("NOMINAL"));
    }
    ASSERT_EQ(rows, 5);
    ASSERT_EQ(numbers.size(), 1u);
    const std::string nomor = *numbers.begin();
    storage::WorkArea& s = w.use(dir_->path() + "/SETUP.DBF", "S");
    int counters = 0;
    for (s.go_top(); !s.eof(); s.skip())
        if (trim(s.str("SETUP")).rfind("NOTG", 0) == 0 && trim(s.str("KET")) == nomor) ++counters;
    EXPECT_EQ(counters, 1) << nomor;
    // After its first character the number is 000001, the first of its branch.
    EXPECT_EQ(nomor.substr(1), "000001");
}

}  // namespace
