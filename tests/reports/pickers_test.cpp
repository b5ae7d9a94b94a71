// The code lookups of report screens: an empty code selects everything, a known code or
// a customer prefix passes, an unknown one is refused and keeps the cursor.
#include <gtest/gtest.h>

#include "reports/fixture.h"
#include "reports/kernel/pickers.h"
#include "reports/ledger/ledger_cards.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "shell/lookups.h"

namespace {

namespace k = screen::key;
using namespace reportsfx;

class PickersTest : public ReportsTest {};

struct Case {
    const char* typed;
    bool accepted;
};

TEST_F(PickersTest, EmptyKnownPrefixAndUnknownCodes) {
    // TIPE in its whole layout (the lookup reads its editing flag and price).
    shellcore::make_table(data, "TIPE", shell::tipe_fields(), {{"A1", "UMUM", "F", "HARGA"}}, {{"TIPE.NTX", "TIPE"}});
    reports::LedgerTables t;
    ASSERT_TRUE(reports::ledger::pl1_open(t, false));
    auto run = [&](screen::Field::Valid valid, int width, const Case& c) {
        std::string value(static_cast<std::size_t>(width), ' ');
        screen::Form form("W/B,N/W");
        form.text(5, 10, value, "@!").valid(std::move(valid));
        if (*c.typed) text(c.typed);
        if (std::string(c.typed).size() < static_cast<std::size_t>(width)) keys({k::Enter});  // a full field moves on
        if (!c.accepted) keys({k::Enter, k::Esc});  // the message, then leave the refused field
        const screen::ReadResult r = form.read();
        return !r.escaped;
    };
    const Case types[] = {{"", true}, {"A1", true}, {"ZZ", false}};
    for (const Case& c : types) EXPECT_EQ(run(reports::type_picker(), 2, c), c.accepted) << "tipe " << c.typed;
    const Case customers[] = {{"", true}, {"C001", true}, {"C0", true}, {"X9", false}};
    for (const Case& c : customers)
        EXPECT_EQ(run(reports::customer_picker(), 9, c), c.accepted) << "relasi " << c.typed;
    const Case companies[] = {{"", true}, {"99", false}};
    for (const Case& c : companies)
        EXPECT_EQ(run(reports::company_picker(), 4, c), c.accepted) << "perusahaan " << c.typed;
    data::close_all();
}

}  // namespace
