#include "maintenance_fixture.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "shell/setup_table_editor.h"

using namespace shell;
using namespace data;
using namespace maint;
namespace key = screen::key;

namespace {

class Stk1eTest : public MaintTest {
protected:
    void SetUp() override {
        MaintTest::SetUp();
        screen::set_insert_mode(false);
        make_table(data, "SETUP", setup_fields(),
                   {{"A", "SATU"}, {"B", "DUA"}, {"*C", "TIGA"}, {"D", "EMPAT"}, {"*E", "LIMA"}},
                   {{"SETUP.NTX", "SETUP"}});
    }
    // SETUP rows by key: (value, deleted).
    std::map<std::string, std::vector<std::pair<std::string, bool>>> setup() {
        std::map<std::string, std::vector<std::pair<std::string, bool>>> m;
        for (const auto& r : rows_of(data + "SETUP.DBF")) m[r["SETUP"]].push_back({r["KET"], r.deleted});
        return m;
    }
    std::vector<std::string> screens;  // screen text at each key wait of the browse
    screen::Attr deleted_attr = 0, live_attr = 0;
    void watch() {
        on_present([this] {
            if (vs.term->text(3).find("Tabel Setup") == std::string::npos) return;
            screens.push_back(vs.term->dump_text());
            if (deleted_attr == 0) deleted_attr = vs.term->attr(9, 2);  // row "C", deleted
            if (live_attr == 0) live_attr = vs.term->attr(8, 2);        // row "B"
        });
    }
    static std::string line(const std::string& dump, int r) { return dump.substr(static_cast<std::size_t>(r) * 81, 80); }
};

TEST_F(Stk1eTest, DeleteRecallAddAndSoftSeek) {
    watch();
    login();
    // Soft seek: "BZ" lands on the first key after it, the deleted "C", which Del recalls.
    keys({key::F4});
    text("BZ");
    keys({key::Enter, key::Del});
    // The next row, "D", is deleted.
    keys({key::Down, key::Del});
    // A new key typed in lower case, and a new value for an existing key.
    keys({key::F2});
    text("baru");
    keys({key::Enter});
    text("nilai baru");
    keys({key::Enter, 'Y'});
    text("a");
    keys({key::Enter});
    text("satu lagi");
    keys({key::Enter, 'y'});
    // A key that exists only deleted is recalled with the new value.
    text("e");
    keys({key::Enter});
    text("lima lagi");
    keys({key::Enter, 'Y'});
    keys({key::Enter, key::Enter});  // empty key: the form closes
    keys({key::Esc});
    STK1E();
    EXPECT_FALSE(vs.term->exhausted());

    auto m = setup();
    ASSERT_EQ(m["C"].size(), 1u);
    EXPECT_FALSE(m["C"][0].second);
    EXPECT_TRUE(m["D"][0].second);
    ASSERT_EQ(m["BARU"].size(), 1u);
    EXPECT_EQ(m["BARU"][0], std::make_pair(std::string("NILAI BARU"), false));
    ASSERT_EQ(m["A"].size(), 1u);
    EXPECT_EQ(m["A"][0].first, "SATU LAGI");
    ASSERT_EQ(m["E"].size(), 1u);
    EXPECT_EQ(m["E"][0], std::make_pair(std::string("LIMA LAGI"), false));
    EXPECT_EQ(rows_of(data + "SETUP.DBF").size(), 6u);
    EXPECT_TRUE(storage::integrity_check(data + "SETUP.DBF", {data + "SETUP.NTX"}).empty());
    // Back to hidden deleted rows, all closed.
    EXPECT_TRUE(ws().hide_deleted());
    EXPECT_EQ(ws().current(), nullptr);

    // The screens: headings, deleted rows in N/W, the key line following the row.
    ASSERT_GE(screens.size(), 3u);
    const std::string first = screens.front();
    EXPECT_EQ(line(first, 5).substr(2, 10), "SETUP     ");
    EXPECT_EQ(line(first, 5)[12], '\xB3');
    EXPECT_EQ(line(first, 5).substr(13, 10), "KETERANGAN");
    EXPECT_EQ(line(first, 6).substr(2, 5), "\xCD\xCD\xCD\xCD\xCD");
    EXPECT_EQ(line(first, 7).substr(2, 16), "A         \xB3SATU ");
    EXPECT_EQ(line(first, 9).substr(2, 16), "C         \xB3TIGA ");
    EXPECT_NE(line(first, 22).find("Esc) Selesai, F2) Tambah Data, F4) Cari, Del) Hapus "), std::string::npos);
    EXPECT_EQ(deleted_attr, screen::parse_attr("N/W"));
    EXPECT_EQ(live_attr, screen::parse_attr("W/N"));
    bool recall_shown = false;
    for (const auto& sc : screens) recall_shown |= line(sc, 22).find("Del) Recall") != std::string::npos;
    EXPECT_TRUE(recall_shown);
}

TEST_F(Stk1eTest, CellsAreEditedInPlaceInUpperCase) {
    login();
    keys({key::Down, key::Right, 'z', key::Enter});  // "DUA" typed over: "zUA", stored upper
    keys({key::Left, key::CtrlPgDn, key::Enter});     // last row's key
    keys({key::CtrlY});
    text("zz");
    keys({key::Enter, key::Esc});
    STK1E();
    EXPECT_FALSE(vs.term->exhausted());
    auto m = setup();
    EXPECT_EQ(m["B"][0].first, "ZUA");
    ASSERT_EQ(m["ZZ"].size(), 1u);  // "E", the last row, renamed
    EXPECT_EQ(m["ZZ"][0].first, "LIMA");
    EXPECT_TRUE(storage::integrity_check(data + "SETUP.DBF", {data + "SETUP.NTX"}).empty());
}

TEST_F(Stk1eTest, UsersBelowLevelEightDoNotGetIn) {
    login("LOW");
    keys({key::Enter});  // the refusal
    keys({key::Del});    // would delete the first row if the editor ran
    STK1E();
    EXPECT_TRUE(saw24("Anda tidak berhak menjalankan program ini..."));
    EXPECT_FALSE(setup()["A"][0].second);
}

}  // namespace

namespace {

TEST_F(Stk1eTest, IdleBrowseShowsTheClockAndStartsTheScreenSaver) {
    g().NMENIT = 1;
    g().CSAVER = "HALO";
    bool clock = false, banner = false;
    on_present([&] {
        clock |= vs.term->text(0).substr(71, 8) == "12:35:01";
        const std::string r13 = vs.term->text(13);
        banner |= std::count(r13.begin(), r13.end(), '\xDD') > 0 &&
                  vs.term->text(3).find("Tabel Setup") == std::string::npos;
    });
    login();
    pause(std::chrono::seconds(65));
    keys({'x'});  // wakes the screen saver, goes no further
    keys({key::Esc});
    STK1E();
    EXPECT_TRUE(clock);
    EXPECT_TRUE(banner);
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(setup()["A"][0].first, "SATU");
}

}  // namespace
