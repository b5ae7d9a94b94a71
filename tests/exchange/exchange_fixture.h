#pragma once
// The exchange tests on the shell's fixture (a virtual screen, a fresh run state, a
// temporary data directory and tables from literal rows), recording every screen.
#include <string>
#include <utility>
#include <vector>

#include "datagen.h"
#include "books/giro_register.h"
#include "data/table_access.h"
#include "shell/shell_fixture.h"
#include "data/run_state.h"

namespace exchangetest {

using Rows = std::vector<std::vector<std::string>>;

using shellcore::make_table;

// The shell fixture, recording every screen presented.
class ExchangeTest : public shellcore::ShellCoreTest {
protected:
    void SetUp() override {
        ShellCoreTest::SetUp();
        record_screens();
    }
    // One giro paid in two parts: rows "PRO-1" and "PRO-2" of the giro's part table, each
    // of `each`.
    void giro_in_two_parts(const std::string& nomor, storage::Decimal each) {
        ASSERT_TRUE(books::open_giro_pi());
        auto& pi = *data::ws().current();
        for (const char* pro : {"PRO-1", "PRO-2"}) {
            ASSERT_TRUE(data::APP_REC(pi));
            pi.put("NOMOR", nomor);
            pi.put("PRO_IN", pro);
            pi.put("NILAI_PRO", each);
            pi.flush();
            pi.unlock_record();
        }
        data::close_all();
    }
    // A customer's share of a giro in the giro's customer table.
    void giro_share(const std::string& nomor, const std::string& relasi, storage::Decimal nilai) {
        ASSERT_TRUE(books::open_giro_rl());
        auto& rl = *data::ws().current();
        ASSERT_TRUE(data::APP_REC(rl));
        rl.put("NOMOR", nomor);
        rl.put("RELASI", relasi);
        rl.put("NILAI", nilai);
        rl.flush();
        rl.unlock_record();
        data::close_all();
    }
};

// The shell fixture over a generated data directory (the generator's tables and its
// master directory on the table path), as of 15-03-2024.
class GeneratedTest : public ExchangeTest {
protected:
    void generate(std::uint64_t seed, long invoices) {
        datagen::Options o;
        o.dir = dir.path() + "/gen";
        o.seed = seed;
        o.invoices = invoices;
        o.today = *storage::Date::from_ymd(2024, 3, 15);
        datagen::generate(o);
        gen = o.dir;
        master = gen + "/" + datagen::kMasterDir;
        data::g().DRVDATA = gen + "/";
        data::g().TABLEPATH = gen + ";" + master;
    }
    std::string gen, master;
};

}  // namespace exchangetest
