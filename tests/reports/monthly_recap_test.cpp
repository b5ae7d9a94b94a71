// Monthly receivable recap on the shared small ledger: due up to last month, due this
// month, collected this month, per outlet group or per member, and the customers in no
// group; a customer of two groups under the first only.
#include <gtest/gtest.h>

#include "books/ledger.h"
#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/run_fixture.h"
#include "reports/due/monthly_recap.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;
using V = std::vector<long>;

class RblnTest : public LoginRunTest {
protected:
    reports::LedgerTables t;
    void open() {
        ASSERT_TRUE(reports::open_areas({{&t.customers, "Relasi", {"Relasi"}},
                                         {&t.groups, "otl_grp", {"otl_grp"}},
                                         {&t.members, "otl_mbr", {"otl_mbr", "otl_mbr2"}}}));
        ASSERT_TRUE(t.ledger = reports::open_ledger(books::PIUTANG1));
    }
    reports::due::RblnParams params() {
        reports::due::RblnParams p;
        p.date = ymd(2024, 3, 15);
        return p;
    }
    static std::string amounts(V v) {
        std::string s;
        for (long x : v) {
            std::string t = std::to_string(x);
            for (int i = static_cast<int>(t.size()) - 3; i > 0; i -= 3) t.insert(static_cast<std::size_t>(i), ",");
            s += ra(t, 16);
        }
        return s;
    }
};

TEST_F(RblnTest, CustomerFigures) {
    open();
    struct Case {
        const char *customer, *sales, *tipe;
        V want;
    };
    const Case cases[] = {
        // due last month, a payment this month on it (E); a "B" invoice left out
        {"C001", "", "", {600000, 0, 600000, 500000, 100000, 0, 100000}},
        // consignment due this month; the "PIUTP" row is not counted
        {"C002", "", "", {0, 300000, 300000, 300000, 0, 0, 0}},
        {"C002", "S02", "", {0, 0, 0, 0, 0, 0, 0}},
        // an invoice of this month due next month: no opening, nothing due
        {"C003", "", "", {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto p = params();
        p.sales = c.sales;
        p.tipe = c.tipe;
        const auto s = reports::due::rbln_customer(t, p, c.customer);
        V got;
        for (const auto& x : s) got.push_back(static_cast<long>(x.to_double()));
        EXPECT_EQ(got, c.want) << c.customer << c.sales;
    }
}

TEST_F(RblnTest, GroupsAndCustomersInNoGroup) {
    open();
    for (bool per_member : {false, true}) {
        auto p = params();
        p.per_member = per_member;
        reports::RecordingSink out;
        reports::due::rbln_text(t, p, out);
        const auto l = out.all_lines();
        const std::string c001 = amounts({600000, 0, 600000, 500000, 100000, 0, 100000});
        const std::string c002 = "   2 C002      " + la("CV BARU", 30) + " " + la("BANDUNG", 12) +
                                 amounts({0, 300000, 300000, 300000, 0, 0, 0});
        EXPECT_EQ(l[0], "REKAP PIUTANG RELASI : , SALES : , TIPE : , per TANGGAL : 15-03-2024");
        EXPECT_EQ(l[1], ch(170, '='));
        if (per_member) {
            ASSERT_EQ(l.size(), 11u);
            EXPECT_EQ(l[4], "   1 C001      " + la("TOKO ABADI", 30) + " " + la("JAKARTA", 12) + c001);
            EXPECT_EQ(l[5], ch(170, '-'));
            EXPECT_EQ(l[6], sp(15) + la("GROUP SATU", 30) + "    Jumlah   " + c001);
            EXPECT_EQ(l[7], "");
            EXPECT_EQ(l[8], c002);
        } else {
            // G2 holds C001 as well: reported under G1 only, so G2 has nothing
            ASSERT_EQ(l.size(), 8u);
            EXPECT_EQ(l[4], "   1 G1        " + la("GROUP SATU", 30) + " " + sp(12) + c001);
            EXPECT_EQ(l[5], c002);
        }
        EXPECT_EQ(l[l.size() - 2], ch(170, '='));
        EXPECT_EQ(l.back(), sp(58) + amounts({600000, 300000, 900000, 800000, 100000, 0, 100000}));
    }
}

// "Baris/Hal" 1: a page takes a line more than the number before it breaks, and every
// page opens with the four heading lines.
TEST_F(RblnTest, PagesRepeatTheHeading) {
    open();
    auto p = params();
    p.per_member = true;
    p.lines = 1;
    reports::RecordingSink out;
    reports::due::rbln_text(t, p, out);
    ASSERT_EQ(out.pages(), 4);
    const std::vector<std::size_t> body = {2, 2, 2, 1};
    for (int n = 1; n <= 4; ++n) {
        const auto& pg = out.page(n);
        ASSERT_EQ(pg.size(), 4 + body[static_cast<std::size_t>(n - 1)]) << n;
        EXPECT_EQ(pg[0], "REKAP PIUTANG RELASI : , SALES : , TIPE : , per TANGGAL : 15-03-2024") << n;
        EXPECT_EQ(pg[1], ch(170, '=')) << n;
        EXPECT_EQ(pg[2].substr(0, 15), " NO. RELASI    ") << n;
        EXPECT_EQ(pg[3], ch(170, '=')) << n;
    }
    EXPECT_EQ(out.page(1)[5], ch(170, '-'));
    EXPECT_EQ(out.page(2)[5], "");
    EXPECT_EQ(out.page(3)[5], ch(170, '='));
    EXPECT_EQ(out.page(4)[4], sp(58) + amounts({600000, 300000, 900000, 800000, 100000, 0, 100000}));
}

TEST_F(RblnTest, ScreenRun) {
    keys({k::Enter});
    text("15032024");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, 'M', k::Esc, k::Esc, k::Esc});
    reports::due::RBLN();
    EXPECT_TRUE(saw(" REKAP LAPORAN PIUTANG "));
    EXPECT_TRUE(saw("REKAP PIUTANG RELASI : , SALES : , TIPE : , per TANGGAL : 15-03-2024"));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(report_files(), 0);
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
