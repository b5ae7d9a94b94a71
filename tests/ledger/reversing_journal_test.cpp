// The reversing journal on the virtual screen: the journal number offered, journal lines
// with their register rows, removal, re-saving, rights and the screen print.
#include <fstream>
#include <set>
#include <sstream>

#include "ledger/receivable_entry.h"
#include "print/print.h"
#include "receivable_entry_fixture.h"
#include "shell/report_output.h"
#include "support/race.h"

using namespace pttest;
namespace key = screen::key;

namespace {

class Pt2Test : public PtTest {
protected:
    void SetUp() override {
        setup_rows.push_back({"NTDBP", "DB00041"});
        PtTest::SetUp();
        masters();
        std::vector<std::string> gix;
        for (const auto& ix : books::giro_layout().indexes) gix.push_back(ix.file);
        add("GIRO", {{"FORM", "GIRO+"}, {"NOMOR", "G-100"}, {"KDCB", "P"}, {"RELASI", "C01"}, {"TANGGAL", "20240320"},
                     {"KET", "GIRO BCA"}, {"DEBET", "5000"}, {"REALISASI", "T"}},
            gix);
        add("GIRO", {{"FORM", "RETR+"}, {"NOMOR", "R-001"}, {"KDCB", "P"}, {"RELASI", "C01"}, {"TANGGAL", "20240305"},
                     {"KET", "RT RETUR"}, {"DEBET", "800"}, {"REALISASI", "T"}},
            gix);
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240301"}, {"FORM", "PIUT+"},
                     {"DEBET", "1000"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"TEMPO", "20240401"},
                     {"CODE_ID", "01"}, {"PAJAK", "FP1"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240310"}, {"FORM", "PIUT-"},
                     {"KREDIT", "300"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"TT", "A000001"},
                     {"KTR", "BG GIRO"}, {"NOMOR", "G-100"}, {"TEMPO", "20240320"}, {"CODE_ID", "01"}});
        add_receipt_header("P", "A000001", "20240310");
    }
    // Opens the invoice and walks its header (number, customer, branch, salesman, company).
    void open_invoice(const std::string& user, const std::string& pw) {
        login(user, pw);
        text("INV-1");
        keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    }
    // A journal line from the "NO. JB" column; with a number, Enter in the last column
    // adds the next line.
    void jline(const std::string& date, const std::string& amount, const std::string& ket,
               const std::string& nomor) {
        keys({key::Right});
        text(date);
        keys({key::Enter});  // the debit cannot be edited: on to the credit
        text(amount);
        keys({key::Enter});
        text(ket);
        keys({key::Enter});
        if (!nomor.empty()) {
            text(nomor);
            keys({key::Enter});
        }
    }
    std::vector<Rec> journal_rows() {
        std::vector<Rec> v;
        for (auto& r : live("PIUTANG"))
            if (r["FORM"] == "PIUT0") v.push_back(r);
        return v;
    }
    std::vector<Rec> register_uses() {
        std::vector<Rec> v;
        for (auto& r : live("GIRO"))
            if (r["FORM"] == "GIRO0" || r["FORM"] == "RETR0") v.push_back(r);
        return v;
    }
    std::string setup_value(const std::string& k) {
        for (auto& r : live("SETUP"))
            if (r["SETUP"] == k) return r["KET"];
        return "<none>";
    }
};

TEST_F(Pt2Test, JournalLinesWriteTheirRegisterRowsAndRaiseTheCounter) {
    open_invoice("ADM", "adm");
    keys({key::Tab});
    jline("11032024", "100", "rt retur", "R-001");
    jline("11032024", "50", "db diskon", "V-01");
    jline("12032024", "25", "bg giro", "G-100");
    jline("12032024", "10", "cs tunai", "");  // a cash line without a number
    keys({key::F10, 'Y', key::Esc});
    ledger::PT2();
    EXPECT_FALSE(vs.term->exhausted());

    auto j = journal_rows();
    ASSERT_EQ(j.size(), 4u);
    for (const auto& r : j) {
        EXPECT_EQ(r["TT"], "DB00042");  // the counter DB00041 plus one
        EXPECT_EQ(r["DEBET"], "0.00");
        EXPECT_EQ(r["RELASI"], "C01");
        EXPECT_EQ(r["KDCB"], "P");
        EXPECT_EQ(r["OPERATOR"], "ADM");
        EXPECT_EQ(r["CECKING"], "20240315");
    }
    EXPECT_EQ(j[0]["KTR"], "RT RETUR");
    EXPECT_EQ(j[0]["KREDIT"], "100.00");
    EXPECT_EQ(j[0]["NOMOR"], "R-001");
    EXPECT_EQ(j[3]["NOMOR"], "");

    auto g = register_uses();
    ASSERT_EQ(g.size(), 3u);
    struct Want {
        const char* form;
        const char* nomor;
        const char* kredit;
    };
    const Want want[] = {{"RETR0", "R-001", "100.00"}, {"GIRO0", "V-01", "50.00"}, {"GIRO0", "G-100", "25.00"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g[i]["FORM"], want[i].form);
        EXPECT_EQ(g[i]["NOMOR"], want[i].nomor);
        EXPECT_EQ(g[i]["KREDIT"], want[i].kredit);
        EXPECT_EQ(g[i]["KDCB"], "P");
        EXPECT_EQ(g[i]["TT"], "DB00042");
        EXPECT_EQ(g[i]["JURNAL"], "INV-1");
        EXPECT_EQ(g[i]["RELASI"], "C01");
        EXPECT_EQ(g[i]["AUDIT"], "20240315");
    }
    EXPECT_EQ(g[0]["TANGGAL"], "20240311");
    EXPECT_EQ(g[0]["TG_TERIMA"], "20240311");
    EXPECT_EQ(setup_value("NTDBP"), "DB00042");
}

// A receipt entered but not yet printed holds DB00042 without any ledger row: the
// journal moves past it instead of sharing its branch and number.
TEST_F(Pt2Test, JournalNumberSkipsANumberAnUnprintedReceiptHolds) {
    add_receipt_header("P", "DB00042", "20240311");
    open_invoice("ADM", "adm");
    keys({key::Tab});
    jline("11032024", "10", "cs tunai", "");
    keys({key::F10, 'Y', key::Esc});
    ledger::PT2();
    const auto j = journal_rows();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0]["TT"], "DB00043");
    EXPECT_EQ(setup_value("NTDBP"), "DB00043");
}

// Two workstations add a journal to two invoices of one branch, both offered DB00042,
// and save at the same instant: two journal numbers, and the one that moved is told.
TEST_F(Pt2Test, TwoWorkstationsSavingJournalsAtOnceGetDistinctNumbers) {
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-2"}, {"TANGGAL", "20240301"}, {"FORM", "PIUT+"},
                 {"DEBET", "2000"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"TEMPO", "20240401"},
                 {"CODE_ID", "01"}});
    const char* notas[] = {"INV-1", "INV-2"};
    const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
        meet_at_save_question(together);
        login("ADM", "adm");
        text(notas[i]);
        keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
        keys({key::Tab});
        jline("11032024", "10", "cs tunai", "");
        keys({key::F10, 'Y'});
        ledger::PT2();  // the keys run out: Esc leaves
        return save_told();
    });
    EXPECT_EQ(testsupport::told_moved(codes), 1);
    std::set<std::string> journals;
    for (const auto& r : journal_rows()) journals.insert(r["TT"] + "|" + r["NOTA"]);
    ASSERT_EQ(journals.size(), 2u);
    std::set<std::string> numbers, notes;
    for (const auto& j : journals) {
        numbers.insert(j.substr(0, 7));
        notes.insert(j.substr(8));
    }
    EXPECT_EQ(numbers, (std::set<std::string>{"DB00042", "DB00043"}));
    EXPECT_EQ(notes, (std::set<std::string>{"INV-1", "INV-2"}));
    EXPECT_EQ(setup_value("NTDBP"), "DB00043");
}

TEST_F(Pt2Test, RemovingAJournalLineRemovesItsRegisterRowAndResavingAppendsNothing) {
    open_invoice("ADM", "adm");
    keys({key::Tab});
    jline("11032024", "100", "rt retur", "R-001");
    jline("12032024", "25", "bg giro", "G-100");
    keys({key::F10, 'Y', key::Esc});
    ledger::PT2();
    ASSERT_EQ(register_uses().size(), 2u);
    const std::size_t giro_rows = rows("GIRO").size(), ledger_rows = rows("PIUTANG").size();

    // Saved again unchanged: every row re-used.
    open_invoice("ADM", "adm");
    keys({key::Tab, key::F10, 'Y', key::Esc});
    ledger::PT2();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(rows("GIRO").size(), giro_rows);
    EXPECT_EQ(rows("PIUTANG").size(), ledger_rows);
    EXPECT_EQ(register_uses().size(), 2u);
    EXPECT_EQ(journal_rows().size(), 2u);

    // The return line removed: its journal row and its register row go.
    open_invoice("ADM", "adm");
    keys({key::Tab, key::Del, key::F10, 'Y', key::Esc});
    ledger::PT2();
    EXPECT_FALSE(vs.term->exhausted());
    auto j = journal_rows();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0]["NOMOR"], "G-100");
    auto g = register_uses();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0]["FORM"], "GIRO0");
    EXPECT_EQ(g[0]["NOMOR"], "G-100");
    EXPECT_EQ(rows("GIRO").size(), giro_rows);

    // A line added later to the same journal re-uses the deleted register row (the new
    // line is offered the next number, DB00043, and takes DB00042 instead).
    open_invoice("ADM", "adm");
    keys({key::Tab, key::Down});
    text("DB00042");  // fills the number and moves on to the date
    keys({key::Left});
    jline("13032024", "40", "rt retur", "R-001");
    keys({key::F10, 'Y', key::Esc});
    ledger::PT2();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(register_uses().size(), 2u);
    EXPECT_EQ(rows("GIRO").size(), giro_rows);
    EXPECT_EQ(rows("PIUTANG").size(), ledger_rows);
}

TEST_F(Pt2Test, ANumberMissingFromTheRegisterIsRefused) {
    open_invoice("ADM", "adm");
    keys({key::Tab});
    jline("11032024", "100", "bg giro", "G-999");
    keys({key::Esc});  // the refusal waits for a key
    keys({key::Esc, key::Esc, key::Esc});  // leave the cell, the grid, the upper grid
    keys({key::Esc});
    ledger::PT2();
    EXPECT_TRUE(saw24("Nomor belum didata"));
    EXPECT_TRUE(journal_rows().empty());
}

TEST_F(Pt2Test, WithoutEdpTheJournalGridStaysClosed) {
    open_invoice("CLERK", "clk");
    keys({key::Tab});
    jline("11032024", "100", "rt retur", "R-001");
    keys({key::F10, 'Y', key::Esc});
    ledger::PT2();
    EXPECT_TRUE(journal_rows().empty());
    EXPECT_TRUE(register_uses().empty());
    EXPECT_EQ(setup_value("NTDBP"), "DB00041");
}

TEST_F(Pt2Test, SavingWithAnotherCustomerMovesEveryRowOfTheInvoice) {
    login("ADM", "adm");
    text("INV-1");
    keys({key::Enter});
    text("C02");
    keys({key::Enter, key::Enter, key::Enter, key::Enter});
    keys({key::Tab});
    jline("11032024", "100", "db diskon", "");
    keys({key::F10, 'Y', key::Esc});
    ledger::PT2();
    EXPECT_FALSE(vs.term->exhausted());
    auto all = live("PIUTANG");
    ASSERT_EQ(all.size(), 3u);
    for (const auto& r : all) EXPECT_EQ(r["RELASI"], "C02") << r["FORM"];
    // The payment keeps its receipt's branch and number, and the due date of its giro.
    EXPECT_EQ(all[1]["KDCB"], "P");
    EXPECT_EQ(all[1]["TT"], "A000001");
    EXPECT_EQ(all[1]["TEMPO"], "20240320");
    EXPECT_EQ(all[0]["TEMPO"], "20240401");
    // The posted payment's amount went back to the old customer and was taken from the
    // new one.
    EXPECT_EQ(saldo("C01"), "300.00");
    EXPECT_EQ(saldo("C02"), "-300.00");
}

TEST_F(Pt2Test, WithoutACounterTheFirstNumberIsOne) {
    // Branch J has no counter row.
    login("ADM", "adm");
    text("INV-1");
    keys({key::Enter, key::Enter});
    text("J");
    keys({key::Enter, key::Enter, key::Enter});
    keys({key::Tab});
    jline("11032024", "100", "db diskon", "");
    keys({key::F10, 'Y', key::Esc});
    ledger::PT2();
    auto j = journal_rows();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0]["TT"], "0000001");
    EXPECT_EQ(j[0]["KDCB"], "J");
    EXPECT_EQ(setup_value("NTDBJ"), "0000001");
}

TEST_F(Pt2Test, AltPPrintsTheScreenToThePrinterByteForByte) {
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240311"}, {"FORM", "PIUT0"},
                 {"KREDIT", "100"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"TT", "DB00001"},
                 {"KTR", "DB DISKON"}, {"NOMOR", "V-01"}});
    const std::string out = dir.path() + "/printer.prn";
    shell::set_text_printer(print::Target::file(out));
    open_invoice("CLERK", "clk");  // printing needs no "\EDP"
    keys({key::AltP, key::Esc, key::Esc});
    ledger::PT2();
    shell::set_text_printer(std::nullopt);
    EXPECT_FALSE(vs.term->exhausted());

    std::ifstream in(out, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::stringstream got;
    got << in.rdbuf();
    const std::string rule(97, '-');
    const std::string want =
        "\x12\x1bM"
        "NO. NOTA : INV-1 Cabang : P\r\n"
        "RELASI   : C01\r\n"
        "NAMA     : TOKO SATU\r\n"
        "           JL. SATU 1\r\n"
        "           BANDUNG\r\n"
        "           JAWA BARAT\r\n" +
        rule + "\r\n" +
        "No. Tanggal    NO. TT           Debet         Kredit Keterangan           Tg. Giro   Nomor       \r\n"
        " 1. 01-03-2024               1,000.00           0.00                                             \r\n"
        " 2. 10-03-2024 A000001           0.00         300.00 BG GIRO              20-03-2024 G-100       \r\n"
        " 1. 11-03-2024 DB00001           0.00         100.00 DB DISKON                       V-01        \r\n" +
        rule + "\r\n" +
        "JUMLAH                       1,000.00         400.00         600.00\r\n"
        "\x1bP";
    EXPECT_EQ(got.str(), want);
}

// Figures of a billion and more, too wide for "999,999,999.99", print without their
// separators in the same columns (a negative balance too), never as stars.
TEST_F(Pt2Test, AltPPrintsFiguresTooWideForTheirPictureWithoutSeparators) {
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240312"}, {"FORM", "PIUT+"},
                 {"DEBET", "1234567890.12"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}});
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240313"}, {"FORM", "PIUT0"},
                 {"KREDIT", "2000000000"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"TT", "DB00003"},
                 {"KTR", "DB KOREKSI"}, {"NOMOR", "V-03"}});
    const std::string out = dir.path() + "/printer.prn";
    shell::set_text_printer(print::Target::file(out));
    open_invoice("CLERK", "clk");
    keys({key::AltP, key::Esc, key::Esc});
    ledger::PT2();
    shell::set_text_printer(std::nullopt);

    std::ifstream in(out, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    const std::string text = got.str();
    for (const std::string& want : std::vector<std::string>
         {" 2. 12-03-2024          1234567890.12           0.00 " + std::string(44, ' ') + "\r\n",
          " 1. 13-03-2024 DB00003           0.00  2000000000.00 DB KOREKSI                      V-03        \r\n",
          // 1,000.00 + 1,234,567,890.12 against 300.00 + 2,000,000,000.00
          "JUMLAH                  1234568890.12  2000000300.00  -765431409.88\r\n"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
}

}  // namespace
