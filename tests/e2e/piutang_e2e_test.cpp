// The real program in a real terminal: a generated data directory, a detached 80x25 tmux
// session, the login, every pad and the tools pop-up, and the way out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::quoted;

class PiutangRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::tmux_installed()) GTEST_SKIP() << "tmux is not installed";
        const std::string data = dir_.file("demo");
        ASSERT_EQ(std::system((std::string(DATAGEN_BIN) + " --invoices 200 --seed 5 " + quoted(data) + " >/dev/null").c_str()), 0);
        // The program runs in the data directory, where its Piutang.ini is.
        ASSERT_TRUE(tmux_.start("cd " + quoted(data) + " && " + quoted(PIUTANG_BIN) + "; echo PIUTANG-EXIT=$?; sleep 60"));
    }
    std::string capture() { return tmux_.capture(); }
    std::string pane(const std::string& format) { return tmux_.pane(format); }
    void keys(const std::string& k) { tmux_.keys(k); }
    void text(const std::string& t) { tmux_.text(t); }
    // Waits (twenty seconds at most) until the screen holds `what`.
    bool wait_for(const std::string& what) { return tmux_.wait_for(what, 400); }
    // The first line of the screen.
    std::string row0() {
        const std::string s = capture();
        return s.substr(0, s.find('\n'));
    }
    testsupport::TempDir dir_;
    e2e::TmuxSession tmux_{"piutang-app", "app"};
};

TEST_F(PiutangRun, LoginWalkTheMenuAndLeave) {
    ASSERT_TRUE(wait_for("OPERATOR YANG DIIJINKAN")) << capture();
    EXPECT_NE(capture().find("PT SUMBER REJEKI NUSANTARA"), std::string::npos) << capture();
    text("ADMIN");
    keys("Enter");
    ASSERT_TRUE(wait_for("ADMINISTRATOR")) << capture();
    text("rahasia");
    keys("Enter");
    ASSERT_TRUE(wait_for("Pendataan Piutang")) << capture();
    EXPECT_EQ(row0().rfind("Bln Proses : ", 0), 0u) << capture();
    EXPECT_NE(row0().find("DATA"), std::string::npos) << row0();
    EXPECT_NE(capture().find("Nik     : ADMIN"), std::string::npos) << capture();

    // Every pad in turn, and round to the first again.
    keys("Right");
    ASSERT_TRUE(wait_for("Kartu Piutang")) << capture();
    keys("Right");
    ASSERT_TRUE(wait_for("Tutup buku bulanan")) << capture();
    keys("Right");
    ASSERT_TRUE(wait_for("Ganti Directory")) << capture();
    keys("Right");
    ASSERT_TRUE(wait_for("Pendataan Piutang")) << capture();

    // The tools pop-up from the Input pad's "TOOLS" item.
    for (int i = 0; i < 5; ++i) keys("Down");
    keys("Enter");
    ASSERT_TRUE(wait_for("TITIPAN PENAGIHAN")) << capture();
    EXPECT_NE(capture().find("POTONGAN PIUTANG"), std::string::npos) << capture();
    keys("Escape");
    ASSERT_TRUE(wait_for("Pendataan Piutang")) << capture();
    tmux_.wait_for("TITIPAN PENAGIHAN", 50, false);
    EXPECT_EQ(capture().find("TITIPAN PENAGIHAN"), std::string::npos) << capture();

    // Esc on the pad bar asks; "Y" ends the program.
    keys("Escape");
    ASSERT_TRUE(wait_for("Yakin akan keluar dari program ini (Y/T)")) << capture();
    keys("Y");
    ASSERT_TRUE(wait_for("PIUTANG-EXIT=0")) << capture();
    const std::string after = capture();
    EXPECT_EQ(after.find("Bln Proses"), std::string::npos) << after;
    EXPECT_EQ(after.find("Pendataan Piutang"), std::string::npos) << after;
    // The terminal is back: the normal screen and a visible cursor.
    EXPECT_EQ(pane("#{alternate_on}"), "0\n");
    EXPECT_EQ(pane("#{cursor_flag}"), "1\n");
}

// Receipts from a workbook through the menu: the good receipt saved, the one with an
// impossible date refused by sheet row and column, and the summary.
TEST_F(PiutangRun, ReceiptImportRefusesABadRowAndSavesTheRest) {
    const std::string book = dir_.file("tt.xlsx");
    int status = -1;
    const std::string out = testsupport::run_python(dir_.path(), R"py(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["RELASI", "TIPE", "TANGGAL", "NOTA", "SALES", "CABANG", "TT", "ID", "", "JUMLAH"])
ws.append(["C0001", "TK", datetime.datetime(2024, 3, 20), "NOTA-1", "S1", "SBY", "S900001", "DB", None, 1500])
ws.append(["C0001", "TK", "31-02-2026", "NOTA-1", "S1", "SBY", "S900002", "DB", None, 2500])
wb.save(sys.argv[1])
)py", quoted(book), &status);
    ASSERT_EQ(status, 0) << out;

    ASSERT_TRUE(wait_for("OPERATOR YANG DIIJINKAN")) << capture();
    text("ADMIN");
    keys("Enter");
    ASSERT_TRUE(wait_for("ADMINISTRATOR")) << capture();
    text("rahasia");
    keys("Enter");
    ASSERT_TRUE(wait_for("Pendataan Piutang")) << capture();
    // Input > PELUNASAN > "TT dari Excell", then the import's own login.
    keys("Down");
    keys("Down");
    keys("Enter");
    ASSERT_TRUE(wait_for("Realisasi Pelunasan")) << capture();
    for (int i = 0; i < 13; ++i) keys("Down");
    keys("Enter");
    ASSERT_TRUE(wait_for("OPERATOR YANG DIIJINKAN")) << capture();
    text("ADMIN");
    keys("Enter");
    ASSERT_TRUE(wait_for("ADMINISTRATOR")) << capture();
    text("rahasia");
    keys("Enter");
    ASSERT_TRUE(wait_for("IMPORT TT DARI EXCELL")) << capture();
    text(book);
    keys("Enter");
    ASSERT_TRUE(wait_for("TRANSFER TT DARI EXCELL")) << capture();
    keys("Right");
    keys("Enter");
    ASSERT_TRUE(wait_for("TT S900002 ditolak: baris 3 kolom C tanggal '31-02-2026' bukan tanggal")) << capture();
    keys("Enter");
    ASSERT_TRUE(wait_for("Import selesai: 1 TT disimpan, 1 TT ditolak")) << capture();
    keys("Enter");
    keys("Escape");
    ASSERT_TRUE(wait_for("Pendataan Piutang")) << capture();

    // The receipt headers as another program reads them.
    const std::string hdr = testsupport::run_python(dir_.path(), R"py(
import sys, glob, dbfread
path = [p for p in glob.glob(sys.argv[1] + "/**/*.DBF", recursive=True) if p.upper().endswith("/TT_HDR.DBF")][0]
print(sorted(r["TT"] for r in dbfread.DBF(path)))
)py", quoted(dir_.file("demo")), &status);
    EXPECT_NE(hdr.find("'S900001'"), std::string::npos) << hdr;
    EXPECT_EQ(hdr.find("S900002"), std::string::npos) << hdr;
}

TEST_F(PiutangRun, WrongPasswordThreeTimesEndsTheRun) {
    ASSERT_TRUE(wait_for("OPERATOR YANG DIIJINKAN")) << capture();
    text("ADMIN");
    keys("Enter");
    ASSERT_TRUE(wait_for("ADMINISTRATOR")) << capture();
    for (int i = 0; i < 3; ++i) {
        text("salah");
        keys("Enter");
        ASSERT_TRUE(wait_for("Password salah")) << capture();
        keys("Enter");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(wait_for("PIUTANG-EXIT=0")) << capture();
    EXPECT_EQ(capture().find("OPERATOR YANG DIIJINKAN"), std::string::npos) << capture();
    EXPECT_EQ(pane("#{alternate_on}"), "0\n");
}

}  // namespace
