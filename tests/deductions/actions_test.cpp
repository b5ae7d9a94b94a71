// The menus reach every voucher, memo, lock, evaluation and cost-journal entry.
#include <gtest/gtest.h>

#include "deductions/actions.h"
#include "shell/menu.h"

TEST(DeductionActions, EveryEntryIsRegisteredUnderItsMenuName) {
    deductions::install_actions();
    for (const char* name : {"BPT1", "BPT2", "CPOTDRAF", "MEMBPT", "CMEMBPT", "BPT9", "BPT90", "OVER", "GOVER", "BLIST",
                             "TPOP"})
        EXPECT_TRUE(shell::action_registered(name)) << name;
    shell::reset_actions();
}
