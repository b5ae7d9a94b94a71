// Delivery-note printing on the virtual screen with real sales tables: the printer copy
// against a golden text, the print-once rule, the printed mark, and the price options.
#include "documents/delivery_note_print.h"
#include "documents_fixture.h"
#include "shell/calendar_words.h"

using namespace doctest;
namespace key = screen::key;

namespace {

class Stk2eTest : public DocumentsTest {
protected:
    void SetUp() override {
        DocumentsTest::SetUp();
        // SJ-001: two rows of A1 merged into one line, a free line of B2, a header
        // discount of 10%, one warehouse, a remark.
        header({{"INVOICE", "SJ-001"}, {"FORM", "JUAL+"}, {"NOMOR", "PO-9"}, {"RELASI", "C01"}, {"SALES", "S1"},
                {"TIPE", "T1"}, {"TANGGAL", "20240310"}, {"PESAN", "20240308"}, {"KIRIM", "20240311"},
                {"TEMPO", "20240410"}, {"KTR1", "FRANCO"}, {"DISCOUNT", "10"}, {"CODE_ID", "01"},
                {"OPERATOR", "ADM"}});
        item({{"INVOICE", "SJ-001"}, {"FORM", "JUAL+"}, {"KODE", "A1"}, {"I_BOX", "1"}, {"I_PAK", "2"},
              {"KELUAR", "10"}, {"HARGA", "1100"}, {"DISCOUNT", "10"}, {"GUDANG", "G1"}});
        item({{"INVOICE", "SJ-001"}, {"FORM", "JUAL+"}, {"KODE", "A1"}, {"I_PAK", "1"}, {"KELUAR", "5"},
              {"HARGA", "1100"}, {"DISCOUNT", "10"}, {"GUDANG", "G1"}});
        item({{"INVOICE", "SJ-001"}, {"FORM", "JUAL+"}, {"KODE", "B2"}, {"KELUAR", "2"}, {"HARGA", "5000"},
              {"DISCOUNT2", "100"}, {"C_BOX", "KRT"}, {"C_PAK", "PCS"}, {"GUDANG", "G1"}});
        add("CATATAN", {{"INVOICE", "SJ-001"}, {"CATATAN1", "BARANG TITIPAN"}, {"CATATAN2", "HARAP DICEK"}},
            {"CATATAN"});
        // SJ-002: a JUALP note from two warehouses.
        header({{"INVOICE", "SJ-002"}, {"FORM", "JUALP"}, {"RELASI", "C02"}, {"SALES", "S2"}, {"TIPE", "T2"},
                {"TANGGAL", "20240312"}, {"OPERATOR", "ADM"}});
        item({{"INVOICE", "SJ-002"}, {"FORM", "JUALP"}, {"KODE", "A1"}, {"KELUAR", "3"}, {"HARGA", "2200"},
              {"GUDANG", "G1"}});
        item({{"INVOICE", "SJ-002"}, {"FORM", "JUALP"}, {"KODE", "A1"}, {"KELUAR", "4"}, {"HARGA", "2200"},
              {"GUDANG", "G2"}});
        // SJ-003: a header without lines.
        header({{"INVOICE", "SJ-003"}, {"FORM", "JUAL+"}, {"RELASI", "C01"}, {"TANGGAL", "20240312"}});
    }
    // The form for a note with the five options as typed ("" keeps a default), then the
    // output key, then Esc at the form that comes back.
    void print_note(const std::string& nomor, const std::vector<std::string>& opts, int output,
                    const std::vector<int>& after = {}, bool printed_before = false) {
        text(nomor);
        keys({key::Enter});
        for (int i = 0; i < 5; ++i) {
            const std::string o = i < static_cast<int>(opts.size()) ? opts[static_cast<std::size_t>(i)] : "";
            if (o.empty()) keys({key::Enter});
            else text(o);
        }
        if (printed_before) keys({key::Enter});  // the "pernah dicetak" message
        keys({output});
        keys(after);
        keys({key::Esc});
        documents::STK2E();
    }
    Rec head(const std::string& nomor) {
        for (auto& r : live("INVOICE"))
            if (r["INVOICE"] == nomor) return r;
        return {};
    }
};

std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The printed bytes with each line's trailing blanks dropped.
std::string rtrim_lines(const std::string& bytes) {
    std::string out, line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes.compare(i, 2, "\r\n") == 0) {
            line.erase(line.find_last_not_of(' ') + 1);
            out += line + "\r\n";
            line.clear();
            ++i;
        } else {
            line += bytes[i];
        }
    }
    return out + line;
}

TEST_F(Stk2eTest, PrinterCopyMatchesTheGoldenNoteAndMarksItPrinted) {
    print_note("SJ-001", {}, 'P');
    const std::string got = rtrim_lines(printed());
    const auto words = shell::TERBILANG(storage::Decimal(1336500, 2), 70);
    const std::string M = "   ";  // left margin
    std::string g = "\x12";
    for (int i = 0; i < 6; ++i) g += "\r\n";
    g += "\x1bM";
    auto L = [&](const std::string& s) { g += (s.empty() ? s : M + s) + "\r\n"; };
    L("NO. DEBITUR  : C01      " + sp(22) + "NOMOR SURAT JALAN   : \x1bw1SJ-001" + sp(14) + "\x1bw0");
    L("KEPADA YTH.                                   TANGGAL SURAT JALAN : 10-03-2024");
    L("TOKO SATU" + sp(31) + "      TANGGAL PO / ORDER  : 08-03-2024");
    L("JL. SATU 1" + sp(30) + " TANGGAL PENGIRIMAN  : 11-03-2024");
    L(sp(40) + " TANGGAL JATUH TEMPO : 10-04-2024");
    L(sp(20) + "      KODE SALES/TIPE JUAL: S1   / T1 / G1");
    L("BANDUNG" + sp(13) + "                               SYARAT PENGIRIMAN   : FRANCO");
    L("NOMOR PO     : PO-9");
    L(std::string(89, '-') + "01--");
    L("         BARANG                    SATUAN");
    L("------------------------------- -----------     Qty      HARGA     DISC.               JUMLAH");
    L("KODE       NAMA                  BOK    PAK               (Rp)       %                   (Rp)");
    L(std::string(93, '-'));
    // 15 x 1100 less 10%; the free line at its full value.
    L("A1         BARANG A               1     3      15    1100.00  10.00+  0.00        14,850.00");
    L("B2         BARANG B             KRT   PCS       2    5000.00   0.00+  0.00        10,000.00");
    L("Keterangan :\x1b" "4");
    L("BARANG TITIPAN");
    L("HARAP DICEK" + sp(69) + "\x1b" "5");
    L(std::string(93, '-'));
    L(sp(18) + "JUMLAH --->      1      3" + sp(30) + "Rp.        24,850.00");
    L(sp(61) + "POTONGAN : Rp .        10,000.00");
    // 10% of 14,850.00.
    L(sp(54) + "POTONGAN :  10.00% Rp.         1,485.00");
    L(sp(57) + "JUMLAH BERSIH : Rp.        13,365.00");
    L("");
    // Body: 2 lines, 3 of the remark, 2 deductions: 15 filler lines.
    for (int i = 0; i < 15; ++i) L("");
    L("");
    L("TERBILANG : " + words.first);
    L(sp(12) + words.second);
    for (int i = 0; i < 6; ++i) L("");
    g += M + "20240315.12:34:56.ADMIN\x1bP\r\n\f";
    EXPECT_EQ(got, rtrim_lines(g));

    const Rec h = head("SJ-001");
    EXPECT_EQ(h["CETAK"], "T");
    EXPECT_EQ(h["TG_CETAK"], "20240315");
}

TEST_F(Stk2eTest, SecondPrinterCopyIsRefusedUnlessAccOrJualp) {
    print_note("SJ-001", {}, 'P');
    ASSERT_FALSE(printed().empty());
    // Again: the printed date is shown, the printer refused, nothing printed.
    record_screens();
    print_note("SJ-001", {}, 'P', {key::Enter}, true);
    EXPECT_TRUE(saw24("surat jalan pernah dicetak tg. 15-03-2024"));
    EXPECT_TRUE(saw(std::string(documents::kPrintedOnce)));
    EXPECT_FALSE(std::filesystem::exists(printer_file));

    // A user with "\ACC" prints again; the date of the first print stays.
    {
        storage::Workspace w;
        auto& a = w.use(data + "INVOICE.DBF");
        a.go_to(1);
        a.lock_record();
        a.put("TG_CETAK", *storage::Date::from_dtos("20240301"));
        a.unlock_record();
    }
    data::g().PROGKODE = "M L I \\ACC";
    print_note("SJ-001", {}, 'P', {}, true);
    EXPECT_FALSE(printed().empty());
    EXPECT_EQ(head("SJ-001")["TG_CETAK"], "20240301");

    // JUALP: anyone prints it again, and it carries no operator line.
    data::g().PROGKODE = "M L I";
    print_note("SJ-002", {}, 'P', {'T'});
    ASSERT_EQ(head("SJ-002")["CETAK"], "T");
    print_note("SJ-002", {}, 'P', {'T'}, true);
    const std::string again = printed();
    EXPECT_NE(again.find("SJ-002"), std::string::npos);
    EXPECT_EQ(again.find("ADMIN"), std::string::npos);
}

TEST_F(Stk2eTest, AttachmentOfANoteFromTwoWarehouses) {
    // Without the attachment: no single warehouse on the sales line.
    print_note("SJ-002", {}, 'P', {'T'});
    EXPECT_NE(printed().find("KODE SALES/TIPE JUAL: S2   / T2\r\n"), std::string::npos);
    // With it (the last job on the printer file is the attachment).
    print_note("SJ-002", {}, 'P', {'P'}, true);
    const std::string got = printed();
    EXPECT_NE(got.find("SL/TYPE    : S2   / T2"), std::string::npos);
    EXPECT_NE(got.find(" 1 A1         BARANG A                     0         0         3 G1"), std::string::npos);
    EXPECT_NE(got.find(" 2 A1         BARANG A                     0         0         4 G2"), std::string::npos);
    EXPECT_EQ(std::count(got.begin(), got.end(), '\f'), 1);
}

TEST_F(Stk2eTest, RefusedNumbersAndTheMonitorDoNotMark) {
    record_screens();
    // Unknown, then without lines, then Esc.
    text("SJ-404");
    keys({key::Enter, key::Enter});
    text("SJ-003");
    keys({key::Enter, key::Enter, key::Esc});
    documents::STK2E();
    EXPECT_TRUE(saw24("Surat Jalan tidak terdaftar"));
    EXPECT_TRUE(saw24("Surat Jalan tidak ada isinya"));
    // The monitor view: Batal at the engine's choice; nothing marked.
    print_note("SJ-001", {}, 'M', {'B'});
    EXPECT_EQ(head("SJ-001")["CETAK"], "F");
    EXPECT_FALSE(std::filesystem::exists(printer_file));
}

TEST_F(Stk2eTest, BranchUserPrintsFromTheSetOfHisBranchLetter) {
    books::create_sales_tables(data, "P");
    std::vector<std::string> hx, lx;
    for (const auto& i : books::header_layout("P").indexes) hx.push_back(data::upper(i.file));
    for (const auto& i : books::line_layout("P").indexes) lx.push_back(data::upper(i.file));
    add("STOCKIP", {{"INVOICE", "SJ-P01"}, {"FORM", "JUAL+"}, {"RELASI", "C02"}, {"OPERATOR", "CLERK"}}, hx);
    add("STOCKKP", {{"INVOICE", "SJ-P01"}, {"FORM", "JUAL+"}, {"KODE", "B2"}, {"KELUAR", "4"}, {"HARGA", "250"}}, lx);
    data::g().PERWAKILAN = "P";
    data::g().PROGKODE = "M I";
    login("CLERK", "clk");
    print_note("SJ-P01", {}, 'P');
    const std::string got = printed();
    EXPECT_NE(got.find("SJ-P01"), std::string::npos);
    EXPECT_NE(got.find("JUMLAH BERSIH : Rp.         1,000.00"), std::string::npos);
    EXPECT_NE(got.find(".CLERK"), std::string::npos);
    // The own branch's SJ-001 is not in that set.
    EXPECT_EQ(head("SJ-001")["CETAK"], "F");
}

TEST_F(Stk2eTest, UserWithoutBranchNeedsProgramCodeL) {
    data::g().PROGKODE = "M I";
    keys({key::Enter});
    documents::STK2E();
    EXPECT_TRUE(saw24("Modul ini Kode Programnya L, Level Minimal 3, anda tidak berhak menjalankan"));
}

TEST_F(Stk2eTest, ReturnToBranchMergesByItemAndTypeOyShowsOnlyLinesWithADiscount) {
    // KRCB: rows of one item merged whatever their price, MASUK when KELUAR is zero;
    // type OY: the discount columns only on a line with a first discount; operation
    // "TU": not for collection.
    header({{"INVOICE", "RB-001"}, {"FORM", "KRCB"}, {"RELASI", "C01"}, {"TIPE", "OY"}, {"OP", "TU"},
            {"KTR1", "FRANCO"}, {"OPERATOR", "ADM"}});
    item({{"INVOICE", "RB-001"}, {"FORM", "KRCB"}, {"KODE", "A1"}, {"MASUK", "3"}, {"HARGA", "1000"},
          {"DISCOUNT", "10"}, {"GUDANG", "G1"}});
    item({{"INVOICE", "RB-001"}, {"FORM", "KRCB"}, {"KODE", "B2"}, {"KELUAR", "1"}, {"HARGA", "500"},
          {"GUDANG", "G1"}});
    item({{"INVOICE", "RB-001"}, {"FORM", "KRCB"}, {"KODE", "A1"}, {"MASUK", "2"}, {"HARGA", "1200"},
          {"DISCOUNT", "5"}, {"GUDANG", "G1"}});
    print_note("RB-001", {"", "T"}, 'P');
    const std::string got = printed();
    // A1: 5 at the first row's price and discount, shown although "Disc. dicetak" is no.
    EXPECT_NE(got.find("A1         BARANG A" + sp(22) + "       5    1000.00  10.00+  0.00         4,500.00"),
              std::string::npos)
        << got;
    EXPECT_NE(got.find("B2         BARANG B" + sp(22) + "       1     500.00   0.00+  0.00           500.00"),
              std::string::npos);
    EXPECT_NE(got.find("SYARAT PENGIRIMAN   : -=TIDAK UNTUK PENAGIHAN=-"), std::string::npos);
    EXPECT_NE(got.find("JUMLAH BERSIH : Rp.         5,000.00"), std::string::npos);
}

// A unit price of 21.90 less 65 % is 7.665: a half cent, printed 7.67 (half away from
// zero) for the unit and the amount alike.
TEST_F(Stk2eTest, HalfCentPricesRoundAwayFromZero) {
    header({{"INVOICE", "SJ-004"}, {"FORM", "JUAL+"}, {"RELASI", "C01"}, {"SALES", "S1"}, {"TIPE", "T1"},
            {"TANGGAL", "20240312"}, {"OPERATOR", "ADM"}});
    item({{"INVOICE", "SJ-004"}, {"FORM", "JUAL+"}, {"KODE", "A1"}, {"KELUAR", "1"}, {"HARGA", "21.90"},
          {"DISCOUNT", "65"}, {"GUDANG", "G1"}});
    print_note("SJ-004", {"", "T"}, 'P');
    const std::string got = printed();
    EXPECT_NE(got.find("       1       7.67   0.00+  0.00             7.67"), std::string::npos) << got;
    EXPECT_NE(got.find("JUMLAH BERSIH : Rp.             7.67"), std::string::npos) << got;
}

// Twelve billion is too wide for " 9,999,999,999.99": printed without its separators in
// the same columns, never as stars.
TEST_F(Stk2eTest, FiguresTooWideForTheirPictureDropTheirSeparators) {
    header({{"INVOICE", "SJ-005"}, {"FORM", "JUAL+"}, {"RELASI", "C01"}, {"SALES", "S1"}, {"TIPE", "T1"},
            {"TANGGAL", "20240312"}, {"OPERATOR", "ADM"}});
    item({{"INVOICE", "SJ-005"}, {"FORM", "JUAL+"}, {"KODE", "A1"}, {"KELUAR", "2000"}, {"HARGA", "6000000"},
          {"GUDANG", "G1"}});
    print_note("SJ-005", {}, 'P');
    const std::string got = printed();
    EXPECT_NE(got.find("    2000 6000000.00   0.00+  0.00   12000000000.00\r\n"), std::string::npos) << got;
    EXPECT_NE(got.find("Rp.   12000000000.00\r\n"), std::string::npos) << got;
    EXPECT_NE(got.find("JUMLAH BERSIH : Rp.   12000000000.00\r\n"), std::string::npos) << got;
    EXPECT_EQ(got.find('*'), std::string::npos) << got;
}

// The price options on SJ-001: (netto, disc, ppn, tanpa harga) typed as Y/T.
TEST_F(Stk2eTest, PriceOptions) {
    struct Case {
        std::vector<std::string> opts;
        std::vector<std::string> want, absent;
    };
    const std::vector<Case> cases = {
        // Netto: 1100 x 0.9 x 0.9 = 891.00 a unit; no header-discount line; the free line
        // at 5000 x 0.9 comes back as its deduction.
        {{"Y"},
         {"      15     891.00   0.00+  0.00        13,365.00", "POTONGAN : Rp .         9,000.00",
          "JUMLAH BERSIH : Rp.        13,365.00"},
         {"POTONGAN :  10.00%"}},
        // Discounts not printed: 990.00 a unit, columns zero.
        {{"", "T"}, {"      15     990.00   0.00+  0.00        14,850.00"}, {}},
        // Tax shown: 1100 / 1.1 = 1000.00; 13,500.00 less 10% = 12,150.00; tax 1,215.00.
        {{"", "", "Y"},
         {"      15    1000.00  10.00+  0.00        13,500.00", " P.P.N    : Rp.         1,215.00",
          "JUMLAH BERSIH : Rp.        13,365.00"},
         {}},
        // Without prices, with tax: every figure zero, the tax line still there, no words.
        {{"", "", "Y", "Y"},
         {"      15       0.00   0.00+  0.00             0.00", " P.P.N    : Rp.             0.00"},
         {"TERBILANG : "}},
    };
    for (const auto& c : cases) {
        print_note("SJ-001", c.opts, 'P');
        const std::string got = printed();
        for (const auto& w : c.want) EXPECT_NE(got.find(w), std::string::npos) << w << "\n" << got;
        for (const auto& a : c.absent) EXPECT_EQ(got.find(a), std::string::npos) << a;
        // Printed copies after the first are refused; reset the mark for the next case.
        storage::Workspace w;
        auto& a = w.use(data + "INVOICE.DBF");
        a.go_to(1);
        a.lock_record();
        a.put("CETAK", false);
        a.unlock_record();
    }
}

}  // namespace
