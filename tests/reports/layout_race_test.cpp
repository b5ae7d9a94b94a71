// Three workstations saving one new report layout at the same instant: the layout ends
// with each of its slots once, all from one of the saves.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "reports/fixture.h"
#include "reports/kernel/open.h"
#include "reports/kernel/column_layout.h"
#include "data/table_access.h"
#include "support/process.h"

namespace {

using namespace reportsfx;

class LayoutRaceTest : public ReportsTest {};

// The layout has 22 slots. Slot 0 holds the code, slot 1 "PROSES n" names the child that saved it,
// and slot 5 repeats n. The rest are fixed text or empty, so a read-back layout shows which save
// it came from.
std::vector<std::string> layout_of(const std::string& code, int n) {
    std::vector<std::string> v(22);
    v[0] = code;
    v[1] = "PROSES " + std::to_string(n);
    v[2] = "S01";
    v[3] = "S02";
    v[4] = "BG";
    v[5] = "X" + std::to_string(n);
    return v;
}

TEST_F(LayoutRaceTest, SavesAtTheSameInstantLeaveOneWholeLayout) {
    // A new code each round (all three append it), and the last one saved again by all
    // three (all three rewrite it).
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // Rounds 0 to 9 use the new codes PEL2010 to PEL2019. Round 10 creates PEL2020, and round
        // 11 saves over it.
        const std::string code = "PEL20" + std::to_string(10 + std::min(round, 10));
        data::close_all();
        std::vector<std::unique_ptr<testsupport::Channel>> go, ready;
        std::vector<pid_t> kids;
        for (int n = 1; n <= 3; ++n) {
            go.push_back(std::make_unique<testsupport::Channel>());
            ready.push_back(std::make_unique<testsupport::Channel>());
            testsupport::Channel& g = *go.back();
            testsupport::Channel& r = *ready.back();
            // Each child resets its workspace and opens Setup itself. The exit code is 2 when the
            // open fails and 3 when the save fails.
            kids.push_back(testsupport::spawn([&g, &r, &code, n] {
                data::reset_workspace();
                if (!reports::open_tables({{"Setup", {"Setup"}}})) return 2;
                r.send();
                g.recv();
                const bool ok = reports::save_layout(data::ws().area("SETUP"), '\xFE', code, layout_of(code, n));
                data::close_all();
                return ok ? 0 : 3;
            }));
        }
        // Waits until all three have the table open, then releases them together so the saves
        // overlap.
        for (auto& r : ready) r->recv();
        for (auto& g : go) g->send();
        for (pid_t k : kids) EXPECT_EQ(testsupport::wait_exit(k), 0);

        ASSERT_TRUE(reports::open_tables({{"Setup", {"Setup"}}}));
        storage::WorkArea& s = data::ws().area("SETUP");
        std::map<std::string, int> keys;
        for (s.go_top(); !s.eof(); s.skip(1)) {
            const std::string key(s.raw(s.field("SETUP")));
            // The first eight bytes are the marker byte and the seven-character code. Counting
            // each full key shows whether any slot was written twice.
            if (key.substr(0, 8) == std::string("\xFE") + code) ++keys[key];
        }
        EXPECT_EQ(keys.size(), 22u);
        for (const auto& [key, count] : keys) EXPECT_EQ(count, 1) << key.substr(8);
        std::vector<std::string> v;
        ASSERT_TRUE(reports::load_layout(data::ws().area("SETUP"), '\xFE', code, 22, v));
        ASSERT_EQ(v[1].substr(0, 7), "PROSES ");
        // The digit after "PROSES " names the winning child, and the whole layout must equal that
        // child's, so no slot comes from another save.
        EXPECT_EQ(v, layout_of(code, v[1][7] - '0'));
        data::close_all();
    }
}

}  // namespace
