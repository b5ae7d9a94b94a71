// Giros and returns passed to another branch: a note's rows as they leave, storing them
// twice, importing repeated keys and split rows, the emergency delete; reverse journals
// sent twice, imported over an unknown invoice and over more live rows.
#include "exchange/giro_exchange.h"

#include <filesystem>

#include "exchange/journal_exchange.h"
#include "books/areas.h"
#include "ledger/ledger_fixture.h"
#include "shell/lookups.h"
#include "data/table_access.h"
#include "support/faults.h"

namespace {

using ledgertest::LedgerTest;
using exchange::RunChoice;
using shellcore::make_table;

// Ledger fixture with an exchange directory, kirim, under the temporary directory. The tests build
// the exchange tables there and read their files back by appending file names to kirim.
class BgcTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        // The trailing slash lets later code form file paths as kirim + "KIRIMGR.DBF" without a
        // separator.
        kirim = dir.path() + "/kirim/";
        // make_table writes into kirim, so the directory has to exist before any test builds its
        // exchange tables.
        std::filesystem::create_directories(kirim);
    }
    // Builds both exchange tables in kirim. Note rows are keyed by FORM+NOMOR+KDCB+TT, and split
    // rows by NOMOR alone, so one index entry covers every customer share of a number.
    void exchange_giro(const shellcore::Rows& gr, const shellcore::Rows& rl) {
        make_table(kirim, "KirimGr", books::giro_layout().fields, gr, {{"KIRIMGR.NTX", "FORM+NOMOR+KDCB+TT"}});
        make_table(kirim, "KrGr_rl", books::giro_rl_layout().fields, rl, {{"KRGR_RL.NTX", "NOMOR"}});
    }
    // The && short-circuits, so KrGr_rl is not opened when KirimGr fails. The caller then sees
    // false either way.
    bool open_exchange_giro(bool exclusive) {
        return books::open_exchange(kirim, "KirimGr", exclusive, nullptr, true) &&
               books::open_exchange(kirim, "KrGr_rl", exclusive, nullptr, true);
    }
    std::string kirim;
};

// The note's areas as the tests open them, under their own names.
exchange::NoteAreas note_areas() {
    // The order is register, register splits, exchange notes, exchange splits, with each table
    // looked up by the alias it was opened under. Tests that open fewer tables still pass all four
    // lookups.
    return {data::ws().find("GIRO"), data::ws().find("GIRO_RL"), data::ws().find("KirimGr"), data::ws().find("KrGr_rl")};
}

// FORM NOMOR KDCB TT RELASI ACCOUNT TANGGAL TG_TERIMA KET DEBET KREDIT AUDIT CODE_ID OPERATOR REALISASI JURNAL TG_JURNAL
const shellcore::Rows kRegister = {
    {"GIRO+", "BG-1", "SBY", "TT1", "C0001", "111001", "20240301", "20240302", "GIRO BCA", "100", "0", "", "", "", "F", "J1", "20240305"},
    {"GIROC", "BG-1", "P", "TT2", "C0001", "111001", "20240301", "20240302", "GIRO BCA", "0", "100", "", "", "", "F", "J2", "20240305"},
    {"GIRO0", "BG-1", "P", "TT3", "C0001", "111001", "20240301", "20240302", "NOL", "0", "0", "", "", "", "F", "", ""},
    {"RETRC", "RT-1", "P", "TT4", "C0002", "", "20240303", "20240303", "RETUR", "0", "40", "", "", "", "F", "", ""},
};

// kRegister plus a second-branch row. For P, only the GIROC (TT2) and GIRO0 (TT3) rows of BG-1
// qualify: the SBY row and the Q row belong to other branches. The two BG-1 customer shares form
// the split, and BG-2's share is left out.
TEST_F(BgcTest, GiroForAnotherBranchLeavesAsHeldRowAndStoringTwiceKeepsOneSet) {
    shellcore::Rows reg = kRegister;
    // Part of the same giro passed to a second branch Q.
    reg.push_back({"GIROC", "BG-1", "Q", "TT5", "C0001", "111001", "20240301", "20240302", "GIRO BCA", "0", "30", "",
                   "", "", "F", "J5", ""});
    table(books::giro_layout(), reg);
    table(books::giro_rl_layout(), {{"BG-1", "C0001", "60"}, {"BG-1", "C0002", "40"}, {"BG-2", "C0003", "5"}});
    exchange_giro({{"GIROL", "BG-1", "P", "OLD", "", "", "", "", "", "7", "0"}, {"GIROL", "BG-9", "P", "X", "", "", "", "", "", "9", "0"}},
                  {{"BG-1", "C0001", "60"}});
    ASSERT_TRUE(books::open_giro(books::GIRO1) && books::open_giro_rl(books::GIRO_RL1));
    ASSERT_TRUE(open_exchange_giro(true));

    exchange::NoteSelection sel = exchange::collect_note(note_areas(), "P", "BG-1", true);
    // An unknown branch or an unknown number gives no rows, and branch Q yields just its TT5 row.
    ASSERT_EQ(sel.rows.size(), 2u);  // the SBY and Q rows stay out
    EXPECT_EQ(sel.split.size(), 2u);
    EXPECT_TRUE(exchange::collect_note(note_areas(), "JKT", "BG-1", true).rows.empty());
    EXPECT_TRUE(exchange::collect_note(note_areas(), "P", "BG-404", true).rows.empty());
    const exchange::NoteSelection to_q = exchange::collect_note(note_areas(), "Q", "BG-1", true);
    ASSERT_EQ(to_q.rows.size(), 1u);

    // Stored twice for P, then for Q, then once more for P.
    ASSERT_TRUE(exchange::store_notes(note_areas(), sel, true));
    // Repeated stores for the same selection must replace rather than add. The KIRIMGR check below
    // finds one TT2 row after three stores for P.
    ASSERT_TRUE(exchange::store_notes(note_areas(), sel, true));
    ASSERT_TRUE(exchange::store_notes(note_areas(), to_q, true));
    ASSERT_TRUE(exchange::store_notes(note_areas(), sel, true));
    // Expected result: the KREDIT 100 of TT2 becomes DEBET 100, and Q's KREDIT 30 becomes DEBET
    // 30. Both rows have REALISASI T although the register holds F, and TG_JURNAL ends empty.
    // BG-9, which was not touched, keeps its values, and the pre-existing P row "OLD" of BG-1 is
    // gone.
    data::close_all();

    // The GIROC row of 100 leaves as a GIROL debit; the zero row is not stored; the old
    // row of the number for P goes; TG_JURNAL stays empty; each branch keeps its rows;
    // the split is there once.
    EXPECT_EQ(rows_of_file(kirim + "KIRIMGR.DBF", {"FORM", "NOMOR", "KDCB", "TT", "DEBET", "KREDIT", "REALISASI", "JURNAL", "TG_JURNAL"}, true),
              (std::vector<std::string>{"GIROL|BG-9|P|X|9.00|0.00|F||", "GIROL|BG-1|Q|TT5|30.00|0.00|T|J5|",
                                        "GIROL|BG-1|P|TT2|100.00|0.00|T|J2|"}));
    // The split for BG-1 appears once, 60 + 40, even though it was stored four times over an
    // existing C0001 share of 60.
    EXPECT_EQ(rows_of_file(kirim + "KRGR_RL.DBF", {"NOMOR", "RELASI", "NILAI"}, true),
              (std::vector<std::string>{"BG-1|C0001|60.00", "BG-1|C0002|40.00"}));

    // What F4 prints of the list.
    const auto listing = exchange::note_listing(sel, true);
    // Ten lines: title, branch line, the two note rows at 5 and 6, the debit/credit totals at 8
    // and the balance at 9. The listing keeps the zero GIRO0 row (TT3) that store_notes dropped.
    ASSERT_EQ(listing.size(), 10u);
    EXPECT_EQ(listing[0], "DAFTAR GIRO U/ CABANG LAIN");
    EXPECT_EQ(listing[1], "Kd. Cabang : P");
    EXPECT_EQ(listing[5].substr(0, 40), "GIROL BG-1                 P      TT3   ");
    EXPECT_EQ(listing[6].substr(0, 40), "GIROL BG-1                 P      TT2   ");
    for (const auto& l : listing) EXPECT_LE(l.size(), static_cast<std::size_t>(exchange::kNoteListingWidth)) << l;
    EXPECT_EQ(listing[3].size(), static_cast<std::size_t>(exchange::kNoteListingWidth));
    // Debit total 100 + 0 = 100 and credit total 0, printed after "Jumlah" padded to 95 columns.
    EXPECT_EQ(listing[8], std::string(95, ' ').replace(0, 6, "Jumlah") + "          100.00             0.00");
    // Balance 100 − 0 = 100.
    EXPECT_EQ(listing[9], std::string(95, ' ').replace(0, 5, "Saldo") + "          100.00");
}

// A giro stored for a branch over rows it replaces, its split replaced too: the write
// failing or the process killed at any write leaves the exchange files as they were or
// as the whole note makes them, never a note without its split or a row without its key.
TEST_F(BgcTest, StoringANoteIsWholeOrAbsentWhateverWriteFailsOrKills) {
    // Before the fault run, the exchange starts with an old P row of BG-1, an unrelated BG-9 row
    // and a Q row of BG-1, plus a split of 55 that the note must replace.
    table(books::giro_layout(), kRegister);
    table(books::giro_rl_layout(), {{"BG-1", "C0001", "60"}, {"BG-1", "C0002", "40"}});
    exchange_giro({{"GIROL", "BG-1", "P", "OLD", "", "", "", "", "", "7", "0"},
                   {"GIROL", "BG-9", "P", "X", "", "", "", "", "", "9", "0"},
                   {"GIROL", "BG-1", "Q", "TT5", "", "", "", "", "", "3", "0"}},
                  {{"BG-1", "C0001", "55"}, {"BG-9", "C0009", "9"}});
    ASSERT_TRUE(books::open_giro(books::GIRO1) && books::open_giro_rl(books::GIRO_RL1));
    // The selection is collected once, outside the fault run, so every run writes the same two
    // rows and the same two-share split.
    const exchange::NoteSelection sel = exchange::collect_note(note_areas(), "P", "BG-1", true);
    data::close_all();
    ASSERT_EQ(sel.rows.size(), 2u);
    ASSERT_EQ(sel.split.size(), 2u);

    // before is the kirim directory itself (no trailing slash); work is where FaultRun places the
    // copies the action writes to.
    const std::string before = dir.path() + "/kirim", work = dir.path() + "/work";
    // Each exchange DBF is listed with its index file, so both are part of what FaultRun copies
    // and compares.
    testsupport::FaultRun run{before, work,
                              {{"KIRIMGR.DBF", {"KIRIMGR.NTX"}}, {"KRGR_RL.DBF", {"KRGR_RL.NTX"}}},
                              [&sel](const std::string& d) {
                                  // The action opens the tables in the directory it is handed, d,
                                  // not in kirim, so the originals in kirim stay untouched.
                                  const bool opened = books::open_exchange(d, "KirimGr", true, nullptr, true) &&
                                                      books::open_exchange(d, "KrGr_rl", true, nullptr, true);
                                  // save_notes runs only if both tables opened. close_all runs
                                  // before returning either way, so no area stays open into the
                                  // next run.
                                  const bool ok = opened && exchange::save_notes(note_areas(), sel, true);
                                  data::close_all();
                                  return ok;
                              },
                              {},
                              {}};
    run.run("giro note for branch P");
}

// A return note: RETRC with KREDIT 40 for branch P.
TEST_F(BgcTest, ReturnLeavesAsRetrlWithoutRealisation) {
    table(books::giro_layout(), kRegister);
    table(books::giro_rl_layout(), {{"RT-1", "C0002", "40"}});
    exchange_giro({}, {});
    ASSERT_TRUE(books::open_giro(books::GIRO1));
    ASSERT_TRUE(books::open_exchange(kirim, "KirimGr", true, nullptr, true));
    // The last argument is false here. The split comes back empty although GIRO_RL holds an RT-1
    // share, and neither split table is opened in this test.
    exchange::NoteSelection sel = exchange::collect_note(note_areas(), "P", "RT-1", false);
    EXPECT_TRUE(sel.split.empty());
    ASSERT_TRUE(exchange::store_notes(note_areas(), sel, false));
    data::close_all();
    // The return leaves as a RETRL debit of 40, and its REALISASI stays F, unlike the giro rows,
    // which left with T.
    EXPECT_EQ(rows_of_file(kirim + "KIRIMGR.DBF", {"FORM", "NOMOR", "DEBET", "KREDIT", "REALISASI"}, true),
              (std::vector<std::string>{"RETRL|RT-1|40.00|0.00|F"}));
}

// The register already holds a GIROL BG-1 row for P (T0) and an unrelated GIRO+ BG-5 row. The
// split table holds two live BG-1 shares, a row given as "*BG-1", and BG-5's share.
TEST_F(BgcTest, ImportUpsertsNotesAndReplacesSplitsOfEachNumber) {
    table(books::giro_layout(), {{"GIROL", "BG-1", "P", "T0", "C0001", "", "", "", "LAMA", "1", "0"},
                              {"GIRO+", "BG-5", "P", "T5", "C0005", "", "", "", "", "5", "0"}});
    table(books::giro_rl_layout(), {{"BG-1", "C0001", "1"}, {"BG-1", "C0009", "2"}, {"*BG-1", "C0008", "3"}, {"BG-5", "C0005", "5"}});
    exchange_giro({{"GIROL", "BG-1", "P", "T1", "C0001", "", "", "", "PERTAMA", "100", "0"},
                   {"GIROL", "BG-1", "P", "T2", "C0002", "", "", "", "KEDUA", "200", "0"},
                   {"GIROL", "BG-2", "P", "T3", "C0003", "", "", "", "BARU", "300", "0"}},
                  {{"BG-1", "C0001", "150"}, {"BG-1", "C0002", "30"}, {"BG-1", "C0003", "20"}, {"BG-2", "C0003", "300"}});
    // Both exchange tables are opened non-exclusively, with the last flag false, unlike the store
    // tests.
    ASSERT_TRUE(books::open_exchange(kirim, "KirimGr", false, nullptr, false) &&
                books::open_exchange(kirim, "KrGr_rl", false, nullptr, false));
    ASSERT_TRUE(books::open_giro(books::GIRO1) && books::open_giro_rl(books::GIRO_RL1));
    // The counts are passed so that the import has somewhere to write them, but this test checks
    // only the resulting tables.
    books::MergeCounts notes, splits;
    // Imported twice: the same as once.
    ASSERT_TRUE(exchange::import_notes(note_areas(), true, &notes, &splits));
    // The expected register: T2 overwrote T1, which had overwritten T0, so BG-1 keeps its first
    // position. BG-2 is appended and BG-5 is untouched.
    ASSERT_TRUE(exchange::import_notes(note_areas(), true, &notes, &splits));
    data::close_all();
    // Two rows of one kind, number and branch end as one row holding the later one.
    EXPECT_EQ(rows_of("GIRO", {"FORM", "NOMOR", "TT", "KET", "DEBET"}),
              (std::vector<std::string>{"GIROL|BG-1|T2|KEDUA|200.00", "GIRO+|BG-5|T5||5.00", "GIROL|BG-2|T3|BARU|300.00"}));
    // The deleted split row is reused (recalled); BG-5 is left alone.
    EXPECT_EQ(rows_of("GIRO_RL", {"NOMOR", "RELASI", "NILAI"}, true),
              (std::vector<std::string>{"BG-1|C0001|150.00", "BG-1|C0002|30.00", "BG-1|C0003|20.00", "BG-5|C0005|5.00",
                                        "BG-2|C0003|300.00"}));
}

// The import failed or killed at any write leaves the register and its splits as they
// were or both imported: never the rows without their split.
TEST_F(BgcTest, ImportFailedOrKilledAtAnyWriteKeepsNotesAndSplitsTogether) {
    // One existing GIROL BG-1 row and a two-share split. The import must replace both and add BG-2
    // with its split.
    table(books::giro_layout(), {{"GIROL", "BG-1", "P", "T0", "C0001", "", "", "", "LAMA", "1", "0"}});
    table(books::giro_rl_layout(), {{"BG-1", "C0001", "1"}, {"BG-1", "C0009", "2"}});
    exchange_giro({{"GIROL", "BG-1", "P", "T1", "C0001", "", "", "", "PERTAMA", "100", "0"},
                   {"GIROL", "BG-2", "P", "T3", "C0003", "", "", "", "BARU", "300", "0"}},
                  {{"BG-1", "C0001", "150"}, {"BG-1", "C0002", "30"}, {"BG-2", "C0003", "300"}});
    const std::string work = dir.path() + "/work/";
    // The files FaultRun watches are derived from the layouts: each table name in upper case with
    // ".DBF", plus one ".NTX" per index of that layout.
    std::vector<testsupport::TableFiles> tables;
    for (const books::TableLayout& l : {books::giro_layout(), books::giro_rl_layout()}) {
        tables.push_back({upper(l.name) + ".DBF", {}});
        for (const auto& i : l.indexes) tables.back().ntx.push_back(upper(i.file) + ".NTX");
    }
    // data, the fixture's data directory, is the source of the copies. The action ignores the
    // directory it is handed because the register is found through DRVDATA and TABLEPATH.
    testsupport::FaultRun run{data, work, tables,
                              [&](const std::string&) {
                                  const bool opened = books::open_exchange(kirim, "KirimGr", false, nullptr, false) &&
                                                      books::open_exchange(kirim, "KrGr_rl", false, nullptr, false) &&
                                                      books::open_giro(books::GIRO1) &&
                                                      books::open_giro_rl(books::GIRO_RL1);
                                  const bool ok = opened && exchange::import_notes(note_areas(), true, nullptr, nullptr);
                                  data::close_all();
                                  return ok;
                              },
                              [&] {
                                  // The preparation closes everything and points DRVDATA and
                                  // TABLEPATH at work. open_giro in the action then opens the
                                  // copies, while the exchange is still read from kirim.
                                  data::close_all();
                                  data::g().DRVDATA = work;
                                  data::g().TABLEPATH = work;
                              },
                              {}};
    run.run("giro notes imported");
    // Restores the paths the run redirected, so that code running after the test finds the
    // original data directory.
    data::g().DRVDATA = data;
    data::g().TABLEPATH = data;
}

TEST_F(BgcTest, EmergencyDeleteTakesEveryRowOfTheNumber) {
    table(books::giro_layout(), kRegister);
    ASSERT_TRUE(books::open_giro(books::GIRO1));
    // kRegister has three BG-1 rows (SBY, two for P), and all three go regardless of branch. The
    // second call finds nothing and returns 0.
    EXPECT_EQ(exchange::delete_note_rows(*data::ws().find("GIRO"), "BG-1"), 3);
    EXPECT_EQ(exchange::delete_note_rows(*data::ws().find("GIRO"), "BG-1"), 0);
    data::close_all();
    EXPECT_EQ(rows_of("GIRO", {"FORM", "NOMOR"}), (std::vector<std::string>{"RETRC|RT-1"}));
}

// RELASI TIPE TANGGAL NOTA SALES KDCB TT KTR DEBET KREDIT TEMPO NOMOR ... FORM (17th)
shellcore::Rows ledger_row(const std::string& nota, const std::string& tt, const std::string& form, const std::string& kredit,
                           const std::string& ktr = "D") {
    // Returns a single-row Rows, so that calls can be concatenated. RELASI is C0001, KDCB is
    // always P, DEBET is 0, and FORM is the 17th field, with the fields in between left empty.
    return {{"C0001", "01", "20240310", nota, "S1", "P", tt, ktr, "0", kredit, "", "", "", "", "", "", form}};
}
// Appends the parts in order; the order of the rows written matters to the expected outputs.
shellcore::Rows concat(std::initializer_list<shellcore::Rows> parts) {
    shellcore::Rows out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// JB00001 has a PIUT+ row for INV1 and two PIUT0 rows (INV1 10, INV2 20); JB00002 has one PIUT0
// row.
TEST_F(BgcTest, JournalSentTwiceLeavesOneCopy) {
    table(books::piutang_layout(), concat({ledger_row("INV1", "JB00001", "PIUT+", "0"), ledger_row("INV1", "JB00001", "PIUT0", "10"),
                                          ledger_row("INV2", "JB00001", "PIUT0", "20"), ledger_row("INV3", "JB00002", "PIUT0", "30")}));
    make_table(kirim, "KirimJB", books::piutang_layout().fields, {}, {{"KIRIMJB.NTX", "KDCB+TT+NOTA"}});
    storage::WorkArea* p = books::open_area(books::piutang_layout(), books::PIUTANG4);
    ASSERT_TRUE(p);
    storage::WorkArea* k = books::open_exchange_area(kirim, "KirimJB", false);
    ASSERT_TRUE(k);
    EXPECT_TRUE(exchange::collect_journal(*p, "P", "JB00009").empty());
    const auto rows = exchange::collect_journal(*p, "P", "JB00001");
    // Only the two PIUT0 rows of JB00001 are collected, not the PIUT+ row. An unknown TT gives
    // none.
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(exchange::send_journal(*k, "P", "JB00001", rows));
    // The second send of the same TT must not add copies: KIRIMJB ends with the two JB00001 rows
    // once, plus JB00002's row.
    ASSERT_TRUE(exchange::send_journal(*k, "P", "JB00001", rows));
    ASSERT_TRUE(exchange::send_journal(*k, "P", "JB00002", exchange::collect_journal(*p, "P", "JB00002")));
    data::close_all();
    EXPECT_EQ(rows_of_file(kirim + "KIRIMJB.DBF", {"TT", "NOTA", "KREDIT", "FORM"}),
              (std::vector<std::string>{"JB00001|INV1|10.00|PIUT0", "JB00001|INV2|20.00|PIUT0", "JB00002|INV3|30.00|PIUT0"}));
}

// The received file groups into three runs by NOTA. INV1 is the only nota that has rows in
// PIUTANG.
TEST_F(BgcTest, JournalImportSkipsUnknownInvoiceAndShrinksLiveRows) {
    // Live: INV1 known with three PIUT0 rows of JB00001; INV2 unknown.
    table(books::piutang_layout(), concat({ledger_row("INV1", "", "PIUT+", "0"), ledger_row("INV1", "JB00001", "PIUT0", "1"),
                                          ledger_row("INV1", "JB00001", "PIUT0", "2"), ledger_row("INV1", "JB00001", "PIUT0", "3")}));
    make_table(kirim, "KirimJB", books::piutang_layout().fields,
               concat({ledger_row("INV0", "JB00000", "PIUT0", "9"), ledger_row("INV1", "JB00001", "PIUT0", "50"),
                       ledger_row("INV1", "JB00001", "PIUT0", "60"), ledger_row("INV2", "JB00001", "PIUT0", "70")}),
               {{"KIRIMJB.NTX", "KDCB+TT+NOTA"}});
    storage::WorkArea* p = books::open_area(books::piutang_layout(), books::PIUTANG3);
    ASSERT_TRUE(p);
    storage::WorkArea* k = books::open_exchange_area(kirim, "KirimJB", false);
    ASSERT_TRUE(k);
    std::vector<std::string> seen;
    // The callback is called once per run and sees that run's received and live row counts. Only
    // runs it answers Take count towards the returned total.
    const int taken = exchange::import_journals(*k, *p, "P", [&](const exchange::JournalRun& r) {
        seen.push_back(shellcore::trimmed(r.nota) + ":" + std::to_string(r.received.size()) + "/" +
                       std::to_string(r.live.size()) + (r.invoice_known ? "" : "?"));
        return r.invoice_known ? RunChoice::Take : RunChoice::Skip;
    });
    data::close_all();
    EXPECT_EQ(taken, 1);
    // INV0 1/0 and INV2 1/0 are unknown and skipped. INV1 has 2 received against 3 live.
    EXPECT_EQ(seen, (std::vector<std::string>{"INV0:1/0?", "INV1:2/3", "INV2:1/0?"}));
    // Taking INV1 replaced its three live PIUT0 rows (1, 2, 3) with the two received (50, 60), and
    // kept the PIUT+ row. Nothing of INV0 or INV2 was added.
    EXPECT_EQ(rows_of("PIUTANG", {"NOTA", "TT", "FORM", "KREDIT"}),
              (std::vector<std::string>{"INV1||PIUT+|0.00", "INV1|JB00001|PIUT0|50.00", "INV1|JB00001|PIUT0|60.00"}));
}

TEST_F(BgcTest, JournalImportStopsAtEsc) {
    table(books::piutang_layout(), ledger_row("INV1", "", "PIUT+", "0"));
    make_table(kirim, "KirimJB", books::piutang_layout().fields,
               concat({ledger_row("INV0", "JB00000", "PIUT0", "9"), ledger_row("INV1", "JB00001", "PIUT0", "50")}),
               {{"KIRIMJB.NTX", "KDCB+TT+NOTA"}});
    storage::WorkArea* p = books::open_area(books::piutang_layout(), books::PIUTANG3);
    ASSERT_TRUE(p);
    storage::WorkArea* k = books::open_exchange_area(kirim, "KirimJB", false);
    ASSERT_TRUE(k);
    int calls = 0;
    // Stop on the first run (INV0) ends the import at once: one callback, none taken.
    EXPECT_EQ(exchange::import_journals(*k, *p, "P", [&](const exchange::JournalRun&) { ++calls; return RunChoice::Stop; }), 0);
    data::close_all();
    EXPECT_EQ(calls, 1);
    // PIUTANG still holds only its PIUT+ row, so INV1's received row was never applied.
    EXPECT_EQ(rows_of("PIUTANG", {"FORM"}).size(), 1u);
}

}  // namespace

namespace {

// The customer name is longer than the listing column, and it is cut to "TOKO MAJU JAYA SENTOSA
// AB" in each row.
TEST_F(BgcTest, JournalListCarriesNumberAndTotalOverPages) {
    make_table(data, "RELASI", shell::relasi_fields(), {{"C0001", "TOKO MAJU JAYA SENTOSA ABADI SELALU"}},
               {{"RELASI.NTX", "RELASI"}});
    shellcore::Rows rows;
    // Forty-six rows of P's JB00001 at 10 each: one more than fits on the first page.
    for (int i = 0; i < 46; ++i)
        rows.push_back({"C0001", "01", "20240310", "INV" + std::to_string(100 + i), "S1", "P", "JB00001", "DBT", "0", "10",
                        "", "ALASAN"});
    // A row of branch Q, which the listing for P must leave out, including from its total.
    rows.push_back({"C0002", "01", "20240310", "INVX", "S1", "Q", "JB00009", "D", "0", "999"});
    make_table(kirim, "KirimJB", books::piutang_layout().fields, rows, {{"KIRIMJB.NTX", "KDCB+TT+NOTA"}});
    storage::WorkArea* rel = books::open_area("RELASI", {"RELASI"}, 0);
    ASSERT_TRUE(rel);
    storage::WorkArea* k = books::open_exchange_area(kirim, "KirimJB", false);
    ASSERT_TRUE(k);
    const auto pages = exchange::journal_list_pages(*k, *rel, "P");
    data::close_all();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0][0], "NOTA DEBET / JURNAL BALIK : P     ");
    // Page 1 is 4 header lines, 45 rows and 11 foot lines, which puts row 46 at the top of page 2.
    EXPECT_EQ(pages[0].size(), 4u + 45u + 11u);
    // Row numbering starts at 1, and the date 20240310 prints as 10-03-2024.
    EXPECT_EQ(pages[0][4], "   1 JB00001 01 10-03-2024 C0001     TOKO MAJU JAYA SENTOSA AB            10.00 DB "
                           "ALASAN               INV100         ");
    EXPECT_EQ(pages[1][4].substr(0, 5), "  46 ");
    // The foot of page 2 carries the total of both pages; the other branch stays out.
    EXPECT_EQ(pages[1][6], std::string(52, ' ') + "Jumlah : " + std::string(12, ' ') + "460.00");
    EXPECT_EQ(pages[1].back(), "Distribusi : 1) Cabang,  2) Arsip");
}

}  // namespace

namespace {

// BG-1 is a held giro with no customer, BG-2 is a held giro assigned to C0001 with a three-row
// split, and BG-3 is a GIRO+ row.
TEST_F(BgcTest, SplitOfAHeldGiroIsOpenOnlyWhileUnassignedOrToEdp) {
    table(books::giro_layout(), {{"GIROL", "BG-1", "P", "T1", "", "", "", "", "", "100", "0"},
                              {"GIROL", "BG-2", "P", "T2", "C0001", "", "", "", "", "100", "0"},
                              {"GIRO+", "BG-3", "P", "T3", "", "", "", "", "", "100", "0"}});
    table(books::giro_rl_layout(), {{"BG-2", "C0001", "100"}, {"BG-2", "C0002", "1"}, {"BG-2", "C0003", "2"}});
    ASSERT_TRUE(books::open_giro(books::GIRO1) && books::open_giro_rl(books::GIRO_RL1));
    // Each case pairs a number and a code string with the answer may_split must give.
    const struct {
        const char* number;
        const char* codes;
        bool ok;
    } cases[] = {{"BG-1", "", true}, {"BG-2", "\\PIU", false}, {"BG-2", "\\PIU\\EDP", true}, {"BG-3", "\\EDP", false},
                 {"BG-9", "\\EDP", false}};
    // BG-2 opens only when the codes include \EDP. BG-3 stays closed because it is not GIROL, even
    // with \EDP, and an unknown number is closed.
    for (const auto& c : cases) EXPECT_EQ(exchange::may_split(*data::ws().find("GIRO"), c.number, c.codes), c.ok) << c.number << " " << c.codes;

    // Lines without a customer are left out; the surplus row goes.
    ASSERT_TRUE(exchange::save_split(*data::ws().find("GIRO_RL"), "BG-2", {{"C0005", storage::Decimal::parse("60").value()},
                                               {"", storage::Decimal::parse("1").value()},
                                               {"C0006", storage::Decimal::parse("40").value()}}));
    // The blank-customer line of 1 is dropped. BG-2's third old row (C0003) is removed, leaving
    // the two saved shares of 60 and 40.
    data::close_all();
    EXPECT_EQ(rows_of("GIRO_RL", {"NOMOR", "RELASI", "NILAI"}),
              (std::vector<std::string>{"BG-2|C0005|60.00", "BG-2|C0006|40.00"}));
}

}  // namespace
