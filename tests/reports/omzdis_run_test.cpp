// The net turnover per salesman screen: leaving the start date puts the end date on the
// last day of its month.
#include <gtest/gtest.h>

#include "documents/sales.h"
#include "exchange/xdoc.h"
#include "ledger/taxtables.h"
#include "reports/fixture.h"
#include "reports/sales/omzdis.h"
#include "screen/keys.h"
#include "shell/tables.h"

namespace {

namespace k = screen::key;

// Fixture that builds the tables the screen opens and records every distinct screen it shows, so a
// test can check text that was on screen at any moment.
class OszcabRunTest : public reportsfx::ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // One salesman, S01, indexed on SALES; the sales, ledger and tax tables are created empty.
        shellcore::make_table(data, "SALES", {{"SALES", 'C', 5}, {"NAMA", 'C', 20}}, {{"S01", "ANTON"}},
                              {{"SALES.NTX", "SALES"}});
        documents::create_sales_tables(data, "");
        ledger::create_table(data, exchange::cr_doc1_layout());
        ledger::create_table(data, exchange::cr_doc2_layout());
        ledger::create_tax_tables(data);
        // On each present the 25 terminal rows are joined into one snapshot, stored only when it
        // differs from the last one stored.
        vs.term->on_present([this] {
            std::string all;
            for (int r = 0; r < 25; ++r) all += vs.term->text(r) + "\n";
            if (seen.empty() || seen.back() != all) seen.push_back(all);
        });
    }
    bool saw(const std::string& t) const {
        for (const auto& s : seen)
            if (s.find(t) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> seen;
};

TEST_F(OszcabRunTest, StartDateSetsTheEndOfItsMonth) {
    // 2024 is a leap year, so a start of 15-02-2024 gives an end date of 29-02-2024.
    text("15022024");  // a full field moves on by itself
    keys({k::Esc});
    reports::OSZCAB();
    EXPECT_TRUE(saw("OMSET NETTO RELASI"));
    EXPECT_TRUE(saw("TANGGAL :      15-02-2024"));
    EXPECT_TRUE(saw("s/d TANGGAL :  29-02-2024"));
    EXPECT_FALSE(vs.term->exhausted());
    // No work area named PIUTANG may be left open in the shell's workspace after the report
    // returns.
    EXPECT_EQ(shell::ws().find("PIUTANG"), nullptr);
}

}  // namespace
