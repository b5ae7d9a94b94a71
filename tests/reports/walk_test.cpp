// The ledger walks over the fixture ledger.
#include <gtest/gtest.h>

#include <algorithm>

#include "books/ledger.h"
#include "reports/fixture.h"
#include "reports/kernel/kernel.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;

// Each test gets its ledger from open(), which opens PIUTANG under the given order and wraps the
// area in a LedgerRow. t() trims the padding off fixed-width fields so they can be compared as
// plain text.
class WalkTest : public ReportsTest {
protected:
    books::LedgerRow open(int order) {
        // EXPECT_TRUE, not ASSERT, so a failed open is recorded while the LedgerRow is still built
        // on the area named "PIUTANG".
        EXPECT_TRUE(books::open_piutang(order));
        return books::LedgerRow(data::ws().area("PIUTANG"));
    }
    static std::string t(std::string_view s) { return std::string(reports::trim(s)); }
};

TEST_F(WalkTest, InvoiceUnitsTakeTheirHeadFromTheFirstRow) {
    books::LedgerRow l = open(books::PIUTANG1);
    std::vector<std::string> got;
    int rows = 0;
    // The first routine runs for each row of an invoice and counts it. The second runs once per
    // invoice head, records the head with that count and resets the count for the next invoice.
    EXPECT_TRUE(reports::walk_invoices(
        l, reports::Prefix("C00"), [&](books::LedgerRow&, const reports::InvoiceHead&) { ++rows; },
        [&](const reports::InvoiceHead& h) {
            got.push_back(t(h.relasi) + "/" + t(h.nota) + "/" + t(h.tipe) + "/" + h.tanggal.dtos() + "/" +
                          std::to_string(rows));
            rows = 0;
        }));
    // Each entry reads relasi/nota/tipe/date/rows. For example, C001's N1 is one head with four
    // rows under it, and C004's P1 and P2 are separate invoices.
    EXPECT_EQ(got, (std::vector<std::string>{"C001/N1/A1/20240115/4", "C001/N2/K/20240305/1", "C001/N3/B/20231001/1",
                                             "C002/M1/KS/20240201/1", "C002/M2/A1/20240312/1", "C002/M3/A1/20240320/2",
                                             "C003/X1/A1/20240315/1", "C004/P1/A1/20240301/1",
                                             "C004/P2/A1/20240302/1"}));
    // A prefix that matches no customer makes walk_invoices return false.
    EXPECT_FALSE(reports::walk_invoices(
        l, reports::Prefix("D"), [](books::LedgerRow&, const reports::InvoiceHead&) {},
        [](const reports::InvoiceHead&) {}));
}

TEST_F(WalkTest, CustomerAndDateWalks) {
    {
        books::LedgerRow l = open(books::PIUTANG2);
        std::vector<std::string> d;
        // Only C001's rows dated on or after 1 March are given, in ascending date order: 5 March,
        // 10 March and 5 April.
        reports::walk_customer(l, "C001", ymd(2024, 3, 1), [&](books::LedgerRow& r) { d.push_back(r.tanggal().dtos()); });
        EXPECT_EQ(d, (std::vector<std::string>{"20240305", "20240310", "20240405"}));
        d.clear();
        // An empty date is passed as the start, so the only thing that keeps C00's rows out is the
        // inexact code.
        reports::walk_customer(l, "C00", {}, [&](books::LedgerRow& r) { d.push_back(r.tanggal().dtos()); });
        EXPECT_TRUE(d.empty());  // a customer code is exact, not a prefix
        reports::walk_customer(l, "C004", {}, [&](books::LedgerRow& r) {
            d.push_back(t(r.nota()));
            return false;  // stops the walk
        });
        // C004 also has P2, but the walk ends after the first row because the routine returned
        // false.
        EXPECT_EQ(d, (std::vector<std::string>{"P1"}));
        // The areas are closed so the next block opens PIUTANG again, this time under PIUTANG6.
        data::close_all();
    }
    {
        books::LedgerRow l = open(books::PIUTANG6);
        std::vector<std::string> n;
        // No row on 4 March: the walk starts at the next date.
        reports::walk_dates(l, ymd(2024, 3, 3), ymd(2024, 3, 12), [&](books::LedgerRow& r) { n.push_back(t(r.nota())); });
        // The order N2, N1, M2 follows PIUTANG6's index, not nota or customer order.
        EXPECT_EQ(n, (std::vector<std::string>{"N2", "N1", "M2"}));
        data::close_all();
    }
}

TEST_F(WalkTest, GroupsAndCustomersInNoGroup) {
    // Each table name maps to the files that make it up, so OTL_MBR is read from two files.
    ASSERT_TRUE(reports::open_tables({{"otl_grp", {"otl_grp"}}, {"otl_mbr", {"otl_mbr", "otl_mbr2"}}}));
    std::vector<std::string> got;
    // The group prefix is empty, so every group is walked. Only members starting with C00 are
    // given, in the order each group holds them.
    reports::walk_groups(data::ws().area("OTL_GRP"), data::ws().area("OTL_MBR"), reports::Prefix(""),
                         reports::Prefix("C00"),
                         [&](const reports::GroupMember& m) { got.push_back(t(m.group) + ":" + t(m.member)); });
    EXPECT_EQ(got, (std::vector<std::string>{"G1:C004", "G1:C001", "G2:C001", "G2:C009"}));
    auto grouped = reports::grouped_customers(data::ws().area("OTL_MBR"));
    // The three customers are C004, C001 and C009. C001 belongs to both G1 and G2 but is counted
    // once.
    EXPECT_EQ(grouped.size(), 3u);
    books::LedgerRow l = open(books::PIUTANG1);
    got.clear();
    // The ledger's customers are C001 to C004. Taking away the grouped C001 and C004 leaves C002
    // and C003.
    reports::walk_ungrouped(l, reports::Prefix(""), grouped, [&](std::string_view c) { got.push_back(t(c)); });
    EXPECT_EQ(got, (std::vector<std::string>{"C002", "C003"}));
}

TEST_F(WalkTest, RangeOfATableGoesOnAfterTheRoutineMovesIt) {
    ASSERT_TRUE(reports::open_tables({{"Relasi", {"Relasi"}}}));
    storage::WorkArea& rel = data::ws().area("RELASI");
    std::vector<std::string> got;
    reports::walk_range(rel, rel.field("RELASI"), reports::Range("C002", "C004"), [&](std::string_view c) {
        got.push_back(t(c));
        rel.go_top();  // the routine moves the area
    });
    // All three codes come once each, even though the routine jumps to the top every time.
    // walk_range therefore finds its own place again after each call instead of going on from
    // wherever the area was left.
    EXPECT_EQ(got, (std::vector<std::string>{"C002", "C003", "C004"}));
}

}  // namespace

namespace {

using namespace reportsfx;

// A ledger whose NOTA is wider than the invoice key holds is not gathered at all: cut
// to the key, two invoices differing past it would be added together.
TEST_F(WalkTest, OnePassRefusesALedgerWithNotasWiderThanItsKey) {
    books::TableLayout desc = books::piutang_layout();
    // A copy of the layout is taken with NOTA made four characters wider than kNotaWidth.
    for (auto& f : desc.fields)
        if (f.name == "NOTA") f.length = books::kNotaWidth + 4;
    const std::string path = books::create_table(data, desc);
    {
        storage::Workspace w;
        storage::WorkArea& a = w.use(path, "P", true);
        // Each of the layout's indexes is attached, so the appended rows get keys in every index.
        for (const auto& ix : desc.indexes) a.set_index(data + "/" + ix.file + ".NTX");
        // These two notas differ only in their last character.
        for (const char* nota : {"N00000000000000000000001", "N00000000000000000000002"}) {
            a.append_blank();
            a.put("RELASI", "C001");
            a.put("NOTA", nota);
            a.put("TANGGAL", ymd(2024, 1, 5));
            a.put("DEBET", *storage::Decimal::parse("10.00"));
            a.put("FORM", "PIUT+");
            a.flush();
        }
        w.close_all();
    }
    books::LedgerRow l = open(books::PIUTANG1);
    int handed = 0;
    // scan_invoices returns false and never hands over a sum, rather than giving one merged
    // invoice.
    const bool found = reports::scan_invoices<storage::Decimal>(
        l, reports::Prefix(""), [](books::LedgerRow& r, storage::Decimal& s) { s += r.debet(); },
        [&](const reports::InvoiceHead&, const storage::Decimal&) { ++handed; });
    EXPECT_FALSE(found);
    EXPECT_EQ(handed, 0);
    data::close_all();
}

TEST_F(WalkTest, OnePassGivesTheInvoicesOfTheIndexWalk) {
    // Rows appended out of date order: a payment before its invoice row in the file,
    // two rows of one date (the lower record number heads the invoice).
    auto rows = fixture_rows();
    // This C005 payment of 5.00 is put before every other row in the file, ahead of the invoice it
    // pays.
    rows.insert(rows.begin(), {"C005", "A1", "20240301", "Z1", "S09", "T9", "TN", "0", "5.00", "", "", "", "01", "PIUT-"});
    rows.push_back({"C005", "K ", "20240201", "Z1", "S08", "", "", "50.00", "0", "20240301", "", "", "01", "PIUT+"});
    rows.push_back({"C005", "A1", "20240201", "Z1", "S07", "", "", "1.00", "0", "", "", "", "01", "PIUT+"});
    write_ledger(rows);
    // The prefixes cover all customers, a partial prefix, one exact customer, one that already
    // existed and one that matches nothing. Both walks must agree on each.
    for (const char* prefix : {"", "C00", "C005", "C002", "X"}) {
        std::vector<std::string> a, b;
        books::LedgerRow l = open(books::PIUTANG1);
        storage::Decimal sum = reports::kZero;
        auto head = [](const reports::InvoiceHead& h) {
            return t(h.relasi) + "/" + t(h.nota) + "/" + t(h.tipe) + "/" + t(h.sales) + "/" + h.tanggal.dtos() + "/" +
                   h.tempo.dtos();
        };
        bool fa = reports::walk_invoices(
            l, reports::Prefix(prefix),
            [&](books::LedgerRow& r, const reports::InvoiceHead&) { sum += r.debet() - r.kredit(); },
            [&](const reports::InvoiceHead& h) {
                a.push_back(head(h) + "=" + sum.to_string());
                sum = reports::kZero;
            });
        bool fb = reports::scan_invoices<storage::Decimal>(
            l, reports::Prefix(prefix), [&](books::LedgerRow& r, storage::Decimal& s) { s += r.debet() - r.kredit(); },
            [&](const reports::InvoiceHead& h, const storage::Decimal& s) {
                // Adding kZero makes the scanned sum print the same way as walk_invoices' sum,
                // which also starts from kZero.
                b.push_back(head(h) + "=" + (s + reports::kZero).to_string());
            });
        EXPECT_EQ(fa, fb) << prefix;
        EXPECT_EQ(a, b) << prefix;
        if (std::string(prefix) == "C005") {
            // The rows of 1 February are S08 (K, debet 50.00, tempo 1 March) and S07 (A1, debet
            // 1.00). S08 was appended first, so it heads the invoice. Its total is 50 + 1 − 5 =
            // 46.00.
            EXPECT_EQ(a, (std::vector<std::string>{"C005/Z1/K/S08/20240201/20240301=46.00"}));
        }
        data::close_all();
    }
}

}  // namespace

namespace {

using namespace reportsfx;

TEST_F(WalkTest, DeletedRowsAreLeftOutOfBothWalks) {
    {
        // Delete N1's payment of 10 March and the whole of C004's P1.
        storage::Workspace w;
        storage::WorkArea& a = w.use(data + "/PIUTANG.DBF", "P", true);
        for (const auto& ix : books::piutang_layout().indexes) a.set_index(data + "/" + ix.file + ".NTX");
        // Order 0 is chosen before walking so the delete loop follows a known index.
        a.set_order(0);
        for (a.go_top(); !a.eof(); a.skip(1)) {
            std::string tt = t(a.raw(a.field("TT"))), nota = t(a.raw(a.field("NOTA")));
            // delete_record marks the row, and skip(1) moves on from it, so the loop still visits
            // every record.
            if (tt == "T000002" || nota == "P1") a.delete_record();
        }
        a.flush();
        w.close_all();
    }
    std::vector<std::string> a, b;
    books::LedgerRow l = open(books::PIUTANG1);
    storage::Decimal sum = reports::kZero;
    reports::walk_invoices(
        l, reports::Prefix(""), [&](books::LedgerRow& r, const reports::InvoiceHead&) { sum += r.debet() - r.kredit(); },
        [&](const reports::InvoiceHead& h) {
            a.push_back(t(h.nota) + "=" + sum.to_string());
            sum = reports::kZero;
        });
    reports::scan_invoices<storage::Decimal>(
        l, reports::Prefix(""), [&](books::LedgerRow& r, storage::Decimal& s) { s += r.debet() - r.kredit(); },
        [&](const reports::InvoiceHead& h, const storage::Decimal& s) {
            b.push_back(t(h.nota) + "=" + (s + reports::kZero).to_string());
        });
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[0], "N1=100000.00");  // 1,000,000 - 400,000 - 500,000; the 100,000 is deleted
    // With all of P1's rows deleted, neither walk gives P1 a head at all.
    EXPECT_EQ(std::count(a.begin(), a.end(), "P1=100.00"), 0);
}

}  // namespace

