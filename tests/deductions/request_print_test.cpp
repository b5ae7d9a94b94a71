// Print of a deduction request: the invoice line with the sales discounts and its
// payments falling the balance, the page totals, and the printed-once mark.
#include "deductions/request_print.h"
#include "deductions_fixture.h"

using namespace ded2test;

namespace {

std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Replaces VoucherTest's empty INVOICE and KSTOCK with tables that carry dates and discounts, and
// adds request DPP0001 with its payments and giro.
class DraftTest : public VoucherTest {
protected:
    void SetUp() override {
        VoucherTest::SetUp();
        // INV-5's header discounts 2.5 and 1 print as "2.50   1.00"; of the two KSTOCK rows only
        // the first one's 5 and 0 reach the line.
        shellcore::make_table(data, "INVOICE",
                              {{"FORM", 'C', 5, 0}, {"INVOICE", 'C', 20, 0}, {"TANGGAL", 'D', 8, 0}, {"KIRIM", 'D', 8, 0},
                               {"DISCOUNT", 'N', 6, 2}, {"DISCOUNT2", 'N', 6, 2}},
                              {{"JUAL+", "INV-5", "20240301", "20240303", "2.5", "1"}},
                              {{"INVOICE3.NTX", "FORM+INVOICE"}});
        shellcore::make_table(data, "KSTOCK",
                              {{"FORM", 'C', 5, 0}, {"INVOICE", 'C', 20, 0}, {"DISCOUNT", 'N', 6, 2},
                               {"DISCOUNT2", 'N', 6, 2}},
                              {{"JUAL+", "INV-5", "5", "0"}, {"JUAL+", "INV-5", "9", "9"}},
                              {{"KSTOCK2.NTX", "FORM+INVOICE"}});
        // INV-5 debit 1,000,000, then payments of 100,000 (giro BG001), 50,000 (CS) and 20,000 (DB
        // 2.00): the balance column runs 900,000, 850,000 and 830,000.
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-5"}, {"KDCB", "P"}, {"TIPE", "T1"}, {"TANGGAL", "20240301"},
                     {"DEBET", "1000000"}, {"FORM", "PIUT+"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-5"}, {"KDCB", "P"}, {"TANGGAL", "20240311"}, {"KREDIT", "100000"},
                     {"NOMOR", "BG001"}, {"GIRO", "20240311"}, {"KTR", "BG"}, {"FORM", "PIUT-"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-5"}, {"KDCB", "P"}, {"TANGGAL", "20240312"}, {"KREDIT", "50000"},
                     {"KTR", "CS"}, {"FORM", "PIUT-"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-5"}, {"KDCB", "P"}, {"TANGGAL", "20240313"}, {"KREDIT", "20000"},
                     {"KTR", "DB 2.00"}, {"FORM", "PIUT-"}});
        std::vector<std::string> giro_ix;
        for (const auto& ix : books::giro_layout().indexes) giro_ix.push_back(ix.file);
        // The giro's TG_JURNAL is printed on the BG001 payment line as 20-03-2024.
        add("GIRO", {{"FORM", "GIRO+"}, {"NOMOR", "BG001"}, {"TANGGAL", "20240311"}, {"TG_JURNAL", "20240320"}}, giro_ix);
        // Two request lines: INV-5 with voucher BPP0000007 and INV-2 without one; deductions
        // 20,000 + 5,000 = 25,000 and invoice values 1,000,000 + 250,000 = 1,250,000 give the
        // footer totals.
        add("POTT_HDR", {{"NOMOR", "DPP0001"}, {"KDCB", "P"}, {"TANGGAL", "20240314"}, {"TGINPUT", "20240314"},
                         {"OPERATOR", "ADM"}},
            {"POTT_HDR1", "POTT_HDR2"});
        add("POTT_DTL", {{"NOMOR", "DPP0001"}, {"NOTA", "INV-5"}, {"KDTT", "DB"}, {"TARIF", "2"}, {"POTONGAN", "20000"},
                         {"NO_BPT", "BPP0000007"}, {"RELASI", "C01"}},
            {"POTT_DTL1", "POTT_DTL2"});
        add("POTT_DTL", {{"NOMOR", "DPP0001"}, {"NOTA", "INV-2"}, {"KDTT", "DB"}, {"POTONGAN", "5000"}, {"RELASI", "C02"}},
            {"POTT_DTL1", "POTT_DTL2"});
    }
};

TEST_F(DraftTest, RequestPrintShowsPaymentsAndIsPrintedOnce) {
    text("DPP0001");  // seven characters: on to the lines per page
    keys({key::Enter});
    keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});  // to the printer
    // The second pass on the same number shows the printed-once message, and Esc leaves the output
    // choice.
    text("DPP0001");
    keys({key::Enter, key::Right, key::Enter, key::Enter, key::Esc});  // "pernah dicetak"
    keys({key::Esc});
    // Called after the keys are queued and before the screen runs, so saw() can check every screen
    // it draws.
    record_screens();
    deductions::CPOTDRAF();
    // The run must end on a queued Esc before the keys run out.
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("pernah dicetak"));
    EXPECT_EQ(field_of("POTT_HDR", "NOMOR", "DPP0001", "CETAK"), "T");
    const std::string rule(231, '=');
    const std::string want =
        "PENGAJUAN POTONGAN PELUNASAN\n"
        "NOMOR     : DPP0001, CABANG : P     ,  TANGGAL : 14-03-2024\n"
        "TG. INPUT : 20240314, NIK    : ADM\n" +
        rule + "\n";
    const std::string line1 =
        "  1 C01       TOKO SATU                 INV-5           01-03-2024 03-03-2024 T1     1,000,000.00"
        "   5.00   0.00   2.50   1.00 DB   2.00      20,000.00 BPP0000007 BG001                      100,000.00 "
        "20-03-2024  10       900,000.00\n" +
        sp(162) + "CS                          50,000.00   -  -       0       850,000.00\n" + sp(162) +
        "DB 2.00                     20,000.00   -  -       0       830,000.00\n"
        "  2 C02       TOKO DUA                  INV-2" + sp(10) + " " + "  -  -    " + " " + "  -  -    " + " " + "  " +
        "       250,000.00   0.00   0.00   0.00   0.00 DB   0.00       5,000.00\n" +
        rule + "\n" + sp(85) + "     1,250,000.00" + sp(36) + "        25,000.00\n" +
        " Yang Membuat       Mengetahui              Mengetahui         Mengetahui          Mengetahui\n";
    std::string got;
    const std::string all = printed();
    // Drops a leading ten-blank margin from each line so the expected text starts at column zero;
    // a last line without a newline is still taken through npos.
    for (std::string::size_type p = 0, q; p < all.size(); p = q + 1) {
        q = all.find('\n', p);
        if (q == std::string::npos) q = all.size();
        std::string l = all.substr(p, q - p);
        got += (l.rfind(std::string(10, ' '), 0) == 0 ? l.substr(10) : l) + "\n";
    }
    EXPECT_NE(got.find(want), std::string::npos) << got;
    EXPECT_NE(got.find(line1), std::string::npos) << got;
}

// A request line counts in the totals of the page that prints it: with three lines a
// page, the first line's invoice and payments fill page one, the second line page two.
TEST_F(DraftTest, PageTotalsCountOnlyTheLinesPrintedSoFar) {
    text("DPP0001");
    // CtrlY clears the lines-per-page field before 3 is typed, giving three lines a page.
    keys({key::CtrlY});
    text("3");
    keys({key::Enter});
    keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});  // to the printer
    keys({key::Esc});
    deductions::CPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string all = printed();
    const std::string rule(231, '=');
    // Built against the unstripped output, so it keeps the ten-blank margin that the other test
    // strips.
    auto footer = [&](const char* value, const char* deduction) {
        return rule + "\n" + sp(10) + sp(85) + value + sp(36) + deduction + "\n";
    };
    // The first footer counts only INV-5 (1,000,000 and 20,000); the second is cumulative
    // (1,250,000 and 25,000).
    const auto first = all.find(footer("     1,000,000.00", "        20,000.00"));
    const auto second = all.find(footer("     1,250,000.00", "        25,000.00"));
    ASSERT_NE(first, std::string::npos) << all;
    ASSERT_NE(second, std::string::npos) << all;
    EXPECT_LT(first, all.find("  2 C02"));
    EXPECT_LT(all.find("  2 C02"), second);
}

}  // namespace
