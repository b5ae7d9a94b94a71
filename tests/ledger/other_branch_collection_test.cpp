// Invoices handed to another branch for collection, on the virtual screen: the hand-over
// into Kiriman with its refusals, the holding table, the import into the own ledger, the
// lists with their cumulative page totals, the clearing of the exchange tables and the
// return of a problem invoice.
#include <algorithm>

#include "ledger/actions.h"
#include "shell/menu.h"
#include "other_branch_fixture.h"
#include "support/faults.h"
#include "support/tempdir.h"

using namespace ledgertest;

namespace {

class TitipInvoiceTest : public TitipTest {
protected:
    void SetUp() override {
        TitipTest::SetUp();
        // A settled invoice.
        append_rows(data.substr(0, data.size() - 1), books::piutang_layout(),
                    {inv("C002", "TK", "20240302", "INV009", "SBY", "", "100000", "0", "B02", "PIUT+", ""),
                     inv("C002", "TK", "20240310", "INV009", "SBY", "S000011", "0", "100000", "B02", "PIUT-", "")});
    }
    std::string ddir() const { return data.substr(0, data.size() - 1); }
    // A row of the ledger layout for an exchange table: customer, invoice, date, amount.
    static std::vector<std::string> held(const char* rel, const char* nota, const char* tgl, const char* debet) {
        return {rel, "TK", tgl, nota, "S1", "SBY", "", "", debet, "0", "20240331", "", "", "20240301", "A01", "",
                "PIUT+", "", "", "TITIP TAGIH"};
    }
};

TEST_F(TitipInvoiceTest, HandOverWritesTheBalanceAndMarksTheInvoiceAndASecondHandOverOverwrites) {
    text("INV001");
    keys({k::Enter});
    text("Y");
    text("INV002");
    keys({k::Enter});
    text("Y");
    keys({k::Esc});
    ledger::T1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Yakin Nota akan dititip tagihkan (Y/T)"));
    EXPECT_TRUE(saw("d:\\data\\piutang"));
    const std::vector<std::string> f = {"NOTA", "RELASI", "TANGGAL", "KDCB", "FORM", "DEBET", "KREDIT", "JURNAL"};
    EXPECT_EQ(xrows("KIRIMAN", f),
              (std::vector<std::string>{"INV001|C001|20240301|SBY|PIUT+|900000.00|0.00|TITIP TAGIH",
                                        "INV002|C002|20240305|SBY|PIUT+|500000.00|0.00|TITIP TAGIH"}));
    // The invoices' own rows carry the mark; the payment row does not.
    EXPECT_EQ(rows_of("PIUTANG", {"NOTA", "FORM", "JURNAL"}),
              (std::vector<std::string>{"INV001|PIUT+|TITIP TAGIH", "INV001|PIUT-|", "INV002|PIUT+|TITIP TAGIH",
                                        "INV003|PIUTP|", "INV004|PIUT+|", "INV005|PIUT+|", "S000042|PIUT+|",
                                        "INV009|PIUT+|", "INV009|PIUT-|"}));

    // Another payment, then the invoice handed over again: its row takes the new balance.
    append_rows(ddir(), books::piutang_layout(),
                {inv("C001", "TK", "20240312", "INV001", "SBY", "S000012", "0", "250000", "A01", "PIUT-", "")});
    text("INV001");
    keys({k::Enter});
    text("Y");
    keys({k::Esc});
    ledger::T1();
    EXPECT_EQ(xrows("KIRIMAN", {"NOTA", "DEBET"}),
              (std::vector<std::string>{"INV001|650000.00", "INV002|500000.00"}));
    EXPECT_EQ(xcount("KIRIMAN"), 2u);
}

TEST_F(TitipInvoiceTest, UnknownAndSettledInvoicesAreRefusedAndANoLeavesNothing) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"INV999", "Nota tidak terdaftar......"},
        {"INV009", "Nota sudah lunas/ sudah dikembalikan"},
    };
    for (const auto& [nota, message] : cases) {
        shown24.clear();
        text(nota);
        keys({k::Enter, k::Enter, k::Esc});  // the message, then leave the field
        ledger::T1();
        EXPECT_FALSE(vs.term->exhausted()) << nota;
        EXPECT_TRUE(saw24(message)) << nota;
    }
    // Answered with anything but Y.
    text("INV002");
    keys({k::Enter});
    text("T");
    keys({k::Esc});
    ledger::T1();
    EXPECT_EQ(xcount("KIRIMAN"), 0u);
    EXPECT_EQ(rows_of("PIUTANG", {"JURNAL"}), std::vector<std::string>(9, ""));
}

TEST_F(TitipInvoiceTest, TakingInOverwritesHeldRowsAndTheImportAddsOnlyWhatTheLedgerLacks) {
    const std::string x = xdir;
    append_rows(x, ledger::kiriman_layout(),
                {held("C002", "INV002", "20240305", "400000"), held("C009", "INVX1", "20240201", "250000"),
                 held("C009", "INVX2", "20240202", "75000")});
    append_rows(x, ledger::kirimsj_layout(), {held("C002", "INV002", "20240305", "999")});
    text("Y");
    keys({k::Enter});
    ledger::T5();
    EXPECT_TRUE(saw24("Yakin titipan akan ditampung (Y/T)"));
    EXPECT_TRUE(saw24("proses penampungan selesai, tekan sembarang tombol"));
    EXPECT_EQ(xrows("KIRIMSJ", {"NOTA", "RELASI", "DEBET", "JURNAL"}),
              (std::vector<std::string>{"INV002|C002|400000.00|TITIP TAGIH", "INVX1|C009|250000.00|TITIP TAGIH",
                                        "INVX2|C009|75000.00|TITIP TAGIH"}));

    // Import: INV002 is open here (only marked), INVX1 is new (added, held row dropped),
    // INVX2 is declined.
    text("Y");
    text("Y");  // INV002
    text("Y");  // INVX1
    text("Y");  // drop the held row
    text("T");  // INVX2
    keys({k::Enter});
    ledger::T4();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Yakin data akan ditransfer (Y/T)"));
    EXPECT_TRUE(saw24("Nota : INVX1, Nilai : 250,000.00, transfer (Y/T)"));
    EXPECT_TRUE(saw24("Data tampungan akan dihapus (Y/T)"));
    EXPECT_TRUE(saw24("Proses transfer selesai"));
    const auto ledger_rows = rows_of("PIUTANG", {"NOTA", "RELASI", "FORM", "DEBET", "JURNAL"});
    ASSERT_EQ(ledger_rows.size(), 10u);
    EXPECT_EQ(ledger_rows[2], "INV002|C002|PIUT+|500000.00|TITIP TAGIH");
    EXPECT_EQ(ledger_rows[9], "INVX1|C009|PIUT+|250000.00|TITIP TAGIH");
    // The dropped row is gone from the file (packed).
    EXPECT_EQ(xrows("KIRIMSJ", {"NOTA"}, true), (std::vector<std::string>{"INV002", "INVX2"}));
    EXPECT_EQ(xcount("KIRIMSJ"), 2u);
}

// A held invoice the ledger carries settled is not opened again at its full amount: it
// is skipped by name and its held row stays for the clerks to settle.
TEST_F(TitipInvoiceTest, TheImportSkipsAnInvoiceTheLedgerCarriesSettled) {
    append_rows(xdir, ledger::kirimsj_layout(),
                {held("C002", "INV009", "20240302", "100000"), held("C009", "INVX1", "20240201", "250000")});
    text("Y");
    text("Y");  // INV009
    keys({k::Enter});
    text("Y");  // INVX1
    text("T");  // keep its held row
    keys({k::Enter});
    ledger::T4();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Nota INV009 sudah lunas, tidak ditransfer"));
    EXPECT_TRUE(saw24("Proses transfer selesai"));
    const auto rows = rows_of("PIUTANG", {"NOTA", "FORM", "DEBET", "KREDIT", "JURNAL"});
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.starts_with("INV009|"); }), 2);
    EXPECT_EQ(rows.back(), "INVX1|PIUT+|250000.00|0.00|TITIP TAGIH");
    EXPECT_EQ(xrows("KIRIMSJ", {"NOTA"}, true), (std::vector<std::string>{"INV009", "INVX1"}));
}

// The held row's deletion failing takes the invoice's ledger row back with it: the next
// import finds it held and not yet in the ledger, as before.
TEST_F(TitipInvoiceTest, AFailedDeletionOfTheHeldRowTakesTheLedgerRowBack) {
    append_rows(xdir, ledger::kirimsj_layout(), {held("C009", "INVX1", "20240201", "250000")});
    const auto before = rows_of("PIUTANG", {"NOTA", "FORM", "DEBET", "JURNAL"});
    text("Y");
    text("Y");  // INVX1
    text("Y");  // drop the held row
    keys({k::Enter, k::Enter});
    bool failed = false;
    storage::set_write_fault_hook([&failed](const std::string& path, std::size_t n) -> std::size_t {
        if (failed || !path.ends_with("KIRIMSJ.DBF")) return n;
        failed = true;
        return 0;
    });
    ledger::T4();
    storage::set_write_fault_hook({});
    EXPECT_TRUE(failed);
    EXPECT_TRUE(saw24("Data tidak disimpan"));
    EXPECT_FALSE(saw24("Proses transfer selesai"));
    EXPECT_EQ(rows_of("PIUTANG", {"NOTA", "FORM", "DEBET", "JURNAL"}), before);
    EXPECT_EQ(xrows("KIRIMSJ", {"NOTA"}, true), (std::vector<std::string>{"INVX1"}));
}

TEST_F(TitipInvoiceTest, ListsHaveFortyFiveRowsAPageAndARunningTotal) {
    Rows rows;
    for (int i = 1; i <= 46; ++i) {
        char nota[16];
        std::snprintf(nota, sizeof nota, "N%03d", i);
        rows.push_back({"C001", "TK", "20240301", nota, "S1", "SBY", "", "", "1000.50", "0", "", "", "", "", "A01", "",
                        "PIUT+", "", "", "TITIP TAGIH"});
    }
    append_rows(xdir, ledger::kirimsj_layout(), rows);
    print_report();
    ledger::T2(1);
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Cetak Laporan DAFTAR TAMPUNGAN NOTA TITIP TAGIHAN"));
    const std::string out = printed();
    EXPECT_NE(out.find(" NO. NOTA            TANGGAL    RELASI    NAMA                                TAGIHAN SLS  TP"),
              std::string::npos);
    // A row: number, invoice, date, customer, name, amount, salesman, type in the heading's columns.
    EXPECT_NE(out.find("   1 N001            01-03-2024 C001      TOKO MAJU JAYA                     1,000.50 S1   TK"),
              std::string::npos)
        << out.substr(0, 2000);
    // Page 1 ends after 45 rows with their sum; page 2 with the grand total.
    const std::size_t first = out.find("Jumlah : ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.substr(first, 27), "Jumlah :          45,022.50");
    const std::size_t second = out.find("Jumlah : ", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(out.substr(second, 27), "Jumlah :          46,023.00");
    EXPECT_LT(out.find("  45 N045"), first);
    EXPECT_GT(out.find("  46 N046"), first);
    EXPECT_NE(out.find("Halaman : 2/2"), std::string::npos);
}

TEST_F(TitipInvoiceTest, ClearingEmptiesOnlyTheChosenTableAndOnlyOnYes) {
    for (const books::TableLayout* s : {&ledger::kiriman_layout(), &ledger::kirimsj_layout(), &ledger::balikin_layout()})
        append_rows(xdir, *s, {held("C001", "INV001", "20240301", "10"), held("C002", "INV002", "20240305", "20")});
    struct Case {
        void (*run)();
        const char* table;
    };
    const Case cases[] = {{ledger::T31, "KIRIMAN"}, {ledger::T3, "KIRIMSJ"}, {ledger::T53, "BALIKIN"}};
    for (const auto& c : cases) {
        text("T");
        c.run();
        EXPECT_EQ(xcount(c.table), 2u) << c.table;
        text("Y");
        c.run();
        EXPECT_TRUE(saw24("Yakin data akan dihapus (Y/T)"));
        EXPECT_EQ(xcount(c.table), 0u) << c.table;
    }
}

TEST_F(TitipInvoiceTest, AProblemInvoiceGoesBackWithACounterRowUnlessItHasReceipts) {
    // INV001 carries a receipt: refused.
    text("INV001");
    keys({k::Enter});
    text("RUSAK");
    keys({k::Enter, k::Enter, k::Esc});
    ledger::T51();
    EXPECT_TRUE(saw24("Nota sudah ada TT jangan dikembalikan"));
    EXPECT_EQ(xcount("BALIKIN"), 0u);

    text("INV002");
    keys({k::Enter});
    text("BARANG RUSAK");
    keys({k::Enter});
    text("Y");
    keys({k::Esc});
    ledger::T51();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Yakin Nota akan dikembalikan (Y/T)"));
    EXPECT_EQ(xrows("BALIKIN", {"NOTA", "RELASI", "DEBET", "JURNAL"}),
              (std::vector<std::string>{"INV002|C002|500000.00|TITIP TAGIH"}));
    const auto rows = rows_of("PIUTANG", {"NOTA", "RELASI", "FORM", "KTR", "DEBET", "KREDIT"});
    EXPECT_EQ(rows.back(), "INV002|C002|PIUT+|BARANG RUSAK|-500000.00|0.00");
    // The invoice is now settled: it can no longer be handed over.
    text("INV002");
    keys({k::Enter, k::Enter, k::Esc});
    ledger::T1();
    EXPECT_TRUE(saw24("Nota sudah lunas/ sudah dikembalikan"));
}

TEST_F(TitipInvoiceTest, AMissingExchangeTableIsReportedAndNothingIsWritten) {
    std::filesystem::remove(xdir + "/KIRIMAN.DBF");
    keys({k::Enter});
    ledger::T1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("tidak ditemukan"));
    EXPECT_EQ(rows_of("PIUTANG", {"JURNAL"}), std::vector<std::string>(9, ""));
}

// The entries that write the ledger here and a row of the exchange directory in one
// save: the import (ledger row added, held row dropped), the hand-over (row sent, invoice
// marked) and the return (row sent back, counter row). Failed at any write, or killed at
// any write in a child, the next look at both directories (either one first) finds
// every row as before the save or as after it.
TEST_F(TitipInvoiceTest, SavesOverLedgerAndExchangeFailedOrKilledAtAnyWriteAreWholeOrAbsent) {
    struct Case {
        const char* name;
        void (*entry)();
        const char* script;  // typed keys; Enter is '\r'
        const books::TableLayout& exchange;
    };
    const Case cases[] = {
        {"import", ledger::T4, "YYY", ledger::kirimsj_layout()},
        {"hand-over", ledger::T1, "INV002\rY", ledger::kiriman_layout()},
        {"return", ledger::T51, "INV002\rBARANG RUSAK\rY", ledger::balikin_layout()},
    };
    append_rows(xdir, ledger::kirimsj_layout(), {held("C009", "INVX1", "20240201", "250000")});
    data::close_all();
    const auto files = [](const books::TableLayout& t) {
        testsupport::TableFiles f{upper(t.name) + ".DBF", {}};
        for (const auto& ix : t.indexes) f.ntx.push_back(upper(ix.file) + ".NTX");
        return std::vector<testsupport::TableFiles>{f};
    };
    // The rows a reader sees (a dropped row may be packed away or only deleted), and the
    // soundness of each table with its indexes.
    const auto seen = [](const std::string& d, const std::vector<testsupport::TableFiles>& tables) {
        std::string out;
        for (const auto& t : tables) {
            auto tab = storage::Table::open(d + "/" + t.dbf, false);
            out += t.dbf + "\n";
            for (std::uint32_t r = 1, n = tab->refresh_count(); r <= n; ++r) {
                tab->read(r);
                if (tab->deleted()) continue;
                for (int f = 0; f < tab->field_count(); ++f) out += tab->str(f) + "|";
                out += "\n";
            }
        }
        for (const auto& p : testsupport::integrity(d, tables)) out += "unsound: " + p + "\n";
        return out;
    };
    testsupport::TempDir before_data, before_exchange;
    testsupport::copy_dir(ddir(), before_data.path());
    testsupport::copy_dir(xdir, before_exchange.path());
    storage::set_durable(false);
    for (const Case& c : cases) {
        const auto books_files = files(books::piutang_layout());
        const auto x_files = files(c.exchange);
        const auto state = [&](bool exchange_first) {
            data::close_all();
            const std::string x = exchange_first ? seen(xdir, x_files) : "";
            const std::string d = seen(ddir(), books_files);
            return d + (exchange_first ? x : seen(xdir, x_files));
        };
        const auto restore = [&] {
            data::close_all();
            testsupport::copy_dir(before_data.path(), ddir());
            testsupport::copy_dir(before_exchange.path(), xdir);
        };
        const auto run = [&] {
            text(c.script);
            c.entry();
        };
        const std::string untouched = state(false);
        const int writes = testsupport::count_writes(run);
        const std::string saved = state(false);
        ASSERT_NE(saved, untouched) << c.name;
        ASSERT_EQ(saved.find("unsound"), std::string::npos) << c.name << "\n" << saved;
        ASSERT_GT(writes, 5) << c.name;
        // n past the last write: killed once the entry is done, the save must stand.
        for (int n = 1; n <= writes + 1; ++n) {
            restore();
            int k = 0;
            storage::set_write_fault_hook([&k, n](const std::string&, std::size_t b) -> std::size_t {
                return ++k == n ? b / 2 : b;
            });
            run();
            storage::set_write_fault_hook({});
            const std::string after_fail = state(n % 2 == 0);
            EXPECT_TRUE(after_fail == untouched || after_fail == saved)
                << c.name << ": write " << n << " of " << writes << " failed\n" << after_fail;

            restore();
            const pid_t child = testsupport::spawn([&] {
                int seen_writes = 0;
                storage::set_write_fault_hook([&seen_writes, n](const std::string&, std::size_t b) -> std::size_t {
                    if (++seen_writes == n) ::raise(SIGKILL);
                    return b;
                });
                run();
                ::raise(SIGKILL);
                return 0;
            });
            EXPECT_EQ(testsupport::wait_exit(child), -SIGKILL) << c.name << ": write " << n;
            const std::string after_kill = state(n % 2 == 1);
            EXPECT_TRUE(after_kill == saved || (n <= writes && after_kill == untouched))
                << c.name << ": killed at write " << n << " of " << writes << "\n" << after_kill;
            if (HasFailure()) break;
        }
        restore();
        if (HasFailure()) break;
    }
    storage::set_durable(true);
}

}  // namespace

namespace {

// The menu's call of the list entry with its argument reaches the right table.
TEST_F(TitipInvoiceTest, MenuActionsReachTheEntriesWithTheirArguments) {
    ledger::install_actions();
    for (const char* name : {"T1", "T5", "T2", "T31", "T3", "T4", "P1", "P2", "P3", "P4", "P5", "IMPORTT"})
        EXPECT_TRUE(shell::action_registered(name)) << name;
    keys({'B'});
    shell::run_action(shell::Action{"T2", {shell::arg_number(2)}, {}});
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Cetak Laporan DAFTAR PENGEMBALIAN NOTA TITIP TAGIHAN"));
    shell::reset_actions();
}

}  // namespace
