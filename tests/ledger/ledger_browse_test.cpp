// The ledger browse on the virtual screen: index orders, the soft search, delete and
// recall under a record lock held by another process, overwriting in place, the clock
// and the screen saver.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "ledger/receivable_entry.h"
#include "receivable_entry_fixture.h"
#include "storage/ntx.h"
#include "support/process.h"

using namespace pttest;
namespace key = screen::key;

namespace {

const char* kTitle = "[ BROWSE DATA PIUTANG ]";

// Index pages as bytes, for damaging one the way a failing disk or a foreign program
// would leave it.
using Bytes = std::vector<std::uint8_t>;
Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void write_bytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
unsigned u16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}
void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
// The child pointer of item i of the page at offset p.
std::size_t child_at(const Bytes& b, std::uint32_t p, unsigned i) { return p + u16(b, p + 2 + 2 * i); }
// Every child pointer of the page (items 0..n) set to `to`.
void point_children(Bytes& b, std::uint32_t p, std::uint32_t to) {
    for (unsigned i = 0; i <= u16(b, p); ++i) put32(b, child_at(b, p, i), to);
}

// What the screen showed at one present.
struct Snap {
    std::vector<std::string> rows;
    std::vector<screen::Attr> attrs;
    int cursor_row = 0;
    screen::Attr attr(int r, int c) const { return attrs[static_cast<std::size_t>(r * 80 + c)]; }
};

class BrosTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        // Record order 1..6; invoice order (NOTA+FORM): 1, 2, 3, 4, 5, 6.
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-0010"}, {"TANGGAL", "20240101"}, {"FORM", "PIUT+"},
                     {"DEBET", "1000"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-0010"}, {"TANGGAL", "20240110"}, {"FORM", "PIUT-"},
                     {"KREDIT", "300"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}, {"TT", "A000001"}});
        add_piutang({{"RELASI", "C02"}, {"NOTA", "INV-0020"}, {"TANGGAL", "20240105"}, {"FORM", "PIUT+"},
                     {"DEBET", "500"}, {"SALES", "S2"}, {"TIPE", "T2"}, {"KDCB", "P"}});
        add_piutang({{"RELASI", "C03"}, {"NOTA", "INV-0030"}, {"TANGGAL", "20240103"}, {"FORM", "PIUT+"},
                     {"DEBET", "700"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "J"}});
        add_piutang({{"RELASI", "C02"}, {"NOTA", "INV-0040"}, {"TANGGAL", "20240107"}, {"FORM", "PIUT+"},
                     {"DEBET", "200"}, {"SALES", "S2"}, {"TIPE", "T2"}, {"KDCB", "P"}});
        add_piutang({{"RELASI", "C02"}, {"NOTA", "INV-0050"}, {"TANGGAL", "20240108"}, {"FORM", "PIUT+"},
                     {"DEBET", "900"}, {"SALES", "S2"}, {"TIPE", "T2"}, {"KDCB", "P"}},
                    true);
        vs.term->on_present([this] {
            Snap s;
            for (int r = 0; r < 25; ++r) s.rows.push_back(vs.term->text(r));
            s.cursor_row = vs.term->cursor_row();
            for (int r = 0; r < 25; ++r)
                for (int c = 0; c < 80; ++c) s.attrs.push_back(vs.term->attr(r, c));
            if (snaps.empty() || snaps.back().rows != s.rows || snaps.back().cursor_row != s.cursor_row)
                snaps.push_back(s);
            const std::string& r24 = s.rows[24];
            if (shown24.empty() || shown24.back() != r24) shown24.push_back(r24);
            if (on_snap) on_snap(s);
        });
    }

    // The browse screens shown, in order.
    std::vector<Snap> browse_snaps() const {
        std::vector<Snap> v;
        for (const auto& s : snaps)
            if (s.rows[4].find(kTitle) != std::string::npos) v.push_back(s);
        return v;
    }
    // The text of the current row on the last browse screen.
    std::string last_current_row() const {
        auto v = browse_snaps();
        return v.empty() ? std::string() : v.back().rows[v.back().cursor_row];
    }
    storage::Decimal balance(const std::string& nota) {
        storage::Decimal d{0, 2};
        for (const auto& r : live("PIUTANG"))
            if (r["NOTA"] == nota)
                d += *storage::Decimal::parse(r["DEBET"]) - *storage::Decimal::parse(r["KREDIT"]);
        return d;
    }

    std::vector<Snap> snaps;
    std::function<void(const Snap&)> on_snap;
};

TEST_F(BrosTest, F2CyclesTheEightOrdersBackToTheInvoiceIndex) {
    login("ADM", "adm");
    for (int i = 0; i < 8; ++i) keys({key::F2});
    keys({key::Esc});
    ledger::BROS();
    EXPECT_FALSE(vs.term->exhausted());

    std::vector<std::string> shown;
    for (const auto& s : browse_snaps()) {
        std::string r = shellcore::trimmed(s.rows[23]);
        if (shown.empty() || shown.back() != r) shown.push_back(r);
    }
    const std::vector<std::string> want = {
        "Kunci Indeks : NOTA+FORM",          "Kunci Indeks : RELASI+NOTA+dtos(Tanggal)",
        "Kunci Indeks : RELASI+DTOS(TANGGAL)", "Kunci Indeks : KDCB+TT+FORM",
        "Kunci Indeks : SALES+RELASI+NOTA",  "Kunci Indeks : Dtos(Tanggal)+NOTA",
        "Kunci Indeks : TT",                 "Kunci Indeks : KDCB+TT+NOTA+FORM",
        "Kunci Indeks : NOTA+FORM"};
    EXPECT_EQ(shown, want);
    // Deleted rows were shown while browsing and are hidden again afterwards.
    EXPECT_TRUE(data::ws().hide_deleted());
    EXPECT_EQ(data::ws().current(), nullptr);
}

TEST_F(BrosTest, TheGridShowsDeletedRowsInTheirOwnColourAndTheHelpFollowsTheRow) {
    login("ADM", "adm");
    // Down to the last row (the deleted INV-0050), then back up.
    keys({key::CtrlPgDn, key::Up, key::Esc});
    ledger::BROS();
    auto v = browse_snaps();
    ASSERT_FALSE(v.empty());
    bool saw_recall = false, saw_hapus_after = false;
    for (const auto& s : v) {
        if (s.rows[22].find("Esc) Selesai, F2) Ganti Index, F4) Cari, Del) Recall") != std::string::npos) saw_recall = true;
        else if (saw_recall && s.rows[22].find("Del) Hapus") != std::string::npos) saw_hapus_after = true;
    }
    EXPECT_TRUE(saw_recall);
    EXPECT_TRUE(saw_hapus_after);
    // The deleted row is on screen, in the colour for deleted rows.
    const auto& first = v.front();
    int row = -1;
    for (int r = 7; r <= 21; ++r)
        if (first.rows[r].find("INV-0050") != std::string::npos) row = r;
    ASSERT_GE(row, 0);
    EXPECT_NE(first.attr(row, 4), first.attr(8, 4));
    EXPECT_NE(first.rows[5].find("NOTA"), std::string::npos);
    EXPECT_NE(first.rows[6].find("\xCD\xCD\xCD"), std::string::npos);
}

TEST_F(BrosTest, SearchSeeksSoftlyOnTheCurrentIndex) {
    struct Case {
        std::string typed;
        std::string lands_on;
    };
    const std::vector<Case> cases = {
        {"INV-0025", "INV-0030"},  // no such key: the next one
        {"inv-002", "INV-0020"},   // typed in lower case, a prefix of a key
        {"ZZZ", "INV-0050"},       // past every key: the last row
        {"INV-0040", "INV-0040"},
    };
    for (const auto& c : cases) {
        snaps.clear();
        login("ADM", "adm");
        keys({key::F4});
        text(c.typed);
        keys({key::Enter, key::Esc});
        ledger::BROS();
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_NE(last_current_row().find(c.lands_on), std::string::npos) << c.typed << ": " << last_current_row();
    }
}

TEST_F(BrosTest, SearchOnAnotherOrderUsesThatKey) {
    login("ADM", "adm");
    keys({key::F2});  // RELASI+NOTA+dtos(Tanggal)
    keys({key::F4});
    text("C03");
    keys({key::Enter, key::Esc});
    ledger::BROS();
    EXPECT_NE(last_current_row().find("INV-0030"), std::string::npos) << last_current_row();
}

using Pipe = testsupport::Channel;
using testsupport::spawn;

TEST_F(BrosTest, DeleteWaitsForAnotherProcessLockThenRecallBringsTheRowBack) {
    Pipe locked, release;
    const std::string path = data + "PIUTANG.DBF";
    pid_t child = spawn([&] {
        storage::Workspace w;
        storage::WorkArea& a = w.use(path);
        a.go_to(1);
        a.lock_record();
        locked.send();
        release.recv();
        a.unlock_record();
        w.close_all();
        return 0;
    });
    locked.recv();
    int child_rc = -100;
    on_snap = [&](const Snap& s) {
        if (child_rc == -100 && s.rows[24].find(data::kLockNotice) != std::string::npos) {
            // The browse waits for the lock: let the other process go.
            release.send();
            int st = 0;
            ::waitpid(child, &st, 0);
            child_rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
    };

    EXPECT_EQ(balance("INV-0010"), storage::Decimal(70000, 2));
    login("ADM", "adm");
    keys({key::Del});
    pause(std::chrono::seconds(20));  // the wait for the lock
    keys({key::Esc});
    ledger::BROS();
    EXPECT_FALSE(vs.term->exhausted());
    ASSERT_EQ(child_rc, 0) << "the browse never waited for the lock";
    EXPECT_TRUE(saw24(std::string(data::kLockNotice)));

    auto r = rows("PIUTANG");
    EXPECT_TRUE(r[0].deleted);
    EXPECT_FALSE(r[1].deleted);
    // The invoice's balance lost the deleted row's amount.
    EXPECT_EQ(balance("INV-0010"), storage::Decimal(-30000, 2));
    // After the Del the cursor went down to the next row.
    EXPECT_NE(last_current_row().find("INV-0010"), std::string::npos);
    EXPECT_NE(last_current_row().find("A000001"), std::string::npos);

    // Recalled in a second browse: the first row is deleted, so Del recalls it.
    snaps.clear();
    login("ADM", "adm");
    keys({key::Del, key::Esc});
    ledger::BROS();
    EXPECT_FALSE(vs.term->exhausted());
    auto v = browse_snaps();
    ASSERT_FALSE(v.empty());
    EXPECT_NE(v.front().rows[22].find("Del) Recall"), std::string::npos);
    EXPECT_FALSE(rows("PIUTANG")[0].deleted);
    EXPECT_EQ(balance("INV-0010"), storage::Decimal(70000, 2));
}

TEST_F(BrosTest, FourFieldsAreOverwrittenInPlaceOthersNot) {
    struct Case {
        std::vector<int> keys;
        std::string typed;
        std::vector<int> end;
        std::string field;
        std::string want;
    };
    const int R = key::Right;
    const std::vector<Case> cases = {
        {{R, R, key::Enter}, "C09", {key::Enter}, "RELASI", "C09"},
        {{R, R, R}, "X7", {key::Enter}, "SALES", "X7"},
        // Filling the field ends the edit by itself.
        {{R, R, R, R}, "Z9", {}, "TIPE", "Z9"},
        {{R, R, R, R, R, key::Enter}, "J", {key::Enter}, "KDCB", "J"},
        // Esc leaves the field as it was.
        {{R, R, R, R, R, key::Enter}, "K", {key::Esc}, "KDCB", "J"},
        // NOTA cannot be overwritten: Enter and typing do nothing there.
        {{key::Enter}, "Q", {key::Enter}, "NOTA", "INV-0010"},
    };
    for (const auto& c : cases) {
        login("ADM", "adm");
        keys(c.keys);
        text(c.typed);
        keys(c.end);
        keys({key::Esc});
        ledger::BROS();
        EXPECT_FALSE(vs.term->exhausted()) << c.field;
        EXPECT_TRUE(vs.term->script_empty()) << c.field;
        auto r = rows("PIUTANG");
        EXPECT_EQ(r[0][c.field], c.want) << c.field;
    }
    // The other rows stayed as they were.
    EXPECT_EQ(rows("PIUTANG")[1]["RELASI"], "C01");
}

TEST_F(BrosTest, ClockAtTheTopAndTheScreenSaverAfterTheIdleMinutes) {
    data::g().NMENIT = 1;
    data::g().CSAVER = "PIUTANG";
    login("ADM", "adm");
    pause(std::chrono::seconds(65));
    keys({'x'});  // wakes the screen saver, swallowed
    keys({key::Esc});
    ledger::BROS();
    EXPECT_FALSE(vs.term->exhausted());
    bool clock = false, banner = false;
    for (const auto& s : snaps) {
        if (s.rows[4].find(kTitle) != std::string::npos && s.rows[0].substr(71, 3) == "12:") clock = true;
        if (s.rows[11].find('\xB0') != std::string::npos && s.rows[4].find(kTitle) == std::string::npos) banner = true;
    }
    EXPECT_TRUE(clock);
    EXPECT_TRUE(banner);
    // The browse came back after the screen saver.
    EXPECT_NE(browse_snaps().back().rows[4].find(kTitle), std::string::npos);
}

TEST_F(BrosTest, ShiftTabAndTabPanLikeCtrlRightAndCtrlLeft) {
    login("ADM", "adm");
    keys({key::ShiftTab, key::ShiftTab, key::Tab, key::Esc});
    ledger::BROS();
    EXPECT_FALSE(vs.term->exhausted());
    std::vector<std::string> heads;
    for (const auto& s : browse_snaps())
        if (heads.empty() || heads.back() != s.rows[5]) heads.push_back(s.rows[5]);
    ASSERT_EQ(heads.size(), 4u);
    // The first three columns stay; the panned part starts at SALES, TIPE, KDCB, TIPE.
    for (const auto& h : heads) EXPECT_EQ(h.substr(3, 10), "NOTA      ");
    EXPECT_NE(heads[0].find("\xB3SALES"), std::string::npos);
    EXPECT_NE(heads[1].find("RELASI   \xB3TIPE"), std::string::npos);
    EXPECT_NE(heads[2].find("RELASI   \xB3KDCB"), std::string::npos);
    EXPECT_EQ(heads[3], heads[1]);
}

TEST_F(BrosTest, AUserWithoutTheRightNeverSeesTheLedger) {
    text("LOW");
    keys({key::Enter, key::Enter});
    ledger::BROS();
    EXPECT_TRUE(browse_snaps().empty());
    EXPECT_TRUE(saw24("Anda tidak berhak menjalankan program ini..."));
    EXPECT_EQ(data::ws().current(), nullptr);
}

// A damaged invoice index, wherever the browse meets it (on opening or on a move), is
// shown in the message box and the browse ends; the run goes on.
TEST_F(BrosTest, ADamagedIndexPageIsShownAndTheBrowseEnds) {
    const std::string ntx = data + "PIUTANG3.NTX";
    // Two levels: the same six rows under sixty keys, so that pages have children.
    {
        const storage::NtxHeader h = storage::NtxIndex::open(ntx)->header();
        std::vector<storage::NtxEntry> entries;
        for (unsigned i = 0; i < 60; ++i) {
            char k[16];
            std::snprintf(k, sizeof k, "INV-%04u", i);
            entries.push_back({k, 1 + i % 6});
        }
        storage::NtxIndex::build(ntx, h, entries);
    }
    const Bytes two_level = read_bytes(ntx);
    const std::uint32_t root = u32(two_level, 4);
    const std::uint32_t first_leaf = u32(two_level, child_at(two_level, root, 0));
    const std::uint32_t last_leaf = u32(two_level, child_at(two_level, root, u16(two_level, root)));
    ASSERT_NE(first_leaf, 0u);
    ASSERT_NE(first_leaf, last_leaf);

    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        std::vector<int> keys;  // before the key that dismisses the message
        const char* shown;     // a word of the message's cause
    };
    const std::vector<Case> cases = {
        {"the root pointing to itself", [&](Bytes& b) { point_children(b, root, root); }, {}, "dalam"},
        {"a leaf pointing back to the root", [&](Bytes& b) { point_children(b, first_leaf, root); }, {}, "dalam"},
        {"the last leaf pointing back to the root, met on Ctrl+PgDn",
         [&](Bytes& b) { point_children(b, last_leaf, root); }, {key::CtrlPgDn}, "dalam"},
        {"a child past the end of the file",
         [&](Bytes& b) { put32(b, child_at(b, root, 1), static_cast<std::uint32_t>(b.size()) + 4096); }, {}, "luar"},
        {"an unaligned child pointer", [&](Bytes& b) { put32(b, child_at(b, root, 1), first_leaf + 3); }, {}, "luar"},
        {"a key count of 65535", [&](Bytes& b) { put16(b, root, 0xFFFF); }, {}, "melebihi"},
        {"a bad offset table", [&](Bytes& b) { put16(b, root + 2, 1); }, {}, "offset"},
        {"two keys of a leaf swapped",
         [&](Bytes& b) {
             const unsigned o0 = u16(b, first_leaf + 2);
             put16(b, first_leaf + 2, u16(b, first_leaf + 4));
             put16(b, first_leaf + 4, o0);
         },
         {}, "urut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = two_level;
        c.spoil(b);
        write_bytes(ntx, b);
        snaps.clear();
        shown24.clear();
        login("ADM", "adm");
        keys(c.keys);
        keys({key::Enter});
        EXPECT_NO_THROW(ledger::BROS());
        // The message was on row 24 and, whole, in a box over the screen.
        bool on24 = false, boxed = false;
        for (const auto& s : snaps) {
            if (s.rows[24].find("File index rusak") == std::string::npos) continue;
            on24 = true;
            for (int r = 0; r < 24; ++r)
                if (s.rows[r].find("PIUTANG3.NTX") != std::string::npos || s.rows[r].find(c.shown) != std::string::npos)
                    boxed = true;
        }
        EXPECT_TRUE(on24);
        EXPECT_TRUE(boxed);
        // The message took the last key and the browse ended, leaving the run as it was.
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(data::ws().hide_deleted());
        EXPECT_EQ(data::ws().current(), nullptr);
    }
}

// A key naming a record past the table: told, not a row silently missing.
TEST_F(BrosTest, AKeyNamingNoRecordIsShownNotSkipped) {
    storage::NtxIndex::open(data + "PIUTANG3.NTX")->insert("INV-0025", 999999);
    login("ADM", "adm");
    keys({key::Enter});
    EXPECT_NO_THROW(ledger::BROS());
    EXPECT_TRUE(std::any_of(shown24.begin(), shown24.end(),
                            [](const std::string& r) { return r.find("File index rusak") != std::string::npos; }));
    bool boxed = false;
    for (const auto& s : snaps)
        for (int r = 0; r < 24; ++r)
            if (s.rows[r].find("999999") != std::string::npos) boxed = true;
    EXPECT_TRUE(boxed);
    EXPECT_FALSE(vs.term->exhausted());
}

// An index of another key under the invoice index's name is refused before any row is
// shown.
TEST_F(BrosTest, AnIndexOfAnotherKeyUnderAKnownNameIsRefused) {
    {
        storage::Workspace w;
        w.use(data + "PIUTANG.DBF").create_index(data + "PIUTANG3.NTX", "RELASI+NOTA");
    }
    login("ADM", "adm");
    keys({key::Enter});
    ledger::BROS();
    EXPECT_TRUE(browse_snaps().empty());
    EXPECT_TRUE(saw24("Index PIUTANG3.NTX bukan untuk kunci NOTA+FORM, jalankan Proses > Index"));
    EXPECT_EQ(data::ws().current(), nullptr);
    EXPECT_FALSE(vs.term->exhausted());
}

}  // namespace
