// The net turnover per salesman screen: leaving the start date puts the end date on the
// last day of its month.
#include <gtest/gtest.h>

#include <filesystem>

#include "books/sales_tables.h"
#include "exchange/cross_branch_documents.h"
#include "books/tax_invoices.h"
#include "reports/fixture.h"
#include "reports/kernel/progress.h"
#include "reports/sales/net_turnover.h"
#include "screen/keys.h"
#include "data/table_access.h"

namespace {

namespace k = screen::key;

class OszcabRunTest : public reportsfx::ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        shellcore::make_table(data, "SALES", {{"SALES", 'C', 5}, {"NAMA", 'C', 20}}, {{"S01", "ANTON"}},
                              {{"SALES.NTX", "SALES"}});
        books::create_sales_tables(data, "");
        books::create_table(data, books::cr_doc1_layout());
        books::create_table(data, books::cr_doc2_layout());
        books::create_tax_tables(data);
        record_screens();
    }
};

TEST_F(OszcabRunTest, StartDateSetsTheEndOfItsMonth) {
    text("15022024");  // a full field moves on by itself
    keys({k::Esc});
    reports::sales::OSZCAB();
    EXPECT_TRUE(saw("OMSET NETTO RELASI"));
    EXPECT_TRUE(saw("TANGGAL :      15-02-2024"));
    EXPECT_TRUE(saw("s/d TANGGAL :  29-02-2024"));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

// The group turnover from its form to the workbook and back; an empty kind leaves.
TEST_F(OszcabRunTest, GroupTurnoverToTheWorkbookAndBack) {
    shellcore::make_table(data, "OTL_GRP",
                          {{"KODE", 'C', 9}, {"NAMA", 'C', 30}, {"KOTA", 'C', 20}, {"KDCB", 'C', 6}, {"JENIS", 'C', 1}},
                          {{"G1", "GROUP SATU", "", "B01", "D"}}, {{"OTL_GRP.NTX", "KODE"}});
    keys({k::Enter, k::Enter});
    text("01022024");
    text("29022024");
    keys({k::Enter, 'Y', k::Enter});
    // the form again: an empty kind ends the entry
    keys({k::Enter, ' ', k::Enter, k::Enter, k::Enter, k::Enter});
    reports::sales::OMZDIS();
    EXPECT_TRUE(saw("-OMSET NETTO GROUP RELASI-"));
    EXPECT_TRUE(saw("[D/S/G/L]"));
    EXPECT_TRUE(saw("Transfer ke EXCELL"));
    EXPECT_TRUE(saw("Tersimpan : "));
    EXPECT_FALSE(vs.term->exhausted());
    int books = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        if (e.path().filename() == "OMZDIS01.xlsx") ++books;
    EXPECT_EQ(books, 1);
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

// The customer turnover with other offices' documents, to the workbook and back.
TEST_F(OszcabRunTest, CustomerTurnoverWithOtherOfficesDocuments) {
    text("C0");
    keys({k::Enter});
    text("01022024");
    text("29022024");
    keys({k::Enter, 'Y', k::Enter, k::Enter, 'Y', k::Enter, k::Esc});
    reports::sales::OMZCAB();
    EXPECT_TRUE(saw("Cross Doc :"));
    EXPECT_TRUE(saw("Transfer ke EXCELL"));
    EXPECT_TRUE(saw("Tersimpan : "));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

TEST_F(OszcabRunTest, EscWhileGatheringComesBackToTheForm) {
    // Esc typed while the month's rows are gathered: row 24 showed the gathering, no
    // output is offered nor written, and the form is read again (the last Esc leaves).
    text("01022024");
    keys({k::Enter, k::Enter, k::Enter, k::Esc, k::Esc});
    reports::sales::OSZCAB();
    EXPECT_TRUE(saw("Tunggu sedang Proses pengumpulan data"));
    EXPECT_FALSE(saw("Transfer ke EXCELL"));
    EXPECT_FALSE(vs.term->exhausted());
    int books = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        books += e.path().extension() == ".xlsx";
    EXPECT_EQ(books, 0);
    EXPECT_FALSE(reports::build_stopped());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
