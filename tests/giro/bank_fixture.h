/*
 * Gives each test a fresh MariaDB database, named from the process id and a counter and loaded
 * from bt_bank.sql, and points the bank-statement code at it through set_bank_server. TearDown
 * drops that database and resets the server settings. Tests skip when no test socket is set. The
 * helpers sql, scalar, add_line, add_account and column_of all use the administrator connection,
 * so they see committed data independently of the connection under test.
 */
#pragma once
// A database of the test's own on the MariaDB server that scripts/test starts (socket in
// PIUTANG_TEST_MYSQL_SOCKET), with the bank-statement tables, an administrator's
// connection to fill and read it, the entry's connection pointed at it, a virtual
// screen and a temporary data directory.
#include <gtest/gtest.h>
#include <mysql.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "giro/bank_statements.h"
#include "shell/shell_fixture.h"

namespace banktest {

// Returns null when the variable is unset or empty, so an empty value also makes SetUp skip.
inline const char* test_socket() {
    const char* s = std::getenv("PIUTANG_TEST_MYSQL_SOCKET");
    return s && *s ? s : nullptr;
}

class BankTest : public shellcore::ShellCoreTest {
protected:
    void SetUp() override {
        shellcore::ShellCoreTest::SetUp();
        record_screens();
        const char* sock = test_socket();
        if (!sock)
            GTEST_SKIP() << "PIUTANG_TEST_MYSQL_SOCKET is not set: these tests need a MariaDB server "
                            "(scripts/test starts one on a private socket and sets it)";
        socket = sock;
        admin = mysql_init(nullptr);
        // Multi-statement mode is needed because the whole schema file is sent in a single sql()
        // call.
        ASSERT_TRUE(mysql_real_connect(admin, "localhost", "root", "", nullptr, 0, sock, CLIENT_MULTI_STATEMENTS))
            << mysql_error(admin);
        // The counter is shared by all tests in the process; together with the pid, it keeps names
        // distinct when several test processes use one server.
        static std::atomic<int> counter{0};
        database = "bt_bank_t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        // Dropping first keeps a leftover database with the same name from making CREATE fail.
        sql("DROP DATABASE IF EXISTS " + database);
        sql("CREATE DATABASE " + database);
        ASSERT_EQ(mysql_select_db(admin, database.c_str()), 0) << mysql_error(admin);
        std::ifstream f(std::string(PROJECT_SOURCE_DIR) + "/tests/giro/bt_bank.sql");
        std::stringstream ss;
        ss << f.rdbuf();
        sql(ss.str());
        giro::BankServer s;
        s.host = "localhost";
        s.socket = sock;
        s.user = "root";
        s.database = database;
        giro::set_bank_server(s);
    }
    void TearDown() override {
        // admin stays null when SetUp skipped before connecting, so nothing is dropped in that
        // case.
        if (admin) {
            sql("DROP DATABASE IF EXISTS " + database);
            mysql_close(admin);
            admin = nullptr;
        }
        giro::reset_bank_server();
        shellcore::ShellCoreTest::TearDown();
    }

    // Runs statements (several, ";"-separated) on the administrator's connection.
    void sql(const std::string& text) {
        // Being an ASSERT inside a void helper, a failure ends only this call, not the calling
        // test.
        ASSERT_EQ(mysql_query(admin, text.c_str()), 0) << mysql_error(admin) << "\n" << text;
        // Every result set of a multi-statement call is drained; otherwise the connection would
        // refuse the next query as out of sync.
        do {
            if (MYSQL_RES* r = mysql_store_result(admin)) mysql_free_result(r);
        } while (mysql_next_result(admin) == 0);
    }
    // The first column of the first row (nullopt for NULL or no row).
    std::optional<std::string> scalar(const std::string& text) {
        std::optional<std::string> v;
        // ADD_FAILURE is used because this helper returns a value, which rules out ASSERT.
        if (mysql_query(admin, text.c_str()) != 0) {
            ADD_FAILURE() << mysql_error(admin);
            return v;
        }
        if (MYSQL_RES* r = mysql_store_result(admin)) {
            if (MYSQL_ROW row = mysql_fetch_row(r))
                if (row[0]) v = row[0];
            mysql_free_result(r);
        }
        return v;
    }

    // A statement line; returns its urutan.
    struct Line {
        std::string akun{};
        std::string tanggal{};  // "2024-03-15" or "" (NULL)
        std::string kredit = "0";
        std::string bank = "BCA", norek = "001";
        std::string descrip1 = "SETORAN";
        std::string nomor_gr{}, no_jurnal{};  // "" = NULL
        std::string tampungan = "N", pakai = "N";
        std::string tanggal_pakai{};        // "" = NULL
        std::string no_jurnal_pakai{};      // "" = NULL
    };
    // Values are pasted in verbatim, so a caller must double its own apostrophes, as "11''01"
    // does.
    static std::string q(const std::string& v) { return v.empty() ? "NULL" : "'" + v + "'"; }
    int add_line(const Line& l) {
        sql("INSERT INTO t_bank (akun,tanggal,kredit,descrip1,bank,norek,nomor_gr,no_jurnal,tampungan,pakai,"
            "tanggal_pakai,no_jurnal_pakai) VALUES ('" + l.akun + "'," + q(l.tanggal) + "," + l.kredit + ",'" +
            l.descrip1 + "','" + l.bank + "','" + l.norek + "'," + q(l.nomor_gr) + "," + q(l.no_jurnal) + ",'" +
            l.tampungan + "','" + l.pakai + "'," + q(l.tanggal_pakai) + "," + q(l.no_jurnal_pakai) + ")");
        // LAST_INSERT_ID is per connection, so it returns the key that the INSERT above just
        // generated.
        return std::stoi(scalar("SELECT LAST_INSERT_ID()").value_or("0"));
    }
    void add_account(const std::string& bank, const std::string& norek, const std::string& akun,
                     const std::string& tampungan, const std::string& kode) {
        sql("INSERT INTO m_rekening (bank,norek,akun,akun_tampungan,kode) VALUES ('" + bank + "','" + norek + "','" +
            akun + "','" + tampungan + "','" + kode + "')");
    }
    std::optional<std::string> column_of(int urutan, const std::string& col) {
        return scalar("SELECT " + col + " FROM t_bank WHERE urutan=" + std::to_string(urutan));
    }

    MYSQL* admin = nullptr;
    // Kept so a test that points the server at another socket can restore the real one.
    std::string socket;
    std::string database;
};

}  // namespace banktest
