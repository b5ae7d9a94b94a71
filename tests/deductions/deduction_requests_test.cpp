// Deduction requests on the virtual screen over real tables: entry with its invoice
// checks and the counter number taken at save, re-saves in place, approval into the
// approval copies, realisation into ledger rows and a printed receipt, and two
// workstations saving new requests at once.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>

#include "deductions/deduction_requests.h"
#include "deductions/deduction_tables.h"
#include "ledger/ledger_fixture.h"
#include "shell/menu.h"
#include "screen/keys.h"
#include "support/faults.h"
#include "support/process.h"
#include "support/race.h"

namespace {

using namespace ledgertest;
namespace k = screen::key;

constexpr const char* kAskSave = "Yakin data akan disimpan";

class PpotTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        auto& st = data::g();
        st.MNIK = data::pad("KASIR", 10);
        st.MDEPT = "SBY";
        st.MLEVEL = "5";
        st.MKODEP = data::pad("M", 50);
        st.PROGKODE = "M";
        setup({{FD("DB"), "4DISKON"},
               {FD("DZ"), "5BIAYA LAIN"},
               {FD("BS"), "1GIRO DALAM KOTA"},
               {"CABANGSB", "SBY      SURABAYA            SURABAYA"},
               {"CABANGML", "MLG      MALANG              MALANG"},
               {"DPOTSBY", "DPS0041"}});
        make_table(data, "RELASI", {{"RELASI", 'C', 9, 0}, {"NAMA", 'C', 40, 0}, {"SALDO", 'N', 16, 2}},
                   {{"C001", "TOKO MAJU", "900000"}, {"C002", "TOKO SENTOSA", "500000"}}, {{"RELASI.NTX", "RELASI"}});
        // RELASI TIPE TANGGAL NOTA SALES KDCB TT KTR DEBET KREDIT TEMPO NOMOR GIRO CECKING CODE_ID OPERATOR FORM
        table(books::piutang_layout(),
              {inv("C001", "TK", "INV001", "SBY", "", "1000000", "0", "A01", "PIUT+"),
               inv("C001", "TK", "INV001", "SBY", "S000010", "0", "100000", "A01", "PIUT-"),
               inv("C002", "TR", "INV002", "SBY", "", "500000", "0", "B02", "PIUT+"),
               inv("C001", "TK", "INV003", "SBY", "", "200000", "0", "A01", "PIUT+"),
               inv("C002", "TK", "INV005", "MLG", "", "100000", "0", "A01", "PIUT+"),
               inv("C001", "TK", "INV006", "SBY", "", "300000", "0", "A01", "PIUTP"),
               // A receipt of another branch under the same number as a request.
               inv("C002", "TK", "INV005", "MLG", "DPS0001", "0", "5000", "A01", "PIUT-")});
        table(books::tt_hdr_layout(), {});
        table(books::tt_dtl_layout(), {});
        table(books::giro_layout(), {});
        // NOMOR KDCB TANGGAL CETAK APPROVAL REALISASI TGINPUT OPERATOR
        table(deductions::pott_hdr_layout(), {{"DPS0001", "SBY", "20240310", "F", "F", "F", "20240310", "ADMIN"},
                                            {"DPS0002", "SBY", "20240311", "T", "F", "F", "20240311", "ADMIN"}});
        // NOMOR NOTA KDTT TARIF POTONGAN NOTES NO_BPT RELASI TIPE SALES CODE_ID
        table(deductions::pott_dtl_layout(),
              {{"DPS0001", "INV003", "DB", "5", "10000", "LISTING FEE TOKO MAJU JAYA SURABAYA", "", "C001", "TK", "S1",
                "A01"},
               {"DPS0001", "INV002", "DZ", "0", "0", "", "", "C002", "TR", "S1", "B02"},
               {"DPS0002", "INV001", "DZ", "1", "10000", "", "", "C001", "TK", "S1", "A01"}});
        // NOMOR KDCB TANGGAL NOTA KDTT TARIF NILAI NOTES CETAK TGINPUT OPERATOR
        table(deductions::pott_bpt_layout(),
              {{"BPT0000001", "SBY", "20240301", "INV002", "DB", "2", "10000", "", "F", "20240301", "ADMIN"}});
        make_table(data, "INVOICE", {{"INVOICE", 'C', 20, 0}, {"FORM", 'C', 5, 0}}, {},
                   {{"INVOICE3.NTX", "INVOICE+FORM"}});
        make_table(data, "KSTOCK", {{"INVOICE", 'C', 20, 0}, {"FORM", 'C', 5, 0}}, {}, {{"KSTOCK2.NTX", "FORM+INVOICE"}});
        approval_dir = dir.path() + "/drive/D/data/piutang";
        std::filesystem::create_directories(approval_dir);
        deductions::create_approval_tables(approval_dir);
        record_screens();
    }
    static std::vector<std::string> inv(const char* rel, const char* tipe, const char* nota, const char* kdcb,
                                        const char* tt, const char* debet, const char* kredit, const char* code_id,
                                        const char* form) {
        return {rel, tipe, "20240301", nota, "S1", kdcb, tt, "", debet, kredit, "20240331", "", "", "", code_id, "",
                form};
    }
    std::vector<std::string> hdr() {
        return rows_of("POTT_HDR", {"NOMOR", "KDCB", "TANGGAL", "CETAK", "APPROVAL", "REALISASI", "TGINPUT", "OPERATOR"});
    }
    std::vector<std::string> dtl() {
        return rows_of("POTT_DTL", {"NOMOR", "NOTA", "KDTT", "TARIF", "POTONGAN", "NOTES", "NO_BPT", "RELASI", "TIPE",
                                    "SALES", "CODE_ID"});
    }
    std::string counter() {
        for (const auto& r : rows_of("SETUP", {"SETUP", "KET"}))
            if (r.rfind("DPOTSBY|", 0) == 0) return r.substr(8);
        return "";
    }
    std::vector<std::string> approval_rows(const std::string& table, const std::vector<std::string>& fields) {
        const std::string saved = data;
        data = approval_dir + "/";
        auto r = rows_of(table, fields);
        data = saved;
        return r;
    }
    // The form of a new request of branch SBY and code `code`.
    void new_request(const std::string& code = "DB") {
        keys({k::Enter, k::Enter, k::Enter});
        text(code);  // two characters fill the field and end the form
    }
    // One cell: the value typed (empty: Enter opens the cell unchanged), then Enter.
    void cell(const std::string& v) {
        if (v.empty()) keys({k::Enter});
        else text(v);
        keys({k::Enter});
    }
    // An invoice line: invoice, rate, amount and remark (empty: kept as they come).
    void line(const std::string& nota, const std::string& rate, const std::string& amount, const std::string& ket = "") {
        cell(nota);
        keys({k::Enter});  // past NILAI
        cell(rate);
        cell(amount);
        keys({k::Enter});  // past BPT
        cell("");          // the code
        cell(ket);
    }
    void save_yes() { keys({k::F10, k::Enter}); }
    void TearDown() override {
        if (getenv("DUMP") && HasFailure())
            for (auto& x : screens) fprintf(stderr, "%s\n-----\n", x.c_str());
        LedgerTest::TearDown();
    }
    std::string approval_dir;
};

TEST_F(PpotTest, NewRequestTakesTheNextNumberAndPicksUpAVoucher) {
    new_request();
    line("INV001", "10", "");
    line("INV002", "", "", "PROMO");
    save_yes();
    keys({k::Enter, k::Esc});  // the number's alert, then leave the form
    deductions::IPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Nomor PENGAJUAN POTONGAN : DPS0042"));
    EXPECT_EQ(counter(), "DPS0042");
    ASSERT_EQ(hdr().size(), 3u);
    EXPECT_EQ(hdr()[2], "DPS0042|SBY|20240315|F|F|F|20240315|KASIR");
    const auto d = dtl();
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[3], "DPS0042|INV001|DB|10.00|100000.00|||C001|TK|S1|A01");
    EXPECT_EQ(d[4], "DPS0042|INV002|DB|2.00|10000.00|PROMO|BPT0000001|C002|TR|S1|B02");

    // Saved again, after the amount of the first line was changed: rows kept in place.
    const auto before = reccount("POTT_DTL");
    screens.clear();
    keys({k::Enter});
    text("DPS0042");  // seven characters end the number field
    keys({k::Enter, k::Enter});
    cell("");          // the invoice again, unchanged
    keys({k::Enter});  // past NILAI
    cell("");          // the rate again
    cell("50000");
    save_yes();
    keys({k::Esc});
    deductions::IPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_FALSE(saw("Nomor PENGAJUAN POTONGAN"));
    EXPECT_EQ(reccount("POTT_DTL"), before);
    EXPECT_EQ(reccount("POTT_HDR"), 3u);
    EXPECT_EQ(dtl()[3], "DPS0042|INV001|DB|10.00|50000.00|||C001|TK|S1|A01");
    EXPECT_EQ(counter(), "DPS0042");
}

TEST_F(PpotTest, InvoiceAndAmountRefusals) {
    new_request();
    // Another branch's invoice, an invoice already requested under this code, then one
    // requested only under another code (taken).
    for (const char* nota : {"INV005", "INV003"}) {
        text(nota);
        keys({k::Enter, k::Enter, k::Esc});  // refused: the alert, then the edit given up
    }
    text("INV002");  // in DPS0001 under "DZ" only
    keys({k::Enter, k::Enter});
    text("50");  // 50 percent: 250,000
    keys({k::Enter});
    text("600000");  // above the value: refused, the edit given up
    keys({k::Enter, k::Esc});
    cell("");          // the amount as the rate made it
    keys({k::Enter});  // past BPT
    cell("");
    cell("");          // past KET: a new line
    text("INV002");    // the same invoice on the second line
    keys({k::Enter, k::Enter, k::Esc});
    text("INV006");  // no "PIUT+" row: refused without a message
    keys({k::Enter, k::Esc});
    save_yes();
    keys({k::Enter, k::Esc});
    deductions::IPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("kode cabang tidak sama"));
    EXPECT_TRUE(saw("NOTA INV003 sudah pernah diajukan dg Nomor DPS0001"));
    EXPECT_TRUE(saw("NOTA INV002 sudah ada diurutan    1"));
    EXPECT_EQ(hdr().size(), 3u);
    const auto d = dtl();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[3], "DPS0042|INV002|DB|50.00|250000.00||BPT0000001|C002|TR|S1|B02");
}

TEST_F(PpotTest, ALineWithoutAnAmountStaysAndDelRemovesALine) {
    new_request();
    line("INV001", "", "");        // no amount: back to this line's invoice
    line("INV002", "", "");        // the same line now holds INV002 with its voucher's amount
    line("INV001", "", "3000");    // the second line
    keys({k::Up, k::Up, k::Del});  // the first line goes
    save_yes();
    keys({k::Enter, k::Esc});
    deductions::IPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    const auto d = dtl();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[3], "DPS0042|INV001|DB|0.00|3000.00|||C001|TK|S1|A01");
}

TEST_F(PpotTest, SaveRefusals) {
    struct Case {
        std::string branch, invoice, amount, message;
    };
    const std::vector<Case> cases = {
        {"MLG", "INV005", "1000", "Setup Nomerator DPOTMLG belum dibuat, Hubungi Admin"},
        {"SBY", "INV001", "0", "nomor tidak terbentuk"},  // a new request without amounts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        screens.clear();
        data::reset_workspace();
        text(c.branch);
        keys({k::Enter, k::Enter, k::Enter});
        text("DB");
        line(c.invoice, "", c.amount);
        save_yes();
        keys({k::Enter, k::Enter, k::Esc, k::Esc, k::Esc});
        deductions::IPOTDRAF();
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(saw(c.message));
        EXPECT_EQ(hdr().size(), 2u);
        EXPECT_EQ(dtl().size(), 3u);
    }
}

TEST_F(PpotTest, ZeroAmountsDeleteTheHeaderAndAPrintedRequestIsNotSaved) {
    // DPS0002 is printed: F10 does nothing.
    keys({k::Enter});
    text("DPS0002");
    keys({k::Enter, k::Enter});
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});  // invoice, NILAI, rate
    text("5");
    keys({k::Enter, k::F10, k::Esc});
    // DPS0001 with its only amount set to zero: the header goes with its lines.
    keys({k::Enter});
    text("DPS0001");
    keys({k::Enter, k::Enter});
    keys({k::Enter, k::Enter, k::Enter});  // invoice, NILAI
    text("0");
    keys({k::Enter});
    save_yes();
    keys({k::Esc});
    deductions::IPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(hdr(), (std::vector<std::string>{"DPS0002|SBY|20240311|T|F|F|20240311|ADMIN"}));
    EXPECT_EQ(dtl(), (std::vector<std::string>{"DPS0002|INV001|DZ|1.00|10000.00|||C001|TK|S1|A01"}));
    // Its invoice is free again for a new request under the same code.
    new_request();
    line("INV003", "", "2000");
    save_yes();
    keys({k::Enter, k::Esc});
    deductions::IPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_FALSE(saw("sudah pernah diajukan"));
    EXPECT_EQ(dtl().back(), "DPS0042|INV003|DB|0.00|2000.00|||C001|TK|S1|A01");
}

// A counter lagging behind the requests saved gives the next free number, and says so.
TEST_F(PpotTest, ACounterBehindTheSavedRequestsGivesTheNextFreeNumber) {
    setup({{FD("DB"), "4DISKON"},
           {"CABANGSB", "SBY      SURABAYA            SURABAYA"},
           {"DPOTSBY", "DPS0000"}});
    new_request();
    line("INV001", "", "1000");
    save_yes();
    keys({k::Enter, k::Enter, k::Esc});  // the number's message, the new number's alert
    deductions::IPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Nomor DPS0001 sudah dipakai, disimpan dengan nomor DPS0003"));
    EXPECT_TRUE(saw("Nomor PENGAJUAN POTONGAN : DPS0003"));
    ASSERT_EQ(hdr().size(), 3u);
    EXPECT_EQ(hdr()[0].substr(0, 8), "DPS0001|");  // the saved ones untouched
    EXPECT_EQ(dtl().back(), "DPS0003|INV001|DB|0.00|1000.00|||C001|TK|S1|A01");
    EXPECT_EQ(counter(), "DPS0003");
}

// The grid's code column takes what is typed; the request's lines carry its own code.
TEST_F(PpotTest, TheCodeColumnIsNotChecked) {
    new_request();
    cell("INV001");
    keys({k::Enter});  // past NILAI
    cell("");
    cell("1000");
    keys({k::Enter});  // past BPT
    text("XX");  // two characters fill the cell
    cell("");
    save_yes();
    keys({k::Enter, k::Esc});
    deductions::IPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(dtl().back(), "DPS0042|INV001|DB|0.00|1000.00|||C001|TK|S1|A01");
}

TEST_F(PpotTest, NewRequestAfterAPrintedOneIsSaved) {
    keys({k::Enter});
    text("DPS0002");  // printed: F10 does nothing
    keys({k::Enter, k::Enter, k::F10, k::Esc});
    keys({k::Enter});
    text("       ");  // a new request
    keys({k::Enter});
    text("DB");
    line("INV001", "", "1000");
    save_yes();
    keys({k::Enter, k::Esc});
    deductions::IPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Nomor PENGAJUAN POTONGAN : DPS0042"));
    ASSERT_EQ(hdr().size(), 3u);
    EXPECT_EQ(hdr()[1], "DPS0002|SBY|20240311|T|F|F|20240311|ADMIN");
    EXPECT_EQ(dtl().back(), "DPS0042|INV001|DB|0.00|1000.00|||C001|TK|S1|A01");
}

TEST_F(PpotTest, ApprovalAndRealisationWriteLedgerRowsAndAPrintedReceipt) {
    data::g().PROGKODE = "M\\EDP";
    data::g().MKODEP = data::pad("M\\EDP", 50);
    const auto ledger_rows = [this] {
        std::vector<std::string> out;
        for (auto& r : rows_of("PIUTANG", {"KDCB", "TT", "TANGGAL", "RELASI", "TIPE", "NOTA", "SALES", "KREDIT", "KTR",
                                           "CODE_ID", "FORM"}))
            if (r.find("|DPS0001|") != std::string::npos) out.push_back(r);
        return out;
    };
    const auto approve = [this](const std::vector<int>& first, const std::string& date) {
        keys(first);      // the question on earlier approvals
        text("DPS0001");  // the number box
        if (date.empty()) keys({k::Enter});
        else text(date);
    };
    // Approved with a new rate on the first line and one on the second, dated the 20th.
    approve({k::Enter}, "20032024");
    cell("10");
    cell("");
    keys({k::Enter});
    cell("");  // the code: down to the second line's rate
    cell("2");
    save_yes();
    keys({k::Esc});
    deductions::APOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(approval_rows("POTT_AP1", {"NOMOR", "KDCB", "TANGGAL", "CETAK", "APPROVAL", "REALISASI", "TGINPUT",
                                         "OPERATOR"}),
              (std::vector<std::string>{"DPS0001|SBY|20240320|T|T|F|20240310|ADMIN"}));
    EXPECT_EQ(approval_rows("POTT_AP2", {"NOMOR", "NOTA", "KDTT", "TARIF", "POTONGAN", "RELASI"}),
              (std::vector<std::string>{"DPS0001|INV003|DB|10.00|20000.00|C001", "DPS0001|INV002|DZ|2.00|10000.00|C002"}));

    keys({k::Enter, k::Enter});  // "ya", then the closing alert
    deductions::RPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Realisasi potongan berhasil"));
    const std::vector<std::string> first_rows{"MLG|DPS0001|20240301|C002|TK|INV005|S1|5000.00||A01|PIUT-",
                                              "SBY|DPS0001|20240320|C001|TK|INV003|S1|20000.00|DB 10.00|A01|PIUT-",
                                              "SBY|DPS0001|20240320|C002|TR|INV002|S1|10000.00|DZ 2.00|B02|PIUT-"};
    EXPECT_EQ(ledger_rows(), first_rows);
    EXPECT_EQ(rows_of("TT_HDR", {"KDCB", "TT", "TANGGAL", "CECKING", "CETAK"}),
              (std::vector<std::string>{"SBY|DPS0001|20240320|20240315|T"}));
    EXPECT_EQ(rows_of("TT_DTL", {"KDCB", "TT", "CODE_ID", "NOTA", "ID", "KTR", "KREDIT", "URUT"}),
              (std::vector<std::string>{"SBY|DPS0001|A01|INV003|DB|LISTING FEE TOKO MAJ|20000.00|1",
                                        "SBY|DPS0001|B02|INV002|DZ||10000.00|2"}));
    EXPECT_EQ(hdr()[0], "DPS0001|SBY|20240310|F|F|T|20240310|ADMIN");
    EXPECT_EQ(approval_rows("POTT_AP1", {"REALISASI"}), (std::vector<std::string>{"T"}));
    // The realised rows lower their customers' running balances as every posted receipt row does.
    EXPECT_EQ(rows_of("RELASI", {"RELASI", "SALDO"}),
              (std::vector<std::string>{"C001|880000.00", "C002|490000.00"}));
    const auto piutang = reccount("PIUTANG"), tt_hdr = reccount("TT_HDR"), tt_dtl = reccount("TT_DTL");

    // A second run passes the realised request by.
    keys({k::Enter, k::Enter});
    deductions::RPOTDRAF();
    EXPECT_EQ(ledger_rows(), first_rows);
    EXPECT_EQ(reccount("PIUTANG"), piutang);

    // Approved anew after the approval tables were emptied, without the second line's
    // amount and on the request's date: the same rows are rewritten in place.
    approve({'y'}, "");
    keys({k::Down});
    cell("0");
    save_yes();
    keys({k::Esc});
    deductions::APOTDRAF();
    EXPECT_EQ(approval_rows("POTT_AP1", {"NOMOR", "TANGGAL", "REALISASI"}),
              (std::vector<std::string>{"DPS0001|20240310|F"}));
    keys({k::Enter, k::Enter});
    deductions::RPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(ledger_rows(), (std::vector<std::string>{"MLG|DPS0001|20240301|C002|TK|INV005|S1|5000.00||A01|PIUT-",
                                                       "SBY|DPS0001|20240310|C001|TK|INV003|S1|10000.00|DB 5.00|A01|PIUT-"}));
    EXPECT_EQ(rows_of("TT_DTL", {"NOTA", "KREDIT", "URUT"}), (std::vector<std::string>{"INV003|10000.00|1"}));
    EXPECT_EQ(rows_of("TT_HDR", {"TANGGAL", "CETAK"}), (std::vector<std::string>{"20240310|T"}));
    // A rewritten row gives its old amount back first; the deleted one gives its amount back.
    EXPECT_EQ(rows_of("RELASI", {"RELASI", "SALDO"}),
              (std::vector<std::string>{"C001|890000.00", "C002|500000.00"}));
    EXPECT_EQ(reccount("PIUTANG"), piutang);
    EXPECT_EQ(reccount("TT_HDR"), tt_hdr);
    EXPECT_EQ(reccount("TT_DTL"), tt_dtl);
}

// A realisation whose write fails, or whose workstation is killed at a write, leaves the
// request as it was or realised whole: ledger rows, balances, receipt and marks together.
TEST_F(PpotTest, ARealisationFailedOrKilledAtAnyWriteIsWholeOrAbsent) {
    const std::string kept = data;
    data = approval_dir + "/";
    // NOMOR KDCB TANGGAL CETAK APPROVAL REALISASI TGINPUT OPERATOR
    table(deductions::pott_ap1_layout(), {{"DPS0001", "SBY", "20240320", "T", "T", "F", "20240310", "ADMIN"}});
    table(deductions::pott_ap2_layout(),
          {{"DPS0001", "INV003", "DB", "10", "20000", "LISTING FEE", "", "C001", "TK", "S1", "A01", "T"},
           {"DPS0001", "INV002", "DZ", "2", "10000", "", "", "C002", "TR", "S1", "B02", "T"}});
    data = kept;
    data::close_all();
    const std::string data_dir = std::filesystem::path(data).parent_path().string();
    const std::vector<testsupport::TableFiles> books{{"PIUTANG.DBF", {}}, {"RELASI.DBF", {}}, {"TT_HDR.DBF", {}},
                                                    {"TT_DTL.DBF", {}}, {"POTT_HDR.DBF", {}}};
    const std::vector<testsupport::TableFiles> approvals{{"POTT_AP1.DBF", {}}, {"POTT_AP2.DBF", {}}};
    const auto state = [&] {
        data::close_all();
        return testsupport::snapshot(data_dir, books) + testsupport::snapshot(approval_dir, approvals);
    };
    testsupport::TempDir before_data, before_approval;
    testsupport::copy_dir(data_dir, before_data.path());
    testsupport::copy_dir(approval_dir, before_approval.path());
    const auto restore = [&] {
        data::close_all();
        testsupport::copy_dir(before_data.path(), data_dir);
        testsupport::copy_dir(before_approval.path(), approval_dir);
    };
    const auto realise = [&] {
        keys({k::Enter, k::Enter});  // "ya", then the closing alert or the failure's message
        deductions::RPOTDRAF();
    };
    const std::string untouched = state();
    const int writes = testsupport::count_writes(realise);
    const std::string realised = state();
    ASSERT_NE(realised, untouched);
    ASSERT_NE(realised.find("880000.00"), std::string::npos);  // C001's balance lowered
    ASSERT_GT(writes, 5);
    storage::set_durable(false);
    for (int n = 1; n <= writes; ++n) {
        restore();
        int seen = 0;
        storage::set_write_fault_hook([&seen, n](const std::string&, std::size_t b) -> std::size_t {
            return ++seen == n ? b / 2 : b;
        });
        realise();
        storage::set_write_fault_hook({});
        EXPECT_EQ(state(), untouched) << "write " << n << " failed";
        EXPECT_EQ(testsupport::journal_files(data_dir), 0) << "write " << n;

        restore();
        const pid_t child = testsupport::spawn([&] {
            int k = 0;
            storage::set_write_fault_hook([&k, n](const std::string&, std::size_t b) -> std::size_t {
                if (++k == n) ::raise(SIGKILL);
                return b;
            });
            realise();
            return 0;
        });
        EXPECT_EQ(testsupport::wait_exit(child), -SIGKILL) << "write " << n;
        const std::string got = state();
        EXPECT_TRUE(got == untouched || got == realised) << "killed at write " << n << "\n" << got;
        if (HasFailure()) break;
    }
    storage::set_durable(true);
}

TEST_F(PpotTest, ApprovalRefusals) {
    keys({k::Enter});
    deductions::APOTDRAF();  // no "\EDP": the alert only
    EXPECT_TRUE(saw("anda tidak berhak menjalankan menu ini"));
    data::g().PROGKODE = "M\\EDP";
    data::g().MKODEP = data::pad("M\\EDP", 50);
    keys({k::Enter});
    text("DPS0099");
    keys({k::Enter, k::Esc});
    deductions::APOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("DRAFT POTONGAN DPS0099 belum terdaftar"));
    EXPECT_TRUE(approval_rows("POTT_AP1", {"NOMOR"}).empty());
}

// A new request has no number before its save: two workstations saving at the same
// instant get two numbers and each is told its own.
TEST_F(PpotTest, TwoWorkstationsSavingNewRequestsGetDistinctNumbers) {
    const char* notas[] = {"INV001", "INV002"};
    const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
        meet_at_screen(kAskSave, together);
        new_request();
        line(notas[i], "", "1000");
        save_yes();
        deductions::IPOTDRAF();  // the keys run out: Esc leaves
        // The number each workstation was told.
        for (int n : {42, 43})
            if (saw("Nomor PENGAJUAN POTONGAN : DPS00" + std::to_string(n))) return n;
        return 0;
    });
    EXPECT_EQ(std::set<int>(codes.begin(), codes.end()), (std::set<int>{42, 43}));
    const auto h = hdr();
    ASSERT_EQ(h.size(), 4u);
    std::set<std::string> numbers{h[2].substr(0, 7), h[3].substr(0, 7)};
    EXPECT_EQ(numbers, (std::set<std::string>{"DPS0042", "DPS0043"}));
    EXPECT_EQ(counter(), "DPS0043");
    const auto d = dtl();
    ASSERT_EQ(d.size(), 5u);
    EXPECT_NE(d[3].substr(0, 7), d[4].substr(0, 7));
}

// A record lock lasts one change: after the request's save, the approval's and the
// realisation's, with the clerk still in the form, another workstation can take every
// lock of the books and of the approval copies.
TEST_F(PpotTest, AfterEachSaveAnotherWorkstationCanLockEveryRecordTheFormStillOpen) {
    data::g().PROGKODE = "M\\EDP";
    data::g().MKODEP = data::pad("M\\EDP", 50);
    const auto stay = std::chrono::milliseconds(300);
    struct Step {
        const char* name;
        std::function<void()> run;
        std::function<bool()> saved;
    };
    const Step steps[] = {
        {"request",
         [&] {
             new_request();
             line("INV001", "10", "");
             save_yes();
             pause(stay);
             keys({k::Enter, k::Esc});
             deductions::IPOTDRAF();
         },
         [&] { return saw("Nomor PENGAJUAN POTONGAN"); }},
        {"approval",
         [&] {
             keys({k::Enter});
             text("DPS0001");
             text("20032024");
             cell("10");
             save_yes();
             pause(stay);
             keys({k::Esc});
             deductions::APOTDRAF();
         },
         // The approval copy grew (the form keeps it open for itself).
         [&, empty = std::filesystem::file_size(approval_dir + "/POTT_AP1.DBF")] {
             return std::filesystem::file_size(approval_dir + "/POTT_AP1.DBF") > empty;
         }},
        {"realisation",
         [&] {
             keys({k::Enter});
             pause(stay);
             keys({k::Enter});
             deductions::RPOTDRAF();
         },
         [&] { return saw("Realisasi potongan berhasil"); }},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        screens.clear();
        watch_locks_after_save(st.saved, {approval_dir});
        st.run();
        EXPECT_FALSE(vs.term->exhausted());
        ASSERT_TRUE(held_after_save.has_value()) << "not saved, or no wait after the save";
        EXPECT_EQ(*held_after_save, std::vector<std::string>{});
    }
    EXPECT_EQ(hdr().size(), 3u);
    EXPECT_EQ(rows_of("TT_HDR", {"TT", "CETAK"}), (std::vector<std::string>{"DPS0001|T"}));
}

TEST_F(PpotTest, MissingApprovalTablesEndTheRealisationWithoutWriting) {
    std::filesystem::remove_all(approval_dir);
    keys({k::Enter, k::Enter});  // "ya", then the open's message
    deductions::RPOTDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("POTT_AP1"));
    EXPECT_FALSE(saw("Realisasi potongan berhasil"));
    EXPECT_TRUE(rows_of("TT_HDR", {"TT"}).empty());
    EXPECT_EQ(reccount("PIUTANG"), 7u);
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);  // every table closed again
}

}  // namespace
