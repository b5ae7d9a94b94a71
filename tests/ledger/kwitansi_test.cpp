// Kwitansi on the virtual screen with real tables: the invoice kwitansi entry and its
// pairing save, the print with and without the tax split captured from the text
// printer, the print of every unprinted kwitansi, the free-text kwitansi, and the
// removal of printed ones.
#include <filesystem>
#include <set>

#include "ledger/kwitansi.h"
#include "print/print.h"
#include "receivable_entry_fixture.h"
#include "shell/report_output.h"
#include "shell/menu.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "support/cupsd.h"
#include "support/printed.h"
#include "support/race.h"
#include "support/tempdir.h"
#include "support/process.h"

using namespace pttest;
namespace key = screen::key;

namespace {

using testsupport::plain_print;

std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

class KwitTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        setup_rows.push_back({"KWITANSI1", "BANDUNG"});
        setup_rows.push_back({"KWITANSI3", "PELUNASAN NOTA"});
        masters();
        ledger::create_kwit_tables(data);
        auto& stp = data::g().STP;
        stp[1] = "PT SUMBER MAKMUR";
        stp[2] = "JL. MERDEKA 10";
        stp[3] = "BANDUNG";
        printer_file = dir.path() + "/printer.out";
        shell::set_text_printer(print::Target::file(printer_file));
        // INV-1 before the tax cut-off, INV-2 after it, INV-3 a receivable outside the
        // normal way, INV-0 paid off.
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20220301"}, {"DEBET", "1100000"}, {"FORM", "PIUT+"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20220310"}, {"KREDIT", "100000"}, {"FORM", "PIUT-"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-2"}, {"TANGGAL", "20240301"}, {"DEBET", "555000"}, {"FORM", "PIUT+"}});
        add_piutang({{"RELASI", "C02"}, {"NOTA", "INV-3"}, {"TANGGAL", "20240302"}, {"DEBET", "200000"}, {"FORM", "PIUTP"}});
    }
    void TearDown() override {
        shell::set_text_printer(std::nullopt);
        PtTest::TearDown();
    }
    void kwitansi(const std::string& nomor, const std::string& dari, bool printed,
                  const std::vector<std::string>& notas) {
        add("KWIT_1",
            {{"NOMOR", nomor}, {"TANGGAL", "20240315"}, {"DARI", dari}, {"KET1", "PELUNASAN NOTA"},
             {"KET2", "BULAN MARET"}, {"CETAK", printed ? "T" : "F"}},
            {"KWIT_1"});
        for (const auto& n : notas) add("KWIT_2", {{"NOMOR", nomor}, {"NOTA", n}, {"FORM", "PIUT+"}}, {"KWIT_2"});
    }
    // Header of KW1 for a number: seven characters move on; date kept; received-from;
    // the three lines kept (Enter past the last one ends the read).
    void header(const std::string& nomor, const std::string& dari = "") {
        text(nomor);
        keys({key::Enter});
        if (!dari.empty()) text(dari);
        keys({key::Enter, key::Enter, key::Enter, key::Enter});
    }
    void invoice(const std::string& nota) {
        text(nota);
        keys({key::Enter});
    }
    std::vector<std::string> lines_of(const std::string& nomor) {
        std::vector<std::string> v;
        for (auto& r : live("KWIT_2"))
            if (r["NOMOR"] == nomor) v.push_back(r["NOTA"] + "|" + r["FORM"]);
        return v;
    }
    // True when another workstation can lock the kwitansi counter row now.
    bool counter_free_elsewhere() const {
        const pid_t other = testsupport::spawn([this] {
            storage::Workspace w;
            storage::WorkArea& s = w.use(data + "SETUP.DBF", "S");
            for (s.go_top(); !s.eof(); s.skip(1))
                if (s.str("SETUP").rfind("KWITANSI2", 0) == 0) return s.try_lock_record() ? 0 : 1;
            return 2;
        });
        return testsupport::wait_exit(other) == 0;
    }
    // The kwitansi saved: number, received-from and invoice lines, for each header.
    std::set<std::string> saved_kwitansi() {
        std::set<std::string> out;
        for (auto& r : live("KWIT_1")) {
            std::string one = r["NOMOR"] + "|" + r["DARI"];
            for (const auto& l : lines_of(r["NOMOR"])) one += "|" + l;
            out.insert(one);
        }
        return out;
    }
    // The value of a SETUP row.
    std::string setup_value(const std::string& k) {
        for (auto& r : live("SETUP"))
            if (r["SETUP"] == k) return r["KET"];
        return "<none>";
    }
    std::string printer_file;
};

TEST_F(KwitTest, EntrySavesLinesHeaderAndCounterAndReSavesByPairing) {
    header("K000001", "TOKO SATU");
    invoice("INV-1");
    invoice("INV-3");
    keys({key::F10, 'Y'});
    keys({key::Esc});
    ledger::KW1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(lines_of("K000001"), (std::vector<std::string>{"INV-1|PIUT+", "INV-3|PIUTP"}));
    auto h = live("KWIT_1");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0]["DARI"], "TOKO SATU");
    EXPECT_EQ(h[0]["TANGGAL"], "20240315");
    EXPECT_EQ(h[0]["KET1"], "PELUNASAN NOTA");  // the "KWITANSI3" default
    EXPECT_EQ(h[0]["CETAK"], "F");
    EXPECT_EQ(setup_value("KWITANSI2"), "K000001");

    // Loaded again by its number (the form offers the next one): one line removed, one
    // changed.
    header("K000001");
    keys({key::Del});  // INV-1 goes, INV-3 is the first line
    invoice("INV-2");  // INV-3 overtyped
    keys({key::F10, 'Y', key::Esc});
    ledger::KW1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(lines_of("K000001"), (std::vector<std::string>{"INV-2|PIUT+"}));
    EXPECT_EQ(rows("KWIT_2").size(), 2u);  // the table did not grow
    EXPECT_EQ(rows("KWIT_1").size(), 1u);

    // Every line removed: the header goes too.
    header("K000001");
    keys({key::Del, key::F10, 'Y', key::Esc});
    ledger::KW1();
    EXPECT_TRUE(lines_of("K000001").empty());
    EXPECT_TRUE(live("KWIT_1").empty());
    EXPECT_EQ(rows("KWIT_2").size(), 2u);
    EXPECT_TRUE(storage::integrity_check(data + "KWIT_2.DBF", {data + "KWIT_2.NTX"}).empty());
    EXPECT_TRUE(storage::integrity_check(data + "KWIT_1.DBF", {data + "KWIT_1.NTX"}).empty());
}

TEST_F(KwitTest, ANewNumberSavedMeanwhileByAnotherWorkstationMovesToTheNextFree) {
    bool told_inside_save = false;
    header("K000009", "TOKO SATU");
    invoice("INV-2");
    keys({key::F10, 'Y'});
    keys({key::Enter});  // the message about the number
    keys({key::Esc});
    bool done = false;
    vs.term->on_present([&] {
        if (!done && vs.term->text(24).find("Yakin data akan disimpan") != std::string::npos) {
            done = true;
            // The other workstation is another process.
            pid_t other = testsupport::spawn([&] {
                kwitansi("K000009", "TOKO LAIN", false, {"INV-1"});
                return 0;
            });
            EXPECT_EQ(testsupport::wait_exit(other), 0);
        }
        std::string r = vs.term->text(24);
        if (shown24.empty() || shown24.back() != r) shown24.push_back(r);
        // Told after the commit: the save holds nothing while the clerk reads it.
        if (r.find("sudah dipakai, disimpan dengan nomor") != std::string::npos)
            told_inside_save = told_inside_save || storage::in_transaction() || !counter_free_elsewhere();
    });
    ledger::KW1();
    EXPECT_FALSE(vs.term->exhausted());
    ASSERT_TRUE(done);
    EXPECT_FALSE(told_inside_save);
    EXPECT_TRUE(saw24("Nomor K000009 sudah dipakai, disimpan dengan nomor K000010"));
    EXPECT_EQ(lines_of("K000009"), (std::vector<std::string>{"INV-1|PIUT+"}));
    EXPECT_EQ(lines_of("K000010"), (std::vector<std::string>{"INV-2|PIUT+"}));
    auto h = live("KWIT_1");
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0]["DARI"], "TOKO LAIN");
    EXPECT_EQ(h[1]["DARI"], "TOKO SATU");
    EXPECT_EQ(setup_value("KWITANSI2"), "K000010");
}

// Both kwitansi entries offer the number after the highest saved; taken as offered, a
// new kwitansi is saved under it and the kwitansi of the last number stays as it was.
TEST_F(KwitTest, BothEntriesOfferTheNextNumberAndLeaveTheLastKwitansiAlone) {
    struct Case {
        const char* name;
        void (*entry)();
        std::vector<int> after_number;  // keys from the date to the save
    };
    const std::vector<Case> cases{
        {"KW1", ledger::KW1, {key::Enter, key::Enter, key::Enter, key::Enter}},
        {"KW11", ledger::KW11, {key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter,
                                key::Enter, key::Enter, key::Enter, 'y'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setup_rows.push_back({"KWITANSI2", "K000041"});
        masters();
        ledger::create_kwit_tables(data);
        kwitansi("K000041", "TOKO LAMA", false, {"INV-1"});
        keys({key::Enter});  // the number as offered
        keys({key::Enter});  // the date
        text("TOKO BARU");
        keys(c.after_number);
        if (std::string(c.name) == "KW1") {
            invoice("INV-2");
            keys({key::F10, 'Y'});
        }
        keys({key::Esc});
        c.entry();
        EXPECT_FALSE(vs.term->exhausted());
        auto h = live("KWIT_1");
        ASSERT_EQ(h.size(), 2u);
        EXPECT_EQ(h[0]["NOMOR"] + "|" + h[0]["DARI"], "K000041|TOKO LAMA");
        EXPECT_EQ(h[1]["NOMOR"] + "|" + h[1]["DARI"], "K000042|TOKO BARU");
        EXPECT_EQ(lines_of("K000041"), (std::vector<std::string>{"INV-1|PIUT+"}));
        EXPECT_EQ(setup_value("KWITANSI2"), "K000042");
        setup_rows.pop_back();
    }
}

// Two workstations offered the same new number save at the same instant: two kwitansi
// under two numbers, each with its own invoice, and the one that moved is told.
TEST_F(KwitTest, TwoWorkstationsSavingNewKwitansiAtOnceKeepBoth) {
    setup_rows.push_back({"KWITANSI2", "K000041"});
    masters();
    ledger::create_kwit_tables(data);
    const char* notas[] = {"INV-1", "INV-2"};
    const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
        meet_at_save_question(together);
        keys({key::Enter, key::Enter});
        text("TOKO " + std::to_string(i));
        keys({key::Enter, key::Enter, key::Enter, key::Enter});
        invoice(notas[i]);
        keys({key::F10, 'Y'});
        ledger::KW1();  // the keys run out: Esc leaves
        return save_told();
    });
    EXPECT_EQ(testsupport::told_moved(codes), 1);
    std::set<std::string> kept;
    for (auto& r : live("KWIT_1")) kept.insert(r["NOMOR"] + "|" + r["DARI"]);
    const std::vector<std::string> a = lines_of("K000042"), b = lines_of("K000043");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // Each kwitansi holds the invoice of the workstation whose name it carries.
    const int first = a[0] == "INV-1|PIUT+" ? 0 : 1;
    EXPECT_EQ(b[0], std::string(notas[1 - first]) + "|PIUT+");
    EXPECT_EQ(kept, (std::set<std::string>{"K000042|TOKO " + std::to_string(first),
                                            "K000043|TOKO " + std::to_string(1 - first)}));
    EXPECT_EQ(setup_value("KWITANSI2"), "K000043");
}

// Workstations saving the first kwitansi of a counter that has no row yet, at the same
// instant, two and three of them, round after round: every kwitansi under its own number
// with its own invoice, the ones that moved told, the counter past them all, and nobody
// waiting for ever (a workstation that hangs is ended by its alarm and fails).
TEST_F(KwitTest, FirstKwitansiOfAFreshCounterSavedAtOnceNeverHang) {
    const char* notas[] = {"INV-1|PIUT+", "INV-2|PIUT+", "INV-3|PIUTP"};
    for (const int n : {2, 3}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::to_string(n) + " workstations, round " + std::to_string(round));
            masters();  // no "KWITANSI2" row
            ledger::create_kwit_tables(data);
            const auto codes = testsupport::race(n, [&](int i, const std::function<void()>& together) {
                ::alarm(60);
                meet_at_save_question(together);
                keys({key::Enter, key::Enter});
                text("TOKO " + std::to_string(i));
                keys({key::Enter, key::Enter, key::Enter, key::Enter});
                invoice(std::string(notas[i]).substr(0, 5));
                keys({key::F10, 'Y'});
                ledger::KW1();  // the keys run out: Esc leaves
                return save_told();
            });
            for (int c : codes) EXPECT_TRUE(c == testsupport::kKeptOffered || c == testsupport::kToldMoved) << c;
            EXPECT_EQ(testsupport::told_moved(codes), n - 1);
            // Each number holds the header and the invoice of one workstation.
            std::set<std::string> numbers, workstations;
            for (const auto& k : saved_kwitansi()) {
                numbers.insert(k.substr(0, 7));
                const int i = k[k.find("|TOKO ") + 6] - '0';
                ASSERT_TRUE(i >= 0 && i < n) << k;
                EXPECT_EQ(k.substr(k.find("|INV")), "|" + std::string(notas[i])) << k;
                workstations.insert(k.substr(k.find("|TOKO "), 7));
            }
            std::set<std::string> want;
            for (int i = 1; i <= n; ++i) want.insert("000000" + std::to_string(i));
            EXPECT_EQ(numbers, want);
            EXPECT_EQ(workstations.size(), static_cast<std::size_t>(n));
            EXPECT_EQ(setup_value("KWITANSI2"), "000000" + std::to_string(n));
            for (const char* t : {"SETUP", "KWIT_1", "KWIT_2"})
                EXPECT_TRUE(storage::integrity_check(data + t + ".DBF", {data + t + ".NTX"}).empty()) << t;
        }
    }
}

// The number offered when the form opened, saved meanwhile by another workstation, is
// not opened for correction when the clerk takes it with Enter: the clerk's kwitansi is
// saved under the next free number (and the clerk is told), the other's stays as it was.
TEST_F(KwitTest, TheOfferedNumberSavedMeanwhileElsewhereMovesOnInsteadOfOpening) {
    setup_rows.push_back({"KWITANSI2", "K000041"});
    masters();
    ledger::create_kwit_tables(data);
    bool other_saved = false;
    on_present([&] {
        if (other_saved || vs.term->text(3).find("K000042") == std::string::npos) return;
        other_saved = true;
        pid_t other = testsupport::spawn([&] {
            kwitansi("K000042", "TOKO LAIN", false, {"INV-1"});
            return 0;
        });
        EXPECT_EQ(testsupport::wait_exit(other), 0);
    });
    keys({key::Enter, key::Enter});  // the number as offered, the date
    text("TOKO BARU");
    keys({key::Enter, key::Enter, key::Enter, key::Enter});
    invoice("INV-2");
    keys({key::F10, 'Y', key::Enter, key::Esc});
    ledger::KW1();
    EXPECT_FALSE(vs.term->exhausted());
    ASSERT_TRUE(other_saved);
    EXPECT_TRUE(saw24("Nomor K000042 sudah dipakai, disimpan dengan nomor K000043"));
    EXPECT_EQ(saved_kwitansi(), (std::set<std::string>{std::string("K000042|TOKO LAIN") + "|INV-1|PIUT+",
                                                        std::string("K000043|TOKO BARU") + "|INV-2|PIUT+"}));
    EXPECT_EQ(setup_value("KWITANSI2"), "K000043");
}

// Another workstation holds the counter longer than a save waits: the save gives up, is
// rolled back whole and says so; the kwitansi stays on the screen and saves again once
// the counter is free.
TEST_F(KwitTest, ASaveThatCannotHaveTheCounterIsRefusedWholeAndSavesAgainLater) {
    storage::set_tx_lock_wait_ms(300);
    setup_rows.push_back({"KWITANSI2", "K000041"});
    masters();
    ledger::create_kwit_tables(data);
    testsupport::Channel ready, release;
    pid_t other = testsupport::spawn([&] {
        storage::Workspace w;
        storage::WorkArea& s = w.use(data + "SETUP.DBF", "S");
        for (s.go_top(); !s.eof(); s.skip(1))
            if (s.str("SETUP").rfind("KWITANSI2", 0) == 0) s.lock_record();
        ready.send();
        release.recv();
        return 0;
    });
    ready.recv();
    bool refused = false, kept_on_screen = false;
    std::size_t saved_while_refused = 99;
    on_present([&] {
        if (refused || vs.term->text(24).find("File sedang dipakai, silakan simpan ulang") == std::string::npos) return;
        refused = true;
        kept_on_screen = vs.term->dump_text().find("INV-2") != std::string::npos &&
                         vs.term->dump_text().find("TOKO BARU") != std::string::npos;
        saved_while_refused = live("KWIT_1").size() + live("KWIT_2").size();
        release.send();
        EXPECT_EQ(testsupport::wait_exit(other), 0);
    });
    keys({key::Enter, key::Enter});
    text("TOKO BARU");
    keys({key::Enter, key::Enter, key::Enter, key::Enter});
    invoice("INV-2");
    keys({key::F10, 'Y', key::Enter});  // refused: the message
    keys({key::F10, 'Y', key::Esc});    // saved again
    ledger::KW1();
    storage::set_tx_lock_wait_ms(0);
    EXPECT_FALSE(vs.term->exhausted());
    ASSERT_TRUE(refused);
    EXPECT_TRUE(kept_on_screen);
    EXPECT_EQ(saved_while_refused, 0u);
    EXPECT_EQ(saved_kwitansi(), (std::set<std::string>{std::string("K000042|TOKO BARU") + "|INV-2|PIUT+"}));
    EXPECT_EQ(rows("KWIT_2").size(), 1u);  // the refused save left no row behind
    EXPECT_EQ(setup_value("KWITANSI2"), "K000042");
}

// The same for two free-text kwitansi: two numbers, each kwitansi its own text lines.
TEST_F(KwitTest, TwoWorkstationsSavingNewFreeTextKwitansiAtOnceKeepBoth) {
    setup_rows.push_back({"KWITANSI2", "K000041"});
    masters();
    ledger::create_kwit_tables(data);
    const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
        meet_at_screen("yakin akan disimpan?", together);
        keys({key::Enter, key::Enter});  // the number offered, the date
        text("TOKO " + std::to_string(i));
        keys({key::Enter, key::Enter, key::Enter, key::Enter});
        text("SEWA " + std::to_string(i));
        keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
        keys({'y'});
        ledger::KW11();  // the keys run out: Esc leaves
        return saw("sudah dipakai, disimpan dengan nomor") ? testsupport::kToldMoved : testsupport::kKeptOffered;
    });
    EXPECT_EQ(testsupport::told_moved(codes), 1);
    std::set<std::string> heads, texts;
    for (auto& r : live("KWIT_1")) heads.insert(r["NOMOR"] + "|" + r["DARI"].substr(5));
    for (auto& r : live("KWIT_3")) texts.insert(r["NOMOR"] + "|" + r["NOTES1"].substr(5));
    ASSERT_EQ(heads.size(), 2u);
    // Each number holds one workstation's header and that workstation's lines.
    EXPECT_EQ(heads, texts);
    std::set<std::string> numbers;
    for (const auto& h : heads) numbers.insert(h.substr(0, 7));
    EXPECT_EQ(numbers, (std::set<std::string>{"K000042", "K000043"}));
    EXPECT_EQ(setup_value("KWITANSI2"), "K000043");
}

TEST_F(KwitTest, EntryRefusesAnUnknownInvoiceAndKeepsTheGridWithoutY) {
    header("K000002", "TOKO DUA");
    invoice("NOPE");        // refused: the editor stays
    keys({key::Esc});       // out of the editor
    invoice("INV-2");
    keys({key::F10, 'T'});  // not saved, the grid stays
    keys({key::Esc, key::Esc});
    ledger::KW1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(rows("KWIT_2").empty());
    EXPECT_TRUE(rows("KWIT_1").empty());
    EXPECT_TRUE(saw24("Yakin data akan disimpan (Y/T)"));
}

TEST_F(KwitTest, PrintWithTaxSplitMatchesTheHandWorkedKwitansiAndMarksItPrinted) {
    kwitansi("K000001", "TOKO SATU", false, {"INV-1", "INV-2"});
    text("K000001");
    keys({key::Enter, key::Enter});  // with PPN (yes), rate kept
    keys({key::Enter});              // "pasang kwitansi ..." waits for a key
    keys({key::Esc});
    ledger::KW2();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("pasang kwitansi dengan betul, tekan sembarang u/ cetak"));
    const std::string rule(66, '-');
    // INV-1 (before 01-04-2022, old rate 10): 1,100,000 = 1,000,000 + 100,000.
    // INV-2 (after, 11): 555,000 = 500,000 + 55,000.
    const std::string expected =
        "PT SUMBER MAKMUR\n"
        "JL. MERDEKA 10\n"
        "BANDUNG\n" +
        sp(32) + "K W I T A N S I\n"
        "\n"
        "Nomor              : K000001\n"
        "Telah terima dari  : TOKO SATU\n"
        "Uang sejumlah      : " + sp(7) + "1,655,000\n"
        "Untuk pembayaran   :\n" +
        rule + "\n"
        "No Nota                       DPP            PPN            TOTAL\n" +
        rule + "\n"
        " 1. INV-1" + sp(10) + sp(6) + "1,000,000" + sp(8) + "100,000" + sp(8) + "1,100,000\n"
        " 2. INV-2" + sp(10) + sp(8) + "500,000" + sp(9) + "55,000" + sp(10) + "555,000\n" +
        rule + "\n"
        "Jumlah" + sp(13) + sp(6) + "1,500,000" + sp(8) + "155,000" + sp(8) + "1,655,000\n"
        "Terbilang          : # satu juta enam ratus lima puluh lima ribu rupiah#\n" +
        sp(21) + std::string(51, '-') + "\n"
        "Pembayaran ke      : PELUNASAN NOTA" + sp(28) + "BANDUNG, 15-03-2024\n" +
        sp(21) + "BULAN MARET\n"
        "\n"
        "<FF>\n";
    EXPECT_EQ(plain_print(testsupport::read_file(printer_file)), expected);
    EXPECT_EQ(live("KWIT_1")[0]["CETAK"], "T");
}

TEST_F(KwitTest, PrintWithoutTaxShowsTotalsOnlyAndTaxTablesGiveTheRates) {
    // INV-2 has a tax-register row and a rate row: 12 % on a base rate of 11 %.
    shellcore::make_table(data, "trfpajak",
                          {{"NOTA", 'C', 20, 0}, {"TARIF_PPN", 'N', 6, 2}, {"TARIF_DPP", 'N', 6, 2}},
                          {{"INV-2", "12", "11"}}, {{"TRFPAJAK.NTX", "NOTA"}});
    add("Pajak", {{"NO_SJ", "INV-2"}, {"NOMOR", "24.0000001"}, {"TANGGAL", "20240301"}}, {"Pajak1"});
    kwitansi("K000001", "TOKO SATU", true, {"INV-2"});
    text("K000001");
    keys({'N', key::Enter});  // without PPN
    keys({key::Enter, key::Esc});
    ledger::KW2();
    EXPECT_FALSE(vs.term->exhausted());
    std::string out = plain_print(testsupport::read_file(printer_file));
    // A printed kwitansi asked for by number prints again.
    EXPECT_NE(out.find("No Nota                       TOTAL\n" + std::string(36, '-') + "\n 1. INV-2" + sp(10) +
                       sp(10) + "555,000\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("DPP"), std::string::npos);

    text("K000001");
    keys({key::Enter, key::Enter});  // with PPN
    keys({key::Enter, key::Esc});
    ledger::KW2();
    EXPECT_FALSE(vs.term->exhausted());
    out = plain_print(testsupport::read_file(printer_file));
    // 555,000 / 1.11 = 500,000; 12 % of it 60,000.
    EXPECT_NE(out.find(" 1. INV-2" + sp(10) + sp(8) + "500,000" + sp(9) + "60,000" + sp(10) + "555,000\n"),
              std::string::npos)
        << out;
}

TEST_F(KwitTest, AFailedPrintLeavesTheKwitansiUnprinted) {
    kwitansi("K000001", "TOKO SATU", false, {"INV-1"});
    shell::set_text_printer(print::Target::file(dir.path() + "/tidak/ada/printer.out"));
    text("K000001");
    keys({key::Enter, key::Enter});
    keys({key::Enter});  // the wait before printing
    keys({key::Enter});  // the printer's failure
    keys({key::Esc});
    ledger::KW2();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(live("KWIT_1")[0]["CETAK"], "F");
}

// On a CUPS queue the kwitansi is marked printed only when its job completed: a job
// held on a stopped printer and cancelled with Esc, or aborted by the backend, leaves
// it unprinted, with a message.
TEST_F(KwitTest, OnACupsQueueOnlyACompletedJobMarksTheKwitansi) {
    using namespace std::chrono_literals;
    testsupport::PrivateCupsd cupsd;
    if (std::string why = cupsd.start(); !why.empty()) GTEST_SKIP() << why;
    testsupport::LoopbackPrinter paper;
    ASSERT_TRUE(cupsd.add_outcome_queues(paper.port()));
    kwitansi("K000001", "TOKO SATU", false, {"INV-1"});
    struct Case {
        const char* queue;
        std::chrono::milliseconds wait;  // before the next key
        std::vector<int> then;           // the keys after the wait
        const char* message;             // on row 24 afterwards ("" none)
        const char* cetak;
        bool waits;  // the job stays queued, so the follow-up line must show
    };
    // A job that completes or aborts at once may end before the first look at it.
    const std::vector<Case> cases = {
        {"DIAM", 2s, {key::Esc, key::Enter}, "Cetak dibatalkan; dokumen tidak ditandai tercetak", "F", true},
        {"MATI", 60s, {key::Enter}, "Job cetak gagal", "F", false},
        {"JALAN", 60s, {}, "", "T", false},
    };
    for (const auto& c : cases) {
        shown24.clear();
        shell::set_text_printer(print::Target::cups(c.queue));
        text("K000001");
        keys({key::Enter, key::Enter});  // with PPN, rate kept
        keys({key::Enter});              // "pasang kwitansi ..."
        pause(c.wait);
        keys(c.then);
        keys({key::Esc});
        ledger::KW2();
        EXPECT_FALSE(vs.term->exhausted()) << c.queue;
        if (c.waits) {
            EXPECT_TRUE(saw24("Mencetak... job ")) << c.queue;
        }
        if (*c.message) {
            EXPECT_TRUE(saw24(c.message)) << c.queue << "\n" << cupsd.log();
        }
        EXPECT_EQ(live("KWIT_1")[0]["CETAK"], c.cetak) << c.queue;
    }
    const auto got = paper.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(plain_print(got[0]).find("K W I T A N S I"), std::string::npos);
}

TEST_F(KwitTest, BlankNumberPrintsEveryUnprintedKwitansiOnce) {
    kwitansi("K000001", "TOKO SATU", false, {"INV-1"});
    kwitansi("K000002", "TOKO DUA", true, {"INV-2"});
    kwitansi("K000003", "TOKO TIGA", false, {"INV-2"});
    keys({key::Enter, key::Enter, key::Enter});  // blank number, PPN, rate
    keys({key::Enter, key::Enter});              // one wait per kwitansi
    keys({key::Esc});
    ledger::KW2();
    EXPECT_FALSE(vs.term->exhausted());
    // Each job replaces the printer file: the last one printed, in table order, is K000003.
    const std::string out = plain_print(testsupport::read_file(printer_file));
    EXPECT_NE(out.find("Nomor              : K000003"), std::string::npos) << out;
    for (auto& r : live("KWIT_1")) EXPECT_EQ(r["CETAK"], "T") << r["NOMOR"];

    // Nothing is left to print: no wait, no job.
    std::filesystem::remove(printer_file);
    shown24.clear();
    keys({key::Enter, key::Enter, key::Enter, key::Esc});
    ledger::KW2();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_FALSE(std::filesystem::exists(printer_file));
    EXPECT_FALSE(saw24("pasang kwitansi"));
}

TEST_F(KwitTest, FreeTextKwitansiIsSavedOnceAndPrintedWithItsLines) {
    const std::string dari =
        "PT ABADI JAYA SENTOSA SEJAHTERA MAKMUR SELALU DAN SEMOGA BERKAH UNTUK KITA SEMUA";
    // Number, date kept, received-from, three lines kept, two text lines, rest kept.
    text("F000001");
    keys({key::Enter});
    text(dari);
    keys({key::Enter, key::Enter, key::Enter, key::Enter});
    text("SEWA GUDANG");
    keys({key::Enter});
    text("BULAN MARET 2024");
    keys({key::Enter, key::Enter, key::Enter, key::Enter});
    keys({'y'});  // "yakin akan disimpan?": ya
    // The same kwitansi again, saved once more.
    text("F000001");
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter,
          key::Enter});
    keys({'y'});
    keys({key::Esc});
    ledger::KW11();
    EXPECT_FALSE(vs.term->exhausted());
    ASSERT_EQ(rows("KWIT_1").size(), 1u);
    ASSERT_EQ(rows("KWIT_3").size(), 1u);
    auto t = live("KWIT_3")[0];
    EXPECT_EQ(t["NOTES1"], "SEWA GUDANG");
    EXPECT_EQ(t["NOTES2"], "BULAN MARET 2024");
    EXPECT_EQ(t["NOTES3"], "");
    auto h = live("KWIT_1")[0];
    EXPECT_EQ(h["KET1"], "PELUNASAN NOTA");
    EXPECT_EQ(h["DARI"], dari);

    text("F000001");
    keys({key::Enter});
    keys({key::Esc});
    ledger::KW22();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string out = plain_print(testsupport::read_file(printer_file));
    // The received-from text breaks at the last blank before position 66.
    const std::string expected =
        "Nomor              : F000001\n"
        "Telah terima dari  : PT ABADI JAYA SENTOSA SEJAHTERA MAKMUR SELALU DAN SEMOGA BERKAH-\n" +
        sp(21) + "UNTUK KITA SEMUA\n"
        "Uang Sejumlah      : " + sp(15) + "0\n"
        "Untuk pembayaran   :\n" +
        sp(21) + "SEWA GUDANG\n" +
        sp(21) + "BULAN MARET 2024\n"
        "\n"
        "\n" +
        sp(67) + "BANDUNG, 15-03-2024\n"
        "       Terbilang          : # rupiah#\n" +
        sp(28) + "---------\n"
        "       Pembayaran ke      : PELUNASAN NOTA\n"
        "\n"
        "\n"
        "<FF>\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    EXPECT_EQ(live("KWIT_1")[0]["CETAK"], "T");
}

TEST_F(KwitTest, RemovalTakesOnlyPrintedKwitansiAndOnlyOnH) {
    kwitansi("K000001", "TOKO SATU", true, {"INV-1", "INV-2"});
    kwitansi("K000002", "TOKO DUA", false, {"INV-2"});
    add("KWIT_3", {{"NOMOR", "K000001"}, {"NOTES1", "X"}}, {"KWIT_3"});
    keys({'x'});
    ledger::KW3();
    EXPECT_TRUE(saw24("proses hapus data kwitansi yg sudah cetak, tehan H u/ hapus"));
    EXPECT_EQ(live("KWIT_1").size(), 2u);
    EXPECT_EQ(live("KWIT_2").size(), 3u);

    keys({'H'});
    ledger::KW3();
    auto h = live("KWIT_1");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0]["NOMOR"], "K000002");
    EXPECT_EQ(lines_of("K000002"), (std::vector<std::string>{"INV-2|PIUT+"}));
    EXPECT_EQ(live("KWIT_2").size(), 1u);
    EXPECT_TRUE(live("KWIT_3").empty());
}

TEST_F(KwitTest, TaxSplitOfOneLine) {
    auto D = [](const char* v) { return *storage::Decimal::parse(v); };
    struct Case {
        const char *debit, *ppn_rate, *dpp_rate, *dpp, *ppn;
    } cases[] = {
        {"1110000.00", "11", "11", "1000000", "110000"},
        {"16.50", "10", "10", "15", "1.5"},  // a half rupiah of tax, exact (printed 2)
        {"1000.00", "11", "12", "892.857142857143", "98.214285714286"},
        {"0.00", "11", "11", "0", "0"},
    };
    for (const Case& c : cases) {
        const auto s = ledger::kwit_split(D(c.debit), D(c.ppn_rate), D(c.dpp_rate));
        EXPECT_EQ(s.dpp, D(c.dpp)) << c.debit << ": " << s.dpp.to_string();
        EXPECT_EQ(s.ppn, D(c.ppn)) << c.debit << ": " << s.ppn.to_string();
        EXPECT_EQ(s.total, D(c.debit));
    }
}

}  // namespace
