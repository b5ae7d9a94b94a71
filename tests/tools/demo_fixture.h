#pragma once
// The generated demo data directory of the tests that run menu entries on it (one per
// suite), and the start of the child process that runs one entry: in the directory,
// logged in as the administrator through the program's start, the menu left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "datagen.h"
#include "datagen_entries.h"
#include "giro/bank_statements.h"
#include "os/paths.h"
#include "program/actions.h"
#include "screen/keys.h"
#include "screen/virtual.h"
#include "shell/program_start.h"
#include "support/tempdir.h"

namespace demotest {

class DemoDirTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir();
        datagen::Options o;
        o.dir = dir_->path();
        o.invoices = 40;
        os::set_drive_root(dir_->path() + "/drive");
        datagen::generate(o);
        datagen::write_fixed_exchange_tables();
        ASSERT_TRUE(shell::write_connection(dir_->path() + "/Piutang.ini",
                                            shell::Connection{"SRV", "", "", dir_->path()}));
    }
    static void TearDownTestSuite() {
        os::set_drive_root("");
        delete dir_;
        dir_ = nullptr;
    }
    static inline testsupport::TempDir* dir_ = nullptr;
};

// The socket of the tests' MariaDB server (PIUTANG_TEST_MYSQL_SOCKET); null when none.
inline const char* test_bank_socket() {
    const char* s = std::getenv("PIUTANG_TEST_MYSQL_SOCKET");
    return s && *s ? s : nullptr;
}

// In the child: the bank-statement server is the tests' server, when there is one.
inline void use_test_bank_server() {
    const char* sock = test_bank_socket();
    if (!sock) return;
    giro::BankServer s;
    s.socket = sock;
    s.user = "root";
    giro::set_bank_server(s);
}

// In the child: a hang ends it with SIGALRM after 90 seconds.
inline void start_logged_in(const std::string& dir, screen::VirtualScreen& vs) {
    ::alarm(90);
    std::filesystem::current_path(dir);
    os::set_drive_root(dir + "/drive");
    program::install_all_actions();
    vs.term->push_text(datagen::kAdminNik);
    vs.term->push_key(screen::key::Enter);
    vs.term->push_text(datagen::kAdminPassword);
    vs.term->push_key(screen::key::Enter);
    vs.term->push_key(screen::key::Esc);
    vs.term->push_key('Y');
    shell::MULAI();
}

}  // namespace demotest
