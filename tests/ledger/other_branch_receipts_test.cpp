// Receipts of invoices collected for another branch, on the virtual screen: a posted
// receipt into KirimTT (re-sent without growing it), the list of lines on "PIUTP"
// invoices, the owning branch's import into its ledger, TT_TN and register (imported
// twice without counting twice), and KirimTT filled from a real workbook.
#include "other_branch_fixture.h"

using namespace ledgertest;

namespace {

// A KirimTT row: branch, receipt, invoice, customer, date, amount, line text, number.
std::vector<std::string> sent(const char* kdcb, const char* tt, const char* nota, const char* rel, const char* tgl,
                              const char* kredit, const char* ktr, const char* nomor) {
    return {rel, "TK", tgl, nota, "S1", kdcb, tt, ktr, "0", kredit, "20240331", nomor, "", "20240315", "A01", "KASIR",
            "PIUT-", "", "  1", ""};
}

class TitipTtTest : public TitipTest {
protected:
    // data ends in a separator, since the other tests append file names straight to it, and
    // append_rows adds its own "/", so the last character is cut off.
    std::string ddir() const { return data.substr(0, data.size() - 1); }
};

TEST_F(TitipTtTest, APostedReceiptIsSentWithAllItsLinesAndSendingAgainReusesTheRows) {
    // A ledger row of receipt S000010 with a line text and a giro number, which P1 must carry into
    // KirimTT just as the ledger holds them.
    append_rows(ddir(), books::piutang_layout(),
                {sent("SBY", "S000010", "INV002", "C002", "20240310", "40000", "BS GIRO BCA", "BG004")});
    // Four physical rows, but xrows lists only three: the row whose customer starts with "*"
    // counts as deleted. S000011's row belongs to another receipt and must survive every send.
    append_rows(xdir, ledger::kirimtt_layout(),
                {sent("SBY", "S000010", "INV001", "C001", "20240301", "1", "OLD", ""),
                 sent("SBY", "S000010", "INV001", "*C001", "20240301", "2", "OLD", ""),
                 sent("SBY", "S000010", "INV009", "C001", "20240301", "3", "OLD", ""),
                 sent("SBY", "S000011", "INV004", "C001", "20240301", "4", "OTHER", "")});
    // An unknown receipt is refused.
    text("SBY");
    // The branch code is shorter than its field, so Enter moves on; a seven-character receipt
    // number fills its field and moves on by itself.
    keys({k::Enter});
    text("S999999");
    keys({k::Enter, k::Esc});
    ledger::P1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("No. TT tidak terdaftar......"));
    // The refusal leaves KirimTT as it was: the same three live rows.
    EXPECT_EQ(xrows("KIRIMTT", {"NOTA", "KREDIT"}).size(), 3u);

    // The second pass sends the same receipt again and must give exactly the same rows as the
    // first.
    for (int i = 0; i < 2; ++i) {
        text("SBY");
        keys({k::Enter});
        text("S000010");
        text("Y");
        keys({k::Esc});
        ledger::P1();
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(saw24("Yakin Nota akan dititip tagihkan (Y/T)"));
        // S000010's old lines (INV001, INV009) are replaced by the receipt's two posted lines. The
        // other receipt's row is untouched.
        EXPECT_EQ(xrows("KIRIMTT", {"KDCB", "TT", "NOTA", "RELASI", "TANGGAL", "FORM", "KREDIT", "KTR", "NOMOR"}),
                  (std::vector<std::string>{"SBY|S000010|INV001|C001|20240310|PIUT-|100000.00||",
                                            "SBY|S000010|INV002|C002|20240310|PIUT-|40000.00|BS GIRO BCA|BG004",
                                            "SBY|S000011|INV004|C001|20240301|PIUT-|4.00|OTHER|"}));
        // The physical count stays at four on both passes, so the two lines take over rows KirimTT
        // already had instead of appending.
        EXPECT_EQ(xcount("KIRIMTT"), 4u);
    }
}

TEST_F(TitipTtTest, TheListShowsOnlyTheBranchsLinesOnInvoicesThatStandAsPiutpHere) {
    // Only SBY's INV003 lines should be listed. INV003 stands as PIUTP here, INV001 is a normal
    // invoice, and the MLG row belongs to another branch.
    append_rows(xdir, ledger::kirimtt_layout(),
                {sent("SBY", "S000020", "INV001", "C001", "20240310", "50000", "CS", ""),
                 sent("SBY", "S000020", "INV003", "C001", "20240310", "150000", "BS GIRO", "BG777"),
                 sent("SBY", "S000021", "INV003", "C001", "20240311", "25000.25", "RT RETUR", "RB555"),
                 sent("MLG", "M000001", "INV003", "C001", "20240310", "70000", "CS", "")});
    text("SBY");
    keys({k::Enter});
    // The report goes to the file printer set up by the fixture, and printed() reads it back.
    print_report();
    ledger::P2();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Cetak Laporan DAFTAR KIRIMAN TT"));
    const std::string out = printed();
    EXPECT_NE(out.find("DAFTAR KIRIMAN TT (Tidak Normal) CABANG : SBY"), std::string::npos);
    // The first listed line shows receipt and date, then the invoice with its own date, then the
    // customer's name. The line text is cut to its two-letter code "BS", beside the number.
    EXPECT_NE(out.find("   1 S000020 10-03-2024 INV003        01-03-2024 C001      TOKO MAJU JAYA                  "
                       "150,000.00 BS  BG777"),
              std::string::npos)
        << out.substr(0, 1500);
    EXPECT_NE(out.find("   2 S000021 11-03-2024 INV003"), std::string::npos);
    EXPECT_EQ(out.find("INV001"), std::string::npos);
    EXPECT_EQ(out.find("M000001"), std::string::npos);
    // The total adds the two listed lines: 150,000.00 + 25,000.25 = 175,000.25.
    EXPECT_NE(out.find("Jumlah :       175,000.25"), std::string::npos);
}

TEST_F(TitipTtTest, ImportBooksLedgerRowsAndPiutpLinesAndASecondImportCountsNothingTwice) {
    // BG777 already has a register row worth 1,000, so the import must add to that row rather than
    // open a new one.
    append_rows(ddir(), books::giro_layout(),
                {reg("GIROL", "BG777", "MLG", "", "C001", "20240301", "Giro TN", "1000", "0", "T")});
    // The lines of M000001 cover several cases: INV001 is an ordinary invoice, INV003 stands as
    // PIUTP, and INVZZZ is unknown. The SBY row must be ignored because the import is run for MLG.
    append_rows(xdir, ledger::kirimtt_layout(),
                {sent("MLG", "M000001", "INV001", "C001", "20240320", "300000", "BS GIRO", "BG900"),
                 sent("MLG", "M000001", "INV001", "C001", "20240320", "50000", "DB DISKON", ""),
                 sent("MLG", "M000001", "INV003", "C001", "20240320", "150000", "BS GIRO", "BG777"),
                 sent("MLG", "M000001", "INV003", "C001", "20240320", "20000", "RT RETUR", "RB555"),
                 sent("MLG", "M000001", "INVZZZ", "C001", "20240320", "10000", "CS", ""),
                 sent("MLG", "M000002", "INV002", "C002", "20240321", "40000", "CS", ""),
                 sent("SBY", "S000001", "INV002", "C002", "20240321", "1", "CS", ""),
                 // A line without a number on the PIUTP invoice: TT_TN only, no register row.
                 sent("MLG", "M000001", "INV003", "C001", "20240320", "5000", "DB DISKON", "")});
    // The ledger already holds rows, so only the rows after this count are compared as booked.
    const auto piutang_before = reccount("PIUTANG");
    text("MLG");
    keys({k::Enter});
    text("Y");
    keys({k::Enter});  // INV001: no rows yet
    keys({'x'});       // INVZZZ unknown: skipped
    keys({k::Enter});  // INV002
    ledger::P4();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Tekan Enter bila yakin akan ditransfer"));
    EXPECT_TRUE(saw24("Surat Jalan No : INVZZZ belum terdaftar, Esc) Batal"));
    EXPECT_TRUE(saw("Cabang : MLG, No. TT : M000001, Nomor Invoice : INV001"));
    EXPECT_TRUE(saw("Data TT Kiriman"));
    // The total shown for INV001 is its two lines, 300,000 + 50,000.
    EXPECT_TRUE(saw("     Jumlah         350,000.00"));

    const std::vector<std::string> pf = {"KDCB", "TT", "NOTA", "RELASI", "FORM", "KREDIT", "KTR", "NOMOR"};
    auto booked = [&] {
        auto all = rows_of("PIUTANG", pf);
        return std::vector<std::string>(all.begin() + piutang_before, all.end());
    };
    EXPECT_EQ(booked(), (std::vector<std::string>{"MLG|M000001|INV001|C001|PIUT-|300000.00|BS GIRO|BG900",
                                                  "MLG|M000001|INV001|C001|PIUT-|50000.00|DB DISKON|",
                                                  "MLG|M000002|INV002|C002|PIUT-|40000.00|CS|"}));
    // The lines on the PIUTP invoice: TT_TN and the register, never the ledger.
    const std::vector<std::string> tf = {"RELASI", "TANGGAL", "NOTA", "KDCB", "TT", "KTR", "KREDIT", "NOMOR"};
    EXPECT_EQ(rows_of("TT_TN", tf), (std::vector<std::string>{"C001|20240320|INV003|MLG|M000001|BS GIRO|150000.00|BG777",
                                                              "C001|20240320|INV003|MLG|M000001|RT RETUR|20000.00|RB555",
                                                              "C001|20240320|INV003|MLG|M000001|DB DISKON|5000.00|"}));
    const std::vector<std::string> gf = {"FORM", "NOMOR", "KDCB", "TANGGAL", "KET", "DEBET", "AUDIT", "CODE_ID"};
    auto notes = [&] {
        std::vector<std::string> out;
        for (const auto& r : rows_of("GIRO", gf))
            if (r.rfind("GIROL", 0) == 0 || r.rfind("RETRL", 0) == 0) out.push_back(r);
        return out;
    };
    // BG777's row grows by the line: 1,000 + 150,000 = 151,000. RB555 had no row, so a new RETRL
    // row takes the line's amount and date, with the receipt date as AUDIT.
    EXPECT_EQ(notes(), (std::vector<std::string>{"GIROL|BG777|MLG|20240301|Giro TN|151000.00||A01",
                                                 "RETRL|RB555|MLG|20240320|Retur TN|20000.00|20240315|A01"}));

    // The sender corrects two amounts and the receipt comes again: the ledger rows are
    // overwritten, the register follows the change only; Esc at the unknown invoice ends
    // the import before the second receipt.
    {
        storage::Workspace w;
        auto& a = w.use(xdir + "/KIRIMTT.DBF", "K");
        // Every row with a matching text changes. This includes INV003's 5,000 DB DISKON line,
        // which also becomes 60,000.
        for (a.go_top(); !a.eof(); a.skip()) {
            if (shellcore::trimmed(a.str("KTR")) == "DB DISKON") a.put("KREDIT", storage::Decimal::parse("60000").value());
            if (shellcore::trimmed(a.str("KTR")) == "RT RETUR") a.put("KREDIT", storage::Decimal::parse("25000").value());
        }
        // The changes must be flushed before P4 opens the same file through its own workspace.
        a.flush();
    }
    const auto ledger_count = reccount("PIUTANG"), tn_count = reccount("TT_TN"), giro_count = reccount("GIRO");
    // Clearing shown24 lets the checks below see only this second run's messages.
    shown24.clear();
    text("MLG");
    keys({k::Enter});
    text("Y");
    keys({k::Enter});  // INV001: overwrite
    keys({k::Esc});    // INVZZZ: end
    ledger::P4();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("No. TT : M000001 u/ Sj : INV001 sudah ditransfer, tekan [Enter] ditimpa"));
    EXPECT_FALSE(saw24("u/ Sj : INV002"));
    // Only the DB DISKON row of INV001 changes (50,000 to 60,000), rewritten in place.
    EXPECT_EQ(booked(), (std::vector<std::string>{"MLG|M000001|INV001|C001|PIUT-|300000.00|BS GIRO|BG900",
                                                  "MLG|M000001|INV001|C001|PIUT-|60000.00|DB DISKON|",
                                                  "MLG|M000002|INV002|C002|PIUT-|40000.00|CS|"}));
    // RB555's row follows the new 25,000, while BG777's amount did not change, so its row stays at
    // 151,000.
    EXPECT_EQ(notes(), (std::vector<std::string>{"GIROL|BG777|MLG|20240301|Giro TN|151000.00||A01",
                                                 "RETRL|RB555|MLG|20240320|Retur TN|25000.00|20240315|A01"}));
    EXPECT_EQ(reccount("PIUTANG"), ledger_count);
    EXPECT_EQ(reccount("TT_TN"), tn_count);
    // None of the three tables grows, which shows the second import rewrote rows rather than
    // appending them.
    EXPECT_EQ(reccount("GIRO"), giro_count);
}

TEST_F(TitipTtTest, ClearingKirimTtOnlyOnYes) {
    append_rows(xdir, ledger::kirimtt_layout(), {sent("SBY", "S000010", "INV001", "C001", "20240301", "1", "", "")});
    // "T" declines, so the row must stay.
    text("T");
    ledger::P3();
    EXPECT_EQ(xcount("KIRIMTT"), 1u);
    text("Y");
    ledger::P3();
    EXPECT_TRUE(saw24("Yakin data akan dihapus (Y/T)"));
    // The physical count drops to zero, so the table is emptied, not just marked.
    EXPECT_EQ(xcount("KIRIMTT"), 0u);
}

TEST_F(TitipTtTest, AWorkbookFillsKirimTtUpToTheFirstEmptyCustomerAndReadingItAgainAddsNothing) {
    // The fourth data row has no customer, so reading stops there and the M000008 row after it is
    // never taken.
    const std::string book = workbook("kirimtt.xlsx", R"(
ws.append(["RELASI", "TIPE", "TANGGAL", "NOTA", "SALES", "KDCB", "TT", "KTR", "DEBET", "KREDIT", "CECKING", "CODE_ID", "FORM", "URUT"])
ws.append(["C001", "TK", datetime.datetime(2024, 3, 20), "INV001", "S1", "MLG", "M000005", "BS GIRO", 0, 300000.5, datetime.datetime(2024, 3, 21), "A01", "PIUT-", "1"])
ws.append(["C001", "TK", datetime.datetime(2024, 3, 20), "INV003", "S1", "MLG", "M000005", "RT RETUR", 0, 20000, None, "A01", "PIUT-", "2"])
ws.append(["C002", "TK", datetime.datetime(2024, 3, 22), "INV002", "S1", "MLG", "M000006", "CS", 0, 40000, None, "B02", "PIUT-", "1"])
ws.append([None, "TK", None, "INV004", "S1", "MLG", "M000007", "CS", 0, 1, None, "A01", "PIUT-", "1"])
ws.append(["C001", "TK", datetime.datetime(2024, 3, 23), "INV004", "S1", "MLG", "M000008", "CS", 0, 2, None, "A01", "PIUT-", "1"])
)");
    const std::vector<std::string> f = {"RELASI", "TIPE", "TANGGAL", "NOTA", "SALES", "KDCB", "TT", "KTR",
                                        "DEBET", "KREDIT", "CECKING", "CODE_ID", "FORM", "URUT"};
    // The workbook's dates come out as yyyymmdd and 300000.5 as 300000.50. An empty CECKING cell
    // stays empty.
    const std::vector<std::string> want = {
        "C001|TK|20240320|INV001|S1|MLG|M000005|BS GIRO|0.00|300000.50|20240321|A01|PIUT-|1",
        "C001|TK|20240320|INV003|S1|MLG|M000005|RT RETUR|0.00|20000.00||A01|PIUT-|2",
        "C002|TK|20240322|INV002|S1|MLG|M000006|CS|0.00|40000.00||B02|PIUT-|1"};
    // The second pass reads the same workbook again and must leave the same three rows and the
    // same physical count.
    for (int i = 0; i < 2; ++i) {
        // The exchange directory is typed as the drive path, which the fixture places under the
        // test's drive root.
        text("d:\\data\\piutang");
        keys({k::Enter});
        text(book);
        keys({k::Enter});
        keys({'Y'});
        keys({k::Esc});
        ledger::P5();
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(saw("TRANSFER KIRIM TT"));
        EXPECT_EQ(xrows("KIRIMTT", f), want);
        EXPECT_EQ(xcount("KIRIMTT"), 3u);
    }
    // A workbook that is not there.
    clear();
    text("d:\\data\\piutang");
    keys({k::Enter});
    text(dir.path() + "/tidakada.xlsx");
    // Enter takes the path, the second Enter answers the not-found message, and Esc leaves.
    keys({k::Enter, k::Enter, k::Esc});
    ledger::P5();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("tidakada.xlsx tidak ketemu"));
    // A missing workbook leaves KirimTT with the three rows from before.
    EXPECT_EQ(xcount("KIRIMTT"), 3u);
}

}  // namespace
