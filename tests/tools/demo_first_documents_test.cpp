// A newcomer's first documents on the generated demo data, as the administrator: the
// giro, cash and transfer forms start on the demo's branch, and a kwitansi prints the
// demo's city. Each run in a child process of its own, logged in through the program's
// start.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "datagen.h"
#include "demo_fixture.h"
#include "giro/giro_entry.h"
#include "ledger/kwitansi.h"
#include "print/print.h"
#include "screen/keys.h"
#include "screen/virtual.h"
#include "shell/print_job.h"
#include "storage/workarea.h"
#include "support/printed.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace {

namespace key = screen::key;

class DemoFirstDocuments : public demotest::DemoDirTest {};

// The form of each kind as first shown: branch field and number field.
TEST_F(DemoFirstDocuments, TheGiroCashAndTransferFormsStartOnTheDemoBranch) {
    if (!demotest::test_bank_socket())
        GTEST_SKIP() << "PIUTANG_TEST_MYSQL_SOCKET is not set: the giro form needs the bank-statement server";
    const std::string dir = dir_->path();
    struct Case {
        const char* kind;
        const char* number_label;
        bool proposed;  // a number proposed once the branch is taken
    };
    const std::vector<Case> cases = {
        {"BG", "NOMOR & BANK :", false}, {"CS", "NOMOR CASH :", true}, {"BT", "NOMOR TRANSFER :", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string out = dir + "/form-" + c.kind + ".txt";
        const pid_t p = testsupport::spawn([&] {
            demotest::use_test_bank_server();
            screen::VirtualScreen vs;
            demotest::start_logged_in(dir, vs);
            // The branch as the form first shows it; the number once the branch is taken.
            std::string first_branch, number;
            vs.term->on_present([&] {
                if (vs.term->text(6).find("KODE CABANG :") == std::string::npos) return;
                if (first_branch.empty()) first_branch = vs.term->text(6);
                number = vs.term->text(7);
            });
            vs.term->push_key('T');  // the other branches' giros kept
            vs.term->push_key(key::Enter);
            vs.term->push_key(key::Esc);
            giro::GIROB(c.kind);
            std::ofstream(out) << first_branch << "\n" << number << "\n";
            return first_branch.empty() || vs.term->exhausted() ? 1 : 0;
        });
        ASSERT_EQ(testsupport::wait_exit(p), 0);
        std::ifstream f(out);
        std::string branch_row, number_row;
        std::getline(f, branch_row);
        std::getline(f, number_row);
        EXPECT_EQ(branch_row.substr(branch_row.find("KODE CABANG :") + 13, 5), " SBY ") << branch_row;
        ASSERT_NE(number_row.find(c.number_label), std::string::npos) << number_row;
        // Cash and transfer: the branch's next number, twelve digits; a giro: none.
        const std::string number = number_row.substr(number_row.find(c.number_label) + std::strlen(c.number_label), 13);
        if (c.proposed) {
            EXPECT_EQ(number.find_first_not_of("0123456789", 1), std::string::npos) << number_row;
            EXPECT_NE(number, " 000000000000") << number_row;
        } else {
            EXPECT_EQ(number, std::string(13, ' ')) << number_row;
        }
    }
}

// A kwitansi of a demo invoice prints the company's city before its date.
TEST_F(DemoFirstDocuments, AKwitansiPrintsTheDemoCity) {
    const std::string dir = dir_->path();
    const std::string master = dir + "/DATA/";
    std::string nota;
    {
        storage::Workspace w;
        storage::WorkArea& p = w.use(master + "PIUTANG.DBF", "P");
        for (p.go_top(); !p.eof() && nota.empty(); p.skip())
            if (p.str("FORM") == "PIUT+") nota = p.str("NOTA");
        ASSERT_FALSE(nota.empty());
        storage::WorkArea& h = w.use(master + "KWIT_1.DBF", "H");
        h.set_index(master + "KWIT_1.NTX");
        h.append_blank();
        h.put("NOMOR", std::string("K000001"));
        h.put("TANGGAL", *storage::Date::from_ymd(2024, 3, 15));
        h.put("DARI", std::string("TOKO PERTAMA"));
        h.flush();
        h.unlock_record();
        storage::WorkArea& l = w.use(master + "KWIT_2.DBF", "L");
        l.set_index(master + "KWIT_2.NTX");
        l.append_blank();
        l.put("NOMOR", std::string("K000001"));
        l.put("NOTA", nota);
        l.put("FORM", std::string("PIUT+"));
        l.flush();
        l.unlock_record();
    }
    const std::string printer = dir + "/kwitansi.out";
    const pid_t p = testsupport::spawn([&] {
        screen::VirtualScreen vs;
        demotest::start_logged_in(dir, vs);
        shell::set_text_printer(print::Target::file(printer));
        vs.term->push_text("K000001");
        vs.term->push_keys({key::Enter, key::Enter});  // with the tax split, the rate kept
        vs.term->push_key(key::Enter);                 // the wait before printing
        vs.term->push_key(key::Esc);
        ledger::KW2();
        return vs.term->exhausted() ? 1 : 0;
    });
    ASSERT_EQ(testsupport::wait_exit(p), 0);
    const std::string out = testsupport::plain_print(testsupport::read_file(printer));
    EXPECT_NE(out.find("Surabaya, 15-03-2024"), std::string::npos) << out;
    EXPECT_EQ(out.find("Jakarta"), std::string::npos) << out;
}

}  // namespace
