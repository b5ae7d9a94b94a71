// Work areas: navigation, seeks, relations, locate, index upkeep, whole-table operations.
#include <gtest/gtest.h>

#include <fstream>

#include "storage/error.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "storage/workarea.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::TempDir;

namespace {

Date ymd(int y, int m, int d) { return *Date::from_ymd(y, m, d); }

// A small ledger: RELASI, NOTA, TANGGAL, DEBET.
std::string make_ledger(const TempDir& dir, const std::vector<std::tuple<std::string, std::string, Date, int>>& rows) {
    std::string path = Table::create(dir.file("LEDGER"), {{"RELASI", 'C', 9, 0},
                                                          {"NOTA", 'C', 20, 0},
                                                          {"TANGGAL", 'D', 8, 0},
                                                          {"DEBET", 'N', 16, 2}});
    Workspace ws;
    WorkArea& a = ws.use(path);
    for (auto& [rel, nota, tg, debet] : rows) {
        a.append_blank();
        a.put("RELASI", rel);
        a.put("NOTA", nota);
        a.put("TANGGAL", tg);
        a.put("DEBET", debet);
        a.unlock_record();
    }
    return path;
}

std::vector<std::uint32_t> walk(WorkArea& a) {
    std::vector<std::uint32_t> r;
    for (a.go_top(); !a.eof(); a.skip()) r.push_back(a.recno());
    return r;
}

std::vector<std::uint32_t> walk_back(WorkArea& a) {
    std::vector<std::uint32_t> r;
    for (a.go_bottom(); !a.bof() && !a.eof(); a.skip(-1)) r.push_back(a.recno());
    return r;
}

using Rows = std::vector<std::tuple<std::string, std::string, Date, int>>;

Rows sample() {
    return {{"C02", "N-5", ymd(2024, 3, 1), 100},  {"C01", "N-2", ymd(2024, 1, 5), 200},
            {"C03", "N-1", ymd(2023, 12, 9), 300}, {"C01", "N-1", ymd(2024, 2, 1), 400},
            {"C02", "N-3", ymd(2024, 1, 1), 500}};
}

}  // namespace

TEST(WorkArea, NavigationAndTheHideDeletedSwitch) {
    TempDir dir;
    std::string path = make_ledger(dir, sample());
    Workspace ws;
    EXPECT_TRUE(ws.hide_deleted());
    WorkArea& a = ws.use(path, "led");
    EXPECT_EQ(&ws.area("LED"), &a);
    EXPECT_EQ(a.reccount(), 5u);
    EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    a.create_index(dir.file("led1"), "RELASI+NOTA");
    EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{4, 2, 5, 1, 3}));
    EXPECT_EQ(walk_back(a), (std::vector<std::uint32_t>{3, 1, 5, 2, 4}));

    // Delete 2 and 3: hidden in both orders, visible again with the switch off.
    a.go_to(2);
    a.lock_record();
    a.delete_record();
    a.unlock_record();
    a.go_to(3);
    a.delete_record();
    EXPECT_TRUE(a.deleted());
    EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{4, 5, 1}));
    EXPECT_EQ(walk_back(a), (std::vector<std::uint32_t>{1, 5, 4}));
    a.set_order(0);
    EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{1, 4, 5}));
    ws.set_hide_deleted(false);
    EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    a.set_order(1);
    EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{4, 2, 5, 1, 3}));
    a.go_to(2);
    a.recall();
    ws.set_hide_deleted(true);
    EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{4, 2, 5, 1}));

    // Edges: skip past either end, eof values, go_to out of range.
    a.go_top();
    a.skip(-1);
    EXPECT_TRUE(a.bof());
    EXPECT_EQ(a.recno(), 4u);
    a.go_bottom();
    a.skip(2);
    EXPECT_TRUE(a.eof());
    EXPECT_EQ(a.recno(), 6u);
    EXPECT_EQ(a.str("RELASI"), "         ");
    EXPECT_TRUE(a.num("DEBET").is_zero());
    a.skip(-1);
    EXPECT_EQ(a.recno(), 1u);
    a.skip(-2);
    EXPECT_EQ(a.recno(), 2u);
    a.go_to(99);
    EXPECT_TRUE(a.eof());
    a.go_to(3);  // a deleted record is reached by number
    EXPECT_FALSE(a.eof());
    EXPECT_TRUE(a.deleted());

    // All hidden: top is eof and bof.
    ws.set_hide_deleted(false);
    for (std::uint32_t r = 1; r <= 5; ++r) {
        a.go_to(r);
        a.delete_record();
    }
    ws.set_hide_deleted(true);
    a.go_top();
    EXPECT_TRUE(a.eof());
    EXPECT_TRUE(a.bof());
    a.set_order(0);
    a.go_bottom();
    EXPECT_TRUE(a.eof());
}

TEST(WorkArea, SeekCases) {
    TempDir dir;
    std::string path = make_ledger(dir, sample());
    Workspace ws;
    WorkArea& a = ws.use(path);
    a.create_index(dir.file("LED1"), "RELASI+NOTA");
    a.go_to(5);  // C02 N-3, then hidden
    a.delete_record();
    struct Case {
        std::string key;
        bool soft;
        bool found;
        std::uint32_t recno;  // 0 = eof
    };
    std::vector<Case> cases = {
        {"C01      N-1", false, true, 4},   // exact (prefix of the padded key)
        {"C01      N-1                ", false, true, 4},  // full width, blanks included
        {"C01", false, true, 4},            // prefix: first of several
        {"C02", false, true, 1},            // prefix whose first entry is deleted
        {"C02      N-3", false, false, 0},  // only a deleted record matches
        {"C02      N-3", true, false, 1},   // soft: next visible key
        {"C015", false, false, 0},          // not found
        {"C015", true, false, 1},           // soft lands on the first key after
        {"C00", true, false, 4},
        {"C99", true, false, 0},            // soft past the end: eof
        {"", false, true, 4},               // empty value matches the first key
        {"c01", false, false, 0},           // case matters in keys
    };
    for (auto& c : cases) {
        bool f = a.seek(c.key, c.soft);
        EXPECT_EQ(f, c.found) << "'" << c.key << "' soft=" << c.soft;
        EXPECT_EQ(a.found(), c.found) << c.key;
        if (c.recno == 0) {
            EXPECT_TRUE(a.eof()) << c.key;
        } else {
            EXPECT_FALSE(a.eof()) << c.key;
            EXPECT_EQ(a.recno(), c.recno) << "'" << c.key << "' soft=" << c.soft;
        }
    }
    // Seeking a date on a date key, and skip from a seek continues in key order.
    a.create_index(dir.file("LED2"), "DTOS(TANGGAL)");
    EXPECT_TRUE(a.seek(Value::date(ymd(2024, 1, 5))));
    EXPECT_EQ(a.recno(), 2u);
    a.skip();
    EXPECT_EQ(a.recno(), 4u);
    EXPECT_TRUE(a.seek("202402"));
    EXPECT_EQ(a.recno(), 4u);
    a.set_order(0);
    EXPECT_THROW(a.seek("X"), Error);
}

TEST(WorkArea, IndexesFollowAppendsAndKeyChanges) {
    TempDir dir;
    std::string path = make_ledger(dir, sample());
    Workspace ws;
    WorkArea& a = ws.use(path);
    a.create_index(dir.file("L1"), "RELASI+NOTA+DTOS(TANGGAL)");
    a.create_index(dir.file("L2"), "NOTA", "DEBET > 250");  // with a condition
    a.create_index(dir.file("L3"), "RELASI", "", true);     // unique
    a.set_order(1);
    std::vector<std::string> idx = {dir.file("L1.NTX"), dir.file("L2.NTX"), dir.file("L3.NTX")};
    EXPECT_TRUE(integrity_check(path, idx).empty());

    // Change a key field: the record moves in the order and the others follow.
    ASSERT_TRUE(a.seek("C03"));
    a.lock_record();
    a.put("RELASI", "C00");
    a.put("DEBET", 100);  // leaves the condition's index
    a.unlock_record();
    EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{3, 4, 2, 5, 1}));
    a.set_order(2);
    EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{4, 5}));
    // From a record its condition leaves out, skips go to its neighbours by key.
    a.go_to(2);  // N-2, DEBET 200
    a.skip();
    EXPECT_EQ(a.recno(), 5u);  // N-3
    a.go_to(2);
    a.skip(-1);
    EXPECT_EQ(a.recno(), 4u);  // N-1
    // Appends are indexed when committed (here by the move).
    a.append_blank();
    a.put("RELASI", "C05");
    a.put("NOTA", "N-0");
    a.put("DEBET", 999);
    a.go_top();
    EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{6, 4, 5}));
    // A change of a non-key field touches no index; deleting keeps the keys.
    a.go_to(1);
    a.put("TANGGAL", ymd(2020, 1, 1));
    a.delete_record();
    a.flush();
    EXPECT_TRUE(integrity_check(path, idx).empty());
    // Changing the key of the current record while walking that index.
    a.set_order(1);
    a.go_top();
    EXPECT_EQ(a.recno(), 3u);
    a.put("RELASI", "C09");
    a.skip();  // from its new place at the end
    EXPECT_TRUE(a.eof());
    ws.close_all();
    EXPECT_TRUE(integrity_check(path, idx).empty());

    // Reopen and attach the existing files: keys come from the headers.
    WorkArea& b = ws.use(path, "AGAIN");
    b.set_index(dir.file("l2"));
    b.set_index(dir.file("l1"));
    EXPECT_EQ(b.order(), 1);
    EXPECT_EQ(walk(b), (std::vector<std::uint32_t>{6, 4, 5}));
    b.set_order(2);
    EXPECT_TRUE(b.seek("C05"));
    EXPECT_EQ(b.recno(), 6u);
}

TEST(WorkArea, RelationsFollowTheParent) {
    TempDir dir;
    std::string ledger = make_ledger(dir, sample());
    std::string cust = Table::create(dir.file("RELASI"), {{"RELASI", 'C', 9, 0}, {"NAMA", 'C', 30, 0}});
    Workspace ws;
    WorkArea& r = ws.use(cust);
    for (auto [code, name] : {std::pair{"C01", "Toko Satu"}, std::pair{"C02", "Toko Dua"}}) {
        r.append_blank();
        r.put("RELASI", code);
        r.put("NAMA", name);
        r.unlock_record();
    }
    r.create_index(dir.file("RELASI"), "RELASI");
    WorkArea& p = ws.use(ledger, "PIUTANG");
    p.set_relation(r, "RELASI");
    std::vector<std::string> names;
    for (p.go_top(); !p.eof(); p.skip()) names.push_back(r.eof() ? "<eof>" : r.str("NAMA").substr(0, 9));
    EXPECT_EQ(names, (std::vector<std::string>{"Toko Dua ", "Toko Satu", "<eof>", "Toko Satu", "Toko Dua "}));
    EXPECT_TRUE(r.eof());  // the parent at eof takes the child there too
    // alias->field reaches the child from an expression of the parent.
    Expr e = p.compile("PIUTANG->NOTA + RELASI->NAMA");
    p.go_to(2);
    EXPECT_EQ(e.eval_text().substr(0, 29), "N-2                 Toko Satu");
    // Seek on the parent moves the child too; a record-number relation without an order.
    p.create_index(dir.file("P1"), "NOTA");
    p.seek("N-5");
    EXPECT_EQ(r.str("RELASI"), "C02      ");
    p.clear_relations();
    r.set_order(0);
    p.set_relation(r, "VAL(SUBSTR(NOTA,3,1))");
    p.seek("N-2");
    EXPECT_EQ(r.recno(), 2u);
    p.seek("N-5");
    EXPECT_TRUE(r.eof());
    // Closing the child drops the relation.
    ws.close("RELASI");
    p.go_top();
    EXPECT_EQ(ws.find("relasi"), nullptr);
}

TEST(WorkArea, LocateFromTopCurrentAndNext) {
    TempDir dir;
    Workspace ws;
    WorkArea& a = ws.use(make_ledger(dir, sample()));
    Expr c01 = a.compile("RELASI = 'C01' .AND. DEBET >= 200");
    EXPECT_TRUE(a.locate(c01));
    EXPECT_EQ(a.recno(), 2u);
    EXPECT_TRUE(a.found());
    EXPECT_TRUE(a.locate(c01, WorkArea::From::Current));
    EXPECT_EQ(a.recno(), 2u);
    EXPECT_TRUE(a.locate(c01, WorkArea::From::Next));
    EXPECT_EQ(a.recno(), 4u);
    EXPECT_FALSE(a.locate(c01, WorkArea::From::Next));
    EXPECT_TRUE(a.eof());
    EXPECT_FALSE(a.found());
    a.go_to(4);
    a.delete_record();  // hidden records are not located
    EXPECT_TRUE(a.locate(c01));
    EXPECT_FALSE(a.locate(c01, WorkArea::From::Next));
}

TEST(WorkArea, PackZapAppendFromAndCopyStructure) {
    TempDir dir;
    std::string path = make_ledger(dir, sample());
    std::vector<std::string> idx = {dir.file("LEDGER1.NTX")};
    {
        Workspace ws;
        WorkArea& a = ws.use(path);
        a.create_index(dir.file("ledger1"), "RELASI+NOTA");
        a.go_to(2);
        a.delete_record();
        a.go_to(4);
        a.delete_record();
        EXPECT_THROW(a.pack(), Error);  // shared use
    }
    {
        Workspace ws;
        WorkArea& a = ws.use(path, "", true);
        a.set_index(dir.file("LEDGER1"));
        std::uint32_t steps = 0;
        a.pack([&](std::uint32_t, std::uint32_t total) {
            ++steps;
            EXPECT_EQ(total, 3u);
        });
        EXPECT_EQ(steps, 3u);
        EXPECT_EQ(a.reccount(), 3u);
        EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{3, 1, 2}));  // C02 N-3, C02 N-5, C03 N-1
        a.set_order(0);
        a.go_top();
        EXPECT_EQ(a.str("NOTA").substr(0, 3), "N-5");
    }
    EXPECT_TRUE(integrity_check(path, idx).empty());

    // Source with other widths and an extra field, fields in another order.
    std::string src = Table::create(dir.file("SRC"), {{"NOTA", 'C', 25, 0},
                                                      {"DEBET", 'N', 10, 0},
                                                      {"RELASI", 'C', 4, 0},
                                                      {"TANGGAL", 'C', 8, 0},
                                                      {"EXTRA", 'L', 1, 0}});
    {
        Workspace ws;
        WorkArea& s = ws.use(src);
        s.append_blank();
        s.put("NOTA", "A-VERY-LONG-INVOICE-NUMBER");
        s.put("DEBET", 77);
        s.put("RELASI", "Z9");
        s.put("TANGGAL", "20240615");
        s.unlock_record();
        s.append_blank();
        s.put("NOTA", "GONE");
        s.delete_record();
    }
    {
        Workspace ws;  // shared: row by row, indexes kept current
        WorkArea& a = ws.use(path);
        a.set_index(dir.file("LEDGER1"));
        EXPECT_EQ(a.append_from(src), 1u);
        a.set_order(0);
        a.go_bottom();
        EXPECT_EQ(a.str("NOTA"), "A-VERY-LONG-INVOICE-");  // cut to 20
        EXPECT_EQ(a.str("RELASI"), "Z9       ");           // padded to 9
        EXPECT_EQ(a.num("DEBET"), Decimal(7700, 2));
        EXPECT_EQ(a.date("TANGGAL"), ymd(2024, 6, 15));
    }
    EXPECT_TRUE(integrity_check(path, idx).empty());
    {
        Workspace ws;  // exclusive and by position: rewritten, indexes rebuilt
        WorkArea& a = ws.use(path, "", true);
        a.set_index(dir.file("LEDGER1"));
        EXPECT_EQ(a.append_from(src, true), 1u);
        a.set_order(0);
        a.go_bottom();
        EXPECT_EQ(a.recno(), 5u);
        EXPECT_EQ(a.str("RELASI"), "A-VERY-LO");  // position 1 <- NOTA
        EXPECT_EQ(a.str("NOTA"), "77                  ");  // number as text
        EXPECT_TRUE(a.date("TANGGAL").empty());   // "Z9" is no date
        EXPECT_EQ(a.num("DEBET"), Decimal(20240615, 0));  // the text "20240615" read as a number
    }
    EXPECT_TRUE(integrity_check(path, idx).empty());

    {
        Workspace ws;  // with hiding off, deleted source rows come along, still deleted
        ws.set_hide_deleted(false);
        WorkArea& a = ws.use(path);
        a.set_index(dir.file("LEDGER1"));
        EXPECT_EQ(a.append_from(src), 2u);
        a.set_order(0);
        a.go_bottom();
        EXPECT_EQ(a.recno(), 7u);
        EXPECT_TRUE(a.deleted());
        EXPECT_EQ(a.str("NOTA").substr(0, 4), "GONE");
    }
    EXPECT_TRUE(integrity_check(path, idx).empty());

    // Copy structure, then zap.
    {
        Workspace ws;
        WorkArea& a = ws.use(path, "", true);
        std::string copy = a.copy_structure(dir.file("copy"));
        EXPECT_EQ(copy, dir.file("COPY.DBF"));
        WorkArea& c = ws.use(copy);
        EXPECT_EQ(c.reccount(), 0u);
        EXPECT_EQ(c.table().fields().size(), 4u);
        EXPECT_EQ(c.table().fields()[3].decimals, 2);
        a.set_index(dir.file("LEDGER1"));
        a.zap();
        EXPECT_EQ(a.reccount(), 0u);
        a.go_top();
        EXPECT_TRUE(a.eof());
    }
    EXPECT_TRUE(integrity_check(path, idx).empty());
}

TEST(WorkArea, BadExpressionsAndIndexFilesGiveClearErrors) {
    TempDir dir;
    std::string path = make_ledger(dir, sample());
    Workspace ws;
    WorkArea& a = ws.use(path);
    for (const char* bad : {"RELASI+", "NOSUCH", "DTOS(RELASI", "RELASI + DEBET", "ZZ->RELASI"}) {
        try {
            a.create_index(dir.file("BAD"), bad);
            ADD_FAILURE() << bad;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Expression) << bad;
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
    a.create_index(dir.file("GOOD"), "NOTA");
    std::ofstream(dir.file("JUNK.NTX"), std::ios::binary) << std::string(1500, '\x7f');
    try {
        a.set_index(dir.file("JUNK"));
        ADD_FAILURE() << "junk index attached";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
        EXPECT_NE(std::string(e.what()).find("JUNK.NTX"), std::string::npos) << e.what();
    }
    std::ofstream(dir.file("SHORT.NTX"), std::ios::binary) << std::string(100, '\0');
    EXPECT_THROW(a.set_index(dir.file("SHORT")), Error);
    EXPECT_THROW(a.set_index(dir.file("NONE")), Error);
    EXPECT_EQ(a.index_count(), 1);
    auto problems = integrity_check(path, {dir.file("JUNK.NTX")});
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("JUNK.NTX"), std::string::npos);
    EXPECT_THROW(ws.use(path, "LEDGER"), Error);  // alias in use
    EXPECT_THROW(ws.select("NOPE"), Error);
    EXPECT_THROW(a.str("NOPE"), Error);
}

TEST(WorkArea, AKeyNamingARecordPastTheTableIsToldNotSkipped) {
    TempDir dir;
    std::string path = make_ledger(dir, sample());
    Workspace ws;
    WorkArea& a = ws.use(path);
    a.create_index(dir.file("NOTA"), "NOTA");
    a.index(1).insert("N-4", 999999);
    for (int dir_ : {1, -1}) {
        try {
            if (dir_ > 0) walk(a);
            else walk_back(a);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
            const std::string what = e.what();
            EXPECT_NE(what.find("NOTA.NTX"), std::string::npos) << what;
            EXPECT_NE(what.find("record 999999, tabel berisi 5 record"), std::string::npos) << what;
        }
    }
    try {
        a.seek("N-4");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
    }
}

TEST(WorkArea, IntegrityCheckFindsDamage) {
    TempDir dir;
    std::string path = make_ledger(dir, sample());
    Workspace ws;
    WorkArea& a = ws.use(path);
    a.create_index(dir.file("I1"), "NOTA");
    // Change a key behind the index's back (through the table alone).
    a.table().read(3);
    a.table().put(a.field("NOTA"), "X-9");
    a.table().write();
    auto problems = integrity_check(path, {dir.file("I1.NTX")});
    ASSERT_EQ(problems.size(), 2u);  // missing under the new key, wrong under the old
    a.table().put(a.field("NOTA"), "N-1");
    a.table().write();
    // An entry beyond the table.
    a.index(1).insert("N-7", 9);
    problems = integrity_check(path, {dir.file("I1.NTX")});
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("9"), std::string::npos);
    a.index(1).erase("N-7", 9);
    EXPECT_TRUE(integrity_check(path, {dir.file("I1.NTX")}).empty());
    // Header count out of step with the file.
    ws.close_all();
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4);
        char four[4] = {4, 0, 0, 0};
        f.write(four, 4);
    }
    problems = integrity_check(path, {});
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("LEDGER.DBF"), std::string::npos);
}

TEST(WorkArea, FailedWritesGiveIoErrorsAndTheirChangesAreDroppedWhole) {
    TempDir dir;
    std::string path = make_ledger(dir, sample());
    Workspace ws;
    WorkArea& a = ws.use(path);
    a.create_index(dir.file("W1"), "RELASI");
    a.create_index(dir.file("W2"), "NOTA");
    std::vector<std::string> idx = {dir.file("W1.NTX"), dir.file("W2.NTX")};
    int fail = 0;  // writes to W2.NTX to refuse
    set_write_fault_hook([&](const std::string& p, std::size_t n) -> std::size_t {
        if (p.find("W2.NTX") != std::string::npos && fail > 0) {
            --fail;
            return 0;
        }
        return n;
    });
    auto expect_io = [&](const std::function<void()>& f) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Io) << e.what();
        }
    };
    // A new record whose second index refuses the write.
    const std::uint32_t count = a.reccount();
    a.append_blank();
    a.put("RELASI", "C77");
    a.put("NOTA", "N-77");
    fail = 1;
    expect_io([&] { a.unlock_record(); });
    a.flush();  // the failed change is not written later
    EXPECT_EQ(a.reccount(), count);
    EXPECT_TRUE(a.eof());
    EXPECT_TRUE(integrity_check(path, idx).empty());
    // A key change whose insert fails after the erase.
    a.go_to(1);
    a.lock_record();
    a.put("NOTA", "N-99");
    fail = 1;
    expect_io([&] { a.flush(); });
    a.unlock_record();
    EXPECT_TRUE(integrity_check(path, idx).empty());
    // The table file itself refusing a record write.
    set_write_fault_hook([&](const std::string& p, std::size_t n) -> std::size_t { return p == path ? 0 : n; });
    a.go_to(2);
    const std::string old = a.str("NOTA");
    a.put("NOTA", "N-55");
    expect_io([&] { a.flush(); });
    set_write_fault_hook({});
    a.flush();
    a.go_to(2);
    EXPECT_EQ(a.str("NOTA"), old);
    a.set_order(2);
    EXPECT_FALSE(a.seek("N-55"));
    EXPECT_TRUE(a.seek(old));
    EXPECT_EQ(a.recno(), 2u);
    ws.close_all();
    EXPECT_TRUE(integrity_check(path, idx).empty());
}

// Two work areas of one table in this process take turns saving: alone, or both in one
// save. Each must see the other's rows and keys at once, and append after them: what
// either cached of the table or its index from its own save holds only while the other
// open has not written the file since.
TEST(WorkArea, TwoOpensOfOneTableSeeEachOthersSavesAtOnce) {
    TempDir dir;
    const std::string path = make_ledger(dir, sample());
    {
        Workspace ws;
        ws.use(path).create_index(dir.file("LEDG1"), "RELASI+NOTA");
    }
    Workspace wa, wb;
    WorkArea& a = wa.use(path);
    WorkArea& b = wb.use(path);
    a.set_index(dir.file("LEDG1"));
    b.set_index(dir.file("LEDG1"));
    std::vector<std::string> notes;  // NOTA of every row saved here, in record order
    for (std::size_t i = 0; i < sample().size(); ++i) notes.push_back("");
    auto add = [&](WorkArea& w, const std::string& nota) {
        w.append_blank();
        w.put("RELASI", "C09");
        w.put("NOTA", nota);
        w.put("DEBET", static_cast<int>(notes.size() + 1));
        w.unlock_record();
        notes.push_back(nota);
        ASSERT_EQ(w.recno(), notes.size()) << nota;
    };
    auto sees_all = [&](WorkArea& w, const char* who) {
        SCOPED_TRACE(who);
        EXPECT_EQ(w.reccount(), notes.size());
        for (std::size_t r = sample().size(); r < notes.size(); ++r) {
            ASSERT_TRUE(w.seek("C09      " + std::string(notes[r]).append(20 - notes[r].size(), ' ')))
                << "key " << notes[r];
            EXPECT_EQ(w.recno(), r + 1);
            EXPECT_EQ(w.str("NOTA"), std::string(notes[r]).append(20 - notes[r].size(), ' '));
            EXPECT_TRUE(w.num("DEBET") == Decimal::from_int(static_cast<std::int64_t>(r + 1))) << notes[r];
        }
    };
    for (int round = 0; round < 4; ++round) {
        const std::string n = std::to_string(round);
        // Saves of their own, one after the other.
        for (WorkArea* w : {&a, &b, &a, &b}) {
            {
                Transaction tx;
                add(*w, "S" + n + "-" + std::to_string(notes.size()));
                w->workspace().flush_all();
                tx.commit();
            }
            sees_all(a, "a");
            sees_all(b, "b");
        }
        // One save in which both append.
        {
            Transaction tx;
            add(a, "J" + n + "-a");
            add(b, "J" + n + "-b");
            add(a, "J" + n + "-c");
            wa.flush_all();
            wb.flush_all();
            tx.commit();
        }
        sees_all(b, "b after a joint save");
        sees_all(a, "a after a joint save");
    }
    wa.close_all();
    wb.close_all();
    const auto problems = integrity_check(path, {dir.file("LEDG1.NTX")});
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? std::string() : problems.front());
}
