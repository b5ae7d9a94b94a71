// A document held by one save at a time: another workstation's save of the same
// document waits until the first one ends, one of another document does not; outside a
// save nothing is held.
#include <poll.h>

#include <chrono>
#include <thread>

#include "data/document_lock.h"
#include "shell/messages.h"
#include "shell_fixture.h"
#include "support/process.h"

using namespace shell;
using namespace data;
using namespace shellcore;

namespace {

class DocumentLockTest : public ShellCoreTest {
protected:
    void SetUp() override {
        ShellCoreTest::SetUp();
        make_table(data, "DOC", {{"DOC", 'C', 4, 0}}, {});
    }
};

TEST_F(DocumentLockTest, ASecondSaveOfTheSameDocumentWaitsForTheFirstToEnd) {
    testsupport::Channel holding, ended;
    // Another workstation holds document A for 1.5 s inside its save.
    const pid_t other = testsupport::spawn([&] {
        if (!BUKAFILE("DOC")) return 2;
        const bool ok = shell::SAVE_WHOLE([&] {
            if (!HOLD_DOCUMENT(*ws().current(), "A")) return false;
            holding.send();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return true;
        });
        ended.send();
        return ok ? 0 : 1;
    });
    holding.recv();
    ASSERT_TRUE(BUKAFILE("DOC"));
    storage::WorkArea& a = *ws().current();
    EXPECT_FALSE(HOLD_DOCUMENT(a, "A"));  // no save running here
    // Another document is free at once.
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(shell::SAVE_WHOLE([&] { return HOLD_DOCUMENT(a, "B"); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // The same one is had once the other save has ended.
    bool after_other = false;
    EXPECT_TRUE(shell::SAVE_WHOLE([&] {
        if (!HOLD_DOCUMENT(a, "A")) return false;
        pollfd p{ended.fd[0], POLLIN, 0};
        after_other = ::poll(&p, 1, 200) == 1;  // the other save was over (it says so just after)
        return true;
    }));
    EXPECT_TRUE(after_other);
    EXPECT_EQ(testsupport::wait_exit(other), 0);
    // And released at the end of this save: held again at once.
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(shell::SAVE_WHOLE([&] { return HOLD_DOCUMENT(a, "A"); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

}  // namespace
