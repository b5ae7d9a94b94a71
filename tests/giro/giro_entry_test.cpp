// The giro, cash and transfer entry on the virtual screen against a real bank-statement
// server: a transfer with its splits, a number under another kind, a hand-over to
// another branch, a split shrunk, a holding-account line, a line taken by another
// workstation, a failed mark, the counter, a server that is not there.
#include "giro/giro_entry.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <optional>
#include <tuple>

#include "bank_fixture.h"
#include "storage/integrity.h"
#include "support/mariadb.h"
#include "support/process.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "screen/keys.h"
#include "shell/lookups.h"
#include "giro/actions.h"
#include "shell/menu.h"
#include "support/tempdir.h"

namespace {

using banktest::BankTest;
using storage::Date;
using storage::Decimal;
namespace key = screen::key;

Date ymd(int y, int m, int d) { return *Date::from_ymd(y, m, d); }

// Tables from literal rows, numbers given as text.
std::string table(const std::string& dir, const std::string& name, const std::vector<storage::FieldDef>& fields,
                  const std::vector<std::vector<std::string>>& rows,
                  const std::vector<std::pair<std::string, std::string>>& indexes) {
    std::string path = storage::Table::create(dir + "/" + name, fields);
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "T", true);
    for (const auto& row : rows) {
        a.append_blank();
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int fi = static_cast<int>(i);
            switch (fields[i].type) {
            case 'L': a.put(fi, row[i] == "T"); break;
            case 'D': a.put(fi, Date::from_dtos(row[i]).value_or(Date{})); break;
            case 'N': a.put(fi, Decimal::parse(row[i]).value_or(Decimal{}).rescaled(fields[i].decimals)); break;
            default: a.put(fi, row[i]); break;
            }
        }
        a.flush();
    }
    for (const auto& [file, k] : indexes) a.create_index(dir + "/" + file, k);
    w.close_all();
    return path;
}

std::string pad(const std::string& s, std::size_t n) {
    std::string r = s.substr(0, std::min(s.size(), n));
    r.resize(n, ' ');
    return r;
}

class GirobTest : public BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        if (IsSkipped()) return;
        kirim = dir.path() + "/kirim";
        std::filesystem::create_directories(kirim);
        table(data, "setup", {{"SETUP", 'C', 10, 0}, {"KET", 'C', 60, 0}},
              {{"CABANGSBY", pad("SBY", 9) + pad("SURABAYA", 20) + "111001"},
               {"CABANGMLG", pad("MLG", 9) + pad("MALANG", 20) + "112001"},
               {"NOBTSBY", "000000000041"},
               {"_DIRBG_CBL", kirim}},
              {{"SETUP.NTX", "SETUP"}});
        table(data, "perush", giro::perush_fields(), {{"PT01", "PT SATU"}, {"PT02", "PT DUA"}},
              {{"PERUSH.NTX", "CODE_ID"}});
        table(data, "relasi", shell::relasi_fields(), {{"C0001", "TOKO MAJU"}, {"C0002", "UD JAYA"}},
              {{"RELASI.NTX", "RELASI"}});
        table(data, "mastacc", giro::mastacc_fields(),
              {{"111001", "BCA SURABAYA", "D", "F"},
               {"1110", "BANK", "H", "F"},
               {"111009", "BCA LAMA", "D", "T"},
               {"112001", "BCA MALANG", "D", "F"}},
              {{"MASTACC1.NTX", "ACCOUNT"}});
        table(data, "pro_in1", giro::pro_in1_fields(),
              {{"PRO-1", "C0001", "5000"}, {"PRO-2", "C0002", "7000"}, {"PRO-3", "C0001", "9000"}},
              {{"PRO_IN11.NTX", "NOMOR"}});
        books::create_giro_tables(data);
        table(kirim, "KirimGr", books::giro_layout().fields, {}, {{"KIRIMGR.NTX", "FORM+NOMOR+KDCB+TT"}});
        table(kirim, "KrGr_rl", books::giro_rl_layout().fields, {}, {{"KRGR_RL.NTX", "NOMOR"}});

        data::g().MDEPT = "SBY";
        data::g().ZTGPROSES = ymd(2024, 3, 31);
        add_account("BCA", "001", "111001", "", "PT01");
        add_account("BNI", "002", "111002", "111001", "PT02");
    }

    // Rows of a table in record order (deleted ones marked "*"), fields trimmed.
    std::vector<std::string> rows_of(const std::string& path, const std::vector<std::string>& fields) {
        storage::Workspace w;
        w.set_hide_deleted(false);
        storage::WorkArea& a = w.use(path, "R");
        std::vector<std::string> out;
        for (a.go_top(); !a.eof(); a.skip()) {
            std::string r = a.deleted() ? "*" : "";
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const int fi = a.field(fields[i]);
                const char t = a.table().fields()[static_cast<std::size_t>(fi)].type;
                std::string v = t == 'N' ? a.num(fi).to_string() : t == 'D' ? a.date(fi).dmy() : shellcore::trimmed(a.str(fi));
                if (t == 'L') v = a.logical(fi) ? "T" : "F";
                r += (i ? "|" : "") + v;
            }
            out.push_back(r);
        }
        return out;
    }
    std::vector<std::string> giro_rows() {
        return rows_of(data + "GIRO.DBF", {"FORM", "NOMOR", "KDCB", "RELASI", "ACCOUNT", "TANGGAL", "TG_TERIMA", "KET",
                                          "DEBET", "KREDIT", "CODE_ID", "REALISASI", "TG_JURNAL"});
    }

    // The keys of one form: branch and number as they stand, the customer, the account
    // as proposed, the date received as it stands, the due date, a company, the text,
    // the amount from the first or n-th bank line, the target branch.
    void form_keys(const std::string& relasi, const std::string& due, int line = 1, const std::string& target = "") {
        keys({key::Enter, key::Enter});
        text(relasi);
        keys({key::Enter, key::Enter, key::Enter});
        text(due);
        text("PT02");
        keys({key::Enter, key::Enter});
        for (int i = 1; i < line; ++i) keys({key::Down});
        keys({key::Enter});
        text(target);
        keys({key::Enter});
    }

    // From the customer field on: C0001, the account and the date received as they stand,
    // the due date, a company, past the text, the amount and both grids; "S" saves.
    void customer_to_save_keys() {
        text("C0001");
        keys({key::Enter, key::Enter, key::Enter});
        text("20032024");
        text("PT01");
        keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Esc, key::Esc});
        text("S");
    }

    // A giro of C0001 from the first bank line offered, handed over to MLG, saved; then
    // the next, empty form left. `empty`: the answer on emptying the exchange files.
    void hand_over_keys(const std::string& empty, const std::string& nomor) {
        text(empty);
        keys({key::Enter});
        text(nomor);
        keys({key::Enter});
        text("C0001");
        keys({key::Enter, key::Enter, key::Enter});
        text("30032024");
        text("PT01");
        keys({key::Enter, key::Enter, key::Enter});
        text("MLG");
        keys({key::Enter, key::Esc, key::Esc});
        text("S");
        keys({key::Esc});
    }

    std::string kirim;
};

TEST_F(GirobTest, TransferIsSavedWithItsSplitsAndMarksTheBankLine) {
    add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "900000"});
    const int line = add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "750000"});
    text("T");                        // keep the exchange files
    form_keys("C0001", "20032024");   // the smaller credit comes first
    text("PRO-1");                    // proforma grid
    keys({key::Enter});
    text("PRO-3");
    keys({key::Enter, key::Esc});
    text("C0002");                    // customer grid
    keys({key::Enter, key::Enter});
    text("250000");
    keys({key::Enter, key::Esc});
    text("S");
    keys({key::Esc});                 // the next, empty form
    giro::GIROB("BT");
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("PENDATAAN PENERIMAAN TRANSFER"));
    EXPECT_TRUE(saw("NOMOR TRANSFER :"));
    EXPECT_TRUE(saw("-= ISI DATA RELASI =-"));

    const std::string nomor = "000000000042";
    EXPECT_EQ(giro_rows(), (std::vector<std::string>{"GIRO+|" + nomor + "|SBY|C0001|111001|20-03-2024|15-03-2024|TRSO|"
                                                     "750000.00|0.00|PT01|T|15-03-2024"}));
    // Another program reads every numeric field of the new row as a number.
    int status = -1;
    const std::string out = testsupport::run_python(dir.path(), R"py(
import sys
from dbfread import DBF
t = DBF(sys.argv[1])
nums = [f.name for f in t.fields if f.type == 'N']
for r in t:
    print(r['FORM'], r['DEBET'], r['KREDIT'], [n for n in nums if r[n] is None])
)py", "'" + data + "GIRO.DBF'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "GIRO+ 750000.0 0.0 []\n");
    EXPECT_EQ(rows_of(data + "GIRO_PI.DBF", {"NOMOR", "PRO_IN", "RELASI", "NILAI_PRO"}),
              (std::vector<std::string>{nomor + "|PRO-1|C0001|5000.00", nomor + "|PRO-3|C0001|9000.00"}));
    EXPECT_EQ(rows_of(data + "GIRO_RL.DBF", {"NOMOR", "RELASI", "NILAI"}),
              (std::vector<std::string>{nomor + "|C0002|250000.00"}));
    EXPECT_EQ(column_of(line, "nomor_gr"), pad(nomor, 20));
    EXPECT_EQ(rows_of(data + "SETUP.DBF", {"SETUP", "KET"})[2], "NOBTSBY|" + nomor);
    EXPECT_TRUE(rows_of(kirim + "/KIRIMGR.DBF", {"FORM"}).empty());
    EXPECT_EQ(data::ws().current(), nullptr);
}

// A record lock lasts one change: after a giro's, a transfer's (with its proformas and a
// split) and a cash entry's save, with the clerk on the next form, another workstation
// can take every lock of the books and of the exchange tables.
TEST_F(GirobTest, AfterEachSaveAnotherWorkstationCanLockEveryRecordTheFormStillOpen) {
    const auto stay = std::chrono::milliseconds(300);
    struct Entry {
        const char* kind;
        std::function<void()> keys_until_saved;
    };
    const Entry entries[] = {
        {"BG",
         [&] {
             text("T");
             keys({key::Enter});
             text("BCA 1234");
             keys({key::Enter});
             customer_to_save_keys();
         }},
        {"BT",
         [&] {
             text("T");
             form_keys("C0001", "20032024");
             text("PRO-1");
             keys({key::Enter, key::Esc});
             text("C0002");
             keys({key::Enter, key::Enter});
             text("250000");
             keys({key::Enter, key::Esc});
             text("S");
         }},
        {"CS",
         [&] {
             text("T");
             keys({key::Enter, key::Enter});
             customer_to_save_keys();
         }},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.kind);
        add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "500000"});
        const std::size_t before = giro_rows().size();
        watch_locks_after_save([&] { return giro_rows().size() > before; }, {kirim});
        e.keys_until_saved();
        pause(stay);
        keys({key::Esc});
        giro::GIROB(e.kind);
        EXPECT_FALSE(vs.term->exhausted());
        ASSERT_TRUE(held_after_save.has_value()) << "not saved, or no wait after the save";
        EXPECT_EQ(*held_after_save, std::vector<std::string>{});
    }
}

TEST_F(GirobTest, NumberUsedUnderAnotherKindIsRefused) {
    books::open_giro();
    auto& g = *data::ws().current();
    g.append_blank();
    g.put("FORM", "GIRO-");
    g.put("NOMOR", "BCA 778899");
    g.put("KREDIT", Decimal(100, 0));
    g.flush();
    data::close_all();

    text("T");
    keys({key::Enter});
    text("BCA 778899");
    keys({key::Enter, key::Enter});  // refused: the message, then a key
    keys({key::Esc});
    giro::GIROB("BG");
    EXPECT_TRUE(saw24("Nomor sudah dipakai"));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(giro_rows().size(), 1u);
}

TEST_F(GirobTest, TargetBranchWritesTheHandOverAndTheExchangeRow) {
    add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "500000"});
    hand_over_keys("Y", "BCA 1234");  // the exchange files emptied first
    giro::GIROB("BG");
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("PENDATAAN PENERIMAAN GIRO"));
    const std::string n = "BCA 1234";
    EXPECT_EQ(giro_rows(),
              (std::vector<std::string>{
                  "GIRO+|" + n + "|SBY|C0001|111001|30-03-2024|15-03-2024|GIRO|500000.00|0.00|PT01|T|15-03-2024",
                  "GIROC|" + n + "|MLG|C0001|111001|30-03-2024|15-03-2024|GIRO|0.00|500000.00|PT01|T|  -  -    "}));
    EXPECT_EQ(rows_of(kirim + "/KIRIMGR.DBF", {"FORM", "NOMOR", "KDCB", "RELASI", "DEBET", "KREDIT", "REALISASI"}),
              (std::vector<std::string>{"GIROL|" + n + "|MLG|C0001|500000.00|0.00|T"}));
}

TEST_F(GirobTest, ShrinkingASplitFromThreeRowsToOneLeavesOne) {
    const std::string n = pad("BCA 555", 20);
    table(data, "GIRO", books::giro_layout().fields,
          {{"GIRO+", n, "SBY", "", "C0001", "111001", "20240320", "20240315", "GIRO BCA", "300000", "0", "20240315",
            "PT01", "", "T", "", "20240315"}},
          {{"GIRO1.NTX", "FORM+NOMOR+KDCB+TT"}, {"GIRO2.NTX", "NOMOR+FORM"}, {"GIRO3.NTX", "KDCB+TT"},
           {"GIRO4.NTX", "Dtos(Tg_Terima)"}, {"GIRO5.NTX", "Left(FORM,4)+NOMOR+dtos(tanggal)"},
           {"GIRO6.NTX", "dtos(field->tanggal)"}, {"GIRO7.NTX", "FORM+RELASI+dtos(tg_terima)+Nomor"}});
    table(data, "GIRO_PI", books::giro_pi_layout().fields,
          {{n, "PRO-1", "C0001", "5000"}, {n, "PRO-2", "C0002", "7000"}, {n, "PRO-3", "C0001", "9000"}},
          {{"GIRO_PI1.NTX", "nomor"}, {"GIRO_PI2.NTX", "pro_in+nomor"}});
    text("T");
    keys({key::Enter});
    text("BCA 555");
    keys({key::Enter, key::PgDn});            // loaded; the read ends before the amount
    keys({key::Down, key::Del, key::Del, key::Esc});  // keep the first proforma only
    keys({key::Esc});
    text("S");
    keys({key::Esc});
    giro::GIROB("BG");
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(rows_of(data + "GIRO_PI.DBF", {"PRO_IN", "NILAI_PRO"}),
              (std::vector<std::string>{"PRO-1|5000.00", "*PRO-2|7000.00", "*PRO-3|9000.00"}));
    EXPECT_EQ(giro_rows().size(), 1u);
    EXPECT_EQ(giro_rows()[0].substr(0, 30), "GIRO+|BCA 555|SBY|C0001|111001");
}

TEST_F(GirobTest, HoldingAccountLineGivesItsDatesAndMarksItsOwnColumn) {
    const int line = add_line({.akun = "111002", .tanggal = "2024-03-01", .kredit = "420000", .bank = "BNI",
                               .norek = "002", .tampungan = "Y", .pakai = "Y", .tanggal_pakai = "2024-03-15"});
    text("T");
    form_keys("", "20032024");
    keys({key::Esc, key::Esc});
    text("S");
    keys({key::Esc});
    giro::GIROB("CS");
    EXPECT_FALSE(vs.term->exhausted());
    const auto rows = giro_rows();
    ASSERT_EQ(rows.size(), 1u);
    // Both dates are the day of the line's use; the company is that of the line's account.
    EXPECT_EQ(rows[0], "GIRO+|000000000001|SBY||111001|15-03-2024|15-03-2024|CSHO|420000.00|0.00|PT02|T|15-03-2024");
    EXPECT_EQ(column_of(line, "no_jurnal_pakai"), pad("000000000001", 20));
    EXPECT_EQ(column_of(line, "nomor_gr"), std::nullopt);
}

TEST_F(GirobTest, LineTakenByAnotherWorkstationIsNotSavedAgainstIt) {
    const int line = add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "650000"});
    // When this workstation asks what to do, another one saves against the same line.
    bool marked = false;
    vs.term->on_present([this, &marked, line] {
        std::string d = vs.term->dump_text();
        if (screens.empty() || screens.back() != d) screens.push_back(d);
        if (!marked && vs.term->text(24).find("S) simpan") != std::string::npos) {
            marked = true;
            sql("UPDATE t_bank SET nomor_gr='LAIN' WHERE urutan=" + std::to_string(line));
        }
    });
    text("T");
    form_keys("C0001", "20032024");
    keys({key::Esc, key::Esc});
    text("S");
    keys({key::Enter});   // the alert
    keys({key::Esc});     // the form comes back, with its amount at 0: leave
    giro::GIROB("BT");
    EXPECT_TRUE(marked);
    EXPECT_TRUE(saw(std::string(giro::kLineTaken)));
    EXPECT_TRUE(giro_rows().empty());
    EXPECT_EQ(column_of(line, "nomor_gr"), "LAIN");
    EXPECT_EQ(rows_of(data + "SETUP.DBF", {"SETUP", "KET"})[2], "NOBTSBY|000000000041");
}

TEST_F(GirobTest, FailedMarkShowsTheServerTextAndSavesNothing) {
    const int line = add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "650000"});
    sql("CREATE TRIGGER tolak BEFORE UPDATE ON t_bank FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Rekening sedang direkonsiliasi'");
    text("T");
    form_keys("C0001", "20032024");
    keys({key::Esc, key::Esc});
    text("S");
    keys({key::Enter});  // the alert
    keys({key::Esc});    // back on the form: leave
    giro::GIROB("BT");
    EXPECT_TRUE(saw("Rekening sedang direkonsiliasi"));
    EXPECT_TRUE(giro_rows().empty());
    EXPECT_EQ(column_of(line, "nomor_gr"), std::nullopt);
}

TEST_F(GirobTest, CashCounterIsRaisedOnlyByAHigherNumber) {
    table(data, "setup", {{"SETUP", 'C', 10, 0}, {"KET", 'C', 60, 0}},
          {{"CABANGSBY", pad("SBY", 9) + pad("SURABAYA", 20) + "111001"},
           {"NOCSSBY", "000000000041"},
           {"_DIRBG_CBL", kirim}},
          {{"SETUP.NTX", "SETUP"}});
    add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "100"});
    add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "200"});
    auto counter = [&] { return rows_of(data + "SETUP.DBF", {"SETUP", "KET"})[1]; };
    // Proposed 42, saved as 50.
    auto entry = [&](const std::string& number) {
        screens.clear();
        text("T");
        keys({key::Enter, key::CtrlY});
        text(number);
        keys({key::Enter});
        customer_to_save_keys();
        keys({key::Esc});
        giro::GIROB("CS");
        EXPECT_FALSE(vs.term->exhausted());
    };
    entry("000000000050");
    EXPECT_TRUE(saw("000000000042"));
    EXPECT_EQ(counter(), "NOCSSBY|000000000050");
    entry("000000000030");
    EXPECT_TRUE(saw("000000000051"));
    EXPECT_EQ(counter(), "NOCSSBY|000000000050");
    EXPECT_EQ(giro_rows().size(), 2u);
}

TEST_F(GirobTest, NoServerEndsTheEntryWithServerError) {
    giro::BankServer s = giro::bank_server();
    s.socket = dir.path() + "/none.sock";
    giro::set_bank_server(s);
    keys({key::Enter});
    giro::GIROB("BG");
    EXPECT_TRUE(saw("server error"));
    EXPECT_FALSE(saw("PENDATAAN"));
    EXPECT_EQ(data::ws().current(), nullptr);
}

TEST_F(GirobTest, MenuRunsTheEntryWithItsKind) {
    giro::install_actions();
    ASSERT_TRUE(shell::action_registered("GIROB"));
    text("T");
    keys({key::Esc});
    shell::run_action(shell::Action{"GIROB", {shell::arg_text("CS")}, {}});
    EXPECT_TRUE(saw("PENDATAAN PENERIMAAN UANG CASH"));
    EXPECT_TRUE(saw("NOMOR CASH :"));
    shell::reset_actions();
}

}  // namespace

namespace {

class GirobMoreTest : public GirobTest {
protected:
    void giro_plus(const std::string& nomor, const std::string& received, const std::string& clearing = "") {
        table(data, "GIRO", books::giro_layout().fields,
              {{"GIRO+", nomor, "SBY", "", "C0001", "111001", "20240320", received, "GIRO BCA", "300000", "0", "20240101",
                "PT01", "", "T", "", clearing.empty() ? received : clearing}},
              {{"GIRO1.NTX", "FORM+NOMOR+KDCB+TT"}, {"GIRO2.NTX", "NOMOR+FORM"}, {"GIRO3.NTX", "KDCB+TT"},
               {"GIRO4.NTX", "Dtos(Tg_Terima)"}, {"GIRO5.NTX", "Left(FORM,4)+NOMOR+dtos(tanggal)"},
               {"GIRO6.NTX", "dtos(field->tanggal)"}, {"GIRO7.NTX", "FORM+RELASI+dtos(tg_terima)+Nomor"}});
    }
    std::string audit() { return rows_of(data + "GIRO.DBF", {"AUDIT"}).at(0); }
};

TEST_F(GirobMoreTest, InstrumentOfAnEarlierMonthComesBackUnlessTheUserIsEdp) {
    giro_plus("BCA 900", "20240220");
    auto correct = [&] {
        screens.clear();
        text("T");
        keys({key::Enter});
        text("BCA 900");
        keys({key::Enter, key::PgDn});
    };
    correct();
    keys({key::Esc});  // the form came back: leave
    giro::GIROB("BG");
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_FALSE(saw("-= ISI DATA RELASI =-"));
    EXPECT_EQ(audit(), "01-01-2024");

    data::g().MKODEP = "\\M \\EDP";
    correct();
    keys({key::Esc, key::Esc});
    text("S");
    keys({key::Esc});
    giro::GIROB("BG");
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("-= ISI DATA RELASI =-"));
    EXPECT_EQ(audit(), "15-03-2024");  // rewritten today
}

// A correction keeps a clearing date entered since; a clearing date that still is the date
// received follows a new date received.
TEST_F(GirobMoreTest, CorrectingAnInstrumentKeepsAClearingDateEnteredSince) {
    struct Case {
        const char* clearing;  // TG_JURNAL stored
        const char* typed;     // new date received, or nothing
        const char* want;      // TG_JURNAL after the save
    };
    const Case cases[] = {
        {"20240325", "", "25-03-2024"},
        {"20240325", "12032024", "25-03-2024"},
        {"20240310", "12032024", "12-03-2024"},
        {"20240310", "", "10-03-2024"},
    };
    for (const Case& c : cases) {
        giro_plus("BCA 900", "20240310", c.clearing);
        text("T");
        keys({key::Enter});
        text("BCA 900");
        keys({key::Enter});
        if (*c.typed) {
            keys({key::Enter, key::Enter});  // customer, account as they stand
            text(c.typed);
        }
        keys({key::PgDn, key::Esc, key::Esc});
        text("S");
        keys({key::Esc});
        giro::GIROB("BG");
        EXPECT_FALSE(vs.term->exhausted()) << c.clearing << " " << c.typed;
        const std::string received = *c.typed ? "12-03-2024" : "10-03-2024";
        EXPECT_EQ(rows_of(data + "GIRO.DBF", {"TG_TERIMA", "TG_JURNAL"}),
                  (std::vector<std::string>{received + "|" + c.want}))
            << c.clearing << " " << c.typed;
    }
}

TEST_F(GirobMoreTest, EscInTheBankListKeepsTheAmountFieldAndDeleteRemovesTheInstrument) {
    const int line = add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "123000"});
    text("T");
    keys({key::Enter});
    text("BCA 1");
    keys({key::Enter, key::Enter, key::Enter, key::Enter});
    text("20032024");
    text("PT01");
    keys({key::Enter, key::Enter, key::Esc});  // the list, left without a line: still on the amount
    keys({key::Enter, key::Enter});            // the list again, the line picked
    keys({key::Enter, key::Esc, key::Esc});
    text("S");
    // The instrument again, deleted.
    keys({key::Enter});
    text("BCA 1");
    keys({key::Enter, key::PgDn, key::Esc, key::Esc});
    text("H");
    text("Y");
    keys({key::Esc});
    giro::GIROB("BG");
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw(std::string(giro::kDeleteQuestion)));
    EXPECT_EQ(rows_of(data + "GIRO.DBF", {"FORM", "NOMOR", "DEBET"}),
              (std::vector<std::string>{"*GIRO+|BCA 1|123000.00"}));
    EXPECT_EQ(column_of(line, "nomor_gr"), pad("BCA 1", 20));  // the line keeps its mark
}

}  // namespace

namespace {

TEST_F(GirobTest, ProposedNumberSavedMeanwhileElsewhereMovesToTheNextFree) {
    add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "80000"});
    // While this workstation is asked what to do, another one saves transfer 42.
    bool other = false;
    vs.term->on_present([this, &other] {
        std::string d = vs.term->dump_text();
        if (screens.empty() || screens.back() != d) screens.push_back(d);
        std::string r = vs.term->text(24);
        if (shown24.empty() || shown24.back() != r) shown24.push_back(r);
        if (other || r.find("S) simpan") == std::string::npos) return;
        other = true;
        storage::Workspace w;
        storage::WorkArea& g = w.use(data + "GIRO.DBF", "G");
        for (const char* ix : {"GIRO1", "GIRO2", "GIRO3", "GIRO4", "GIRO5", "GIRO6", "GIRO7"})
            g.set_index(data + ix + ".NTX");
        g.append_blank();
        g.put("FORM", "GIRO+");
        g.put("NOMOR", "000000000042");
        g.put("KDCB", "SBY");
        g.put("DEBET", Decimal(99, 0));
        g.flush();
        g.unlock_record();
        storage::WorkArea& s = w.use(data + "SETUP.DBF", "S");
        s.set_index(data + "SETUP.NTX");
        ASSERT_TRUE(s.seek("NOBTSBY"));
        s.lock_record();
        s.put("KET", "000000000042");
        s.flush();
        s.unlock_record();
    });
    text("T");
    form_keys("C0001", "20032024");
    keys({key::Esc, key::Esc});
    text("S");
    keys({key::Enter});  // the message of the number given
    keys({key::Esc});
    giro::GIROB("BT");
    EXPECT_TRUE(other);
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("000000000043"));
    const auto rows = rows_of(data + "GIRO.DBF", {"NOMOR", "DEBET"});
    EXPECT_EQ(rows, (std::vector<std::string>{"000000000042|99.00", "000000000043|80000.00"}));
    EXPECT_EQ(rows_of(data + "SETUP.DBF", {"SETUP", "KET"})[2], "NOBTSBY|000000000043");
}

}  // namespace

namespace {

// The bank server dies between the claim of the line and the commit of its mark. When
// it is back by the time the entry reads the line again, the lost mark is written again
// and the transfer stands; when it is not, the transfer is not saved. Either way the
// line and the register agree once the server is up.
TEST_F(GirobTest, ServerKilledBetweenClaimAndCommitLeavesLineAndTransferAgreeing) {
    testsupport::PrivateMariadb server;
    if (std::string why = server.start(); !why.empty()) GTEST_SKIP() << why;
    // The fixture's database, on the private server.
    MYSQL* shared = admin;
    auto use_private = [&] {
        if (admin != shared) mysql_close(admin);
        admin = server.connect();
        ASSERT_NE(admin, nullptr);
        ASSERT_EQ(mysql_query(admin, ("CREATE DATABASE IF NOT EXISTS " + database).c_str()), 0);
        ASSERT_EQ(mysql_select_db(admin, database.c_str()), 0);
    };
    use_private();
    {
        std::ifstream f(std::string(PROJECT_SOURCE_DIR) + "/tests/giro/bt_bank.sql");
        std::stringstream ss;
        ss << f.rdbuf();
        sql(ss.str());
    }
    add_account("BCA", "001", "111001", "", "PT01");
    giro::BankServer s = giro::bank_server();
    s.socket = server.socket();
    giro::set_bank_server(s);

    struct Case {
        bool back_at_once;     // the server is started again before the entry reads the line
        bool other_takes_it;   // and another workstation marks the line first
        const char* message;   // the alert's text
        bool saved;
    };
    const std::vector<Case> cases = {
        {true, false, "Data bank sudah ditandai dengan nomor ini", true},
        {false, false, "Data ini tidak disimpan, silakan simpan ulang", false},
        {true, true, "Data ini tidak disimpan, silakan simpan ulang", false},
    };
    const std::vector<std::string> numbers = {"000000000042", "000000000043", "000000000044"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Each case's line the smallest, so that it comes first in the list (a line an
        // earlier case left free is still offered).
        const int line = add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = std::to_string(650000 - 10000 * i)});
        bool hook_ran = false;
        giro::set_save_step_hook([&](giro::SaveStep at) {
            if (at != giro::SaveStep::PairRecorded) return;  // just before the mark's commit
            hook_ran = true;
            server.kill_now();
            if (c.back_at_once) {
                ASSERT_TRUE(server.launch());
            }
            if (c.other_takes_it) {
                use_private();
                sql("UPDATE t_bank SET nomor_gr='LAIN' WHERE urutan=" + std::to_string(line));
            }
        });
        screens.clear();
        text("T");
        form_keys("C0001", "20032024");
        keys({key::Esc, key::Esc});
        text("S");
        keys({key::Enter});  // the alert
        keys({key::Esc});    // leave the form
        giro::GIROB("BT");
        giro::set_save_step_hook({});
        EXPECT_TRUE(hook_ran);
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(saw(c.message)) << i;
        if (!c.back_at_once) {
            ASSERT_TRUE(server.launch());
        }
        use_private();
        const std::string nomor = numbers[i];
        std::vector<std::string> live;
        for (const auto& r : giro_rows())
            if (r[0] != '*') live.push_back(r.substr(0, r.find('|', 6)));
        if (c.saved) {
            EXPECT_EQ(column_of(line, "nomor_gr"), pad(nomor, 20)) << i;
            EXPECT_NE(std::find(live.begin(), live.end(), "GIRO+|" + nomor), live.end()) << i;
        } else {
            EXPECT_EQ(column_of(line, "nomor_gr"), c.other_takes_it ? std::optional<std::string>("LAIN") : std::nullopt)
                << i;
            EXPECT_EQ(std::find(live.begin(), live.end(), "GIRO+|" + nomor), live.end()) << i;
        }
    }
    // A server that stays away: the one new connection fails too, and the statement
    // fails with the client's text.
    auto db = giro::BankDb::connect();
    ASSERT_TRUE(db);
    server.kill_now();
    screens.clear();
    EXPECT_FALSE(db->open_credits("111001", ymd(2024, 3, 15)));
    EXPECT_FALSE(db->last_error().empty());
    EXPECT_TRUE(saw(db->last_error().substr(0, 20)));
    mysql_close(admin);
    admin = shared;
}

// A workstation killed at every step of a transfer's save with its bank line: after the
// line's mark (uncommitted), after the record of the pair, after the mark's commit, at
// every write of the register's save and after it. At the next start of the entry the
// line and the register agree: the line carries the number exactly when the register
// holds the transfer, and no record of a pair is left.
TEST_F(GirobTest, AWorkstationKilledAtAnyStepOfASaveLeavesLineAndRegisterAgreeing) {
    // One save in a child, which dies where `kill_at` says: a step, or the nth write after
    // the mark's commit (counting writes, it leaves with their number when not killed).
    struct Stop {
        std::optional<giro::SaveStep> at;
        int write = 0;
    };
    int scenario = 0;
    auto run_child = [&](const Stop& stop) {
        const std::string amount = std::to_string(900000 - 1000 * scenario++);
        const int line = add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = amount});
        const pid_t child = testsupport::spawn([&] {
            static int writes = 0;
            writes = 0;
            giro::set_save_step_hook([&stop](giro::SaveStep s) {
                if (stop.at && *stop.at == s) ::raise(SIGKILL);
                if (s == giro::SaveStep::LineMarked)
                    storage::set_write_fault_hook([&stop](const std::string&, std::size_t n) {
                        if (++writes == stop.write) ::raise(SIGKILL);
                        return n;
                    });
                if (s == giro::SaveStep::Saved) storage::set_write_fault_hook({});
            });
            text("T");
            form_keys("C0001", "20032024");  // its line the smallest: the first offered
            keys({key::Esc, key::Esc});
            text("S");
            keys({key::Esc});
            giro::GIROB("BT");
            return writes;
        });
        const int rc = testsupport::wait_exit(child);
        return std::make_tuple(rc, line, amount);
    };
    // The next start of the entry, and what the line and the register say then.
    auto check = [&](int line, const std::string& amount, const std::string& what) {
        text("T");
        keys({key::Esc});
        giro::GIROB("BT");
        const std::optional<std::string> mark = column_of(line, "nomor_gr");
        std::vector<std::string> held;
        for (const auto& r : rows_of(data + "GIRO.DBF", {"FORM", "NOMOR", "DEBET"}))
            if (r[0] != '*' && r.size() > amount.size() && r.substr(r.size() - amount.size() - 3) == amount + ".00")
                held.push_back(r.substr(0, r.rfind('|')));
        if (mark)
            EXPECT_EQ(held, std::vector<std::string>{"GIRO+|" + shellcore::trimmed(*mark)}) << what;
        else
            EXPECT_TRUE(held.empty()) << what;
        for (const auto& r : rows_of(data + "GIROBANK.DBF", {"URUTAN"})) EXPECT_EQ(r[0], '*') << what;
        std::vector<std::string> ix;
        for (const char* x : {"GIRO1", "GIRO2", "GIRO3", "GIRO4", "GIRO5", "GIRO6", "GIRO7"})
            ix.push_back(data + x + ".NTX");
        EXPECT_EQ(storage::integrity_check(data + "GIRO.DBF", ix), std::vector<std::string>{}) << what;
        return mark.has_value();
    };

    // A clean save counts the writes of the register's save.
    const auto [writes, clean_line, clean_amount] = run_child({});
    ASSERT_GT(writes, 0);
    EXPECT_TRUE(check(clean_line, clean_amount, "clean"));

    using S = giro::SaveStep;
    const std::vector<std::pair<S, bool>> steps = {
        {S::LineClaimed, false}, {S::PairRecorded, false}, {S::LineMarked, false}, {S::Saved, true}};
    for (const auto& [at, stands] : steps) {
        const auto [rc, line, amount] = run_child({at, 0});
        const std::string what = "killed at step " + std::to_string(static_cast<int>(at));
        EXPECT_EQ(rc, -SIGKILL) << what;
        EXPECT_EQ(check(line, amount, what), stands) << what;
    }
    int stood = 0;
    for (int n = 1; n <= writes; ++n) {
        const auto [rc, line, amount] = run_child({std::nullopt, n});
        const std::string what = "killed at write " + std::to_string(n) + " of " + std::to_string(writes);
        EXPECT_EQ(rc, -SIGKILL) << what;
        stood += check(line, amount, what);
        if (HasFailure()) break;
    }
    EXPECT_LE(stood, 2);  // only a kill at the very end of the save keeps the transfer
}

// A giro handed over to another branch: the register here and the exchange row for that
// branch (in the exchange directory) are one save. A workstation killed at any write of
// it leaves both or neither, whichever directory the next one opens first.
TEST_F(GirobTest, AHandOverKilledAtAnyWriteLeavesRegisterAndExchangeRowTogether) {
    int scenario = 0;
    auto run_child = [&](int kill_at) {
        const std::string nomor = "BCA " + std::to_string(1000 + scenario);
        // Each scenario's line the smallest: the first offered.
        add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = std::to_string(900000 - 1000 * scenario++)});
        const pid_t child = testsupport::spawn([&] {
            static int writes = 0;
            writes = 0;
            giro::set_save_step_hook([kill_at](giro::SaveStep s) {
                if (s == giro::SaveStep::LineMarked)
                    storage::set_write_fault_hook([kill_at](const std::string&, std::size_t n) {
                        if (++writes == kill_at) ::raise(SIGKILL);
                        return n;
                    });
                if (s == giro::SaveStep::Saved) storage::set_write_fault_hook({});
            });
            hand_over_keys("T", nomor);  // the exchange files kept
            giro::GIROB("BG");
            return writes;
        });
        return std::make_pair(testsupport::wait_exit(child), nomor);
    };
    // Looked at from the exchange directory first, or from the data directory first.
    auto check = [&](const std::string& nomor, bool exchange_first, const std::string& what) {
        const auto of = [&](const std::string& path) {
            std::vector<std::string> v;
            for (const auto& r : rows_of(path, {"FORM", "NOMOR", "KDCB"}))
                if (r[0] != '*' && r.find("|" + nomor + "|") != std::string::npos) v.push_back(r);
            return v;
        };
        std::vector<std::string> there = exchange_first ? of(kirim + "/KIRIMGR.DBF") : std::vector<std::string>{};
        const std::vector<std::string> here = of(data + "GIRO.DBF");
        if (!exchange_first) there = of(kirim + "/KIRIMGR.DBF");
        if (here.empty()) {
            EXPECT_TRUE(there.empty()) << what;
        } else {
            EXPECT_EQ(here, (std::vector<std::string>{"GIRO+|" + nomor + "|SBY", "GIROC|" + nomor + "|MLG"})) << what;
            EXPECT_EQ(there, std::vector<std::string>{"GIROL|" + nomor + "|MLG"}) << what;
        }
        std::vector<std::string> ix;
        for (const char* x : {"GIRO1", "GIRO2", "GIRO3", "GIRO4", "GIRO5", "GIRO6", "GIRO7"}) ix.push_back(data + x + ".NTX");
        EXPECT_EQ(storage::integrity_check(data + "GIRO.DBF", ix), std::vector<std::string>{}) << what;
        EXPECT_EQ(storage::integrity_check(kirim + "/KIRIMGR.DBF", {kirim + "/KIRIMGR.NTX"}), std::vector<std::string>{})
            << what;
        return !here.empty();
    };
    const auto [writes, clean] = run_child(0);
    ASSERT_GT(writes, 0);
    ASSERT_TRUE(check(clean, false, "clean"));
    for (int n = 1; n <= writes; ++n) {
        const auto [rc, nomor] = run_child(n);
        const std::string what = "killed at write " + std::to_string(n) + " of " + std::to_string(writes);
        EXPECT_EQ(rc, -SIGKILL) << what;
        check(nomor, n % 2 == 0, what);
        if (HasFailure()) break;
    }
}

// Another program saves the transfer's number after the entry's check and before the
// transfer is written (here: once the bank line's mark is committed). The entry looks
// again under the number's lock: its transfer is not written over the other, the line's
// mark is taken off again and the clerk is told the number is taken.
TEST_F(GirobTest, ANumberSavedElsewhereWhileTheLineIsMarkedIsNotWrittenOver) {
    const int line = add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "80000"});
    giro::set_save_step_hook([this](giro::SaveStep at) {
        if (at != giro::SaveStep::LineMarked) return;
        storage::Workspace w;
        storage::WorkArea& g = w.use(data + "GIRO.DBF", "G");
        for (const char* ix : {"GIRO1", "GIRO2", "GIRO3", "GIRO4", "GIRO5", "GIRO6", "GIRO7"})
            g.set_index(data + ix + ".NTX");
        g.append_blank();
        g.put("FORM", "GIRO+");
        g.put("NOMOR", "000000000042");
        g.put("KDCB", "MLG");
        g.put("DEBET", Decimal(99, 0));
        g.flush();
        g.unlock_record();
    });
    text("T");
    form_keys("C0001", "20032024");
    keys({key::Esc, key::Esc});
    text("S");
    keys({key::Enter});  // the message
    keys({key::Esc});    // the form comes back: leave
    giro::GIROB("BT");
    giro::set_save_step_hook({});
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24(std::string(giro::kNumberTaken)));
    EXPECT_EQ(rows_of(data + "GIRO.DBF", {"FORM", "NOMOR", "KDCB", "DEBET"}),
              std::vector<std::string>{"GIRO+|000000000042|MLG|99.00"});
    EXPECT_EQ(column_of(line, "nomor_gr"), std::nullopt);
    for (const auto& r : rows_of(data + "GIROBANK.DBF", {"URUTAN"})) EXPECT_EQ(r[0], '*');
}

}  // namespace
