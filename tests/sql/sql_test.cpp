// The SQL client against the private MariaDB server that scripts/test starts (socket in
// PIUTANG_TEST_MYSQL_SOCKET): bound values, NULL, affected rows, transactions, errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sql/sql.h"

namespace {

// Returns the socket path from the environment, treating an unset and an empty variable alike as
// nullptr, so SetUp skips instead of falling back to some default server.
const char* test_socket() {
    const char* s = std::getenv("PIUTANG_TEST_MYSQL_SOCKET");
    return s && *s ? s : nullptr;
}

// Connects as root over the Unix socket; the default empty database selects none, which is how
// admin connects before the per-test database exists.
sql::Options root_at(const std::string& socket, const std::string& database = {}) {
    sql::Options o;
    o.socket = socket;
    o.user = "root";
    o.database = database;
    return o;
}

// A database of the test's own with one table, and a connection to it.
class SqlTest : public ::testing::Test {
protected:
    // GTEST_SKIP here ends SetUp and skips the test body, but gtest still calls TearDown, which is
    // why TearDown checks is_open first.
    void SetUp() override {
        const char* sock = test_socket();
        if (!sock)
            GTEST_SKIP() << "PIUTANG_TEST_MYSQL_SOCKET is not set: these tests need a MariaDB server "
                            "(scripts/test starts one on a private socket and sets it)";
        socket = sock;
        static std::atomic<int> counter{0};
        // Pid plus a process-wide counter keeps names apart, e.g. pid 4321 gives sql_t4321_0 and
        // then sql_t4321_1, so concurrent test processes and successive tests do not share a
        // database.
        database = "sql_t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        // admin stays open for the whole test: it creates and drops the database, acts as a second
        // session in the transaction test and kills db's connection in the failure test.
        ASSERT_TRUE(admin.open(root_at(socket))) << admin.error();
        ASSERT_TRUE(admin.run("CREATE DATABASE " + database)) << admin.error();
        ASSERT_TRUE(db.open(root_at(socket, database))) << db.error();
        // Every column but id accepts NULL so the NULL test can leave each one out; InnoDB is
        // needed because the rollback test relies on transactions, which MyISAM tables ignore.
        ASSERT_TRUE(db.run("CREATE TABLE t (id INT NOT NULL PRIMARY KEY, name VARCHAR(40) NULL, "
                           "raw VARBINARY(300) NULL, amount DECIMAL(16,2) NULL) ENGINE=InnoDB"))
            << db.error();
    }
    // DROP ... IF EXISTS also covers a SetUp that failed after opening admin but before the
    // database was created.
    void TearDown() override {
        if (admin.is_open()) admin.run("DROP DATABASE IF EXISTS " + database);
    }

    std::int64_t count(sql::Connection& c) {
        // The table is named with its database because admin has no default database, so the same
        // helper counts through either connection.
        auto r = c.run("SELECT COUNT(*) FROM " + database + ".t");
        EXPECT_TRUE(r) << c.error();
        // Gives -1 when the query fails, returns no row or yields NULL, so a broken count fails
        // the caller's comparison instead of passing as zero.
        return r && !r->rows.empty() ? std::stoll(r->rows[0][0].value_or("-1")) : -1;
    }

    std::string socket, database;
    sql::Connection admin, db;
};

TEST_F(SqlTest, BoundValuesArriveAsDataWhateverTheirBytes) {
    std::string binaryish;
    // Bytes 1 to 255 with zero left out, so LENGTH(raw) is exactly 255.
    for (int c = 1; c < 256; ++c) binaryish += static_cast<char>(c);
    // Text that would end the string literal and start a second statement if it were pasted into
    // the SQL.
    const std::string apostrophes = "O'Brien'); DROP TABLE t; --";
    // Decimal(-123456789012345, 2) is the unscaled value with two decimals, -1234567890123.45,
    // which is what comes back at the row check.
    auto ins = db.run("INSERT INTO t (id,name,raw,amount) VALUES (?,?,?,?)",
                      {sql::Param::num(1), sql::Param::str(apostrophes), sql::Param::str(binaryish),
                       sql::Param::dec(storage::Decimal(-123456789012345, 2))});
    ASSERT_TRUE(ins) << db.error();
    EXPECT_EQ(ins->affected, 1u);
    // A statement without a result set reports no column names.
    EXPECT_TRUE(ins->columns.empty());

    // Binding the same quote-laden text in WHERE finds the row again, so the bytes were stored
    // exactly as given.
    auto r = db.run("SELECT id, name, raw, amount, LENGTH(raw) FROM t WHERE name=?", {sql::Param::str(apostrophes)});
    ASSERT_TRUE(r) << db.error();
    ASSERT_EQ(r->rows.size(), 1u);
    EXPECT_EQ(r->columns, (std::vector<std::string>{"id", "name", "raw", "amount", "LENGTH(raw)"}));
    const sql::Row& row = r->rows[0];
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], apostrophes);
    EXPECT_EQ(row[2], binaryish);
    // DECIMAL(16,2) comes back as text with the column's two decimals.
    EXPECT_EQ(row[3], "-1234567890123.45");
    EXPECT_EQ(row[4], "255");

    // A value that tries to widen the condition matches nothing.
    r = db.run("SELECT id FROM t WHERE name=?", {sql::Param::str("x' OR '1'='1")});
    ASSERT_TRUE(r) << db.error();
    EXPECT_TRUE(r->rows.empty());
    // Column names are reported even when no row matches.
    EXPECT_EQ(r->columns, std::vector<std::string>{"id"});
    // Still one row: the bound text ran no second statement.
    EXPECT_EQ(count(db), 1);

    // A value wider than the read buffer (1 MiB) comes back whole.
    r = db.run("SELECT REPEAT(?, 600000)", {sql::Param::str("ab")});
    ASSERT_TRUE(r) << db.error();
    ASSERT_EQ(r->rows.size(), 1u);
    // Two bytes times 600000 is 1,200,000 bytes, 151,424 past 1,048,576.
    EXPECT_EQ(r->rows[0][0]->size(), 1200000u);
}

TEST_F(SqlTest, NullIsToldApartFromEmptyText) {
    // Row 1 has empty name and NULL raw and amount; row 2 has NULL name, empty raw and a zero
    // amount.
    ASSERT_TRUE(db.run("INSERT INTO t (id,name,raw,amount) VALUES (?,?,?,?), (?,?,?,?)",
                       {sql::Param::num(1), sql::Param::str(""), sql::Param::null(), sql::Param::null(),
                        sql::Param::num(2), sql::Param::null(), sql::Param::str(""),
                        sql::Param::dec(storage::Decimal(0, 2))}))
        << db.error();
    auto r = db.run("SELECT name, raw, amount, name IS NULL FROM t ORDER BY id");
    ASSERT_TRUE(r) << db.error();
    ASSERT_EQ(r->rows.size(), 2u);
    // Row cells are optionals: nullopt stands for NULL and "" for empty text, while IS NULL comes
    // back as the text "0" or "1".
    EXPECT_EQ(r->rows[0], (sql::Row{"", std::nullopt, std::nullopt, "0"}));
    // A zero Decimal with two decimals reads back as "0.00".
    EXPECT_EQ(r->rows[1], (sql::Row{std::nullopt, "", "0.00", "1"}));
    // A NULL value compares as NULL: "= ?" finds nothing.
    r = db.run("SELECT id FROM t WHERE name=?", {sql::Param::null()});
    ASSERT_TRUE(r) << db.error();
    EXPECT_TRUE(r->rows.empty());
}

TEST_F(SqlTest, AffectedRowsCountTheRowsChanged) {
    // Three rows, ids 1 to 3, all named "a".
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(db.run("INSERT INTO t (id,name) VALUES (?,?)", {sql::Param::num(i), sql::Param::str("a")}));
    struct Case {
        const char* statement;
        std::vector<sql::Param> params;
        std::uint64_t affected;
    };
    const Case cases[] = {
        {"UPDATE t SET name=? WHERE id>=?", {sql::Param::str("b"), sql::Param::num(2)}, 2},
        {"UPDATE t SET name=? WHERE id>=?", {sql::Param::str("b"), sql::Param::num(2)}, 0},  // unchanged
        {"UPDATE t SET name=? WHERE id=?", {sql::Param::str("c"), sql::Param::num(9)}, 0},   // no such row
        {"DELETE FROM t WHERE name=?", {sql::Param::str("a")}, 1},
    };
    for (const Case& c : cases) {
        auto r = db.run(c.statement, c.params);
        ASSERT_TRUE(r) << db.error();
        EXPECT_EQ(r->affected, c.affected) << c.statement;
    }
    EXPECT_EQ(count(db), 2);
}

TEST_F(SqlTest, RolledBackTransactionLeavesNothingAndCommittedOneIsSeen) {
    ASSERT_TRUE(db.begin()) << db.error();
    ASSERT_TRUE(db.run("INSERT INTO t (id,name) VALUES (?,?)", {sql::Param::num(1), sql::Param::str("x")}));
    ASSERT_TRUE(db.run("UPDATE t SET amount=? WHERE id=?", {sql::Param::dec(storage::Decimal(5, 0)), sql::Param::num(1)}));
    EXPECT_EQ(count(db), 1);     // inside the transaction
    // admin is a separate session, so it must not see db's uncommitted insert.
    EXPECT_EQ(count(admin), 0);  // not yet for others
    ASSERT_TRUE(db.rollback()) << db.error();
    EXPECT_EQ(count(db), 0);
    // After rollback neither session sees the row.
    EXPECT_EQ(count(admin), 0);

    ASSERT_TRUE(db.begin()) << db.error();
    ASSERT_TRUE(db.run("INSERT INTO t (id,name) VALUES (?,?)", {sql::Param::num(2), sql::Param::str("y")}));
    ASSERT_TRUE(db.commit()) << db.error();
    // Once committed, the other session sees it.
    EXPECT_EQ(count(admin), 1);
}

TEST_F(SqlTest, FailuresGiveTheServerText) {
    ASSERT_TRUE(db.run("INSERT INTO t (id) VALUES (?)", {sql::Param::num(1)}));

    EXPECT_FALSE(db.run("SELECT * FROM missing_table"));
    EXPECT_NE(db.error().find("missing_table"), std::string::npos) << db.error();

    // Id 1 already exists, so the primary key refuses it.
    EXPECT_FALSE(db.run("INSERT INTO t (id) VALUES (?)", {sql::Param::num(1)}));
    EXPECT_NE(db.error().find("Duplicate entry"), std::string::npos) << db.error();

    EXPECT_FALSE(db.run("SELEC 1"));
    EXPECT_NE(db.error().find("SQL syntax"), std::string::npos) << db.error();

    ASSERT_TRUE(db.run("CREATE TRIGGER refuse BEFORE UPDATE ON t FOR EACH ROW "
                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Row is locked by audit'"))
        << db.error();
    // The trigger fires before any update of t and raises SQLSTATE 45000 with its own text.
    EXPECT_FALSE(db.run("UPDATE t SET name=? WHERE id=?", {sql::Param::str("z"), sql::Param::num(1)}));
    // The server's message text comes back exactly, without a code or prefix added.
    EXPECT_EQ(db.error(), "Row is locked by audit");

    // Too few or too many values for the placeholders.
    EXPECT_FALSE(db.run("SELECT ?, ?", {sql::Param::num(1)}));
    // Only a nonempty error is required; whether the client or the server catches the mismatch is
    // not tested.
    EXPECT_FALSE(db.error().empty());
    EXPECT_FALSE(db.run("SELECT 1", {sql::Param::num(1)}));
    EXPECT_FALSE(db.error().empty());

    // A good statement clears the text.
    EXPECT_TRUE(db.run("SELECT 1"));
    EXPECT_TRUE(db.error().empty());

    // A connection the server dropped.
    auto id = db.run("SELECT CONNECTION_ID()");
    // The connection id of db's own session, as text.
    ASSERT_TRUE(id && !id->rows.empty());
    ASSERT_TRUE(admin.run("KILL CONNECTION " + *id->rows[0][0]));
    // The server dropped the session, so the next statement must fail instead of reconnecting
    // silently.
    EXPECT_FALSE(db.run("SELECT 1"));
    // Said in Indonesian, the client's own words after it.
    EXPECT_EQ(db.error().rfind("Hubungan ke server terputus (", 0), 0u) << db.error();
    // Something must follow the prefix inside the parentheses, not just an empty pair.
    EXPECT_GT(db.error().size(), std::string("Hubungan ke server terputus ()").size()) << db.error();
}

TEST_F(SqlTest, MissingDatabaseIsAConnectError) {
    sql::Connection c;
    // The server is reachable but the database is not, so open fails and names the database.
    EXPECT_FALSE(c.open(root_at(socket, database + "_none")));
    EXPECT_NE(c.error().find(database + "_none"), std::string::npos) << c.error();
    // A failed open leaves the connection closed.
    EXPECT_FALSE(c.is_open());
}

// A plain test with no fixture, so it runs without a server; the pid-named socket in the temp
// directory has nothing listening on it.
TEST(SqlConnection, DeadSocketAndNoConnectionAreErrors) {
    const std::string dead =
        (std::filesystem::temp_directory_path() / ("piutang-no-server-" + std::to_string(getpid()) + ".sock")).string();
    sql::Connection c;
    EXPECT_FALSE(c.open(root_at(dead)));
    EXPECT_EQ(c.error().rfind("Server tidak bisa dihubungi (", 0), 0u) << c.error();
    EXPECT_NE(c.error().find("connect"), std::string::npos) << c.error();
    // The error carries its fixed prefix, the word connect and the socket path.
    EXPECT_NE(c.error().find(dead), std::string::npos) << c.error();
    EXPECT_FALSE(c.is_open());

    EXPECT_FALSE(c.run("SELECT 1"));
    // With no connection every call fails with the same fixed text; begin, commit and rollback
    // leave that text in place.
    EXPECT_EQ(c.error(), "Tidak terhubung ke server (not connected)");
    EXPECT_FALSE(c.begin());
    EXPECT_FALSE(c.commit());
    EXPECT_FALSE(c.rollback());
    EXPECT_EQ(c.error(), "Tidak terhubung ke server (not connected)");
}

}  // namespace
