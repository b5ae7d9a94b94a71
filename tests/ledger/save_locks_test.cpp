// A record lock lasts one change: after each document's save, with the clerk still in the
// form, another workstation can take the lock of every record, every table's append lock
// and every index.
#include <functional>
#include <random>

#include "documents_fixture.h"

using namespace pttest;

namespace {

using std::chrono::milliseconds;

TEST_F(DocumentsTest, AfterEachSaveAnotherWorkstationCanLockEveryRecordTheFormStillOpen) {
    std::mt19937 rng(7);
    const milliseconds stay(300);
    struct Document {
        const char* name;
        std::function<void()> save;
        const char* table;  // a table the save wrote to
    };
    const Document documents[] = {
        {"receipt with giro, cash and transfer lines",
         [&] {
             receipt_of("INV-1", {{"BS", "BG-1", "10000"}, {"CS", "CS-1", "20000"}, {"BT", "TR-1", "30000"}}, "L", stay);
         },
         "TT_DTL"},
        {"kwitansi", [&] { kwitansi(rng, 1, stay); }, "KWIT_1"},
        {"invoice", [&] { invoice(rng, "INV-L1", stay); }, "PIUTANG"},
        {"collection list", [&] { collection_list(rng, stay); }, "TAGIHAN"},
    };
    for (const Document& d : documents) {
        SCOPED_TRACE(d.name);
        const std::size_t before = live(d.table).size();
        shown24.clear();
        watch_locks_after_save();
        d.save();
        EXPECT_GT(live(d.table).size(), before) << "not saved";
        ASSERT_TRUE(held_after_save.has_value()) << "no wait after the save";
        EXPECT_EQ(*held_after_save, std::vector<std::string>{});
    }
    // The receipt's three numbers were all used.
    std::vector<std::string> used;
    for (auto& r : live("GIRO"))
        if (r["FORM"] == "GIRO-") used.push_back(r["NOMOR"]);
    EXPECT_EQ(used, (std::vector<std::string>{"BG-1", "CS-1", "TR-1"}));
}

}  // namespace
