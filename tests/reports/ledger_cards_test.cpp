// Customer ledger report on the fixture ledger; figures worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/spill.h"
#include "os/paths.h"
#include "data/table_access.h"
#include "reports/ledger/ledger_cards.h"
#include "sheet/workbook.h"

namespace {

using namespace reportsfx;

std::vector<std::string> heading(const std::string& company_rule) {
    return {"K A R T U  P I U T A N G",
            "Periode : 01-03-2024 s/d 31-03-2024",
            company_rule,
            "             Ti Nomor           No",
            "  TANGGAL    Pe NOTA            TT      KETERANGAN                       DEBET            KREDIT           "
            "  SALDO NOMOR GIRO              TG_GIRO",
            ch(146, '=')};
}

std::vector<std::string> header(const char* code, const char* name, const char* city, const char* opening) {
    return {"# RELASI : " + la(code, 9) + " NAMA : " + la(name, 40) + " KOTA : " + la(city, 20), ch(146, '-'),
            sp(48) + "Saldo Awal  :" + ra(opening, 17) + sp(19) + ra(opening, 17)};
}

std::string detail(const char* date, const char* tipe, const char* nota, const char* tt, const char* ktr,
                   const char* debet, const char* kredit, const char* saldo, const char* nomor = "",
                   const char* giro = "  -  -    ") {
    return "  " + std::string(date) + " " + la(tipe, 2) + " " + la(nota, 15) + " " + la(tt, 7) + " " + la(ktr, 20) +
           ra(debet, 18) + ra(kredit, 18) + ra(saldo, 18) + " " + la(nomor, 20) + " " + giro;
}

std::vector<std::string> closing(const char* opening, const char* debet, const char* kredit, const char* saldo) {
    return {sp(29) + ch(117, '-'),
            sp(29) + "Saldo Awal  :" + ra(opening, 18) + ra(debet, 18) + ra(kredit, 18) + ra(saldo, 18), ""};
}

void add(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

class Pl1Test : public ReportsTest {
protected:
    reports::LedgerTables t;
    reports::ledger::Pl1Params params() {
        reports::ledger::Pl1Params p;
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        return p;
    }
};

TEST_F(Pl1Test, OpeningRunningBalanceAndClosingPerCustomer) {
    ASSERT_TRUE(reports::ledger::pl1_open(t, false));
    reports::RecordingSink rec;
    reports::ledger::pl1_text(t, params(), rec);
    ASSERT_EQ(rec.pages(), 1);
    std::vector<std::string> want = heading(ch(146, '='));
    // C001: opening 75,000.00 + 1,000,000.00 - 400,000.00; the April payment is after the period.
    add(want, header("C001", "TOKO ABADI", "JAKARTA", "675,000.00"));
    want.push_back(detail("05-03-2024", "K", "N2", "", "", "250,000.50", "0.00", "925,000.50"));
    want.push_back(detail("10-03-2024", "A1", "N1", "T000002", "TN TUNAI", "0.00", "100,000.00", "825,000.50"));
    add(want, closing("675,000.00", "250,000.50", "100,000.00", "825,000.50"));
    // C002: the "PIUTP" row is skipped for any company but "02  ".
    add(want, header("C002", "CV BARU", "BANDUNG", "300,000.00"));
    want.push_back(detail("20-03-2024", "A1", "M3", "", "", "120.00", "0.00", "300,120.00"));
    want.push_back(detail("25-03-2024", "A1", "M3", "JB001", "RT RETUR PENJUALAN", "0.00", "119.40", "300,000.60"));
    add(want, closing("300,000.00", "120.00", "119.40", "300,000.60"));
    add(want, header("C003", "UD CERIA", "SURABAYA", "0.00"));
    want.push_back(detail("15-03-2024", "A1", "X1", "", "", "10,000.00", "0.00", "10,000.00"));
    add(want, closing("0.00", "10,000.00", "0.00", "10,000.00"));
    add(want, header("C004", "PT DUA", "MEDAN", "0.00"));
    want.push_back(detail("01-03-2024", "A1", "P1", "", "", "100.00", "0.00", "100.00"));
    want.push_back(detail("02-03-2024", "A1", "P2", "J2", "RT RETUR PENJUALAN", "0.00", "100.00", "0.00"));
    add(want, closing("0.00", "100.00", "100.00", "0.00"));
    // C005 has no rows: nothing.
    EXPECT_EQ(rec.page(1), want);
    EXPECT_EQ(rec.page(1)[9].size(), 146u);
}

TEST_F(Pl1Test, OnePassOpeningsGiveTheSamePages) {
    // An open range gathers the openings in one pass; a closed one walks each customer.
    ASSERT_TRUE(reports::ledger::pl1_open(t, false));
    for (const char* company : {"", "01", "02  "}) {
        auto p = params();
        p.company = company;
        p.lines = 4;
        reports::RecordingSink open_range, closed_range;
        reports::ledger::pl1_text(t, p, open_range);
        p.from = "C001";
        p.to = "C005";
        reports::ledger::pl1_text(t, p, closed_range);
        EXPECT_EQ(open_range.all_lines(), closed_range.all_lines()) << company;
        EXPECT_EQ(open_range.pages(), closed_range.pages());
    }
}

TEST_F(Pl1Test, APeriodListedInRunsOfCustomersGivesTheSamePages) {
    // When the period's rows do not fit in memory at once they are gathered per run of
    // customers: a budget of a few rows, and of none (a run per customer), give the
    // same pages as one gathering.
    ASSERT_TRUE(reports::ledger::pl1_open(t, false));
    for (const char* company : {"", "01"}) {
        auto p = params();
        p.period.from = ymd(2024, 1, 1);
        p.period.to = ymd(2024, 12, 31);
        p.company = company;
        p.lines = 6;
        reports::RecordingSink whole;
        reports::ledger::pl1_text(t, p, whole);
        for (std::size_t budget : {std::size_t(1500), std::size_t(1)}) {
            reports::ledger::pl1_row_budget(budget);
            reports::RecordingSink runs;
            reports::ledger::pl1_text(t, p, runs);
            EXPECT_EQ(runs.all_lines(), whole.all_lines()) << company << " " << budget;
            EXPECT_EQ(runs.pages(), whole.pages());
        }
        reports::ledger::pl1_row_budget(0);
    }
}

TEST_F(Pl1Test, CompanyFilterAndTheCompany02Rule) {
    ASSERT_TRUE(reports::ledger::pl1_open(t, false));
    {
        // Company "01": C002 and C003 have period rows of other companies only: a block
        // of zeros.
        auto p = params();
        p.company = "01  ";
        p.from = "C002";
        p.to = "C003";
        reports::RecordingSink rec;
        reports::ledger::pl1_text(t, p, rec);
        std::vector<std::string> want = heading(ch(142, '=') + "01==");
        add(want, header("C002", "CV BARU", "BANDUNG", "0.00"));
        add(want, closing("0.00", "0.00", "0.00", "0.00"));
        add(want, header("C003", "UD CERIA", "SURABAYA", "0.00"));
        add(want, closing("0.00", "0.00", "0.00", "0.00"));
        EXPECT_EQ(rec.page(1), want);
    }
    {
        // Company "02  ": the "PIUTP" row counts.
        auto p = params();
        p.company = "02  ";
        p.from = "C001";
        p.to = "C002";
        reports::RecordingSink rec;
        reports::ledger::pl1_text(t, p, rec);
        std::vector<std::string> want = heading(ch(142, '=') + "02==");
        add(want, header("C001", "TOKO ABADI", "JAKARTA", "0.00"));
        add(want, closing("0.00", "0.00", "0.00", "0.00"));
        add(want, header("C002", "CV BARU", "BANDUNG", "300,000.00"));
        want.push_back(detail("12-03-2024", "A1", "M2", "", "", "50,000.00", "0.00", "350,000.00"));
        want.push_back(detail("20-03-2024", "A1", "M3", "", "", "120.00", "0.00", "350,120.00"));
        want.push_back(detail("25-03-2024", "A1", "M3", "JB001", "RT RETUR PENJUALAN", "0.00", "119.40", "350,000.60"));
        add(want, closing("300,000.00", "50,120.00", "119.40", "350,000.60"));
        EXPECT_EQ(rec.page(1), want);
    }
}

TEST_F(Pl1Test, CustomerRangesAndTypes) {
    ASSERT_TRUE(reports::ledger::pl1_open(t, false));
    struct Case {
        const char* from;
        const char* to;
        const char* tipe;
        std::vector<std::string> customers;
    };
    const std::vector<Case> cases = {
        {"", "", "", {"C001", "C002", "C003", "C004"}},
        {"C002", "", "", {"C002", "C003", "C004"}},
        {"C0", "C002", "", {"C001", "C002"}},
        {"", "C", "", {"C001", "C002", "C003", "C004"}},  // codes beginning with "C" are inside
        {"C9", "", "", {}},                               // no code begins with "C9"
        {"C001", "C001", "", {"C001"}},
    };
    for (const Case& c : cases) {
        auto p = params();
        p.from = c.from;
        p.to = c.to;
        reports::RecordingSink rec;
        reports::ledger::pl1_text(t, p, rec);
        std::vector<std::string> got;
        for (const auto& l : rec.all_lines())
            if (l.rfind("# RELASI : ", 0) == 0) got.push_back(l.substr(11, 4));
        EXPECT_EQ(got, c.customers) << c.from << ".." << c.to;
    }
    // A one-letter type takes every type beginning with it.
    auto p = params();
    p.from = p.to = "C001";
    p.tipe = "K";
    reports::RecordingSink rec;
    reports::ledger::pl1_text(t, p, rec);
    std::vector<std::string> want = heading(ch(146, '='));
    add(want, header("C001", "TOKO ABADI", "JAKARTA", "0.00"));
    want.push_back(detail("05-03-2024", "K", "N2", "", "", "250,000.50", "0.00", "250,000.50"));
    add(want, closing("0.00", "250,000.50", "0.00", "250,000.50"));
    EXPECT_EQ(rec.page(1), want);
}

TEST_F(Pl1Test, PageBreaksBeforeHeadersAndRows) {
    ASSERT_TRUE(reports::ledger::pl1_open(t, false));
    auto p = params();
    p.lines = 3;  // a new page once the count exceeds 4
    reports::RecordingSink rec;
    reports::ledger::pl1_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 7);
    const auto head = heading(ch(146, '='));
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(std::vector<std::string>(rec.page(i).begin(), rec.page(i).begin() + 6), head) << i;
    // C001: header (4), first row (5), then the second row breaks the page.
    EXPECT_EQ(rec.page(1).size(), 6u + 3 + 1);
    EXPECT_EQ(rec.page(2)[6], detail("10-03-2024", "A1", "N1", "T000002", "TN TUNAI", "0.00", "100,000.00",
                                     "825,000.50"));
    EXPECT_EQ(rec.page(2).size(), 6u + 1 + 3);
    EXPECT_EQ(rec.page(3)[6].substr(0, 15), "# RELASI : C002");
    EXPECT_EQ(rec.page(4)[6].substr(0, 23), "  25-03-2024 A1 M3     ");
    EXPECT_EQ(rec.page(5)[6].substr(0, 15), "# RELASI : C003");
    EXPECT_EQ(rec.page(6)[6].substr(0, 15), "# RELASI : C004");
    EXPECT_EQ(rec.page(7)[6].substr(0, 23), "  02-03-2024 A1 P2     ");
}

TEST_F(Pl1Test, GroupMembersInGroupOrder) {
    ASSERT_TRUE(reports::ledger::pl1_open(t, true));
    auto p = params();
    p.groups = true;
    reports::RecordingSink rec;
    reports::ledger::pl1_text(t, p, rec);
    std::vector<std::string> got;
    for (const auto& l : rec.all_lines())
        if (l.rfind("# RELASI : ", 0) == 0) got.push_back(l.substr(11, 4));
    // G1: C004, C001; G2: C001 again (C009 has no rows).
    EXPECT_EQ(got, (std::vector<std::string>{"C004", "C001", "C001"}));

    p.from = "G2";
    p.to = "C00";
    reports::RecordingSink g2;
    reports::ledger::pl1_text(t, p, g2);
    std::vector<std::string> want = heading(ch(146, '='));
    add(want, header("C001", "TOKO ABADI", "JAKARTA", "675,000.00"));
    want.push_back(detail("05-03-2024", "K", "N2", "", "", "250,000.50", "0.00", "925,000.50"));
    want.push_back(detail("10-03-2024", "A1", "N1", "T000002", "TN TUNAI", "0.00", "100,000.00", "825,000.50"));
    add(want, closing("675,000.00", "250,000.50", "100,000.00", "825,000.50"));
    EXPECT_EQ(g2.page(1), want);
}

TEST_F(Pl1Test, PaymentCodeDescriptions) {
    ASSERT_TRUE(reports::ledger::pl1_open(t, false));
    EXPECT_EQ(reports::ledger::CKTR(*t.settings, "BG BAYAR GIRO"), "BG BILYET GIRO MASUK");
    EXPECT_EQ(reports::ledger::CKTR(*t.settings, "RT"), "RT RETUR PENJUALAN  ");
    EXPECT_EQ(reports::ledger::CKTR(*t.settings, ""), "");
    EXPECT_EQ(reports::ledger::CKTR(*t.settings, "TN TUNAI"), "TN TUNAI");
}

// Reads cells of a saved workbook with openpyxl: one "row|col|type|value" per line.
std::string read_cells(const std::string& path) {
    std::string script = path + ".py";
    std::ofstream(script) << "import openpyxl,sys\n"
                             "wb=openpyxl.load_workbook(sys.argv[1])\n"
                             "ws=wb.active\n"
                             "for row in ws.iter_rows():\n"
                             "  for c in row:\n"
                             "    if c.value is None: continue\n"
                             "    v=c.value\n"
                             "    if hasattr(v,'strftime'): v=v.strftime('%d-%m-%Y')\n"
                             "    print('%d|%d|%s|%s' % (c.row,c.column,type(c.value).__name__,v))\n"
                             "print('FMT|%s' % ws['F7'].number_format)\n"
                             "print('FILL|%s|%s' % (ws['A9'].fill.fgColor.rgb if ws['A9'].fill.fill_type else '', ws['J9'].fill.fgColor.rgb if ws['J9'].fill.fill_type else ''))\n"
                             "print('BOLD|%s' % ws['A4'].font.b)\n"
                             "print('SIZE|%s|%s|%s' % (ws['A1'].font.sz, ws['A2'].font.sz, ws['A4'].font.sz))\n";
    std::string cmd = "/usr/bin/python3 " + script + " " + path;
    std::string out;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
    return out;
}

TEST_F(Pl1Test, SpreadsheetReadBack) {
    ASSERT_TRUE(reports::ledger::pl1_open(t, true));
    auto p = params();
    p.groups = true;
    p.from = "G2";
    sheet::Workbook wb(dir.path(), "kartu");
    reports::ledger::pl1_sheet(t, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    std::string cells = read_cells(wb.path());
    const char* want[] = {
        "1|1|str|KARTU  PIUTANG",
        "2|1|str|PERIODE 01-03-2024 s/d 31-03-2024",
        "4|1|str|TANGGAL", "4|2|str|NOMOR NOTA", "4|3|str|TYPE", "4|4|str|NO TT", "4|5|str|KETERANGAN",
        "4|6|str|DEBET", "4|7|str|KREDIT", "4|8|str|SALDO", "4|9|str|NOMOR GIRO", "4|10|str|TG_GIRO",
        "5|1|str|# RELASI : ", "5|2|str|C001", "5|4|str|NAMA :", "5|5|str|TOKO ABADI", "5|6|str|KOTA :",
        "5|7|str|JAKARTA",
        "6|5|str|Saldo Awal  :", "6|6|int|675000", "6|8|int|675000",
        "7|1|datetime|05-03-2024", "7|2|str|N2", "7|3|str|K", "7|6|float|250000.5", "7|7|int|0", "7|8|float|925000.5",
        "8|1|datetime|10-03-2024", "8|2|str|N1", "8|3|str|A1", "8|4|str|T000002", "8|5|str|TN TUNAI",
        "8|7|int|100000", "8|8|float|825000.5",
        "9|4|str|Saldo Awal", "9|5|int|675000", "9|6|float|250000.5", "9|7|int|100000", "9|8|float|825000.5",
        "FMT|#,##0.00_);[Red](#,##0.00)",
        "BOLD|True",
        "SIZE|12.0|12.0|10.0",  // the title rows in 12
        "FILL|FFFFFF99|FFFFFF99",  // colour index 36 over A:J of the closing row
    };
    for (const char* w : want) EXPECT_NE(cells.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << cells;
    EXPECT_EQ(cells.find("8|6|"), cells.find("8|6|int|0\n"));

    // All groups: C004 (G1), C001 (G1), C001 (G2), each block followed by an empty row.
    p.from = "";
    sheet::Workbook all(dir.path(), "semua");
    reports::ledger::pl1_sheet(t, p, all);
    ASSERT_TRUE(all.save()) << all.message();
    cells = read_cells(all.path());
    for (const char* w : {"5|2|str|C004", "9|4|str|Saldo Awal", "11|2|str|C001", "17|2|str|C001"})
        EXPECT_NE(cells.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << cells;
    EXPECT_EQ(cells.find("\n10|"), std::string::npos) << cells;
}

}  // namespace

namespace {

// Records sorted within a budget: in memory when they fit, else in runs on unnamed files
// of the work directory merged back; either way every record once, in key order, and
// nothing left in the work directory.
TEST_F(ReportsTest, SortedSpillGivesEveryRecordOnceInKeyOrder) {
    constexpr std::size_t kRecord = 16, kKey = 8;
    for (std::size_t budget : {std::size_t(1) << 20, std::size_t(4000), std::size_t(600)}) {
        reports::SortedSpill s(kRecord, kKey, budget);
        std::vector<std::string> want;
        unsigned x = 12345;
        for (int i = 0; i < 3000; ++i) {
            x = x * 1103515245u + 12345u;
            char rec[kRecord + 1];
            std::snprintf(rec, sizeof rec, "%04u%04d%08d", (x >> 8) % 500, i, i * 7);  // keys repeat in their first half
            std::memcpy(s.add(), rec, kRecord);
            want.emplace_back(rec, kRecord);
        }
        s.finish();
        EXPECT_TRUE(s.ok()) << s.error();
        EXPECT_EQ(s.runs() > 0, budget < (std::size_t(1) << 20)) << budget;
        std::sort(want.begin(), want.end());
        std::vector<std::string> got;
        while (const char* r = s.next()) got.emplace_back(r, kRecord);
        EXPECT_EQ(s.next(), nullptr);
        EXPECT_EQ(got, want) << budget;
    }
    const std::string dir = os::to_local(data::report_dir());
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().rfind("SORT", 0), std::string::npos) << e.path();
}

// Keys longer than eight bytes that tie in their first eight, and keys shorter than
// eight, come in byte order too, in memory and from runs; a run of records sorted by
// the caller is merged with the rest.
TEST_F(ReportsTest, SortedSpillOrdersKeysOfAnyLength) {
    struct Shape {
        std::size_t record, key;
    };
    for (const Shape shape : {Shape{20, 12}, Shape{9, 5}}) {
        for (std::size_t budget : {std::size_t(1) << 20, std::size_t(700)}) {
            reports::SortedSpill s(shape.record, shape.key, budget);
            std::vector<std::string> want, mine;
            unsigned x = 777;
            for (int i = 0; i < 2000; ++i) {
                x = x * 1103515245u + 12345u;
                char rec[32];
                // The long keys repeat in their first eight bytes, the short ones are
                // unique in their five.
                if (shape.key == 12) std::snprintf(rec, sizeof rec, "%08u%04d%08d", (x >> 8) % 40, i, i);
                else std::snprintf(rec, sizeof rec, "%05d%04u", (i * 7919) % 2000, (x >> 8) % 10000);
                want.emplace_back(rec, shape.record);
                if (i % 5 == 0) mine.emplace_back(rec, shape.record);
                else std::memcpy(s.add(), rec, shape.record);
            }
            std::sort(mine.begin(), mine.end());
            std::vector<const char*> run;
            for (const auto& m : mine) run.push_back(m.data());
            s.add_run(run);
            s.finish();
            EXPECT_TRUE(s.ok()) << s.error();
            EXPECT_EQ(s.size(), want.size());
            std::sort(want.begin(), want.end());
            std::vector<std::string> got;
            while (const char* r = s.next()) got.emplace_back(r, shape.record);
            EXPECT_EQ(got, want) << shape.key << " " << budget;
        }
    }
    // A caller's run alone is the whole merge.
    reports::SortedSpill only(4, 4, 1 << 20);
    const std::vector<std::string> sorted = {"AAAA", "AAAB", "ZZZZ"};
    std::vector<const char*> run;
    for (const auto& r : sorted) run.push_back(r.data());
    only.add_run(run);
    only.finish();
    std::vector<std::string> got;
    while (const char* r = only.next()) got.emplace_back(r, 4);
    EXPECT_EQ(got, sorted);
    EXPECT_EQ(only.next(), nullptr);
}

// A block for values read at random: zeros of the size asked, large or small, each
// reset giving zeros again.
TEST_F(ReportsTest, ZeroedBlockIsZerosOfTheSizeAsked) {
    reports::ZeroedBlock b;
    for (std::size_t n : {std::size_t(100), std::size_t(5) << 20, std::size_t(9) << 20, std::size_t(0), std::size_t(7)}) {
        b.reset(n);
        std::size_t nonzero = 0;
        for (std::size_t i = 0; i < n; ++i) nonzero += b.data()[i] != 0;
        EXPECT_EQ(nonzero, 0u) << n;
        if (n > 0) std::memset(b.data(), 0x5A, n);  // writable to its last byte
    }
}

// Each row gets the value of the table's first row with its key (by the order bytes,
// whatever order the table's rows came in), zeros when the table has none; the same in
// memory and with both sides in runs.
TEST_F(ReportsTest, SortedLookupGivesEachRowTheFirstTableRowOfItsKey) {
    constexpr std::size_t kKey = 6;
    std::vector<std::string> keys;
    unsigned x = 4242;
    for (int i = 0; i < 2500; ++i) {
        x = x * 1103515245u + 12345u;
        keys.push_back("K" + std::to_string((x >> 8) % 900));  // many rows share a key; cut or padded to six
    }
    keys.push_back("K1234567");  // cut to "K12345"
    struct TableRow {
        std::string key;
        std::uint32_t order, value;
    };
    std::vector<TableRow> table;
    for (int i = 0; i < 1800; ++i) {
        x = x * 1103515245u + 12345u;
        // Keys K0..K599 (some twice or more), orders in no set order, K12345 once.
        table.push_back({"K" + std::to_string((x >> 8) % 600), (x >> 4) % 100000, static_cast<std::uint32_t>(i + 1)});
    }
    table.push_back({"K12345", 5, 77});
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> first;  // padded key: least order, its value
    for (const auto& t : table) {
        std::string k = t.key;
        k.resize(kKey, ' ');
        auto it = first.find(k);
        if (it == first.end() || t.order < it->second.first) first[k] = {t.order, t.value};
    }
    for (std::size_t budget : {std::size_t(1) << 20, std::size_t(500)}) {
        // The table's rows as a record: key, order, then the value after a gap.
        struct Row {
            char key[kKey];
            char order[4];
            std::uint32_t value;
        };
        reports::SortedLookup look({offsetof(Row, order), offsetof(Row, order) + 4, offsetof(Row, value), sizeof(Row)},
                                   budget);
        std::vector<std::uint32_t> numbers;
        for (const auto& k : keys) numbers.push_back(look.need(k));
        for (const auto& t : table) {
            Row r{};
            reports::put_key(r.key, t.key, kKey);
            reports::put_recno(r.order, t.order);
            r.value = t.value;
            look.add_row(r);
        }
        ASSERT_TRUE(look.finish()) << budget;
        EXPECT_EQ(look.needed(), keys.size());
        int matched = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(numbers[i], i);
            std::string k = keys[i].substr(0, kKey);
            k.resize(kKey, ' ');
            const auto got = look.value<std::uint32_t>(numbers[i]);
            auto it = first.find(k);
            EXPECT_EQ(got, it == first.end() ? 0u : it->second.second) << keys[i] << " " << budget;
            matched += it != first.end();
        }
        EXPECT_GT(matched, 1000);
        EXPECT_LT(matched, static_cast<int>(keys.size()));
    }
}

}  // namespace
