// The main menu: the tree, the pad bar and pull-downs, the registry and the main loop.
#include <map>
#include <set>
#include <tuple>

#include "menu_fixture.h"
#include "storage/error.h"

namespace {

using namespace menutest;
using shell::SubmnResult;
namespace k = screen::key;

class PullDown : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        shell::start_screen();
        main = screen::scr().save_all();
    }
    SubmnResult pull(int highlight = 1) {
        auto& e = shell::menu_engine();
        const auto& pad = shell::main_menu()[static_cast<std::size_t>(e.pad - 1)];
        std::vector<std::vector<std::string>> items;
        for (const auto& i : pad.items) items.push_back(i.prompts);
        return shell::SUBMN(items, pad.caption, 3, 5 + e.offsets[static_cast<std::size_t>(e.pad - 1)], "w+/g",
                            "6+/g", "3+/gr+", "7+/gr+", highlight, 4, main, pad.hot, "ILPM");
    }
    screen::Region main;
};

// ---- The tree ----------------------------------------------------------------------

TEST(MenuTree, HasEveryRowOfTheTable) {
    const auto& menu = shell::main_menu();
    ASSERT_EQ(menu.size(), 4u);
    std::vector<std::string> captions, expected{" Input ", " Laporan ", " Proses ", " Maintenance "};
    std::string hot;
    for (const auto& p : menu) {
        captions.push_back(p.caption);
        hot += p.hot;
    }
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(hot, "ILPM");

    // One row per plain item and one per sub-menu entry.
    std::vector<int> rows;
    std::vector<int> items;
    int total = 0;
    for (const auto& p : menu) {
        int n = 0;
        for (const auto& i : p.items) {
            if (i.is_sub())
                EXPECT_EQ(i.actions.size(), i.prompts.size() - 1) << i.prompts.front();
            else
                EXPECT_EQ(i.actions.size(), 1u) << i.prompts.front();
            n += static_cast<int>(i.actions.size());
        }
        rows.push_back(n);
        items.push_back(static_cast<int>(p.items.size()));
        total += n;
    }
    EXPECT_EQ(total, 118);
    EXPECT_EQ(rows, (std::vector<int>{28, 66, 15, 9}));
    EXPECT_EQ(items, (std::vector<int>{8, 16, 9, 9}));
}

TEST(MenuTree, ActionsAreUniqueByNameAndArguments) {
    std::set<std::string> seen;
    auto key = [](const shell::Action& a) {
        std::string s = a.name + "(";
        for (const auto& arg : a.args) s += shell::show_arg(arg) + ",";
        return s + ")";
    };
    for (const auto& p : shell::main_menu())
        for (const auto& i : p.items)
            for (const auto& a : i.actions) EXPECT_TRUE(seen.insert(key(a)).second) << key(a);
    for (const auto& m : shell::tool_menus())
        for (const auto& a : m.actions) EXPECT_TRUE(seen.insert(key(a)).second) << key(a);
    EXPECT_EQ(seen.size(), 118u + 14u + 7u + 5u + 4u + 9u + 4u + 3u + 5u + 4u + 2u + 12u);
}

TEST(MenuTree, SampledEntriesCarryTheirArgumentsAndRights) {
    struct Case {
        int pad;
        std::string item, prompt, name, args;
        shell::Right right;
    };
    const std::vector<Case> cases{
        {1, "Pendataan Piutang", "", "PT1", "", {"EDP", "7"}},
        {1, "PELUNASAN", "Data Cash", "GIROB", "\"CS\"", {}},
        {1, "PELUNASAN", "Isi Tg Cair2", "ITC2", "", {"\\ACC", "4"}},
        {1, "PELUNASAN", "TT dari Excell", "IMPORTT", "", {"\\EDP", "4"}},
        {1, "TOOLS", "", "TESTPOP", "", {}},
        {1, "KWITANSI", "cetak2", "KW22", "", {}},
        {2, "Daftar Pelunasan", "By Tg. Input", "PL3", "2", {"L", "4"}},
        {2, "REKAP", "Potongan/Sales (U)", "PL8", ".F.", {"L", "4"}},
        {2, "GIRO", "Kartu Retur", "KGR", "\"RETR\"", {"L", "2"}},
        {2, "GIRO", "Giro cair", "LGR", ".T.", {}},
        {2, "Target Piutang", "Realisasi", "PL7T", "", {"L", "8"}},
        {2, "Rekap Piutang & bayar/Sales", "", "RHP3BS", "", {}},
        {2, "Perbandingan", "Laporan P10", "P10", "", {"I", "3"}},
        {3, "Sistem Terkunci", "Group Relasi", "GOVER", "", {"AAO", "4"}},
        {3, "Audit Giro", "", "AGR_", "\"GIRO\"", {}},
        {4, "Password", "", "PASS", "MNIK MLEVEL MKODEP", {}},
        {4, "Tabel Setup", "", "STK1E", "", {"\\EDP", "8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item + " / " + c.prompt);
        const shell::Action* found = nullptr;
        for (const auto& i : shell::main_menu()[static_cast<std::size_t>(c.pad - 1)].items) {
            if (i.prompts.front() != c.item) continue;
            if (c.prompt.empty()) {
                ASSERT_FALSE(i.is_sub());
                found = &i.actions.front();
            } else {
                for (std::size_t j = 1; j < i.prompts.size(); ++j)
                    if (i.prompts[j] == c.prompt) found = &i.actions[j - 1];
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name, c.name);
        std::string args;
        for (const auto& a : found->args) args += (args.empty() ? "" : " ") + shell::show_arg(a);
        EXPECT_EQ(args, c.args);
        EXPECT_EQ(found->right, c.right);
    }
}

// ---- Hot letters ---------------------------------------------------------------------

TEST(HotLetters, ItemsAndEntries) {
    struct Case {
        std::vector<std::string> prompts;
        std::string items, entries;
    };
    const std::vector<Case> cases{
        // Items compare upper case and keep the prompt's own case; entries compare exact case.
        {{"Input Data", "Cetak Kwitansi", "Hapus Data", "kwitansi2", "cetak2"}, "ICHke", "ICHkc"},
        {{"Setup", "Receck", "Ganti Directory", "Password", "Cek Giro", "set print", "Copy Data", "Tabel Setup",
          "Relasi Aktif"},
         "SRGPCeoTl", "SRGPCsoTe"},
        // Digits, blanks and signs are never hot; a prompt without a new letter gets none.
        {{"(1) abc", "A-1", "aA", "Abc"}, "a  b", "aA b"},
        {{"Saldo (3)", "Saldo by Tipe", "Saldo (R)"}, "Sal", "Sal"},
        {{"Approval", "Cetak", "Impor"}, "ACI", "ACI"},
        {{"X", "x", "X"}, "X  ", "Xx "},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<std::string>> items;
        for (const auto& p : c.prompts) items.push_back({p});
        EXPECT_EQ(shell::item_hot_letters(items), c.items) << c.prompts.front();
        EXPECT_EQ(shell::entry_hot_letters(c.prompts), c.entries) << c.prompts.front();
    }
    // A sub-menu item takes its letter from the caption.
    EXPECT_EQ(shell::item_hot_letters({{"Kartu Piutang", "per relasi"}, {"KWITANSI", "x"}}), "KW");
    EXPECT_EQ(shell::HURUF('L', "ILPM"), 2);
    EXPECT_EQ(shell::HURUF('X', "ILPM"), 0);
}

TEST_F(MenuTest, PadBarOffsetsAndHotLetters) {
    shell::start_screen();
    EXPECT_EQ(shell::menu_engine().offsets, (std::vector<int>{0, 12, 26, 39}));
    EXPECT_EQ(plain_row(2), "|    Input       Laporan       Proses       Maintenance                        |");
    const screen::Attr bar = attr_of("w+/bg"), hot = attr_of("6+/bg");
    EXPECT_EQ(screen::scr().at(2, 5).attr, hot);   // I
    EXPECT_EQ(screen::scr().at(2, 6).attr, bar);
    EXPECT_EQ(screen::scr().at(2, 17).attr, hot);  // L
    EXPECT_EQ(screen::scr().at(2, 31).attr, hot);  // P
    EXPECT_EQ(screen::scr().at(2, 44).attr, hot);  // M
    // Sunken frames: top and left dark, bottom and right light; row 0 in the header colour.
    EXPECT_EQ(screen::scr().at(1, 0).attr, attr_of("n/bg"));
    EXPECT_EQ(screen::scr().at(1, 79).attr, attr_of("n/bg"));
    EXPECT_EQ(screen::scr().at(2, 0).attr, attr_of("n/bg"));
    EXPECT_EQ(screen::scr().at(2, 79).attr, attr_of("w/bg"));
    EXPECT_EQ(screen::scr().at(3, 0).attr, attr_of("w/bg"));
    EXPECT_EQ(screen::scr().at(22, 40).attr, attr_of("w/bg"));
    EXPECT_EQ(screen::scr().at(0, 40).attr, attr_of("w+/b"));
    EXPECT_EQ(screen::scr().at(10, 40).attr, attr_of("n/bg"));
    EXPECT_EQ(screen::scr().cursor_shape(), screen::CursorShape::Hidden);
    EXPECT_EQ(data::g().MKODEP, std::string(50, ' '));
}

// ---- Pull-down navigation ----------------------------------------------------------

TEST_F(PullDown, AltKeysSelectPads) {
    struct Case {
        int from;
        int key;
        int pad;
    };
    const std::vector<Case> cases{
        {1, k::AltL, 2}, {2, k::AltP, 3}, {3, k::AltM, 4}, {4, k::AltI, 1}, {1, k::AltT, 4}, {2, k::AltI, 1},
    };
    for (const auto& c : cases) {
        shell::menu_engine().pad = c.from;
        keys({c.key});
        EXPECT_EQ(pull(), (SubmnResult{0, 0, false})) << c.key;
        EXPECT_EQ(shell::menu_engine().pad, c.pad) << c.key;
        EXPECT_FALSE(shell::menu_engine().sub_level);
    }
    // Alt with another letter does nothing; the screen under the menu comes back on a switch.
    shell::menu_engine().pad = 1;
    keys({k::AltX, k::AltQ, k::AltL});
    EXPECT_EQ(pull(), (SubmnResult{0, 0, false}));
    EXPECT_EQ(shell::menu_engine().pad, 2);
    EXPECT_EQ(cells(), main.cells);
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(PullDown, LeftAndRightWrapAroundThePads) {
    struct Case {
        int from, key, pad;
    };
    for (const auto& c : std::vector<Case>{{1, k::Left, 4}, {4, k::Right, 1}, {2, k::Right, 3}, {3, k::Left, 2}}) {
        shell::menu_engine().pad = c.from;
        keys({c.key});
        EXPECT_EQ(pull(), (SubmnResult{0, 0, false}));
        EXPECT_EQ(shell::menu_engine().pad, c.pad);
    }
}

TEST_F(PullDown, ItemsWrapBothWays) {
    shell::menu_engine().pad = 4;  // nine plain items
    keys({k::Up, k::Enter});
    EXPECT_EQ(pull(1), (SubmnResult{9, 9, false}));
    keys({k::Down, k::Enter});
    EXPECT_EQ(pull(9), (SubmnResult{1, 1, false}));
    keys({k::Down, k::Down, k::Up, k::Enter});
    EXPECT_EQ(pull(1), (SubmnResult{2, 2, false}));
    // A highlight out of range starts on the first item.
    keys({k::Enter});
    EXPECT_EQ(pull(0), (SubmnResult{1, 1, false}));
}

TEST_F(PullDown, SubMenuEntriesWrapBothWaysAndStayOpen) {
    // PELUNASAN: the third item of Input, fifteen entries.
    keys({k::Down, k::Down, k::Enter, k::Up, k::Enter});
    EXPECT_EQ(pull(1), (SubmnResult{3, 15, false}));
    EXPECT_TRUE(shell::menu_engine().sub_level);
    // The next call opens the same sub-menu on the same entry.
    keys({k::Enter});
    EXPECT_EQ(pull(3), (SubmnResult{3, 15, false}));
    keys({k::Down, k::Enter});
    EXPECT_EQ(pull(3), (SubmnResult{3, 1, false}));
    keys({k::Down, k::Down, k::Enter});
    EXPECT_EQ(pull(3), (SubmnResult{3, 3, false}));
}

TEST_F(PullDown, EscLeavesTheSubMenuForTheItemList) {
    keys({k::Down, k::Down, k::Enter, k::Down, k::Esc, k::Down, k::Enter});
    EXPECT_EQ(pull(1), (SubmnResult{4, 4, false}));  // "Cetak Surat Jalan"
    EXPECT_FALSE(shell::menu_engine().sub_level);
    // Left and Right are ignored inside a sub-menu.
    keys({k::Down, k::Down, k::Enter, k::Right, k::Left, k::Enter});
    EXPECT_EQ(pull(1), (SubmnResult{3, 1, false}));
    EXPECT_EQ(shell::menu_engine().pad, 1);
}

TEST_F(PullDown, HotLettersInEitherCase) {
    struct Case {
        int pad;
        std::vector<int> keys;
        SubmnResult result;
    };
    const std::vector<Case> cases{
        {2, {'b'}, {16, 16, false}},                  // "Rekap Piutang & bayar/Sales": hot letter b
        {2, {'B'}, {16, 16, false}},
        {1, {'k', k::Enter}, {8, 1, false}},          // KWITANSI opens on its first entry
        {1, {'k', 'K'}, {8, 4, false}},               // "kwitansi2" (hot k)
        {1, {'k', 'h'}, {8, 3, false}},               // "Hapus Data"
        {1, {'k', 'c'}, {8, 2, false}},               // c: "Cetak Kwitansi" comes before "cetak2"
        {1, {'j'}, {2, 2, false}},                    // "Jurnal Balik"
        {1, {'z', '1', 'e', 'a'}, {3, 8, false}},     // no z, no digits; PELUNASAN (E), "Data Cash" (a)
        {4, {'E'}, {6, 6, false}},                    // "set print"
    };
    for (const auto& c : cases) {
        shell::menu_start();
        shell::menu_engine().pad = c.pad;
        keys(c.keys);
        EXPECT_EQ(pull(), c.result) << c.keys.front();
    }
}

TEST_F(PullDown, ExitQuestionOnlyYesEnds) {
    capture_when_idle();
    keys({k::Esc});
    pause();
    keys({'n', k::Esc, 't', k::Esc});
    pause();
    keys({'y'});
    EXPECT_EQ(pull(), (SubmnResult{0, 0, true}));
    EXPECT_EQ(idle_row24, std::string(20, ' ') + "Yakin akan keluar dari program ini (Y/T)" + std::string(20, ' '));
    EXPECT_EQ(idle_cells[24 * 80 + 20].attr, attr_of("w*+/R"));
    keys({k::Esc, 'Y'});
    EXPECT_EQ(pull(), (SubmnResult{0, 0, true}));
    // Esc in a sub-menu only goes back to the items.
    keys({k::Down, k::Down, k::Enter, k::Esc, k::Enter, k::Enter});
    EXPECT_EQ(pull(), (SubmnResult{3, 1, false}));
}

TEST_F(PullDown, ClockIsRefreshedWhileWaiting) {
    capture_when_idle();
    pause();
    keys({k::AltL});
    pull();
    EXPECT_EQ(idle_dump.substr(71, 8), "12:34:56");
    vs.term->push_pause(std::chrono::milliseconds(2500));
    keys({k::AltL});
    pull();
    EXPECT_EQ(idle_dump.substr(71, 8), "12:34:58");  // redrawn after each idle second
}

// The pull-down of Input with the sub-menu of DATA TAGIHAN open on its second entry.
TEST_F(PullDown, GoldenPullDownWithSubMenu) {
    data::g().STP[1] = "PT. CONTOH SEJAHTERA";
    data::g().STP[2] = "Jl. Merdeka 1";
    data::g().STP[3] = "Surabaya";
    data::g().STP[4] = "Telp. 031-555";
    shell::start_screen();
    main = screen::scr().save_all();
    capture_when_idle();
    keys({'d', k::Down});
    pause();
    keys({k::AltL});
    pull();
    const std::string golden =
        "                                                                       12:34:56\n"
        "+------------------------------------------------------------------------------+\n"
        "|    Input       Laporan       Proses       Maintenance                        |\n"
        "+------------------------------------------------------------------------------+\n"
        "    +---------------------+\n"
        "    | Pendataan Piutang   |\n"
        "    | Jurnal Balik        |\n"
        "    | PELUNASAN           |\n"
        "    | Cetak Surat Jalan   |\n"
        "    | Browse Data Piutang |\n"
        "    | TOOLS               |+--------------+\n"
        "    | DATA TAGIHAN        || Input Data   |\n"
        "    | KWITANSI            || Cetak Data   |\n"
        "    +---------------------+| Cetak Global |\n"
        "                           +--------------+\n"
        "\n"
        "\n"
        "\n"
        "+------------------------------------------------------------------------------+\n"
        "|                             PT. CONTOH SEJAHTERA                             |\n"
        "|                            Jl. Merdeka 1 Surabaya                            |\n"
        "|                                 Telp. 031-555                                |\n"
        "+------------------------------------------------------------------------------+\n"
        "\n"
        "\n";
    EXPECT_EQ(idle_dump, golden) << idle_dump;

    auto at = [&](int r, int c) { return idle_cells[static_cast<std::size_t>(r * 80 + c)].attr; };
    EXPECT_EQ(at(2, 4), attr_of("3+/gr+"));      // the pad's caption, highlighted
    EXPECT_EQ(at(2, 5), attr_of("7+/gr+"));      // its hot letter
    EXPECT_EQ(at(2, 17), attr_of("6+/bg"));      // the other pads as drawn by the bar
    EXPECT_EQ(at(4, 4), attr_of("g+/g"));        // raised frame: light top and left
    EXPECT_EQ(at(4, 26), attr_of("g+/g"));
    EXPECT_EQ(at(13, 26), attr_of("n/g"));       // dark right and bottom
    EXPECT_EQ(at(5, 7), attr_of("w+/g"));        // "Pendataan Piutang"
    EXPECT_EQ(at(5, 6), attr_of("6+/g"));        // its P
    EXPECT_EQ(at(11, 7), attr_of("3+/gr+"));     // DATA TAGIHAN, highlighted
    EXPECT_EQ(at(11, 6), attr_of("7+/gr+"));
    EXPECT_EQ(at(12, 30), attr_of("3+/gr+"));    // "Cetak Data", highlighted
    EXPECT_EQ(at(12, 29), attr_of("7+/gr+"));    // its C
    EXPECT_EQ(at(11, 29), attr_of("6+/g"));      // I of "Input Data"
    EXPECT_EQ(at(13, 30), attr_of("6+/g"));      // e of "Cetak Global"
    EXPECT_EQ(at(13, 29), attr_of("w+/g"));
    EXPECT_EQ(at(15, 28), screen::kShadowAttr);  // shadow under the sub-menu
    EXPECT_EQ(at(11, 43), screen::kShadowAttr);  // and right of it
    EXPECT_EQ(at(14, 27), attr_of("w+/g"));      // the item window's shadow column is covered
}

TEST_F(PullDown, SubMenuPreviewIsDarkAtTheItemLevel) {
    capture_when_idle();
    keys({k::Down, k::Down});
    pause();
    keys({k::AltL});
    pull();
    // PELUNASAN highlighted: its sub-menu is drawn in dark grey, characters kept.
    EXPECT_EQ(line_of(idle_dump, 7).substr(27, 21), "| Realisasi Pelunasan");
    for (int r = 6; r <= 22; ++r)
        for (int c = 27; c <= 60; ++c) EXPECT_EQ(idle_cells[static_cast<std::size_t>(r * 80 + c)].attr, screen::kShadowAttr);
}

// ---- The registry ----------------------------------------------------------------------

TEST_F(MenuTest, UnregisteredActionChecksTheRightThenSaysNotAvailable) {
    std::vector<std::pair<std::string, std::string>> checks;
    bool allow = true;
    shell::set_right_check([&](const std::string& code, const std::string& level) {
        checks.emplace_back(code, level);
        return allow;
    });
    capture_when_idle();
    shell::Action pt1{"PT1", {}, {"EDP", "7"}};
    const std::string before = plain_row(24);
    pause();
    keys({' '});
    shell::run_action(pt1);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0], (std::pair<std::string, std::string>{"EDP", "7"}));
    EXPECT_EQ(idle_row24.substr(26, 28), "Fungsi ini belum tersedia...");
    EXPECT_EQ(plain_row(24), before);  // the message row is put back

    // Refused: no message and no key taken.
    allow = false;
    idle_row24.clear();
    keys({'x'});
    shell::run_action(pt1);
    EXPECT_EQ(checks.size(), 2u);
    EXPECT_FALSE(vs.term->script_empty());
    vs.term->read_key(std::chrono::milliseconds(0));

    // An entry without a right is not checked.
    pause();
    keys({' '});
    shell::run_action({"LN", {}, {}});
    EXPECT_EQ(checks.size(), 2u);
    EXPECT_EQ(idle_row24.substr(26, 28), "Fungsi ini belum tersedia...");

    // Once registered, the routine runs instead, with its arguments and the run variables.
    std::vector<shell::ActionArgs> calls;
    shell::register_action("PASS", [&](const shell::ActionArgs& a) { calls.push_back(a); });
    data::g().MNIK = "0000000042";
    data::g().MLEVEL = "9";
    shell::run_action(shell::main_menu()[3].items[3].actions[0]);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 3u);
    EXPECT_EQ(calls[0][0], shell::arg_text("0000000042"));
    EXPECT_EQ(calls[0][1], shell::arg_text("9"));
    EXPECT_EQ(calls[0][2], shell::arg_text(std::string(50, ' ')));
    EXPECT_EQ(checks.size(), 2u);
    EXPECT_TRUE(vs.term->script_empty());
}

// ---- The main loop ---------------------------------------------------------------------

class MainLoop : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        data::g().STP[13] = "\\\\server\\data\\MASTER" + std::string(30, ' ');
        data::g().ZTGPROSES = *storage::Date::from_ymd(2024, 2, 1);
        shell::start_screen();
        data::g().MNIK = "1234567890";
        data::g().MNAMAK = "BUDI SANTOSO        ";
        shell::set_close_tables([this] { ++closed; });
    }
    // Registers a routine that records its calls (and the screen when it ran).
    void record(const std::string& name) {
        shell::register_action(name, [this, name](const shell::ActionArgs& a) {
            std::string s = name;
            for (const auto& x : a) s += " " + shell::show_arg(x);
            calls.push_back(s);
            screens.push_back(cells());
            screen::scr().put(12, 0, "scribble from " + name, 0x4f);
        });
    }
    std::vector<std::string> calls;
    std::vector<std::vector<screen::Cell>> screens;
    int closed = 0;
};

TEST_F(MainLoop, HeaderAndUserFrame) {
    capture_when_idle();
    pause();
    keys({k::Esc, 'Y'});
    shell::MAINLOOP();
    EXPECT_EQ(idle_dump.substr(0, 30), "Bln Proses : PEBRUARI 2024    ");
    EXPECT_EQ(idle_dump.substr(37, 6), "MASTER");  // centred on column 40
    EXPECT_NE(idle_dump.find("Hari    : Jum'at"), std::string::npos);
    EXPECT_EQ(idle_dump.substr(idle_dump.find("Tanggal : "), 20), "Tanggal : 15-03-2024");
    EXPECT_NE(idle_dump.find("Nik     : 1234567890"), std::string::npos);
    EXPECT_NE(idle_dump.find("Nama    : BUDI SANTOSO"), std::string::npos);
    EXPECT_EQ(idle_cells[4 * 80 + 47].attr, attr_of("w/bg"));
    EXPECT_EQ(idle_cells[9 * 80 + 78].attr, attr_of("n/bg"));
    EXPECT_EQ(idle_cells[5 * 80 + 48].attr, attr_of("bg+/bg"));
}

TEST_F(MainLoop, MasterDirectoryEndingInBackslashShowsNothing) {
    data::g().STP[13] = "C:\\DATA\\";
    capture_when_idle();
    pause();
    keys({k::Esc, 'Y'});
    shell::MAINLOOP();
    EXPECT_EQ(idle_dump.substr(0, idle_dump.find('\n')).substr(0, 71),
              "Bln Proses : PEBRUARI 2024" + std::string(45, ' '));
}

TEST_F(MainLoop, YesEndsTheRunClosingTables) {
    keys({k::Esc, 'N', k::Esc, 'Y'});
    shell::MAINLOOP();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(plain_dump(), std::string(25, '\n'));
    EXPECT_EQ(screen::scr().cursor_row(), 0);
    EXPECT_EQ(screen::scr().cursor_col(), 0);
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(MainLoop, HighlightIsKeptAfterAnAction) {
    record("PT2");
    record("KW2");
    record("KW22");
    // A plain item: the pull-down comes back on it.
    keys({k::Down, k::Enter, k::Enter});
    // A sub-menu entry: the same sub-menu opens on the same entry.
    keys({'k', k::Down, k::Enter, k::Enter, k::Up, k::Up, k::Enter});
    keys({k::Esc, k::Esc, 'Y'});
    shell::MAINLOOP();
    EXPECT_EQ(calls, (std::vector<std::string>{"PT2", "PT2", "KW2", "KW2", "KW22"}));
    ASSERT_EQ(screens.size(), 5u);
    auto attr = [&](std::size_t call, int r, int c) { return screens[call][static_cast<std::size_t>(r * 80 + c)].attr; };
    EXPECT_EQ(attr(1, 6, 7), attr_of("3+/gr+"));   // "Jurnal Balik" still highlighted
    EXPECT_EQ(attr(3, 13, 30), attr_of("3+/gr+"));  // "Cetak Kwitansi" still highlighted
    // The main loop's colour and cursor while an action runs.
    EXPECT_EQ(closed, 1);
}

TEST_F(MainLoop, AltMFromASubMenuOfTheFirstPad) {
    record("ENVIRONMENT");
    record("LN");
    record("PT1");
    keys({k::Down, k::Down, k::Enter, k::Enter});  // PELUNASAN, "Realisasi Pelunasan"
    keys({k::AltM, k::Enter});                     // Maintenance opens on its first item
    keys({k::AltI, k::Enter});                     // back to Input: first item, item level
    keys({k::Esc, 'Y'});
    shell::MAINLOOP();
    EXPECT_EQ(calls, (std::vector<std::string>{"LN", "ENVIRONMENT", "PT1"}));
    EXPECT_EQ(shell::menu_engine().pad, 1);
}

TEST_F(MainLoop, UnregisteredEntryThroughTheMenu) {
    std::vector<std::string> checks;
    shell::set_right_check([&](const std::string& code, const std::string& level) {
        checks.push_back(code + "/" + level);
        return true;
    });
    capture_when_idle();
    keys({k::AltL, 'K', k::Enter});  // Laporan: "Kartu Piutang" > "per relasi"
    pause();
    keys({' ', k::Esc, k::Esc, 'Y'});
    shell::MAINLOOP();
    EXPECT_EQ(checks, (std::vector<std::string>{"L/4"}));
    EXPECT_NE(idle_row24.find("Fungsi ini belum tersedia..."), std::string::npos);
}

// A failure thrown out of an action (a damaged file no frame of it reported) is shown,
// whole in a box, with the tables closed; the menu comes back and the run goes on.
TEST_F(MainLoop, AFailureOutOfAnActionIsShownAndTheMenuComesBack) {
    int runs = 0;
    shell::register_action("PT2", [&](const shell::ActionArgs&) {
        if (++runs == 1)
            throw storage::Error(storage::ErrorKind::Corrupt,
                                 "File index rusak: PIUTANG3.NTX (halaman 1024: pohon terlalu dalam)");
    });
    capture_when_idle();
    keys({k::Down, k::Enter});
    pause();
    keys({' ', k::Enter, k::Esc, 'Y'});
    EXPECT_NO_THROW(shell::MAINLOOP());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(closed, 2);  // after the failure, and when the run ends
    EXPECT_NE(idle_row24.find("Proses dihentikan: File index rusak: PIUTANG3.NTX"), std::string::npos) << idle_row24;
    EXPECT_NE(idle_dump.find("terlalu dalam)"), std::string::npos);  // the end, in the box
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(MainLoop, ToolsOpenThePopUpAndComeBack) {
    record("OMZDIS");
    keys({'t', k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Enter, k::Esc});
    keys({k::Esc, 'Y'});
    shell::MAINLOOP();
    EXPECT_EQ(calls, (std::vector<std::string>{"OMZDIS"}));
    EXPECT_EQ(shell::setting_depth(), 0u);
}

}  // namespace
