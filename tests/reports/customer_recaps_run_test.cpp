// The recap screens behind the login: the long-process question, the cut-off check and
// the way back; the page files are gone and the tables closed afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "reports/run_fixture.h"
#include "reports/ledger/customer_recaps.h"
#include "reports/receipts/receipt_recaps.h"
#include "reports/receipts/receipt_realisation.h"
#include "screen/keys.h"
#include "shell/login.h"

namespace {

namespace k = screen::key;
using namespace reportsfx;

class RecapRunTest : public LoginRunTest {};

TEST_F(RecapRunTest, ReceiptsRecapAsksBeforeTheLongProcess) {
    login();
    // Company, branch, then customer "C001" and the rest as offered; "N" to the
    // question shows the screen again; then "Y", Monitor, out of the viewer, the
    // choice and the screen.
    keys({k::Enter, k::Enter});
    text("C001");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'N'});
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'y', 'M', k::Esc, k::Esc,
          k::Esc});
    reports::receipts::PL7();
    EXPECT_TRUE(saw("Rekap Penerimaan Piutang per Jenis Piutang"));
    EXPECT_TRUE(saw("       Relasi : C001"));
    EXPECT_TRUE(saw("Program ini memerlukan proses lama, akan diproses (Y/T) ?"));
    EXPECT_TRUE(saw("Rekap Penerimaan per Jenis Piutang, Relasi : C001, Tipe :"));
    EXPECT_TRUE(saw("\nRec. "));  // the record number while reading
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(report_files(), 0);
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

TEST_F(RecapRunTest, ReceivableRecapLeavesWhenTheSalesCutOffIsAfterTheDueCutOff) {
    login();
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});
    text("31032024");  // a full field moves on by itself
    keys({k::Enter, k::Enter, k::Enter});
    reports::ledger::PL4();
    EXPECT_TRUE(saw("Penj. s/d Tanggal"));
    EXPECT_FALSE(saw("OUTPUT LAPORAN"));
    EXPECT_FALSE(vs.term->exhausted());  // it left by itself, not on a missing key
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace

namespace {

TEST_F(RecapRunTest, ReceivableRecapOnTheMonitorAndMutationsBack) {
    login();
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});
    // Monitor in the recap's choice, Monitor in the pages' choice, out of the viewer, the
    // choice and the screen.
    keys({'M', 'M', k::Esc, k::Esc, k::Esc});
    reports::ledger::PL4();
    EXPECT_TRUE(saw("OUTPUT LAPORAN"));
    EXPECT_TRUE(saw("REKAPILTULASI PIUTANG, RELASI :           s/d"));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(report_files(), 0);
    login();
    keys({k::Enter});
    text("C00");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'M', k::Esc, k::Esc, k::Esc});
    clear();
    reports::ledger::PL5();
    EXPECT_TRUE(saw("REKAP MUTASI PIUTANG, RELASI : C00       "));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(report_files(), 0);
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace

namespace {

TEST_F(RecapRunTest, RealisationNeedsLevelEightPerReceiptLevelFour) {
    shellcore::make_table(data, "SALES", {{"SALES", 'C', 4}, {"NAMA", 'C', 20}}, {{"S01", "BUDI"}},
                          {{"SALES.NTX", "SALES"}});
    // Level 5: the realisation per invoice is refused at the login.
    text("U1");
    keys({k::Enter, k::Enter});
    reports::receipts::PL7T();
    EXPECT_TRUE(saw("Anda tidak berhak menjalankan program ini..."));
    EXPECT_FALSE(saw("Rekap Real Peneriamaan per Sales"));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
    // Per receipt line: the screen, the question, the page, and back.
    clear();
    login();
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'Y', 'M', k::Esc, k::Esc, k::Esc});
    reports::receipts::PL7I();
    EXPECT_TRUE(saw(" =Rekap Real Peneriamaan per Sales= "));
    EXPECT_TRUE(saw("Rekap Real Peneriamaan per Sales, Relasi :"));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(report_files(), 0);
    EXPECT_EQ(data::ws().find("target"), nullptr);
}

}  // namespace
