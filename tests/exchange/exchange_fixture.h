#pragma once
// The exchange tests on the shell's fixture (a virtual screen, a fresh run state, a
// temporary data directory and tables from literal rows), recording every screen.
#include <string>
#include <utility>
#include <vector>

#include "datagen.h"
#include "shell/shellcore_fixture.h"
#include "shell/state.h"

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
        shell::g().DRVDATA = gen + "/";
        shell::g().TABLEPATH = gen + ";" + master;
    }
    std::string gen, master;
};

}  // namespace exchangetest
