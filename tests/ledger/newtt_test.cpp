// Receipt entry on the virtual screen: a receipt with a giro line and a deduction line,
// the information panel, the save into TT_DTL, TT_HDR and the register, re-saves,
// the column checks and the correction gates.
#include "receipt_fixture.h"

using namespace ledgertest;

namespace {

class NewTtTest : public ReceiptTest {
protected:
    // Header: branch SBY, the proposed number (or the one given), today.
    void header(const std::string& number = "") {
        text("SBY");
        keys({k::Enter});
        if (!number.empty()) text(number);
        keys({k::Enter, k::Enter});
    }
    // One grid cell: text and Enter (a two-letter code ends the cell by itself).
    void cell(const std::string& t, bool enter = true) {
        text(t);
        if (enter) keys({k::Enter});
    }
    // Records the screen rows when the script pauses.
    void capture_at_pause() {
        screen::scr().set_idle_hook([this](std::chrono::milliseconds) {
            at_pause.clear();
            for (int r = 0; r < 25; ++r) at_pause.push_back(screen::scr().row_text(r));
            return 0;
        });
    }
    std::string pause_row(int r) const { return at_pause.empty() ? std::string() : at_pause[static_cast<std::size_t>(r)]; }
    std::vector<std::string> at_pause;
};

TEST_F(NewTtTest, GiroLineAndDeductionLineAreSavedWithTheirRegisterRowAndResavesDoNotGrow) {
    capture_at_pause();
    header();
    cell("INV001");
    cell("BS", false);
    cell("BG001");
    cell("300000");
    cell("GIRO BCA");
    // The second line comes as a copy of the first: invoice kept, code changed, no number.
    keys({k::Enter, k::Enter});
    cell("DB", false);
    keys({k::Enter, k::Enter});
    cell("50000");
    cell("DISKON");
    // Back on the first line to look at the panel.
    keys({k::Up, k::Up});
    pause(std::chrono::milliseconds(200));
    keys({k::F10});
    text("Y");
    keys({k::Esc});
    ledger::LN();
    EXPECT_FALSE(vs.term->exhausted());

    // Panel on the first line: invoice dates, the invoice figures with both lines, the giro.
    EXPECT_NE(pause_row(18).find("TOKO MAJU JAYA"), std::string::npos) << pause_row(18);
    EXPECT_NE(pause_row(18).find("SURABAYA"), std::string::npos);
    EXPECT_NE(pause_row(19).find("01-03-2024"), std::string::npos) << pause_row(19);
    EXPECT_NE(pause_row(19).find("BG001"), std::string::npos);
    EXPECT_NE(pause_row(20).find("31-03-2024"), std::string::npos) << pause_row(20);
    EXPECT_NE(pause_row(20).find("10-03-2024"), std::string::npos);
    EXPECT_NE(pause_row(21).find("  1,000,000.00"), std::string::npos) << pause_row(21);
    EXPECT_NE(pause_row(21).find("    100,000.00"), std::string::npos) << pause_row(21);  // giro left
    EXPECT_NE(pause_row(22).find("    450,000.00"), std::string::npos) << pause_row(22);  // paid
    EXPECT_NE(pause_row(22).find("    550,000.00"), std::string::npos) << pause_row(22);  // balance
    EXPECT_NE(pause_row(16).find("350,000.00"), std::string::npos) << pause_row(16);

    EXPECT_EQ(rows_of("TT_DTL", {"KDCB", "TT", "CODE_ID", "NOTA", "ID", "KTR", "NOMOR", "GIRO", "KREDIT", "URUT"}),
              (std::vector<std::string>{"SBY|S000042|A01|INV001|BS|GIRO BCA|BG001|20240310|300000.00|1",
                                        "SBY|S000042|A01|INV001|DB|DISKON||20240310|50000.00|2"}));
    EXPECT_EQ(rows_of("TT_HDR", {"KDCB", "TT", "TANGGAL", "CECKING", "OPERATOR", "CETAK"}),
              (std::vector<std::string>{"SBY|S000042|20240315|20240315|KASIR|F"}));
    auto giro_rows = rows_of("GIRO", {"FORM", "NOMOR", "KDCB", "TT", "RELASI", "TANGGAL", "TG_TERIMA", "KET", "KREDIT",
                                      "AUDIT", "CODE_ID", "JURNAL", "OPERATOR"});
    ASSERT_EQ(giro_rows.size(), 12u);
    EXPECT_EQ(giro_rows[10], "GIRO0|BG001|SBY|S000042|C001|20240312|20240312|JURNAL|1000.00||A01||");
    EXPECT_EQ(giro_rows[11],
              "GIRO-|BG001|SBY|S000042|C001|20240315|20240315|GIRO BCA|300000.00|20240315|A01|INV001|KASIR");
    // The counter holds the number saved; the ledger is not touched.
    shell::BUKAFILE("SETUP", false, 5, "Setup");
    shell::SETINDEX("SETUP");
    EXPECT_EQ(shell::SETUP_VALUE("NOTTSBY"), "S000042");
    shell::close_all();
    EXPECT_EQ(reccount("PIUTANG"), 7u);

    // Saving the same receipt twice more leaves the physical counts as they are.
    const auto dtl = reccount("TT_DTL"), reg = reccount("GIRO"), hdr = reccount("TT_HDR");
    for (int i = 0; i < 2; ++i) {
        header("S000042");
        keys({k::F10});
        text("Y");
        keys({k::Esc});
        ledger::LN();
    }
    EXPECT_EQ(reccount("TT_DTL"), dtl);
    EXPECT_EQ(reccount("GIRO"), reg);
    EXPECT_EQ(reccount("TT_HDR"), hdr);
    EXPECT_EQ(rows_of("TT_DTL", {"NOTA", "ID", "KREDIT"}),
              (std::vector<std::string>{"INV001|BS|300000.00", "INV001|DB|50000.00"}));
    EXPECT_EQ(rows_of("GIRO", {"FORM", "NOMOR", "TT", "KREDIT"}).back(), "GIRO-|BG001|S000042|300000.00");
}

}  // namespace
