// The due-class recap and balance screens behind the login: a report through the viewer
// and back, and the date check that leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "reports/due/open_invoices.h"
#include "reports/due/due_classes.h"
#include "reports/run_fixture.h"
#include "screen/keys.h"
#include "shell/login.h"

namespace {

namespace k = screen::key;
using namespace reportsfx;

class DueRunTest : public LoginRunTest {};

TEST_F(DueRunTest, RecapThroughTheViewerAndBack) {
    login();
    // Company, then customer "C001" and the rest as offered (dates of today); Monitor,
    // out of the viewer, the choice and the window.
    keys({k::Enter});
    text("C001");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'M', k::Esc, k::Esc, k::Esc});
    reports::due::MNK();
    EXPECT_TRUE(saw(" REKAPITULASI  PIUTANG "));
    EXPECT_TRUE(saw("            Relasi : C001"));
    EXPECT_TRUE(saw("REKAPILTULASI PIUTANG, RELASI : C001"));
    EXPECT_TRUE(saw("C001      TOKO ABADI"));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(report_files(), 0);
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

TEST_F(DueRunTest, MenuDLeavesWhenSalesCutOffIsAfterDueCutOff) {
    login();
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});
    text("31032024");  // a full field moves on by itself
    keys({k::Enter, k::Enter, k::Enter});
    reports::due::MND();
    EXPECT_TRUE(saw("REKAPITULASI PIUTANG (ex menu D)"));
    EXPECT_TRUE(saw(" Jt. Tempo Tanggal : 15-03-2024"));
    EXPECT_FALSE(saw("REKAPILTULASI PIUTANG, RELASI"));
    // Left without asking for the output: every key was used and none more read.
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

TEST_F(DueRunTest, BalanceByTypeThroughTheEngine) {
    // Customer "C001", type "B " as offered; the engine's output choice then Esc.
    text("C001");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Esc, k::Esc, k::Esc});
    reports::due::LBDBT();
    EXPECT_TRUE(saw(" REKAP PIUTANG by TIPE "));
    EXPECT_TRUE(saw("  Tipe    : B "));
    EXPECT_TRUE(saw("  Relasi  : C001"));
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
