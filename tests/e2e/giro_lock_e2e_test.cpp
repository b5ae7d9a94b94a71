// Two workstations of the real program on one generated data directory, each in its
// own tmux session: the first saves a receipt paid with a giro and stays in the receipt
// form; the second's receipt on the same giro saves at once, and one for more than the
// giro has left is refused with what is left. Opt-in: PIUTANG_DEMO_TMUX=1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>

#include "storage/workarea.h"
#include "tmux_session.h"

namespace {


// A giro that receipts may use with at least `need` left, and an open invoice of its
// customer with at least `need` due.
struct Pick {
    std::string giro, nota, kdcb;
    storage::Decimal left;
};

Pick pick(const std::string& data, const storage::Decimal& need) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    const storage::Date today = storage::Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value();
    storage::Workspace w;
    std::map<std::string, storage::Decimal> left;
    std::map<std::string, std::string> usable;  // giro -> customer
    storage::WorkArea& g = w.use(data + "/GIRO.DBF", "G");
    for (g.go_top(); !g.eof(); g.skip()) {
        const std::string n = g.str("NOMOR");
        left[n] += g.num("DEBET") - g.num("KREDIT");
        // Due by today: a receipt dated today may take it.
        if (g.str("FORM") == "GIRO+" && g.logical("REALISASI") && g.str("KET").rfind("GIRO", 0) == 0 &&
            !(today < g.date("TANGGAL")))
            usable[n] = g.str("RELASI");
    }
    std::map<std::string, storage::Decimal> due;
    std::map<std::string, std::string> customer, branch;
    storage::WorkArea& p = w.use(data + "/PIUTANG.DBF", "P");
    for (p.go_top(); !p.eof(); p.skip()) {
        const std::string n = p.str("NOTA");
        due[n] += p.num("DEBET") - p.num("KREDIT");
        if (p.str("FORM") == "PIUT+") {
            customer[n] = p.str("RELASI");
            branch[n] = p.str("KDCB");
        }
    }
    for (const auto& [giro, relasi] : usable) {
        if (left[giro] < need) continue;
        for (const auto& [nota, c] : customer)
            if (c == relasi && !(due[nota] < need)) return {giro, nota, branch[nota], left[giro]};
    }
    return {};
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

class GiroLockRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("PIUTANG_DEMO_TMUX")) GTEST_SKIP() << "set PIUTANG_DEMO_TMUX=1 to run the program in tmux";
        if (!e2e::tmux_installed()) GTEST_SKIP() << "tmux is not installed";
        demo_ = dir_.file("demo");
        ASSERT_EQ(std::system((std::string(DATAGEN_BIN) + " --invoices 200 --seed 5 " + e2e::quoted(demo_) + " >/dev/null").c_str()), 0);
    }
    // A workstation: the program started in the data directory, logged in, and on the
    // receipt entry (Input > PELUNASAN > Realisasi Pelunasan).
    void open_receipts(e2e::TmuxSession& t) {
        ASSERT_TRUE(t.start("cd " + e2e::quoted(demo_) + " && " + e2e::quoted(PIUTANG_BIN) + "; echo PIUTANG-EXIT=$?; sleep 60"));
        ASSERT_TRUE(t.wait_for("OPERATOR YANG DIIJINKAN", 400)) << t.capture();
        t.text("ADMIN");
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("ADMINISTRATOR", 400)) << t.capture();
        t.text("rahasia");
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("Pendataan Piutang", 400)) << t.capture();
        t.keys("Down");
        t.keys("Down");
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("Realisasi Pelunasan", 400)) << t.capture();
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("INPUT PENERIMAAN PIUTANG", 400)) << t.capture();
    }
    // A new receipt of the invoice's branch under the number offered, dated today, with
    // one line paying the invoice with the giro.
    void receipt_line(const e2e::TmuxSession& t, const Pick& p, const std::string& amount) {
        for (const std::string& k : {trimmed(p.kdcb), std::string(), std::string()}) {  // the number offered, today
            if (!k.empty()) t.text(k);
            t.keys("Enter");
            pace();
        }
        t.text(trimmed(p.nota));
        t.keys("Enter");
        pace();
        t.text("BS");  // two letters end the cell
        t.text(trimmed(p.giro));
        t.keys("Enter");
        pace();
        t.text(amount);
        t.keys("Enter");
        pace();
    }
    // The receipt saved: its text, F10 and "Y".
    void receipt(const e2e::TmuxSession& t, const Pick& p, const std::string& amount) {
        receipt_line(t, p, amount);
        t.text("E2E");
        t.keys("Enter");
        pace();
        t.keys("F10");
        ASSERT_TRUE(t.wait_for("Yakin data akan disimpan", 200)) << t.capture();
        t.keys("Y");
    }
    static void pace() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
    testsupport::TempDir dir_;
    std::string demo_;
};

TEST_F(GiroLockRun, AReceiptOnAGiroAnotherWorkstationJustUsedSavesAtOnce) {
    const Pick p = pick(demo_ + "/DATA", storage::Decimal(3000, 0));
    ASSERT_FALSE(p.giro.empty()) << "no usable giro in the generated data";
    e2e::TmuxSession w1{"piutang-w1", "w1"}, w2{"piutang-w2", "w2"};
    open_receipts(w1);
    open_receipts(w2);

    // W1 saves and stays in the receipt form.
    receipt(w1, p, "1000");
    ASSERT_TRUE(w1.wait_for("Yakin data akan disimpan", 100, false)) << w1.capture();
    pace();

    // W2 on the same giro: saved at once, never told the file is in use.
    const auto start = std::chrono::steady_clock::now();
    receipt(w2, p, "1000");
    ASSERT_TRUE(w2.wait_for("Yakin data akan disimpan", 100, false)) << w2.capture();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(w2.capture().find("File sedang dipakai"), std::string::npos) << w2.capture();
    EXPECT_EQ(w2.capture().find("Sisa nilai tinggal"), std::string::npos) << w2.capture();

    // More than the giro has left: refused with what is left, at once.
    std::string over = (p.left - storage::Decimal(2000, 0) + storage::Decimal(1, 0)).to_string();
    over = over.substr(0, over.find('.'));
    pace();
    receipt_line(w2, p, over);
    EXPECT_TRUE(w2.wait_for("Sisa nilai tinggal", 200)) << w2.capture();
    EXPECT_EQ(w2.capture().find("File sedang dipakai"), std::string::npos) << w2.capture();

    // Both receipts' use rows are in the register.
    storage::Workspace w;
    storage::WorkArea& g = w.use(demo_ + "/DATA/GIRO.DBF", "G");
    int uses = 0;
    for (g.go_top(); !g.eof(); g.skip())
        uses += g.str("NOMOR") == p.giro && g.str("FORM") == "GIRO-" && trimmed(g.str("KET")) == "E2E";
    EXPECT_EQ(uses, 2);
}

}  // namespace
