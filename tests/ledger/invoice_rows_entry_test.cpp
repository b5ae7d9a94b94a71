// The receivable entry on the virtual screen: invoice rows entered, removed and moved
// with their invoice's header.
#include <algorithm>
#include <functional>

#include "ledger/receivable_entry.h"
#include "receivable_entry_fixture.h"
#include "support/process.h"
#include "support/race.h"

using namespace pttest;
namespace key = screen::key;

namespace {

class Pt1Test : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        masters();
    }
    void save_and_leave() {
        keys({key::F10, 'Y', key::Esc});
    }
    std::vector<Rec> kind(const std::string& nota, const std::string& form) {
        std::vector<Rec> v;
        for (auto& r : live("PIUTANG"))
            if (r["NOTA"] == nota && r["FORM"] == form) v.push_back(r);
        return v;
    }
};

TEST_F(Pt1Test, AnInvoiceOfTwoLinesGivesTwoInvoiceRows) {
    login("ADM", "adm");
    new_header("INV-1");
    line("01032024", "1000", "barang a");
    line("05032024", "500.50", "barang b");
    save_and_leave();
    ledger::PT1();
    EXPECT_FALSE(vs.term->exhausted());

    auto v = kind("INV-1", "PIUT+");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]["TANGGAL"], "20240301");
    EXPECT_EQ(v[0]["DEBET"], "1000.00");
    EXPECT_EQ(v[1]["DEBET"], "500.50");
    EXPECT_EQ(v[0]["KTR"], "BARANG A");
    for (const auto& r : v) {
        EXPECT_EQ(r["KREDIT"], "0.00");
        EXPECT_EQ(r["RELASI"], "C01");
        EXPECT_EQ(r["SALES"], "S1");
        EXPECT_EQ(r["TIPE"], "T1");
        EXPECT_EQ(r["KDCB"], "P");
        EXPECT_EQ(r["OPERATOR"], "ADM");
        EXPECT_EQ(r["CECKING"], "20240315");
        EXPECT_EQ(r["TEMPO"], "20240315");  // the due date offered: today
    }
    EXPECT_EQ(rows("PIUTANG").size(), 2u);
}

TEST_F(Pt1Test, RemovingALineRemovesOneRowAndSavingAgainNeverGrowsTheTable) {
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240301"}, {"FORM", "PIUT+"}, {"DEBET", "1000"},
                 {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"CECKING", "20240301"}});
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240305"}, {"FORM", "PIUT+"}, {"DEBET", "500"},
                 {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"CECKING", "20240301"}});
    // Load the invoice, walk through its header, remove the first line, save.
    login("ADM", "adm");
    text("INV-1");
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    keys({key::Del});
    save_and_leave();
    ledger::PT1();
    EXPECT_FALSE(vs.term->exhausted());
    auto v = kind("INV-1", "PIUT+");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]["DEBET"], "500.00");
    EXPECT_EQ(rows("PIUTANG").size(), 2u);

    // A line added again re-uses the deleted row.
    login("ADM", "adm");
    text("INV-1");
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    keys({key::Down});  // the blank line
    line("07032024", "250", "tambah");
    save_and_leave();
    ledger::PT1();
    EXPECT_FALSE(vs.term->exhausted());
    v = kind("INV-1", "PIUT+");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(rows("PIUTANG").size(), 2u);
    // The recalled row keeps the date it was first appended on.
    for (const auto& r : v) EXPECT_EQ(r["CECKING"], "20240301");
}

TEST_F(Pt1Test, ChangingTheCustomerMovesEveryRowOfTheInvoice) {
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240301"}, {"FORM", "PIUT+"}, {"DEBET", "1000"},
                 {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"TEMPO", "20240401"}});
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240310"}, {"FORM", "PIUT-"}, {"KREDIT", "300"},
                 {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"TT", "A000001"}, {"TEMPO", "20240320"}});
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240311"}, {"FORM", "PIUT0"}, {"KREDIT", "100"},
                 {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"TT", "DB00001"}});
    // A deduction's realisation row: "PIUT-" too, but it never lowered a balance.
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240312"}, {"FORM", "PIUT-"}, {"KREDIT", "40"},
                 {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"TT", "PT00001"}});
    add_receipt_header("P", "A000001", "20240310");
    // Another invoice of the same customer stays.
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-2"}, {"TANGGAL", "20240301"}, {"FORM", "PIUT+"}, {"DEBET", "70"},
                 {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}});

    login("ADM", "adm");
    text("INV-1");
    keys({key::Enter});
    text("C02");                          // customer
    keys({key::Enter, key::Enter});       // due date kept
    text("J");                            // branch
    keys({key::Enter});
    text("S2");                           // salesman
    keys({key::Enter, key::Enter});       // company kept
    text("T2");                           // type; the read ends
    save_and_leave();
    ledger::PT1();
    EXPECT_FALSE(vs.term->exhausted());

    int n = 0;
    for (const auto& r : live("PIUTANG")) {
        if (r["NOTA"] != "INV-1") {
            EXPECT_EQ(r["RELASI"], "C01");
            continue;
        }
        ++n;
        EXPECT_EQ(r["RELASI"], "C02") << r["FORM"];
        EXPECT_EQ(r["SALES"], "S2") << r["FORM"];
        EXPECT_EQ(r["TIPE"], "T2") << r["FORM"];
        if (r["FORM"] == "PIUT+") {
            EXPECT_EQ(r["KDCB"], "J");
            EXPECT_EQ(r["TEMPO"], "20240401");
        } else {
            // The branch of a payment or journal row is half of its receipt's key; its due
            // date is the giro's.
            EXPECT_EQ(r["KDCB"], "P") << r["FORM"];
        }
    }
    EXPECT_EQ(n, 4);
    EXPECT_EQ(kind("INV-1", "PIUT-")[0]["TEMPO"], "20240320");
    EXPECT_EQ(kind("INV-1", "PIUT-")[0]["TT"], "A000001");
    // The posted payment's amount went back to the old customer and was taken from the
    // new one; the journal and deduction rows never touched a balance.
    EXPECT_EQ(saldo("C01"), "300.00");
    EXPECT_EQ(saldo("C02"), "-300.00");

    // Saved again under the same customer: nothing moves a second time.
    login("ADM", "adm");
    text("INV-1");
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    text("T2");
    save_and_leave();
    ledger::PT1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(saldo("C01"), "300.00");
    EXPECT_EQ(saldo("C02"), "-300.00");
}

TEST_F(Pt1Test, CreditCannotBeTypedAndSavingNeedsAYes) {
    login("ADM", "adm");
    new_header("INV-3");
    text("01032024");
    keys({key::Enter});  // on to the debit
    text("100");
    keys({key::Enter});  // now on "Kredit"
    text("55");          // typed characters only move on: the first to "Keterangan", where "5" is typed
    keys({key::Enter});
    keys({key::F10, 'T'});  // not saved: the grid stays
    keys({key::F10, 'y', key::Esc});
    ledger::PT1();
    EXPECT_FALSE(vs.term->exhausted());
    auto v = kind("INV-3", "PIUT+");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]["KREDIT"], "0.00");
    EXPECT_EQ(v[0]["DEBET"], "100.00");
    EXPECT_EQ(v[0]["KTR"], "5");
}

TEST_F(Pt1Test, HeaderRefusalsKeepTheCursorInTheField) {
    // A blank invoice number and an unknown salesman are refused: what is typed next
    // goes into the same field.
    login("ADM", "adm");
    keys({key::Enter});  // blank number: stays
    text("INV-4");
    keys({key::Enter});
    text("C01");
    keys({key::Enter, key::Enter});
    text("P");
    keys({key::Enter});
    text("S9");
    keys({key::Enter});  // unknown salesman: stays
    text("S2");
    keys({key::Enter, key::Enter});
    text("T1");
    line("01032024", "100", "x");
    save_and_leave();
    ledger::PT1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_FALSE(saw24("Relasi tidak terdaftar"));
    auto v = kind("INV-4", "PIUT+");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]["SALES"], "S2");
    EXPECT_EQ(v[0]["CODE_ID"], "");
}

TEST_F(Pt1Test, EscInTheGridGoesBackToTheHeaderWithoutSaving) {
    login("ADM", "adm");
    new_header("INV-5");
    line("01032024", "100", "x");
    keys({key::Esc, key::Esc});
    ledger::PT1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(rows("PIUTANG").empty());
    EXPECT_EQ(data::ws().current(), nullptr);
}

TEST_F(Pt1Test, AQuestionMarkInTheInvoiceNumberOpensTheLedgerLookup) {
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240301"}, {"FORM", "PIUT+"}, {"DEBET", "10"},
                 {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}});
    add_piutang({{"RELASI", "C02"}, {"NOTA", "INV-2"}, {"TANGGAL", "20240302"}, {"FORM", "PIUT+"}, {"DEBET", "20"},
                 {"SALES", "S2"}, {"TIPE", "T2"}, {"KDCB", "J"}, {"TEMPO", "20240430"}});
    std::vector<std::string> row3, lookup;
    vs.term->on_present([&] {
        row3.push_back(vs.term->text(3));
        const std::string d = vs.term->dump_text();
        if (d.find("INVOICE") != std::string::npos) lookup.push_back(d);
    });
    login("ADM", "adm");
    text("INV-2?");
    keys({key::Enter});  // the lookup, on INV-2
    keys({key::Enter});  // picked: the header is filled from the invoice
    keys({key::Esc});
    ledger::PT1();
    EXPECT_FALSE(vs.term->exhausted());
    ASSERT_FALSE(lookup.empty());
    EXPECT_NE(lookup.back().find("Relasi"), std::string::npos);
    bool filled = false;
    for (const auto& r : row3)
        if (r.find("Relasi     : C02") != std::string::npos && r.find("Perusahaan") != std::string::npos &&
            r.find("Tipe : T2") != std::string::npos)
            filled = true;
    EXPECT_TRUE(filled);
}

TEST_F(Pt1Test, AFailedAppendIsReportedAndNothingIsSaved) {
    storage::set_write_fault_hook([](const std::string& path, std::size_t n) -> std::size_t {
        return path.find("PIUTANG") != std::string::npos ? 0 : n;
    });
    login("ADM", "adm");
    new_header("INV-6");
    line("01032024", "100", "x");
    keys({key::F10, 'Y'});
    keys({key::Esc});             // the message; the grid stays
    keys({key::Esc, key::Esc});   // back to the header, out
    ledger::PT1();
    storage::set_write_fault_hook({});
    // The rows are written at the save's commit: the failure shows there.
    EXPECT_TRUE(saw24("Data tidak disimpan: Ruang disk penuh"));
    EXPECT_EQ(data::ws().current(), nullptr);
    EXPECT_TRUE(live("PIUTANG").empty());
}

// A workstation racing others on one invoice: logs in, enters the invoice (a new one
// with one line of `amount`, or the loaded one's first line changed to it), waits for
// the others at the save's question (and then, with `after`, until it says so), and
// saves. Returns 0 when saved untold; 2 when told the invoice was saved elsewhere meanwhile
// with its line still on the grid; 8 when told without it.
class Pt1RaceTest : public Pt1Test {
protected:
    int workstation(const std::string& nota, bool existing, const std::string& amount, const std::string& ktr,
                    const std::function<void()>& together, const std::function<void()>& after = {}) {
        real_time_slices(std::chrono::milliseconds(5));
        bool waited = false, told = false, kept = false;
        on_present([&] {
            const std::string r24 = vs.term->text(24);
            if (r24.find("Yakin data akan disimpan") != std::string::npos && !waited) {
                waited = true;
                together();
                if (after) after();
            }
            if (r24.find("Nota " + nota + " sudah diisi workstation lain") != std::string::npos) {
                told = true;
                for (int row = 6; row <= 12; ++row) {
                    const std::string t = vs.term->text(row);
                    kept = kept || (t.find(amount) != std::string::npos && t.find(" " + ktr + " ") != std::string::npos);
                }
            }
        });
        login("ADM", "adm");
        if (existing) {
            text(nota);
            keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
            keys({key::Right, key::Right});  // to the debit of the first line
            text(amount);
            keys({key::Enter, key::Enter});
            text(ktr);
            keys({key::Enter});
        } else {
            new_header(nota);
            line("01032024", amount, ktr);
        }
        keys({key::F10, 'Y'});
        ledger::PT1();  // the keys run out: Esc leaves
        return told ? (kept ? 2 : 8) : 0;
    }
    void existing_invoice(const std::string& nota) {
        add_piutang({{"RELASI", "C01"}, {"NOTA", nota}, {"TANGGAL", "20240301"}, {"FORM", "PIUT+"}, {"DEBET", "500"},
                     {"KTR", "ASAL"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"CECKING", "20240301"}});
    }
};

// Two and then three workstations enter one new invoice number at the same instant,
// round after round: one opening row is kept, the others are told and keep their lines.
TEST_F(Pt1RaceTest, WorkstationsEnteringOneNewInvoiceAtOnceKeepOneOpeningRow) {
    const std::vector<int> rounds = {2, 3, 2, 3};
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        const std::string nota = "INV-R" + std::to_string(round);
        const auto codes = testsupport::race(rounds[round], [&](int i, const std::function<void()>& together) {
            return workstation(nota, false, std::to_string(i + 1) + ",000.00", "WS" + std::to_string(i), together);
        });
        std::vector<int> sorted = codes;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> expected(static_cast<std::size_t>(rounds[round]), 2);
        expected[0] = 0;
        ASSERT_EQ(sorted, expected) << "round " << round;
        const int w = static_cast<int>(std::find(codes.begin(), codes.end(), 0) - codes.begin());
        const auto v = kind(nota, "PIUT+");
        ASSERT_EQ(v.size(), 1u) << "round " << round;
        EXPECT_EQ(v[0]["DEBET"], std::to_string(w + 1) + "000.00");
        EXPECT_EQ(v[0]["KTR"], "WS" + std::to_string(w));
    }
}

// One workstation saves an invoice while another has it on its screen, a new one or one
// loaded with its rows; the second save, after the first, is refused: nothing is
// written over and no second opening row appended.
TEST_F(Pt1RaceTest, ASaveAfterAnotherWorkstationSavedTheInvoiceIsRefused) {
    struct Case {
        const char* nota;
        bool existing;
    };
    for (const Case c : {Case{"INV-N", false}, Case{"INV-E", true}}) {
        if (c.existing) existing_invoice(c.nota);
        testsupport::Channel first_done;
        const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
            if (i == 0) {
                const int rc = workstation(c.nota, c.existing, "1,000.00", "PERTAMA", together);
                first_done.send();
                return rc;
            }
            return workstation(c.nota, c.existing, "2,000.00", "KEDUA", together, [&] { first_done.recv(); });
        });
        EXPECT_EQ(codes, (std::vector<int>{0, 2})) << c.nota;
        const auto v = kind(c.nota, "PIUT+");
        ASSERT_EQ(v.size(), 1u) << c.nota;
        EXPECT_EQ(v[0]["DEBET"], "1000.00") << c.nota;
        EXPECT_EQ(v[0]["KTR"], "PERTAMA") << c.nota;
    }
}

TEST_F(Pt1Test, AUserBelowLevelSevenIsRefused) {
    text("LOW");
    keys({key::Enter, key::Enter});
    ledger::PT1();
    EXPECT_TRUE(saw24("Anda tidak berhak menjalankan program ini..."));
    EXPECT_EQ(data::ws().current(), nullptr);
}

}  // namespace
