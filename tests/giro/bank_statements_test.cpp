// The bank-statement database against a real MariaDB server: which lines are offered,
// the browse pick, the read of the picked line, the guarded write-back, server errors.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "bank_fixture.h"
#include "screen/keys.h"

namespace {

using banktest::BankTest;
using storage::Date;

Date ymd(int y, int m, int d) { return *Date::from_ymd(y, m, d); }

class BankSqlTest : public BankTest {
protected:
    // Account A = "111001" on 15-03-2024. BNI 002 holds its released holding-account
    // lines under A; BCA 001 under another account.
    void fixture() {
        add_account("BCA", "001", "111001", "119001", "PT01");
        add_account("BNI", "002", "111002", "111001", "PT02");
        const std::string D = "2024-03-15";
        ids.ordinary500 = add_line({.akun = "111001", .tanggal = D, .kredit = "500"});
        ids.ordinary200 = add_line({.akun = "111001", .tanggal = D, .kredit = "200"});
        add_line({.akun = "111001", .tanggal = D, .kredit = "0"});                           // zero
        add_line({.akun = "111001", .tanggal = D, .kredit = "300", .nomor_gr = "GR-9"});     // used
        add_line({.akun = "111001", .tanggal = D, .kredit = "400", .no_jurnal = "J-1"});     // journaled
        add_line({.akun = "111001", .tanggal = "2024-03-14", .kredit = "100"});             // other date
        add_line({.akun = "111003", .tanggal = D, .kredit = "150"});                         // other account
        ids.holding350 = add_line({.akun = "111002", .tanggal = "2024-03-01", .kredit = "350", .bank = "BNI",
                                   .norek = "002", .tampungan = "Y", .pakai = "Y", .tanggal_pakai = D});
        add_line({.akun = "111002", .tanggal = "2024-03-01", .kredit = "360", .bank = "BNI", .norek = "002",
                  .tampungan = "Y", .pakai = "Y", .tanggal_pakai = D, .no_jurnal_pakai = "TRX-1"});  // used
        add_line({.akun = "111002", .tanggal = "2024-03-01", .kredit = "370", .bank = "BNI", .norek = "002",
                  .tampungan = "Y", .pakai = "N", .tanggal_pakai = D});  // not released
        add_line({.akun = "111002", .tanggal = "2024-03-01", .kredit = "380", .bank = "BNI", .norek = "002",
                  .tampungan = "Y", .pakai = "Y", .tanggal_pakai = "2024-03-16"});  // used on another day
        add_line({.akun = "111001", .tanggal = "2024-03-01", .kredit = "390", .bank = "BCA", .norek = "001",
                  .tampungan = "Y", .pakai = "Y", .tanggal_pakai = D});  // held under another account
        ids.ordinary_tie = add_line({.akun = "111001", .tanggal = D, .kredit = "350"});
    }
    struct {
        int ordinary500 = 0, ordinary200 = 0, holding350 = 0, ordinary_tie = 0;
    } ids;

    static std::vector<int> urutan_of(const giro::SqlResult& r) {
        std::vector<int> v;
        for (const auto& row : r.rows) v.push_back(std::stoi(row[7].value_or("0")));
        return v;
    }
};

TEST_F(BankSqlTest, OffersExactlyTheFreeCreditsOfTheAccountAndDayInOrderOfAmount) {
    fixture();
    auto db = giro::BankDb::connect();
    ASSERT_TRUE(db);
    for (std::string account : {"111001", "111001    "}) {  // the 10-character field, blanks and all
        auto r = db->open_credits(account, ymd(2024, 3, 15));
        ASSERT_TRUE(r) << db->last_error();
        ASSERT_EQ(r->columns.size(), 9u);
        EXPECT_EQ(r->columns[7], "urutan");
        EXPECT_EQ(urutan_of(*r), (std::vector<int>{ids.ordinary200, ids.holding350, ids.ordinary_tie, ids.ordinary500}))
            << account;
    }
    // Another day offers only what was booked or used on it.
    auto r = db->open_credits("111001", ymd(2024, 3, 14));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->rows.size(), 1u);
    EXPECT_EQ(r->rows[0][2].value_or(""), "100.00");
    // An empty date is sent as 1900/01/01 and finds nothing.
    r = db->open_credits("111001", Date{});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->rows.empty());
    EXPECT_EQ(giro::sql_date(Date{}), "1900/01/01");
    EXPECT_EQ(giro::sql_date(ymd(2024, 3, 5)), "2024-03-05");
}

TEST_F(BankSqlTest, BrowsePicksTheEighthColumnAndEscPicksNothing) {
    fixture();
    auto db = giro::BankDb::connect();
    ASSERT_TRUE(db);
    auto r = db->open_credits("111001", ymd(2024, 3, 15));
    ASSERT_TRUE(r);
    keys({screen::key::Down, screen::key::Enter});
    EXPECT_EQ(giro::pick_bank_line(*r), ids.holding350);
    EXPECT_TRUE(saw("akun"));
    EXPECT_TRUE(saw("urutan"));
    // The window is framed in the rows and columns given, and put back afterwards.
    bool framed = false;
    for (const auto& s : screens) framed = framed || s.substr(12 * 81 + 1, 1) == "\xDA";
    EXPECT_TRUE(framed);
    EXPECT_EQ(screen::scr().row_text(12).substr(1, 1), " ");

    keys({screen::key::Down, screen::key::Down, screen::key::Esc});
    EXPECT_EQ(giro::pick_bank_line(*r), 0);
    // Other keys do not end the grid.
    keys({'x', screen::key::F10, screen::key::CtrlPgDn, screen::key::Enter});
    EXPECT_EQ(giro::pick_bank_line(*r), ids.ordinary500);
    // Nothing to pick: Enter gives 0.
    giro::SqlResult empty;
    empty.columns = r->columns;
    keys({screen::key::Enter});
    EXPECT_EQ(giro::pick_bank_line(empty), 0);
}

TEST_F(BankSqlTest, ReadsThePickedLineWithItsCompany) {
    fixture();
    auto db = giro::BankDb::connect();
    ASSERT_TRUE(db);
    auto l = db->read_line(ids.holding350);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->urutan, ids.holding350);
    EXPECT_EQ(l->kredit, storage::Decimal(35000, 2));
    EXPECT_EQ(l->kode, "PT02");
    EXPECT_EQ(l->tampungan, "Y");
    EXPECT_EQ(l->pakai, "Y");
    EXPECT_EQ(l->tanggal_pakai, ymd(2024, 3, 15));
    EXPECT_EQ(l->tanggal, ymd(2024, 3, 1));
    EXPECT_FALSE(l->nomor_gr);
    l = db->read_line(ids.ordinary500);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->kode, "PT01");
    EXPECT_EQ(l->pakai, "N");
    EXPECT_TRUE(l->tanggal_pakai.empty());
    EXPECT_FALSE(db->read_line(999999));
}

TEST_F(BankSqlTest, WriteBackMarksTheRightColumnAndTheLineDropsOut) {
    fixture();
    auto db = giro::BankDb::connect();
    ASSERT_TRUE(db);
    const std::string nomor = "000000000042        ";  // the 20-character number as stored
    ASSERT_EQ(db->claim(ids.ordinary500, false, nomor), giro::BankDb::Claim::Claimed);
    EXPECT_EQ(db->commit(), giro::BankDb::Commit::Marked);
    EXPECT_EQ(column_of(ids.ordinary500, "nomor_gr"), nomor);
    EXPECT_EQ(column_of(ids.ordinary500, "no_jurnal_pakai"), std::nullopt);

    ASSERT_EQ(db->claim(ids.holding350, true, "TRSO-7"), giro::BankDb::Claim::Claimed);
    EXPECT_EQ(db->commit(), giro::BankDb::Commit::Marked);
    EXPECT_EQ(column_of(ids.holding350, "no_jurnal_pakai"), "TRSO-7");
    EXPECT_EQ(column_of(ids.holding350, "nomor_gr"), std::nullopt);

    auto r = db->open_credits("111001", ymd(2024, 3, 15));
    ASSERT_TRUE(r);
    EXPECT_EQ(urutan_of(*r), (std::vector<int>{ids.ordinary200, ids.ordinary_tie}));

    // A rollback leaves the line free.
    ASSERT_EQ(db->claim(ids.ordinary200, false, "X"), giro::BankDb::Claim::Claimed);
    db->rollback();
    EXPECT_EQ(column_of(ids.ordinary200, "nomor_gr"), std::nullopt);
}

TEST_F(BankSqlTest, TwoWorkstationsPickingOneLineOnlyTheFirstMarksIt) {
    fixture();
    auto a = giro::BankDb::connect();
    auto b = giro::BankDb::connect();
    ASSERT_TRUE(a && b);
    // Both listed and picked the same line.
    ASSERT_TRUE(a->read_line(ids.ordinary200));
    ASSERT_TRUE(b->read_line(ids.ordinary200));
    ASSERT_EQ(a->claim(ids.ordinary200, false, "GIRO-A"), giro::BankDb::Claim::Claimed);
    ASSERT_EQ(a->commit(), giro::BankDb::Commit::Marked);
    EXPECT_EQ(b->claim(ids.ordinary200, false, "GIRO-B"), giro::BankDb::Claim::Taken);
    EXPECT_TRUE(saw(std::string(giro::kLineTaken)));
    EXPECT_EQ(column_of(ids.ordinary200, "nomor_gr"), "GIRO-A");

    // The second claim waits while the first is not committed yet, then finds it taken.
    ASSERT_EQ(a->claim(ids.holding350, true, "TRSO-A"), giro::BankDb::Claim::Claimed);
    giro::BankDb::Claim second = giro::BankDb::Claim::Claimed;
    std::thread t([&] { second = b->claim(ids.holding350, true, "TRSO-B"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(a->commit(), giro::BankDb::Commit::Marked);
    t.join();
    EXPECT_EQ(second, giro::BankDb::Claim::Taken);
    EXPECT_EQ(column_of(ids.holding350, "no_jurnal_pakai"), "TRSO-A");
}

TEST_F(BankSqlTest, FailedUpdateIsRolledBackWithTheServerText) {
    fixture();
    sql("CREATE TRIGGER tolak BEFORE UPDATE ON t_bank FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Mutasi bank dikunci auditor'");
    auto db = giro::BankDb::connect();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->claim(ids.ordinary500, false, "GIRO-1"), giro::BankDb::Claim::Failed);
    EXPECT_EQ(db->last_error(), "Mutasi bank dikunci auditor");
    EXPECT_TRUE(saw("Mutasi bank dikunci auditor"));
    EXPECT_EQ(column_of(ids.ordinary500, "nomor_gr"), std::nullopt);
    // No transaction is left open: the administrator can change the line at once.
    sql("DROP TRIGGER tolak");
    sql("SET SESSION innodb_lock_wait_timeout=2");
    sql("UPDATE t_bank SET descrip1='X' WHERE urutan=" + std::to_string(ids.ordinary500));
}

TEST_F(BankSqlTest, ApostrophesInAccountAndNumberAreDataNotSql) {
    add_account("MDR", "9", "11''01", "", "PT03");
    const int mine = add_line({.akun = "11''01", .tanggal = "2024-03-15", .kredit = "75", .bank = "MDR", .norek = "9"});
    const int other = add_line({.akun = "111001", .tanggal = "2024-03-15", .kredit = "80"});
    auto db = giro::BankDb::connect();
    ASSERT_TRUE(db);
    auto r = db->open_credits("11'01", ymd(2024, 3, 15));
    ASSERT_TRUE(r) << db->last_error();
    ASSERT_EQ(r->rows.size(), 1u);
    EXPECT_EQ(r->rows[0][7].value_or(""), std::to_string(mine));
    // An attempt to widen the selection finds nothing.
    r = db->open_credits("x' OR '1'='1", ymd(2024, 3, 15));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->rows.empty());

    const std::string nomor = "GR'; DROP TABLE t_bank; --";
    ASSERT_EQ(db->claim(other, false, nomor.substr(0, 20)), giro::BankDb::Claim::Claimed);
    ASSERT_EQ(db->commit(), giro::BankDb::Commit::Marked);
    EXPECT_EQ(column_of(other, "nomor_gr"), nomor.substr(0, 20));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_bank"), "2");
    auto l = db->read_line(mine);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->akun, "11'01");
    EXPECT_EQ(l->kode, "PT03");
}

TEST_F(BankSqlTest, ServerNotReachableOrGoneIsReported) {
    // Nothing listens on the socket: "server error" and no connection.
    giro::BankServer s = giro::bank_server();
    s.socket = dir.path() + "/no-server.sock";
    giro::set_bank_server(s);
    EXPECT_FALSE(giro::BankDb::connect());
    EXPECT_TRUE(saw("server error"));
    EXPECT_TRUE(saw("Server : localhost (socket " + dir.path() + "/no-server.sock)"));

    // A database that is not there is the same refusal.
    screens.clear();
    s.socket = socket;
    s.database = database + "_none";
    giro::set_bank_server(s);
    EXPECT_FALSE(giro::BankDb::connect());
    EXPECT_TRUE(saw("server error"));

    // The server drops the connection during the run: the next statement opens a new
    // one and goes through, with nothing shown; so does a claim.
    fixture();
    s.database = database;
    giro::set_bank_server(s);
    auto db = giro::BankDb::connect();
    ASSERT_TRUE(db);
    auto connection = [&] {
        auto id = db->query("SELECT CONNECTION_ID()");
        return id && !id->rows.empty() ? id->rows[0][0].value_or("0") : std::string("0");
    };
    const std::string first = connection();
    sql("KILL CONNECTION " + first);
    screens.clear();
    auto r = db->open_credits("111001", ymd(2024, 3, 15));
    ASSERT_TRUE(r) << db->last_error();
    EXPECT_EQ(urutan_of(*r), (std::vector<int>{ids.ordinary200, ids.holding350, ids.ordinary_tie, ids.ordinary500}));
    EXPECT_TRUE(db->last_error().empty());
    EXPECT_TRUE(screens.empty()) << screens.back();
    const std::string second = connection();
    EXPECT_NE(second, first);
    sql("KILL CONNECTION " + second);
    ASSERT_EQ(db->claim(ids.ordinary500, false, "GIRO-9"), giro::BankDb::Claim::Claimed) << db->last_error();
    EXPECT_EQ(db->commit(), giro::BankDb::Commit::Marked);
    EXPECT_EQ(column_of(ids.ordinary500, "nomor_gr"), "GIRO-9");
}

// The server's socket named at start overrides the built-in one, so that a server in
// another directory needs no other build.
TEST(BankServerSettings, SocketNamedInTheEnvironment) {
    ::setenv("PIUTANG_BANK_SOCKET", "/tmp/elsewhere/sock", 1);
    giro::reset_bank_server();
    EXPECT_EQ(giro::bank_server().socket, "/tmp/elsewhere/sock");
    ::setenv("PIUTANG_BANK_SOCKET", "", 1);  // empty: the built-in one
    giro::reset_bank_server();
    EXPECT_NE(giro::bank_server().socket, "/tmp/elsewhere/sock");
    ::unsetenv("PIUTANG_BANK_SOCKET");
    giro::reset_bank_server();
    EXPECT_NE(giro::bank_server().socket, "/tmp/elsewhere/sock");
}

}  // namespace
