// Receipt entry on the virtual screen: a receipt with a giro line and a deduction line,
// the information panel, the save into TT_DTL, TT_HDR and the register, re-saves,
// the column checks and the correction gates.
#include <algorithm>
#include <thread>

#include "receipt_fixture.h"
#include "storage/file.h"
#include "support/race.h"

using namespace ledgertest;

namespace {

class NewTtTest : public ReceiptTest {
protected:
    // Header: branch SBY, the proposed number (or the one given: seven characters fill
    // the field and move on), today.
    void header(const std::string& number = "") {
        text("SBY");
        keys({k::Enter});
        if (!number.empty()) text(number);
        else keys({k::Enter});
        keys({k::Enter});
    }
    // A deduction line on an invoice: code "DB", no giro number or bank, the amount and
    // the line text.
    void deduction(const std::string& nota, const std::string& amount, const std::string& ktr) {
        entry_line(nota.c_str(), "DB", "", amount.c_str(), ktr.c_str());
    }
    // The amount of the first line of a loaded receipt typed over.
    void first_line_amount(const std::string& amount) {
        keys({k::Right, k::Right, k::Right});
        cell(amount);
    }
    // F10 and "Y": the receipt saved.
    void save() {
        keys({k::F10});
        text("Y");
    }
    // Records the screen rows when the script pauses.
    void capture_at_pause() {
        screen::scr().set_idle_hook([this](std::chrono::milliseconds) {
            at_pause.clear();
            for (int r = 0; r < 25; ++r) at_pause.push_back(screen::scr().row_text(r));
            return 0;
        });
    }
    // Every workstation holds at the save's question until all of them got there.
    void hold_at_save_question(const std::function<void()>& together) {
        on_present([this, together] {
            record(*vs.term);
            if (vs.term->text(24).find("Yakin data akan disimpan") != std::string::npos) together();
        });
    }
    // One racing workstation: a new receipt of SBY as offered, one deduction line on the
    // invoice, saved once every workstation reached the save question. What it was told:
    // kToldMoved or kKeptOffered; 9 never asked to save, 12 refused.
    int save_new_receipt_racing(const std::string& nota, int i, const std::function<void()>& together) {
        real_time_slices(std::chrono::milliseconds(5));
        hold_at_save_question(together);
        header();
        deduction(nota, "1000", "WS" + std::to_string(i));
        save();
        ledger::LN();  // the keys run out: Esc leaves
        if (!saw("Yakin data akan disimpan (Y/T)")) return 9;
        if (saw24(std::string(data::kSaveBusy))) return 12;
        return save_told();
    }
    // The branch's receipt counter set to a value, and read back.
    void set_counter(const std::string& value) {
        for (auto& r : setup_rows)
            if (r[0] == "NOTTSBY") r[1] = value;
        write_setup();
    }
    std::string counter() {
        data::BUKAFILE("SETUP", false, 5, "Setup");
        data::SETINDEX("SETUP");
        const std::string v = data::SETUP_VALUE("NOTTSBY");
        data::close_all();
        return v;
    }
    std::string pause_row(int r) const { return at_pause.empty() ? std::string() : at_pause[static_cast<std::size_t>(r)]; }
    std::vector<std::string> at_pause;
};

TEST_F(NewTtTest, GiroLineAndDeductionLineAreSavedWithTheirRegisterRowAndResavesDoNotGrow) {
    capture_at_pause();
    header();
    // The second line comes as a copy of the first: invoice kept, code changed; the
    // discount keeps neither the giro's number nor its due date.
    giro_and_discount_lines();
    // Back on the first line to look at the panel.
    keys({k::Up, k::Up});
    pause(std::chrono::milliseconds(200));
    save();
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
    // Giro left: 500,000 less another receipt's 100,000, the journal's 1,000 and this line.
    EXPECT_NE(pause_row(21).find("     99,000.00"), std::string::npos) << pause_row(21);
    EXPECT_NE(pause_row(22).find("    450,000.00"), std::string::npos) << pause_row(22);  // paid
    EXPECT_NE(pause_row(22).find("    550,000.00"), std::string::npos) << pause_row(22);  // balance
    EXPECT_NE(pause_row(16).find("350,000.00"), std::string::npos) << pause_row(16);

    EXPECT_EQ(rows_of("TT_DTL", {"KDCB", "TT", "CODE_ID", "NOTA", "ID", "KTR", "NOMOR", "GIRO", "KREDIT", "URUT"}),
              (std::vector<std::string>{"SBY|S000042|A01|INV001|BS|GIRO BCA|BG001|20240310|300000.00|1",
                                        "SBY|S000042|A01|INV001|DB|DISKON|||50000.00|2"}));
    EXPECT_EQ(rows_of("TT_HDR", {"KDCB", "TT", "TANGGAL", "CECKING", "OPERATOR", "CETAK"}),
              (std::vector<std::string>{"SBY|S000042|20240315|20240315|KASIR|F"}));
    auto giro_rows = rows_of("GIRO", {"FORM", "NOMOR", "KDCB", "TT", "RELASI", "TANGGAL", "TG_TERIMA", "KET", "KREDIT",
                                      "AUDIT", "CODE_ID", "JURNAL", "OPERATOR"});
    ASSERT_EQ(giro_rows.size(), 13u);
    EXPECT_EQ(giro_rows[11], "GIRO0|BG001|SBY|S000042|C001|20240312|20240312|JURNAL|1000.00||A01||");
    EXPECT_EQ(giro_rows[12],
              "GIRO-|BG001|SBY|S000042|C001|20240315|20240315|GIRO BCA|300000.00|20240315|A01|INV001|KASIR");
    // The counter holds the number saved; the ledger is not touched.
    data::BUKAFILE("SETUP", false, 5, "Setup");
    data::SETINDEX("SETUP");
    EXPECT_EQ(data::SETUP_VALUE("NOTTSBY"), "S000042");
    data::close_all();
    EXPECT_EQ(reccount("PIUTANG"), 7u);

    // Saving the same receipt twice more leaves the physical counts as they are.
    const auto dtl = reccount("TT_DTL"), reg = reccount("GIRO"), hdr = reccount("TT_HDR");
    for (int i = 0; i < 2; ++i) {
        clear();
        header("S000042");
        save();
        keys({k::Esc});
        ledger::LN();
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(saw("Yakin data akan disimpan (Y/T)"));
    }
    EXPECT_EQ(reccount("TT_DTL"), dtl);
    EXPECT_EQ(reccount("GIRO"), reg);
    EXPECT_EQ(reccount("TT_HDR"), hdr);
    EXPECT_EQ(rows_of("TT_DTL", {"NOTA", "ID", "KREDIT"}),
              (std::vector<std::string>{"INV001|BS|300000.00", "INV001|DB|50000.00"}));
    EXPECT_EQ(rows_of("GIRO", {"FORM", "NOMOR", "TT", "KREDIT"}).back(), "GIRO-|BG001|S000042|300000.00");
}

// Another workstation saves the offered number while this one is still entering: the
// receipt moves on to the next free number and says so; nothing is written over.
TEST_F(NewTtTest, AnOfferedNumberTakenMeanwhileMovesToTheNextFreeNumber) {
    bool raised = false;
    screen::scr().set_idle_hook([&](std::chrono::milliseconds) {
        if (raised) return 0;
        raised = true;
        storage::Workspace other;  // the other workstation's own open of SETUP
        auto& a = other.use(data + "SETUP.DBF", "S");
        a.set_index(data + "SETUP.NTX");
        EXPECT_TRUE(a.seek("NOTTSBY"));
        a.lock_record();
        a.put("KET", "S000042");
        a.unlock_record();
        // ... and writes its receipt S000042.
        auto& h = other.use(data + "TT_HDR.DBF", "H");
        h.set_index(data + "TT_HDR1.NTX");
        h.set_index(data + "TT_HDR2.NTX");
        h.set_order(1);
        h.append_blank();
        h.put("KDCB", std::string("SBY"));
        h.put("TT", std::string("S000042"));
        h.flush();
        auto& d = other.use(data + "TT_DTL.DBF", "D");
        for (const char* ix : {"TT_DTL1.NTX", "TT_DTL2.NTX", "TT_DTL3.NTX"}) d.set_index(data + ix);
        d.set_order(1);
        d.append_blank();
        d.put("KDCB", std::string("SBY"));
        d.put("TT", std::string("S000042"));
        d.put("NOTA", std::string("INV002"));
        d.put("ID", std::string("CS"));
        d.put("KREDIT", storage::Decimal(700000, 2));
        d.flush();
        return 0;
    });
    header();  // S000042 is offered
    deduction("INV001", "50000", "DISKON");
    pause(std::chrono::milliseconds(200));
    save();
    keys({k::Enter});  // the message about the number
    keys({k::Esc});
    ledger::LN();
    EXPECT_TRUE(raised);
    EXPECT_TRUE(saw("Nomor S000042 sudah dipakai, disimpan dengan nomor S000043"));
    EXPECT_EQ(rows_of("TT_HDR", {"KDCB", "TT"}), (std::vector<std::string>{"SBY|S000042", "SBY|S000043"}));
    EXPECT_EQ(rows_of("TT_DTL", {"TT", "NOTA", "ID", "KREDIT"}),
              (std::vector<std::string>{"S000042|INV002|CS|7000.00", "S000043|INV001|DB|50000.00"}));
    data::BUKAFILE("SETUP", false, 5, "Setup");
    data::SETINDEX("SETUP");
    EXPECT_EQ(data::SETUP_VALUE("NOTTSBY"), "S000043");
    data::close_all();
}

struct Refusal {
    const char* name;
    std::vector<std::string> before;  // cells typed before (Enter after each but two-letter codes)
    std::string input;                // the refused cell
    std::string message;              // row 24 or alert text; empty: refused without a message
    bool alert;
};

class RefusalTest : public NewTtTest, public ::testing::WithParamInterface<Refusal> {
public:
    // A cell: two-letter codes end it by themselves; an empty one is opened and taken.
    void type(const std::string& c) {
        if (c.empty()) keys({k::Enter});
        text(c);
        if (c.size() != 2) keys({k::Enter});
    }
};

TEST_P(RefusalTest, ColumnCheckRefusesWithItsMessage) {
    const Refusal& c = GetParam();
    capture_at_pause();
    header();
    for (const auto& b : c.before) type(b);
    type(c.input);
    pause(std::chrono::milliseconds(200));
    // The message's key (or the alert's Enter), then the cell, the grid and the header.
    keys({c.alert ? k::Enter : k::Esc, k::Esc, k::Esc, k::Esc});
    ledger::LN();
    EXPECT_FALSE(vs.term->exhausted());
    if (c.message.empty()) {
        for (const auto& r : shown24) EXPECT_EQ(trimmed(r), "") << r;
        // Still editing the cell: the refused code stays in view on the first line.
        EXPECT_EQ(pause_row(7).substr(23, 2), c.input);
    } else if (c.alert) {
        EXPECT_TRUE(saw(c.message)) << c.message;
        for (const auto& r : shown24) EXPECT_EQ(r.find(c.message), std::string::npos);
    } else {
        EXPECT_EQ(trimmed(pause_row(24)), c.message);
    }
    EXPECT_TRUE(rows_of("TT_DTL", {"NOTA"}).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Columns, RefusalTest,
    ::testing::Values(
        Refusal{"InvoiceAfterReceipt", {}, "INV004", "Tanggal Nota 20-03-2024 > dari tanggal TT 15-03-2024", false},
        Refusal{"AbnormalInvoice", {}, "INV003", "Piutang Tidak Normal ( PIUTP ), tidak boleh dilunaskan", false},
        Refusal{"OtherBranch", {}, "INV005", "kode cabang tidak sama", false},
        Refusal{"UnknownCode", {"INV001"}, "ZZ", "", false},
        Refusal{"CodeForOtherTypes", {"INV001"}, "DK", "Tipe SURAT JALAN tidak sesuai", false},
        Refusal{"NumberMissing", {"INV001", "BS"}, "", "Kolom Nomor ini harus diisi", false},
        Refusal{"NumberUnknown", {"INV001", "BS"}, "XX999", "Nomor belum didata", false},
        Refusal{"NumberInactive", {"INV001", "BS"}, "BG002", "Nomor BG002 ini tidak aktif", false},
        Refusal{"ReturnNoteForGiroCode", {"INV001", "BS"}, "RB001", "bukan untuk BS / BL", true},
        Refusal{"GiroForCashCode", {"INV001", "CS"}, "BG001", "bukan untuk CASH", true},
        Refusal{"CashForTransferCode", {"INV001", "BT"}, "CS001", "bukan untuk BT / BC", true},
        Refusal{"GiroForReturnCode", {"INV001", "RB"}, "BG001", "bukan retur", false},
        Refusal{"GiroOfAnotherCustomer", {"INV001", "BS"}, "BG004", "relasi C001 tidak termasuk dalam kelompok", false},
        Refusal{"ReturnOfAnotherCustomer", {"INV001", "RB"}, "RB002", "relasi tidak sesuaiC002 C001", false},
        Refusal{"GiroDueAfterReceipt", {"INV001", "BS"}, "BG003", "Tanggal TT harus >= tanggal Jatuh Tempo BG", false},
        Refusal{"AboveGiroRemainder", {"INV001", "BS", "BG001"}, "500000", "Sisa nilai tinggal 399,000.00", false},
        Refusal{"AbovePercentCeiling", {"INV001", "DB", ""}, "150000", "Maximal nilai DB 100,000.00", false},
        Refusal{"AboveValueCeiling", {"INV001", "DM", ""}, "6000", "Maximal nilai DM 5,000.00", false}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST_F(NewTtTest, AGiroOfAGroupMemberOrWithASplitForTheCustomerIsTaken) {
    header();
    // BG005 belongs to C003, in C001's group; BG006 has a split row for C002.
    for (const char* c : {"INV001", "BS", "BG005", "1000", "A", "INV002"}) {
        text(c);
        if (std::string(c) != "BS") keys({k::Enter});
    }
    keys({k::Enter, k::Enter});  // code BS copied: open and accept
    for (const char* c : {"BG006", "2000", "B"}) {
        text(c);
        keys({k::Enter});
    }
    save();
    keys({k::Esc});
    ledger::LN();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(rows_of("TT_DTL", {"NOTA", "ID", "NOMOR", "KREDIT"}),
              (std::vector<std::string>{"INV001|BS|BG005|1000.00", "INV002|BS|BG006|2000.00"}));
    EXPECT_EQ(rows_of("GIRO", {"FORM", "NOMOR", "RELASI", "JURNAL"}).back(), "GIRO-|BG006|C002|INV002");
}

TEST_F(NewTtTest, LineLimitPerReceipt) {
    setup_rows.push_back({"MAXITT", "1"});
    write_setup();
    header();
    for (const char* c : {"INV001", "BS", "BG001", "1000", "A"}) {
        text(c);
        if (std::string(c) != "BS") keys({k::Enter});
    }
    // The copied second line takes an amount (one line with an amount so far).
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});
    text("2000");
    keys({k::Enter});
    text("B");
    keys({k::Enter});
    // The third line: every cell check now counts two lines with amounts.
    keys({k::Enter, k::Enter, k::Esc, k::Esc, k::F10, k::Esc, k::Esc, k::Esc});
    ledger::LN();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("jumlah tt per nomor hanya    1"));
    EXPECT_TRUE(saw("maximal baris per nomor TT adalah :    1"));
    EXPECT_FALSE(saw("Yakin data akan disimpan (Y/T)"));
    EXPECT_TRUE(rows_of("TT_DTL", {"NOTA"}).empty());
}

// TT_HDR rows: KDCB TT TANGGAL CECKING OPERATOR CETAK
class GateTest : public NewTtTest {
protected:
    void SetUp() override {
        NewTtTest::SetUp();
        table(books::tt_hdr_layout(), {{"SBY", "S000010", "20240310", "20240310", "KASIR", "T"},
                                      {"SBY", "S000050", "20240312", "20240312", "KASIR", "T"},
                                      {"SBY", "S000060", "20240220", "20240220", "KASIR", "F"},
                                      {"SBY", "S000070", "20240301", "20240225", "KASIR", "F"},
                                      {"SBY", "S000080", "20240505", "20240314", "KASIR", "F"},
                                      {"SBY", "S000090", "20240314", "20240314", "KASIR", "F"}});
        table(books::tt_dtl_layout(), {{"SBY", "S000010", "A01", "INV001", "CS", "TUNAI", "CS001", "20240310", "100000", "  1"},
                                      {"SBY", "S000090", "A01", "INV001", "DB", "DISKON", "", "", "7000", "  1"}});
    }
    // Types the receipt number; a refusal's message is answered, and the entry left.
    void open(const std::string& number, bool refused) {
        text("SBY");
        keys({k::Enter});
        text(number);
        pause(std::chrono::milliseconds(200));
        if (refused) keys({k::Esc});
        keys({k::Esc});
        ledger::LN();
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(vs.term->script_empty()) << number;
    }
};

TEST_F(GateTest, CorrectionGates) {
    struct Case {
        const char* number;
        const char* level;
        const char* codes;
        const char* message;  // nullptr: the receipt opens
    };
    const std::vector<Case> cases = {
        {"S000010", "9", "M", "TT S000010 Sudah pernah dibuat : 10-03-2024"},
        {"S000010", "7", "M\\ACC", "TT sudah dicetak tidak boleh dikoreksi"},
        {"S000010", "8", "M\\ACC", nullptr},
        {"S000050", "7", "M", "TT sudah dicetak tidak boleh dikoreksi"},
        {"S000050", "8", "M", nullptr},
        {"S000060", "5", "M", "Periode : PEBRUARI 2024 sudah tutup buku, tidak boleh diralat"},
        {"S000060", "5", "M\\EDP", nullptr},
        {"S000070", "5", "M", "batas waktu koreksi TT maximal 30 hari"},
        {"S000080", "5", "M", "Lakukan tutup buku Periode : MARET 2024 dulu..."},
        {"S000090", "5", "M", nullptr},
        {"S000042", "5", "M", nullptr},  // a new receipt; an invoice row with this number is no posting
    };
    for (const auto& c : cases) {
        data::g().MLEVEL = c.level;
        std::string codes = c.codes;
        data::g().PROGKODE = codes;
        data::g().MKODEP = data::pad(codes, 50);
        shown24.clear();
        clear();
        capture_at_pause();
        open(c.number, c.message != nullptr);
        if (c.message) {
            EXPECT_EQ(trimmed(pause_row(24)), c.message) << c.number << " " << c.level << " " << c.codes;
        } else {
            EXPECT_EQ(trimmed(pause_row(24)), "") << c.number << " " << c.level << " " << c.codes;
            EXPECT_NE(pause_row(3).find(c.number), std::string::npos);
        }
    }
    // An opened receipt shows its lines and its own date.
    data::g().MLEVEL = "5";
    data::g().PROGKODE = "M";
    capture_at_pause();
    text("SBY");
    keys({k::Enter});
    text("S000090");
    keys({k::Enter});
    pause(std::chrono::milliseconds(200));
    keys({k::Esc, k::Esc});
    ledger::LN();
    EXPECT_NE(pause_row(3).find("14-03-2024"), std::string::npos) << pause_row(3);
    EXPECT_NE(pause_row(7).find("INV001"), std::string::npos) << pause_row(7);
    EXPECT_NE(pause_row(7).find("7,000.00"), std::string::npos) << pause_row(7);
}

TEST_F(NewTtTest, ReturnTransferAndDiscountLinesThenALineDeletedAndAddedAgain) {
    header();
    entry_line("INV001", "RB", "RB001", "100000", "R");
    entry_line("INV001", "BT", "TR001", "200000", "T");
    entry_line("INV001", "DB", "", "10000", "D");
    save();
    keys({k::Esc});
    ledger::LN();
    ASSERT_FALSE(vs.term->exhausted());
    EXPECT_EQ(rows_of("TT_DTL", {"ID", "NOMOR", "KREDIT", "URUT"}),
              (std::vector<std::string>{"RB|RB001|100000.00|1", "BT|TR001|200000.00|2", "DB||10000.00|3"}));
    auto reg = rows_of("GIRO", {"FORM", "NOMOR", "TT", "KREDIT"});
    ASSERT_EQ(reg.size(), 14u);
    EXPECT_EQ(reg[12], "RETR-|RB001|S000042|100000.00");
    EXPECT_EQ(reg[13], "GIRO-|TR001|S000042|200000.00");
    const auto dtl_n = reccount("TT_DTL"), giro_n = reccount("GIRO");

    // The return line deleted: one receipt line and one register row fewer.
    header("S000042");
    keys({k::Del, k::F10});
    text("Y");
    keys({k::Esc});
    ledger::LN();
    ASSERT_FALSE(vs.term->exhausted());
    EXPECT_EQ(rows_of("TT_DTL", {"ID", "NOMOR", "KREDIT", "URUT"}),
              (std::vector<std::string>{"BT|TR001|200000.00|1", "DB||10000.00|2"}));
    EXPECT_EQ(rows_of("GIRO", {"FORM", "NOMOR", "TT", "KREDIT"}).back(), "GIRO-|TR001|S000042|200000.00");
    EXPECT_EQ(rows_of("GIRO", {"FORM"}).size(), 13u);
    EXPECT_EQ(rows_of("GIRO", {"FORM"}, true).back(), "*GIRO-");

    // Added again, on the blank line at the end: the deleted rows are used again. The
    // transfer goes up to the giro's whole value (its own earlier use does not count).
    header("S000042");
    keys({k::End});
    entry_line("INV001", "RB", "RB001", "100000", "R");
    keys({k::Home, k::Right, k::Right, k::Right});
    text("300000");
    keys({k::Enter, k::F10});
    text("Y");
    keys({k::Esc});
    ledger::LN();
    ASSERT_FALSE(vs.term->exhausted());
    EXPECT_EQ(rows_of("TT_DTL", {"ID", "NOMOR", "KREDIT", "URUT"}),
              (std::vector<std::string>{"BT|TR001|300000.00|1", "DB||10000.00|2", "RB|RB001|100000.00|3"}));
    EXPECT_EQ(reccount("TT_DTL"), dtl_n);
    EXPECT_EQ(reccount("GIRO"), giro_n);
    reg = rows_of("GIRO", {"FORM", "NOMOR", "TT", "KREDIT"});
    EXPECT_EQ(reg[12], "GIRO-|TR001|S000042|300000.00");
    EXPECT_EQ(reg[13], "RETR-|RB001|S000042|100000.00");
    // The reversing journal's row under the same branch and number is untouched.
    EXPECT_EQ(reg[11], "GIRO0|BG001|S000042|1000.00");
}

TEST_F(NewTtTest, TwoLinesOnOneGiroMayNotPassItsRemainder) {
    header();
    for (const char* c : {"INV001", "BS", "BG001", "300000", "A"}) {
        text(c);
        if (std::string(c) != "BS") keys({k::Enter});
    }
    // The copied line: same giro, 150,000 of the 99,000 left.
    keys({k::Right, k::Right, k::Right});
    text("150000");
    keys({k::Enter});
    pause(std::chrono::milliseconds(100));
    keys({k::Esc, k::Esc, k::Esc, k::Esc});
    ledger::LN();
    EXPECT_TRUE(saw("Sisa nilai tinggal 99,000.00"));
}

TEST_F(NewTtTest, AReceiptLeftWithoutAmountsKeepsItsHeader) {
    header();
    for (const char* c : {"INV001", "DB", "", "1000", "A"}) {
        if (!*c) keys({k::Enter});
        text(c);
        if (std::string(c) != "DB") keys({k::Enter});
    }
    save();
    keys({k::Esc});
    ledger::LN();
    ASSERT_EQ(rows_of("TT_HDR", {"TT"}), std::vector<std::string>{"S000042"});
    header("S000042");
    keys({k::Del, k::F10});
    text("Y");
    keys({k::Esc});
    ledger::LN();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(rows_of("TT_DTL", {"TT"}).empty());
    EXPECT_EQ(rows_of("TT_HDR", {"KDCB", "TT", "TANGGAL"}), std::vector<std::string>{"SBY|S000042|20240315"});
    // A new receipt saved without amounts writes nothing at all, nor takes a number.
    header("S000043");
    save();
    keys({k::Esc});
    ledger::LN();
    EXPECT_EQ(rows_of("TT_HDR", {"TT"}), std::vector<std::string>{"S000042"});
    EXPECT_EQ(reccount("TT_HDR"), 1u);
    data::BUKAFILE("SETUP", false, 5, "Setup");
    data::SETINDEX("SETUP");
    EXPECT_EQ(data::SETUP_VALUE("NOTTSBY"), "S000042");
    data::close_all();
}

// A number the clerk types for a new receipt is kept when it is free, below the counter
// too; a loaded receipt is saved as a correction under its own number.
TEST_F(NewTtTest, ATypedFreeNumberIsKeptAndALoadedReceiptStaysItself) {
    header("S000030");
    deduction("INV001", "1000", "GAP");
    save();
    header("S000030");  // loaded again: a correction of its amount
    first_line_amount("2000");
    save();
    keys({k::Esc});
    ledger::LN();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_FALSE(saw("sudah dipakai"));
    EXPECT_EQ(rows_of("TT_HDR", {"TT"}), std::vector<std::string>{"S000030"});
    EXPECT_EQ(rows_of("TT_DTL", {"TT", "NOTA", "KREDIT"}), std::vector<std::string>{"S000030|INV001|2000.00"});
    data::BUKAFILE("SETUP", false, 5, "Setup");
    data::SETINDEX("SETUP");
    EXPECT_EQ(data::SETUP_VALUE("NOTTSBY"), "S000041");  // a lower number never lowers it
    data::close_all();
}

// A short number typed by hand is read as the counter reads it (S9 is number 9): the
// counter S000200 stays, and the next receipt is offered S000201.
TEST_F(NewTtTest, AShortTypedNumberNeverSendsTheCounterBack) {
    set_counter("S000200");
    capture_at_pause();
    text("SBY");
    keys({k::Enter});
    text("S9     ");  // over the number offered
    keys({k::Enter});
    deduction("INV001", "1000", "PENDEK");
    save();
    text("SBY");  // a fresh header: the next number offered
    keys({k::Enter});
    pause(std::chrono::milliseconds(200));
    keys({k::Esc, k::Esc});
    ledger::LN();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(rows_of("TT_HDR", {"TT"}), std::vector<std::string>{"S9"});
    EXPECT_EQ(counter(), "S000200");
    EXPECT_NE(pause_row(3).find("S000201"), std::string::npos) << pause_row(3);
}

// Three workstations save at the same instant: one under S8 typed by hand, two under the
// numbers offered (S000201, S000202). The counter ends on the highest.
TEST_F(NewTtTest, AShortTypedNumberSavedAmongOfferedOnesLeavesTheCounterOnTheHighest) {
    set_counter("S000200");
    const char* notas[] = {"INV001", "INV002", "S000042"};
    const auto codes = testsupport::race(3, [&](int i, const std::function<void()>& together) {
        if (i > 0) return save_new_receipt_racing(notas[i], i, together);
        real_time_slices(std::chrono::milliseconds(5));
        hold_at_save_question(together);
        text("SBY");
        keys({k::Enter});
        text("S8     ");
        keys({k::Enter});
        deduction(notas[i], "1000", "WS0");
        save();
        ledger::LN();
        return save_told();
    });
    for (int c : codes) EXPECT_TRUE(c == testsupport::kKeptOffered || c == testsupport::kToldMoved) << c;
    auto headers = rows_of("TT_HDR", {"TT"});
    std::sort(headers.begin(), headers.end());
    EXPECT_EQ(headers, (std::vector<std::string>{"S000201", "S000202", "S8"}));
    EXPECT_EQ(counter(), "S000202");
}

// An amount above the transfer's remainder is refused, and the cell shows what the line
// holds (nothing) while the message waits, after the message, and once the cell is left:
// never the refused figure, half typed or whole, beside a total without it.
TEST_F(NewTtTest, ARefusedAmountIsNeverShownAsTheLines) {
    std::vector<std::vector<std::string>> snaps;
    screen::scr().set_idle_hook([&](std::chrono::milliseconds) {
        snaps.emplace_back();
        for (int r = 0; r < 25; ++r) snaps.back().push_back(screen::scr().row_text(r));
        return 0;
    });
    header();
    entry_line("INV001", "BT", "TR001", "300000", "A");  // the whole transfer
    // The copied line below: same transfer, nothing left on it.
    keys({k::Right, k::Right, k::Right});
    text("1000000");
    keys({k::Enter});
    pause(std::chrono::milliseconds(200));  // the message waits
    keys({k::Esc});
    pause(std::chrono::milliseconds(200));  // back in the cell
    keys({k::Esc});
    pause(std::chrono::milliseconds(200));  // the cell left
    keys({k::Esc, k::Esc});
    ledger::LN();
    EXPECT_FALSE(vs.term->exhausted());
    ASSERT_EQ(snaps.size(), 3u);
    EXPECT_NE(snaps[0][24].find("Sisa nilai tinggal 0.00"), std::string::npos) << snaps[0][24];
    for (std::size_t i = 0; i < snaps.size(); ++i) {
        const auto& rows = snaps[i];
        std::string second;  // the grid row of line 2
        for (int r = 6; r <= 15; ++r)
            if (rows[static_cast<std::size_t>(r)].compare(1, 3, "  2") == 0) second = rows[static_cast<std::size_t>(r)];
        ASSERT_FALSE(second.empty()) << i;
        EXPECT_EQ(second.find("1,000,000"), std::string::npos) << i << ": " << second;
        EXPECT_NE(second.find("TR001"), std::string::npos) << i << ": " << second;
        EXPECT_NE(rows[16].find("300,000.00"), std::string::npos) << i << ": " << rows[16];
        std::string cell = second.substr(second.find("TR001") + 17, 18);
        EXPECT_EQ(data::trim(cell), "0.00") << i << ": " << second;
    }
}

// Two workstations type the same free number below the counter for a new receipt and
// save at the same instant: one receipt keeps it, the other moves on and is told.
TEST_F(NewTtTest, TwoWorkstationsTypingOneFreeNumberAtOnceKeepBothReceipts) {
    const char* notas[] = {"INV001", "INV002"};
    const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
        real_time_slices(std::chrono::milliseconds(5));
        hold_at_save_question(together);
        // Slow writes of the receipt tables keep the first save busy while the second
        // one takes its number.
        storage::set_write_fault_hook([](const std::string& path, std::size_t n) {
            if (path.find("TT_") != std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return n;
        });
        header("S000030");
        deduction(notas[i], "1000", "WS" + std::to_string(i));
        save();
        ledger::LN();  // the keys run out: Esc leaves
        return save_told();
    });
    EXPECT_EQ(testsupport::told_moved(codes), 1);
    auto headers = rows_of("TT_HDR", {"TT"});
    std::sort(headers.begin(), headers.end());
    EXPECT_EQ(headers, (std::vector<std::string>{"S000030", "S000042"}));
    auto lines = rows_of("TT_DTL", {"TT", "NOTA"});
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 8), "S000030|");
    EXPECT_EQ(lines[1].substr(0, 8), "S000042|");
    EXPECT_NE(lines[0].substr(8), lines[1].substr(8));
}

// A used-up counter offers no number, but the branch still opens the receipts it has.
TEST_F(NewTtTest, AUsedUpCounterStillLetsAReceiptBeCorrected) {
    header("S000020");
    deduction("INV001", "1000", "A");
    save();
    keys({k::Esc});
    ledger::LN();
    ASSERT_EQ(rows_of("TT_DTL", {"TT", "KREDIT"}), std::vector<std::string>{"S000020|1000.00"});
    for (auto& r : setup_rows)
        if (r[0] == "NOTTSBY") r[1] = "S999999";
    write_setup();
    text("SBY");
    keys({k::Enter, k::Enter});  // the branch, then the counter's message
    text("S000020");
    keys({k::Enter});
    first_line_amount("2000");
    save();
    keys({k::Esc});
    ledger::LN();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Setup Nomerator NOTTSBY sudah habis, Hubungi Admin"));
    EXPECT_EQ(rows_of("TT_DTL", {"TT", "KREDIT"}), std::vector<std::string>{"S000020|2000.00"});
}

// Three workstations open a new receipt of one branch, are all offered S000042, each
// enter a line on another invoice and save at the same instant: three receipts under
// three numbers, each with its own line, and the two that moved are told.
TEST_F(NewTtTest, ThreeWorkstationsSavingNewReceiptsAtOnceKeepEveryReceipt) {
    const char* notas[] = {"INV001", "INV002", "S000042"};
    const auto codes = testsupport::race(3, [&](int i, const std::function<void()>& together) {
        return save_new_receipt_racing(notas[i], i, together);
    });
    for (int c : codes) EXPECT_TRUE(c == testsupport::kKeptOffered || c == testsupport::kToldMoved) << c;
    EXPECT_EQ(testsupport::told_moved(codes), 2);
    auto headers = rows_of("TT_HDR", {"KDCB", "TT"});
    std::sort(headers.begin(), headers.end());
    EXPECT_EQ(headers, (std::vector<std::string>{"SBY|S000042", "SBY|S000043", "SBY|S000044"}));
    // One line a receipt, under its own number, and every workstation's line kept.
    const auto lines = rows_of("TT_DTL", {"TT", "NOTA", "KTR", "KREDIT"});
    ASSERT_EQ(lines.size(), 3u);
    std::set<std::string> numbers, texts;
    for (const auto& l : lines) {
        numbers.insert(l.substr(0, 7));
        texts.insert(l.substr(l.find("|WS"), 4));
    }
    EXPECT_EQ(numbers, (std::set<std::string>{"S000042", "S000043", "S000044"}));
    EXPECT_EQ(texts, (std::set<std::string>{"|WS0", "|WS1", "|WS2"}));
    data::BUKAFILE("SETUP", false, 5, "Setup");
    data::SETINDEX("SETUP");
    EXPECT_EQ(data::SETUP_VALUE("NOTTSBY"), "S000044");
    data::close_all();
}

// Two and then three workstations use one giro with 150,000 left, 100,000 each, and save
// at the same instant, round after round on a fresh giro: one receipt takes it, every
// other is refused with the remainder once its save is rolled back, its line still on
// the screen; no giro goes below zero.
TEST_F(NewTtTest, WorkstationsSpendingOneGiroAtOnceLeaveItNeverBelowZero) {
    const std::vector<int> rounds = {2, 3, 2, 3};
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        const std::string nomor = "BGR" + std::to_string(round);
        {
            ASSERT_TRUE(books::open_giro(books::GIRO2));
            storage::WorkArea& g = data::ws().area("GIRO");
            ASSERT_TRUE(data::APP_REC(g));
            g.put("FORM", std::string(books::kGiroPlus));
            g.put("NOMOR", nomor);
            g.put("RELASI", "C001");
            g.put("TANGGAL", storage::Date::from_ymd(2024, 3, 10).value());
            g.put("KET", "GIRO BCA");
            g.put("DEBET", storage::Decimal::parse("150000").value());
            g.put("REALISASI", true);
            g.flush();
            data::close_all();
        }
        const auto codes = testsupport::race(rounds[round], [&](int i, const std::function<void()>& together) {
            real_time_slices(std::chrono::milliseconds(5));
            bool refused = false, line_kept = false;
            vs.term->on_present([&] {
                const std::string r24 = vs.term->text(24);
                if (r24.find("Yakin data akan disimpan") != std::string::npos) together();
                if (r24.find("Sisa nilai tinggal 50,000.00") != std::string::npos) {
                    refused = true;
                    const std::string grid = vs.term->text(7);  // the first line
                    line_kept = grid.find("INV001            BS " + nomor) != std::string::npos &&
                                grid.find("100,000.00 WS" + std::to_string(i)) != std::string::npos;
                }
            });
            header();
            entry_line("INV001", "BS", nomor.c_str(), "100000", ("WS" + std::to_string(i)).c_str());
            save();
            ledger::LN();  // the keys run out: Esc leaves
            if (refused) return line_kept ? 2 : 8;
            return 0;
        });
        std::vector<int> sorted = codes;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> expected(static_cast<std::size_t>(rounds[round]), 2);
        expected[0] = 0;
        EXPECT_EQ(sorted, expected) << "round " << round;
        // One use of the giro, by a receipt that was saved whole.
        storage::Decimal balance{0, 2};
        std::vector<std::string> uses;
        for (const auto& r : rows_of("GIRO", {"FORM", "NOMOR", "TT", "DEBET", "KREDIT"})) {
            const auto f = [&r](int n) {
                std::size_t b = 0;
                for (int k = 0; k < n; ++k) b = r.find('|', b) + 1;
                return r.substr(b, r.find('|', b) - b);
            };
            if (f(1) != nomor) continue;
            balance += storage::Decimal::parse(f(3)).value() - storage::Decimal::parse(f(4)).value();
            if (f(0) == "GIRO-") uses.push_back(f(2));
        }
        EXPECT_EQ(balance.to_string(), "50000.00") << "round " << round;
        ASSERT_EQ(uses.size(), 1u) << "round " << round;
        std::size_t lines_on_it = 0;
        for (const auto& l : rows_of("TT_DTL", {"TT", "NOMOR", "KREDIT"}))
            if (l.find("|" + nomor + "|") != std::string::npos) {
                ++lines_on_it;
                EXPECT_EQ(l, uses[0] + "|" + nomor + "|100000.00");
            }
        EXPECT_EQ(lines_on_it, 1u);
        auto headers = rows_of("TT_HDR", {"TT"});
        EXPECT_EQ(headers.size(), round + 1) << "round " << round;  // only the saved receipts
    }
}

// The first receipts of a branch whose counter row is new, saved at the same instant by
// two and by three workstations: every receipt under its own number with its own line,
// the ones that moved told, the counter past them all, nobody waiting for ever (a
// workstation that hangs is ended by its alarm and fails).
TEST_F(NewTtTest, FirstReceiptsOfABranchWithoutACounterSavedAtOnceNeverHang) {
    setup_rows.erase(std::remove_if(setup_rows.begin(), setup_rows.end(), [](const auto& r) { return r[0] == "NOTTSBY"; }),
                     setup_rows.end());
    const char* notas[] = {"INV001", "INV002", "S000042"};
    for (const int n : {2, 3}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::to_string(n) + " workstations, round " + std::to_string(round));
            table(books::tt_hdr_layout(), {});
            table(books::tt_dtl_layout(), {});
            table(books::tt_tn_layout(), {});
            write_setup();
            const auto codes = testsupport::race(n, [&](int i, const std::function<void()>& together) {
                ::alarm(60);
                return save_new_receipt_racing(notas[i], i, together);
            });
            for (int c : codes) EXPECT_TRUE(c == testsupport::kKeptOffered || c == testsupport::kToldMoved) << c;
            EXPECT_EQ(testsupport::told_moved(codes), n - 1);
            std::vector<std::string> want;
            for (int i = 1; i <= n; ++i) want.push_back("SBY|000000" + std::to_string(i));
            auto headers = rows_of("TT_HDR", {"KDCB", "TT"});
            std::sort(headers.begin(), headers.end());
            EXPECT_EQ(headers, want);
            const auto lines = rows_of("TT_DTL", {"TT", "KTR"});
            ASSERT_EQ(lines.size(), static_cast<std::size_t>(n));
            std::set<std::string> numbers, texts;
            for (const auto& l : lines) {
                numbers.insert(l.substr(0, 7));
                texts.insert(l.substr(8, 3));
            }
            EXPECT_EQ(numbers.size(), static_cast<std::size_t>(n));
            EXPECT_EQ(texts.size(), static_cast<std::size_t>(n));
            data::BUKAFILE("SETUP", false, 5, "Setup");
            data::SETINDEX("SETUP");
            EXPECT_EQ(data::SETUP_VALUE("NOTTSBY"), "000000" + std::to_string(n));
            data::close_all();
        }
    }
}

TEST_F(NewTtTest, QuestionMarksOpenTheInvoiceLookupAndTheCodeList) {
    header();
    // "INV00?" opens the ledger lookup at "INV00": Enter takes INV001.
    text("INV00?");
    keys({k::Enter});
    pause(std::chrono::milliseconds(100));
    keys({k::Enter});
    // "?" in the code opens the list of codes: Enter takes the first one, BS.
    text("?");
    keys({k::Enter});
    pause(std::chrono::milliseconds(100));
    keys({k::Enter});
    text("BG001");
    keys({k::Enter});
    text("1000");
    keys({k::Enter, k::Enter, k::Enter, k::F10});
    text("Y");
    keys({k::Esc});
    ledger::LN();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("KODE      KETERANGAN"));
    EXPECT_TRUE(saw("Dicari :"));
    EXPECT_EQ(rows_of("TT_DTL", {"NOTA", "ID", "NOMOR", "KREDIT"}),
              (std::vector<std::string>{"INV001|BS|BG001|1000.00"}));
}

}  // namespace

