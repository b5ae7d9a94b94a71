// The deduction voucher entry on the virtual screen against real tables: the proposed
// number, the register row and the counter, a re-save, a number taken meanwhile, the
// refusals with their texts, deletion.
#include "giro/voucher_entry.h"

#include <algorithm>
#include <set>

#include "giro/giro_entry.h"
#include "books/giro_register.h"
#include "screen/keys.h"
#include "shell/lookups.h"
#include "shell/maintenance_fixture.h"
#include "support/race.h"

namespace {

namespace key = screen::key;
using maint::Rows;

std::string pad(const std::string& s, std::size_t n) {
    std::string r = s.substr(0, std::min(s.size(), n));
    r.resize(n, ' ');
    return r;
}

class GpotTest : public maint::MaintTest {
protected:
    void SetUp() override {
        MaintTest::SetUp();
        const std::string pw = shell::PASSWORD_CODE("pw");
        shellcore::make_table(data, "TRANSAK", shell::transak_fields(),
                              {{"ACC", "AKUNTING", "", "SBY", "4", "M \\ACC", pw},
                               {"LOWACC", "RENDAH", "", "SBY", "3", "M \\ACC", pw},
                               {"EDP", "EDP", "", "EDP", "9", "M \\EDP", pw},
                               {"SUP", "SUPER", "", "SBY", "5", "M \\ACC \\SUPER", pw}},
                              {{"TRANSAK.NTX", "NIK"}});
        shellcore::make_table(data, "KARYAWAN", shell::karyawan_fields(),
                              {{"ACC", "AKUNTING"}, {"LOWACC", "RENDAH"}, {"EDP", "EDP"}, {"SUP", "SUPER"}},
                              {{"KARYAWAN.NTX", "NIK"}});
        setup_rows({{"POT_SBY", "VPSB0000041"}});
        maint::make_table(data, "relasi", shell::relasi_fields(), {{"C0001", "TOKO MAJU"}, {"C0002", "UD JAYA"}},
                          {{"RELASI.NTX", "RELASI"}});
        books::create_giro_tables(data);
        data::g().ZTGPROSES = *storage::Date::from_ymd(2024, 3, 31);
    }
    void setup_rows(const Rows& extra) {
        Rows r = {{"CABANGSBY", pad("SBY", 9) + pad("SURABAYA", 20) + "111001"},
                  {"CABANGMLG", pad("MLG", 9) + pad("MALANG", 20) + "112001"}};
        for (const auto& e : extra) r.push_back(e);
        maint::make_table(data, "setup", data::setup_fields(), r, {{"SETUP.NTX", "SETUP"}});
    }
    void add_giro(const Rows& rows) {
        maint::make_table(data, "GIRO", maint::giro_fields(), rows, maint::giro_indexes());
    }

    // One form: the branch, the number (empty: the proposal), customer, date received
    // (empty: today), company, amount; the answer at the question.
    void form(const std::string& branch, const std::string& number, const std::string& relasi,
              const std::string& received, const std::string& company, const std::string& amount,
              const std::string& answer) {
        text(branch);
        keys({key::Enter});
        if (number.empty()) keys({key::Enter});
        else text(number);  // eleven characters fill the field
        text(relasi);
        keys({key::Enter});
        if (received.empty()) keys({key::Enter});
        else text(received);
        keys({key::Enter});  // expiry date: today
        text(company);       // four characters fill the field
        keys({key::Enter});  // the text
        text(amount);
        keys({key::Enter});
        text(answer);
    }
    std::vector<std::string> giro_rows() {
        std::vector<std::string> out;
        for (const auto& r : rows_of(data + "GIRO.DBF")) {
            std::string s = r.deleted ? "*" : "";
            for (const char* f : {"FORM", "NOMOR", "KDCB", "RELASI", "TANGGAL", "TG_TERIMA", "KET", "DEBET", "CODE_ID",
                                  "REALISASI", "AUDIT"})
                s += r[f] + "|";
            out.push_back(s);
        }
        return out;
    }
    std::string counter() {
        for (const auto& r : rows_of(data + "SETUP.DBF"))
            if (r["SETUP"] == "POT_SBY") return r["KET"];
        return "";
    }
};

TEST_F(GpotTest, VoucherIsSavedUnderTheProposedNumberAndReSavedInPlace) {
    std::vector<std::string> numbers;  // as the number field showed them
    on_present([&] {
        if (row(4).find("PENDATAAN DATA POTONGAN") == std::string::npos) return;
        const std::string n = row(7).substr(37, 11);
        if (numbers.empty() || numbers.back() != n) numbers.push_back(n);
    });
    // The previous user's branch and rights.
    data::g().PERWAKILAN = "J";
    data::g().MCAB = "J";
    data::g().PROGKODE = "M L I \\EDP";
    login("ACC");
    form("SBY", "", "C0001", "", "PT01", "250000", "S");
    // The next form proposes the next number; the first voucher corrected under its number.
    form("SBY", "VPSB0000042", "C0002", "", "PT02", "300000", "S");
    keys({key::Esc});
    giro::GPOT();
    // The counter's next number is proposed for the first form, the one after for the second.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), "VPSB0000042"), numbers.end());
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), "VPSB0000043"), numbers.end());
    EXPECT_EQ(giro_rows(), (std::vector<std::string>{
                               "GIRO+|VPSB0000042|SBY|C0002|20240315|20240315|VOUCHER|300000.00|PT02|T|20240315|"}));
    EXPECT_EQ(counter(), "VPSB0000042");
    // The user who passed the check is the logged-in user now.
    EXPECT_EQ(data::g().MNIK, pad("ACC", 10));
    EXPECT_EQ(data::g().MLEVEL, "4");
    EXPECT_EQ(data::g().MDEPT, pad("SBY", 6));
    // ...with its own branch (none) and rights, none of the previous user's.
    EXPECT_EQ(data::g().PERWAKILAN, "");
    EXPECT_EQ(data::trim(data::g().MCAB), "");
    EXPECT_EQ(data::trim(data::g().PROGKODE), "M \\ACC");
    EXPECT_EQ(data::trim(data::g().MKODEP), "M \\ACC");
}

TEST_F(GpotTest, ProposedNumberTakenMeanwhileMovesOnAndATypedLowerNumberLeavesTheCounter) {
    // Another workstation took 42 for a giro after the proposal was counted.
    add_giro({{"GIRO+", "VPSB0000042", "SBY", "", "", "", "20240301", "20240301", "GIRO X", "10", "0"}});
    login("ACC");
    form("SBY", "", "", "", "PT01", "1000", "S");
    keys({key::Enter});  // the message of the moved number
    // A free number typed below the counter is saved as typed; the number of a giro typed
    // in is refused (the form comes back as it was).
    form("SBY", "VPSB0000007", "", "", "PT01", "2000", "S");
    form("SBY", "VPSB0000042", "", "", "PT01", "3000", "S");
    keys({key::Enter, key::Esc});
    giro::GPOT();
    EXPECT_TRUE(saw24("Nomor VPSB0000042 sudah dipakai, disimpan dengan nomor VPSB0000043"));
    EXPECT_TRUE(saw24("Nomor sudah dipakai"));
    EXPECT_EQ(giro_rows(), (std::vector<std::string>{
                               "GIRO+|VPSB0000042|SBY||20240301|20240301|GIRO X|10.00||F||",
                               "GIRO+|VPSB0000043|SBY||20240315|20240315|VOUCHER|1000.00|PT01|T|20240315|",
                               "GIRO+|VPSB0000007|SBY||20240315|20240315|VOUCHER|2000.00|PT01|T|20240315|"}));
    EXPECT_EQ(counter(), "VPSB0000043");
}

// Two workstations save a new voucher each under the number both were proposed, at the
// same instant: two vouchers under two numbers, and the one that moved is told.
TEST_F(GpotTest, TwoWorkstationsSavingNewVouchersAtOnceGetDistinctNumbers) {
    const char* amounts[] = {"1000", "2000"};
    const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
        real_time_slices(std::chrono::milliseconds(5));
        on_present([&] {
            const std::string r = row(24);
            if (r.find("S) simpan") != std::string::npos) together();
        });
        login("ACC");
        form("SBY", "", "", "", "PT01", amounts[i], "S");
        giro::GPOT();  // the keys run out: Esc leaves
        return save_told();
    });
    EXPECT_EQ(testsupport::told_moved(codes), 1);
    auto rows = giro_rows();
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 18), "GIRO+|VPSB0000042|");
    EXPECT_EQ(rows[1].substr(0, 18), "GIRO+|VPSB0000043|");
    std::set<std::string> kept;
    for (const auto& r : rows) kept.insert(r.substr(r.find("VOUCHER|") + 8, 7));
    EXPECT_EQ(kept, (std::set<std::string>{"1000.00", "2000.00"}));
    EXPECT_EQ(counter(), "VPSB0000043");
}

TEST_F(GpotTest, RefusalsSaveNothing) {
    struct Case {
        const char* what;
        std::string user;
        std::function<void()> script;
        std::string shown;  // on row 24, when any
    };
    const std::vector<Case> cases = {
        {"a user without the right", "EDP",
         [this] {
             text("EDP");
             keys({key::Enter, key::Enter});  // the refusal's message
         },
         "Anda tidak berhak menjalankan program ini..."},
        {"a level below 4", "LOWACC",
         [this] {
             text("LOWACC");
             keys({key::Enter, key::Enter});
         },
         "Anda tidak berhak menjalankan program ini..."},
        {"a branch without a voucher counter", "ACC",
         [this] {
             text("MLG");
             keys({key::Enter, key::Enter, key::Esc});
         },
         "Setup nomor potongan belum terdaftar"},
        {"a branch that is not in the list", "ACC",
         [this] {
             text("XYZ");
             keys({key::Enter, key::Esc});
         },
         ""},
        {"a date received before the process month", "ACC",
         [this] {
             text("SBY");
             keys({key::Enter, key::Enter, key::Enter});
             text("15022024");
             keys({key::Esc});
         },
         ""},
        {"an amount of 0", "ACC",
         [this] {
             form("SBY", "", "", "", "PT01", "0", "");
             keys({key::Esc});
         },
         ""},
        {"an unknown customer", "ACC",
         [this] {
             text("SBY");
             keys({key::Enter, key::Enter});
             text("C0009");
             keys({key::Enter, key::Esc});
         },
         ""},
        {"an empty company", "ACC",
         [this] {
             text("SBY");
             keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Esc});
         },
         ""},
        {"B discards the form, another key goes back to it", "ACC",
         [this] {
             form("SBY", "", "", "", "PT01", "500", "B");
             form("SBY", "", "", "", "PT01", "500", "K");
             keys({key::Esc});
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shown24.clear();
        if (c.user == "ACC") login(c.user);
        c.script();
        giro::GPOT();
        EXPECT_TRUE(giro_rows().empty());
        EXPECT_EQ(counter(), "VPSB0000041");
        if (!c.shown.empty()) {
            EXPECT_TRUE(saw24(c.shown));
        }
        EXPECT_TRUE(vs.term->script_empty());
    }
}

TEST_F(GpotTest, SuperUserMayEnterAnEarlierMonth) {
    login("SUP");
    form("SBY", "", "", "15022024", "PT01", "700", "S");
    keys({key::Esc});
    giro::GPOT();
    EXPECT_EQ(giro_rows(), (std::vector<std::string>{
                               "GIRO+|VPSB0000042|SBY||20240215|20240315|VOUCHER|700.00|PT01|T|20240315|"}));
}

TEST_F(GpotTest, DeleteAsksAndLeavesAUsedVoucher) {
    add_giro({{"GIRO+", "VPSB0000030", "SBY", "", "", "", "20240301", "20240301", "VOUCHER", "500", "0"},
              {"GIRO+", "VPSB0000031", "SBY", "", "", "", "20240301", "20240301", "VOUCHER", "500", "0"},
              {"GIRO-", "VPSB0000031", "SBY", "A000001", "C0001", "", "20240302", "20240302", "", "0", "100"},
              {"GIRO+", "BG000000001", "SBY", "", "", "", "20240301", "20240301", "GIRO BCA", "500", "0"}});
    login("ACC");
    form("SBY", "VPSB0000030", "", "", "PT01", "500", "H");
    text("T");  // not yet
    form("SBY", "VPSB0000031", "", "", "PT01", "500", "H");  // used: stays, nothing asked
    form("SBY", "BG000000001", "", "", "PT01", "500", "H");  // a giro: stays, nothing asked
    form("SBY", "VPSB0000030", "", "", "PT01", "500", "H");
    text("Y");
    keys({key::Esc});
    giro::GPOT();
    EXPECT_TRUE(saw24("Yakin data akan dihapus (Y/T)"));
    const auto rows = rows_of(data + "GIRO.DBF");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].deleted);
    EXPECT_FALSE(rows[1].deleted);
    EXPECT_FALSE(rows[2].deleted);
    EXPECT_FALSE(rows[3].deleted);
    EXPECT_TRUE(vs.term->script_empty());
}

}  // namespace
