// The user-defined payment report per salesman (PL11) on a small ledger; figures worked
// out by hand. Two layouts, a second page part, and a code twice refused on the form.
#include <gtest/gtest.h>

#include "reports/receipts/payments_by_class.h"
#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/deductions/deduction_columns.h"
#include "reports/kernel/column_layout.h"
#include "reports/run_fixture.h"
#include "screen/keys.h"
#include "data/table_access.h"

namespace {

namespace k = screen::key;
using namespace reportsfx;

// Builds a LedgerRow with the arguments in the struct's order: relation, the fixed "A1", date,
// note, salesman, receipt, description, debit, credit, three empty fields, company (by default
// "01") and form.
LedgerRow row(const char* rel, const char* sales, const char* nota, const char* tgl, const char* tt, const char* ktr,
              const char* debet, const char* kredit, const char* form, const char* company = "01") {
    return {rel, "A1", tgl, nota, sales, tt, ktr, debet, kredit, "", "", "", company, form};
}

// Each test gets a GENERAL table whose KET is the heading on every page, plus the ledger below;
// run() fills and renders a report into a RecordingSink for comparison line by line.
class Pl11Test : public LoginRunTest {
protected:
    reports::receipts::Pl11Tables t;
    void SetUp() override {
        LoginRunTest::SetUp();
        shellcore::make_table(data, "GENERAL", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                              {{"\xB2" "CODE01  2", "PT MAJU JAYA"}}, {{"GENERAL.NTX", "SETUP"}});
        // Worked by hand for March 2024, salesmen S01 to S02, company 01. C001 owes 1,000,000 and
        // paid 300,000 before the period; inside it, 50,000 DC and 400,000 BG. The April 100,000
        // falls after the period and the 7,000 row belongs to company 02, so neither counts.
        // C002's PIUT0 return has no receipt and stays out of every column. C003 was settled in
        // January and is not listed. C004 (S02) is cleared by an 80,000 RT receipt. C005 (S03)
        // lies outside the salesman range.
        write_ledger({
            row("C001", "S01", "N1", "20240210", "", "", "1000000.00", "0", "PIUT+"),
            row("C001", "S01", "N1", "20240220", "T000001", "BG GIRO", "0", "300000.00", "PIUT-"),  // before
            row("C001", "S01", "N1", "20240305", "T000002", "DC DISKON", "0", "50000.00", "PIUT-"),
            row("C001", "S01", "N1", "20240310", "T000003", "BG GIRO", "0", "400000.00", "PIUT-"),
            row("C001", "S01", "N1", "20240402", "T000004", "BG GIRO", "0", "100000.00", "PIUT-"),  // after
            row("C001", "S01", "N1", "20240311", "T000009", "BG GIRO", "0", "7000.00", "PIUT-", "02"),
            row("C002", "S01", "M1", "20240315", "", "", "200000.00", "0", "PIUT+"),
            row("C002", "S01", "M1", "20240320", "", "RT RETUR", "0", "20000.00", "PIUT0"),  // no receipt
            row("C003", "S01", "X1", "20240105", "", "", "100000.00", "0", "PIUT+"),          // settled before
            row("C003", "S01", "X1", "20240120", "T000005", "BG GIRO", "0", "100000.00", "PIUT-"),
            row("C004", "S02", "Y1", "20240301", "", "", "80000.00", "0", "PIUT+"),
            row("C004", "S02", "Y1", "20240325", "T000006", "RT RETUR", "0", "80000.00", "PIUT-"),
            row("C005", "S03", "Z1", "20240301", "", "", "90000.00", "0", "PIUT+"),  // past the range
        });
    }
    // The fixed header of every run in this file; only the column codes change from test to test.
    static reports::receipts::Pl11Params params(std::vector<std::string> columns) {
        reports::receipts::Pl11Params p;
        p.code = "PEL1101";
        p.name = "PELUNASAN SALES";
        p.sales_from = "S01";
        p.sales_to = "S02";
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        p.company = "01";
        p.columns = std::move(columns);
        return p;
    }
    // Tables are closed before and after each run, so pl11_open starts from an empty workspace and
    // the next run or test finds nothing left open. The result of pl11_fill goes straight to
    // pl11_text.
    reports::RecordingSink run(const reports::receipts::Pl11Params& p) {
        data::close_all();
        EXPECT_TRUE(reports::receipts::pl11_open(t));
        reports::RecordingSink rec;
        reports::receipts::pl11_text(t, p, reports::receipts::pl11_fill(t, p), rec);
        data::close_all();
        return rec;
    }
    // Builds the fixed left half of a detail line: 9+1+30+1+12+1+15+1+4+1+10+1+7+1+10 characters,
    // then two amounts right-aligned in 15 each, for 134 in all. That is why the column titles
    // start after sp(134).
    static std::string invoice(const char* rel, const char* name, const char* city, const char* nota, const char* sales,
                               const char* tg, const char* tt, const char* tgtt, const char* piutang,
                               const char* terbayar) {
        return la(rel, 9) + " " + la(name, 30) + " " + la(city, 12) + " " + la(nota, 15) + " " + la(sales, 4) + " " +
               tg + " " + la(tt, 7) + " " + tgtt + ra(piutang, 15) + ra(terbayar, 15);
    }
    // Each user column is 14 wide and right-aligned, so n columns add n*14 to the 134-character
    // base.
    static std::string cols(std::vector<std::string> v) {
        std::string s;
        for (const auto& x : v) s += ra(x, 14);
        return s;
    }
};

const std::string kHead = "RELASI    NAMA                           KOTA         NO. NOTA        SLS  TG. NOTA   NO. TT  TG. TT"
                          "            PIUTANG       TERBAYAR";
const std::string kPeriod = "Penerimaan Periode 01-03-2024 s/d 31-03-2024";

// Values up to 7 pass through unchanged and larger ones are capped at 7: 0→0, 5→5, 7→7, 18→7.
TEST(Pl11Split, MainPartTakesSevenColumnsAtMost) {
    EXPECT_EQ(reports::receipts::pl11_first_part(0), 0u);
    EXPECT_EQ(reports::receipts::pl11_first_part(5), 5u);
    EXPECT_EQ(reports::receipts::pl11_first_part(7), 7u);
    EXPECT_EQ(reports::receipts::pl11_first_part(18), 7u);
}

// A payment before the period is paid already and names the receipt; one within goes to
// the first column its code begins ("D" before "DC"), and to TOTAL.
TEST_F(Pl11Test, OneLayoutOnOnePart) {
    // D is listed before DC, so the DC DISKON receipt of C001 lands in D and DC stays at 0.
    const auto rec = run(params({"BG", "D", "DC", "RT", "TOTAL"}));
    ASSERT_EQ(rec.pages(), 1);
    // 134 + 5*14 = 204. The rule under the heading ends in the company code, as in ch(200,'=') +
    // "01==".
    const std::size_t w = 134 + 5 * 14;
    // TERBAYAR holds the 300,000 paid before the period. The C001 line names T000003 dated
    // 10-03-2024. Totals: PIUTANG 1,000,000+200,000+80,000 = 1,280,000, and TOTAL 450,000+80,000 =
    // 530,000. The last line shows each column's description cut to 14 characters, with blanks
    // where a code has none.
    const std::vector<std::string> want = {
        sp(96) + "PT MAJU JAYA",
        sp(95) + "PELUNASAN SALES",
        sp(73) + "Periode : 01-03-2024 s/d 31-03-2024, Salesman : S01 s/d S02",
        ch(w - 4, '=') + "01==",
        sp(116) + "NILAI" + sp(13) + sp(13) + kPeriod,
        kHead + ch(70, '-'),
        sp(134) + cols({"BG", "D", "DC", "RT", "TOTAL"}),
        ch(w, '='),
        invoice("C001", "TOKO ABADI", "JAKARTA", "N1", "S01", "10-02-2024", "T000003", "10-03-2024", "1,000,000",
                "300,000") + cols({"400,000", "50,000", "0", "0", "450,000"}),
        invoice("C002", "CV BARU", "BANDUNG", "M1", "S01", "15-03-2024", "", "  -  -    ", "200,000", "0") +
            cols({"0", "0", "0", "0", "0"}),
        invoice("C004", "PT DUA", "MEDAN", "Y1", "S02", "01-03-2024", "T000006", "25-03-2024", "80,000", "0") +
            cols({"0", "0", "0", "80,000", "80,000"}),
        ch(w, '='),
        la("Sub Total :", 104) + ra("1,280,000", 15) + ra("300,000", 15) + cols({"400,000", "50,000", "0", "80,000", "530,000"}),
        la("Halaman :   1", 93) + "T O T A L :" + ra("1,280,000", 15) + ra("300,000", 15) +
            cols({"400,000", "50,000", "0", "80,000", "530,000"}),
        sp(134) + cols({"BILYET GIRO MA", "", "", "RETUR PENJUALA", ""}),
    };
    EXPECT_EQ(rec.page(1), want);
}

// With nine columns the last two go on a page part of their own with the balance.
TEST_F(Pl11Test, SecondLayoutWithASecondPart) {
    // Nine codes: pl11_first_part(9) gives 7 for page one, so XX and TOTAL move to the second
    // part.
    const auto rec = run(params({"BG", "D", "DC", "RT", "CS", "FS", "PP", "XX", "TOTAL"}));
    ASSERT_EQ(rec.pages(), 2);
    EXPECT_EQ(rec.page(1)[6], sp(134) + cols({"BG", "D", "DC", "RT", "CS", "FS", "PP"}));
    // Second part width: relation 9 + space + name 25 + Sub Total 15 = 50, plus two 14-wide
    // columns, giving 93.
    const std::size_t w2 = 65 + 2 * 14;
    // Sub Total repeats the sum of the first part's columns (C001: 400,000 + 50,000 = 450,000).
    // SALDO PIUTANG is PIUTANG less TERBAYAR less TOTAL: C001 1,000,000 − 300,000 − 450,000 =
    // 250,000; C002 200,000; C004 80,000 − 80,000 = 0; sum 450,000.
    const std::vector<std::string> want = {
        sp(40) + "PT MAJU JAYA",
        sp(39) + "PELUNASAN SALES",
        sp(17) + "Periode : 01-03-2024 s/d 31-03-2024, Salesman : S01 s/d S02",
        ch(w2 - 4, '=') + "01==",
        "Relasi    Nama                           Sub Total" + ch(28, '-') + "          SALDO",
        sp(50) + cols({"XX", "TOTAL"}) + "        PIUTANG",
        ch(w2, '='),
        la("C001", 9) + " " + la("TOKO ABADI", 25) + ra("450,000", 15) + cols({"0", "450,000"}) + ra("250,000", 15),
        la("C002", 9) + " " + la("CV BARU", 25) + ra("0", 15) + cols({"0", "0"}) + ra("200,000", 15),
        la("C004", 9) + " " + la("PT DUA", 25) + ra("80,000", 15) + cols({"0", "80,000"}) + ra("0", 15),
        ch(w2, '='),
        la("Sub Total :", 35) + ra("530,000", 15) + cols({"0", "530,000"}) + ra("450,000", 15),
        la("Halaman :   1", 24) + "T O T A L :" + ra("530,000", 15) + cols({"0", "530,000"}) + ra("450,000", 15),
        sp(50) + cols({"", ""}),
    };
    EXPECT_EQ(rec.page(2), want);
}

// Through the form: a new layout is saved in its 22 rows and the report runs; calling it
// again with another stored layout gives that layout's columns only.
TEST_F(Pl11Test, LayoutsSavedAndRunFromTheForm) {
    // Every key is queued before PL11 runs at the call below and is consumed in order: code, name,
    // salesman range, dates, customer and company as offered, BG then TOTAL as columns, PgDn to
    // leave the form, Y to confirm.
    login();
    text("PEL1101");
    text("PELUNASAN SALES");
    keys({k::Enter});
    text("S01 ");
    text("S02 ");
    text("01032024");
    text("31032024");
    keys({k::Enter});  // customer
    keys({k::Enter});  // company
    text("BG");
    keys({k::Enter});
    text("TOTAL ");
    keys({k::PgDn});
    text("Y");
    keys({'M', k::Esc, k::Esc});
    reports::receipts::PL11();
    EXPECT_TRUE(saw(" Kolom   I-IV : Kode + Nama Relasi + Kota + NOTA"));
    EXPECT_TRUE(saw("Apakah data sudah benar (Y/T) :"));
    // The report closes its PIUTANG table again before returning.
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
    reports::open_tables({{"Setup", {"Setup"}}});
    std::vector<std::string> v;
    // Slot 0 of the loaded layout goes unchecked here; 1 is the name, 2 and 3 the salesman range,
    // and 4 onward the columns. An empty v[6] shows that only two columns were stored.
    ASSERT_TRUE(reports::load_layout(data::ws().area("SETUP"), '\xFE', "PEL1101", 22, v));
    EXPECT_EQ(v[1], "PELUNASAN SALES");
    EXPECT_EQ(v[2], "S01");
    EXPECT_EQ(v[3], "S02");
    EXPECT_EQ(v[4], "BG");
    EXPECT_EQ(v[5], "TOTAL");
    EXPECT_EQ(v[6], "");
    // The key compared is 8 characters: the '\xFE' prefix byte followed by the 7-character code.
    // The layout takes exactly one record per slot, 22 in all.
    int records = 0;
    storage::WorkArea& s = data::ws().area("SETUP");
    for (s.go_top(); !s.eof(); s.skip(1))
        if (s.raw(s.field("SETUP")).substr(0, 8) == std::string("\xFE") + "PEL1101") ++records;
    EXPECT_EQ(records, 22);

    // Another layout stored beside it.
    std::vector<std::string> other(22);
    other[0] = "PEL1102";
    other[1] = "RETUR SAJA";
    other[2] = "S01";
    other[3] = "S02";
    other[4] = "RT";
    ASSERT_TRUE(reports::save_layout(data::ws().area("SETUP"), '\xFE', "PEL1102", other));
    data::close_all();
    clear();
    login();
    // Typing only the code loads the stored layout; PgDn accepts everything else as loaded.
    text("PEL1102");
    keys({k::PgDn});
    text("Y");
    keys({'M', k::Esc, k::Esc});
    reports::receipts::PL11();
    EXPECT_TRUE(saw("RETUR SAJA"));
    // The form shows the stored columns only: RT in IX, nothing left of the first layout.
    bool form_seen = false;
    // Each screen row takes 81 characters in the recorded text. Row 16 at column 16 is column IX,
    // the first user column, and must hold RT. Row 17, column X, must be blank, not BG left over
    // from PEL1101.
    for (const auto& screen : screens) {
        if (screen.find("RETUR SAJA") == std::string::npos || screen.find("Kolom     IX :") == std::string::npos)
            continue;
        form_seen = true;
        EXPECT_EQ(screen.substr(16 * 81 + 16, 6), "RT    ");
        EXPECT_EQ(screen.substr(17 * 81 + 16, 6), "      ");
    }
    EXPECT_TRUE(form_seen);
    EXPECT_TRUE(saw("PT DUA"));  // the report ran
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

// A code typed twice is refused at its field, naming the column; a stored layout holding
// one is shown but does not run.
TEST_F(Pl11Test, ACodeTwiceIsRefused) {
    // Seven Enters accept the offered values up to column IX. RT goes into IX, BG into X, and RT
    // again into XI, where it is refused.
    login();
    text("PEL1103");
    text("DOBEL");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});
    text("RT");
    keys({k::Enter});
    text("BG");
    keys({k::Enter});
    text("RT");
    // The first Enter is refused with the message and the second one dismisses it; Esc then leaves
    // without the confirm question.
    keys({k::Enter, k::Enter});  // refused; the message takes a key
    keys({k::Esc});
    reports::receipts::PL11();
    EXPECT_TRUE(saw("Kolom XI : kode RT sudah ada di kolom IX"));
    EXPECT_FALSE(saw("Apakah data sudah benar"));

    // BG in both slot 4 and slot 5 (columns IX and X): the duplicate is reported when the layout
    // is loaded and again when a run is attempted, and nothing runs.
    reports::open_tables({{"Setup", {"Setup"}}});
    std::vector<std::string> stored(22);
    stored[0] = "PEL1104";
    stored[1] = "LAMA";
    stored[4] = "BG";
    stored[5] = "BG";
    ASSERT_TRUE(reports::save_layout(data::ws().area("SETUP"), '\xFE', "PEL1104", stored));
    data::close_all();
    clear();
    login();
    text("PEL1104");
    keys({k::Enter});  // the message on loading
    keys({k::PgDn});
    keys({k::Enter});  // the message on running
    keys({k::Esc});
    reports::receipts::PL11();
    EXPECT_TRUE(saw("Kolom X : kode BG sudah ada di kolom IX"));
    EXPECT_FALSE(saw("Apakah data sudah benar"));
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
