#pragma once
// The exchange tests on the shell's fixture (a virtual screen, a fresh run state, a
// temporary data directory and tables from literal rows), recording every screen.
#include <string>
#include <utility>
#include <vector>

#include "shell/shellcore_fixture.h"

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

}  // namespace exchangetest
