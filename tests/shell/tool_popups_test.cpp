// The tool pop-ups: the tree, the list keys, nesting and the screen put back.
#include "menu_fixture.h"

namespace {

using namespace menutest;
namespace k = screen::key;

class Popup : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        shell::start_screen();
        screen::scr().put(12, 40, "something under the pop-ups", 0x1e);
        screen::scr().set_colour("w+/5");
        screen::scr().cursor(7, 9);
        screen::scr().cursor_shape(screen::CursorShape::Normal);
        // One snapshot per wait that went idle (the script holds a pause there).
        screen::scr().set_idle_hook([this](std::chrono::milliseconds) {
            auto c = cells();
            if (shots.empty() || shots.back().cells != c) shots.push_back({plain_dump(), c});
            return 0;
        });
    }
    void record(const std::string& name) {
        shell::register_action(name, [this, name](const shell::ActionArgs& a) {
            std::string s = name;
            for (const auto& x : a) s += " " + shell::show_arg(x);
            calls.push_back(s);
            auto& sc = screen::scr();
            sc.fill(0, 0, 24, 79, '#', 0x4e);  // an action draws all over the screen
            sc.set_colour("gr+/r");
            sc.cursor(20, 70);
        });
    }
    screen::Attr at(std::size_t shot, int r, int c) const { return shots[shot].cells[static_cast<std::size_t>(r * 80 + c)].attr; }

    struct Shot {
        std::string dump;
        std::vector<screen::Cell> cells;
    };
    std::vector<Shot> shots;
    std::vector<std::string> calls;
};

TEST(ToolTree, FramesHoldTheirPrompts) {
    const auto& menus = shell::tool_menus();
    ASSERT_EQ(menus.size(), 11u);
    std::vector<std::string> names;
    for (const auto& m : menus) {
        names.push_back(m.name);
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.actions.size(), m.prompts.size());
        EXPECT_EQ(static_cast<int>(m.prompts.size()), m.bottom - m.top - 1);  // one row each, no scrolling
        for (const auto& p : m.prompts) {
            if (p == "Omset CrossDoc") continue;
            EXPECT_LE(static_cast<int>(p.size()), m.right - m.left - 1) << p;
        }
        EXPECT_TRUE(m.selectable.empty());
        EXPECT_TRUE(m.help.empty());
        for (const auto& a : m.actions) EXPECT_FALSE(a.right.given());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"TESTPOP", "FTITIP", "FLUNAS", "FBALIK", "FCABANG", "FRETUR", "FREVISI",
                                               "FCROSS", "FRCHS", "DOBEL", "POTONG"}));
    const auto* tools = shell::tool_menu("TESTPOP");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(std::make_tuple(tools->top, tools->left, tools->bottom, tools->right, tools->colour),
              std::make_tuple(6, 3, 21, 29, std::string("W+/n")));
    // Every pop-up of the tools list is opened from it, and the rest are entry routines.
    std::vector<std::string> opened;
    for (const auto& a : tools->actions)
        if (shell::tool_menu(a.name)) opened.push_back(a.name);
    EXPECT_EQ(opened, std::vector<std::string>(names.begin() + 1, names.end()));
    const auto* frchs = shell::tool_menu("FRCHS");
    ASSERT_NE(frchs, nullptr);
    EXPECT_EQ(frchs->actions[1].name, "FRCHS1");
    EXPECT_EQ(frchs->actions[1].args, (shell::ActionArgs{shell::arg_text("FGOOD")}));
    EXPECT_EQ(shell::tool_menu("FTITIP")->actions[3].args, (shell::ActionArgs{shell::arg_number(1)}));
    EXPECT_EQ(shell::tool_menu("POTONG")->prompts[0], "Input BPT     ");
    EXPECT_EQ(shell::tool_menu("FCABANG")->colour, "gr+/b");
}

TEST(ToolTree, HotCharacters) {
    struct Case {
        std::vector<std::string> prompts;
        std::string hot;
    };
    const std::vector<Case> cases{
        {shell::tool_menu("TESTPOP")->prompts, "TPKBREDOMZNUHG"},
        {shell::tool_menu("FTITIP")->prompts, "ITCeHam"},
        {shell::tool_menu("FRETUR")->prompts, "IHma"},
        {{"  Input", "1 Cetak", "12"}, "I12"},
        {{"AB", "ab", "a"}, std::string("Ab") + '\0'},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::popup_hot_chars(c.prompts), c.hot) << c.prompts.front();
}

TEST_F(Popup, NestedPopUpsPutTheScreenBackExactly) {
    const auto before = cells();
    const std::string colour = screen::scr().colour();
    pause();                                 // 0: tools open
    keys({k::Down, k::Down});
    pause();                                 // 1: "KIRIM JURNAL BALIK" highlighted
    keys({k::Enter});
    pause();                                 // 2: reverse journals open on top
    keys({k::Esc});
    pause();                                 // 3: back in the tools pop-up
    keys({k::Esc});
    shell::TESTPOP();

    EXPECT_EQ(cells(), before);
    EXPECT_EQ(screen::scr().colour(), colour);
    EXPECT_EQ(screen::scr().cursor_row(), 7);
    EXPECT_EQ(screen::scr().cursor_col(), 9);
    EXPECT_EQ(screen::scr().cursor_shape(), screen::CursorShape::Normal);
    EXPECT_EQ(shell::setting_depth(), 0u);
    EXPECT_FALSE(vs.term->exhausted());

    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[3].cells, shots[1].cells);  // Esc in the nested one: the tools exactly as before
    EXPECT_EQ(line_of(shots[0].dump, 6).substr(3, 27), "+-------------------------+");
    EXPECT_EQ(line_of(shots[0].dump, 7).substr(3, 27), "|TITIPAN PENAGIHAN        |");
    EXPECT_EQ(line_of(shots[0].dump, 20).substr(3, 27), "|POTONGAN PIUTANG         |");
    EXPECT_EQ(line_of(shots[0].dump, 21).substr(3, 27), "+-------------------------+");
    EXPECT_EQ(at(0, 7, 4), 0x70);                 // current entry in the enhanced colour
    EXPECT_EQ(at(0, 8, 4), attr_of("W+/n"));
    EXPECT_EQ(at(0, 6, 3), attr_of("W+/n"));      // frame in the pop-up's colour
    EXPECT_EQ(at(1, 9, 4), 0x70);
    EXPECT_EQ(at(1, 7, 4), attr_of("W+/n"));
    // The nested pop-up over the tools, which stay visible around it.
    EXPECT_EQ(line_of(shots[2].dump, 9).substr(3, 40), "|KIRIM JURNAL BALIK       |+-----------+");
    EXPECT_EQ(line_of(shots[2].dump, 10).substr(3, 40), "|BG U/ CABANG LAIN        ||Input      |");
    EXPECT_EQ(line_of(shots[2].dump, 13).substr(3, 40), "|DATA CROSS DOC           ||Import Data|");
    EXPECT_EQ(line_of(shots[2].dump, 14).substr(3, 40), "|OMZET NETTO (D)          |+-----------+");
    EXPECT_EQ(at(2, 10, 31), 0x70);
    EXPECT_EQ(at(2, 11, 31), attr_of("w+/b"));
    EXPECT_EQ(at(2, 9, 4), 0x70);  // the tools' own highlight stays under it
}

TEST_F(Popup, AfterAnActionTheSamePopUpAndEntryAreBack) {
    record("OMZCAB");
    keys({k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down});
    pause();                                 // 0: "OMZET NETTO (CB)" highlighted
    keys({k::Enter});
    pause();                                 // 1: after the action
    keys({k::Enter, k::Esc});
    const auto before = cells();
    shell::TESTPOP();
    EXPECT_EQ(calls, (std::vector<std::string>{"OMZCAB", "OMZCAB"}));
    ASSERT_EQ(shots.size(), 1u);             // the screen after the action is the one before it
    EXPECT_EQ(at(0, 15, 4), 0x70);
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(screen::scr().colour(), "w+/5");
}

TEST_F(Popup, HotCharactersJumpOnlyToPromptsBeginningWithThem) {
    for (const char* n : {"T1", "T5", "T31", "T3", "T4"}) record(n);
    keys({'H', k::Enter});    // "Hapus titipan"
    keys({'H', k::Enter});    // "Hapus Tampungan"
    keys({'i', k::Enter});    // not a hot character: stays
    keys({'e', k::Enter});    // hot character of "Cetak Tampungan", but no prompt begins with it
    keys({'h', k::Enter});    // not a hot character
    keys({'H', k::Enter});    // wraps to "Hapus titipan"
    keys({'T', k::Enter});    // "Tampung"
    keys({'I', k::Enter});    // "Import Data": the next entry after the current one
    keys({'I', k::Enter});    // wraps to "Input"
    keys({k::Esc});
    shell::FTITIP();
    EXPECT_EQ(calls, (std::vector<std::string>{"T31", "T3", "T3", "T3", "T3", "T31", "T5", "T4", "T1"}));
}

TEST_F(Popup, JumpsCompareTheExactCase) {
    for (const char* n : {"A", "B", "C"}) record(n);
    // Hot characters I, h, a: "h" goes to "hapus" only, never to "Hapus"; "H" is not one.
    keys({'h', k::Enter, 'h', k::Enter, 'H', k::Enter, k::Down, 'h', k::Enter, k::Esc});
    shell::POPUP(3, 3, 7, 20, {"Input", "hapus", "Hapus"}, {}, {{"A", {}, {}}, {"B", {}, {}}, {"C", {}, {}}}, {});
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "B", "B", "B"}));
}

TEST_F(Popup, EdgesSoundATone) {
    record("J1");
    record("J4");
    keys({k::Up, k::Enter, k::End, k::Down, k::Enter, k::Home, k::Enter, k::Esc});
    shell::FBALIK();
    EXPECT_EQ(calls, (std::vector<std::string>{"J1", "J4", "J1"}));
    EXPECT_EQ(vs.term->tones(), (std::vector<int>{60, 60}));
}

// "Omset CrossDoc", the longest prompt, shows whole inside its frame.
TEST_F(Popup, LongestPromptShowsWholeInItsFrame) {
    keys({k::End});
    pause();
    keys({k::Esc});
    shell::FCROSS();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(line_of(shots[0].dump, 14).substr(30, 16), "|Omset CrossDoc|");
}

TEST_F(Popup, EscLeftAndRightLeave) {
    for (int key : {k::Esc, k::Left, k::Right}) {
        const auto before = cells();
        keys({k::Down, key});
        shell::FCROSS();
        EXPECT_EQ(cells(), before) << key;
        EXPECT_TRUE(vs.term->script_empty());
        EXPECT_FALSE(vs.term->exhausted());
    }
}

TEST_F(Popup, HelpLinesAndEntriesThatCannotBeChosen) {
    record("A");
    record("C");
    keys({k::Down});
    pause();                                 // 0: "Tiga" (the second cannot be chosen)
    keys({k::Enter, k::Up});
    pause();                                 // 1: back on "Satu"
    keys({k::Enter, k::Esc});
    const auto before = cells();
    shell::POPUP(5, 10, 9, 30, {"Satu", "Dua", "Tiga"}, {true, false, true},
                 {{"A", {}, {}}, {"B", {}, {}}, {"C", {}, {}}}, {"help satu", "help dua", "help tiga"});
    EXPECT_EQ(calls, (std::vector<std::string>{"C", "A"}));
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(line_of(shots[0].dump, 24), std::string(36, ' ') + "help tiga");
    EXPECT_EQ(line_of(shots[1].dump, 24), std::string(36, ' ') + "help satu");
    // Default colour "W+/N, N/W,,, W/N": current N/W, others W+/N, not selectable W/N.
    EXPECT_EQ(at(1, 6, 11), 0x70);
    EXPECT_EQ(at(1, 7, 11), 0x07);
    EXPECT_EQ(at(1, 8, 11), 0x0f);
    EXPECT_EQ(at(1, 24, 36), 0x0f);
    EXPECT_EQ(cells(), before);
}

TEST_F(Popup, UnregisteredEntrySaysNotAvailableWithoutARightCheck) {
    int checks = 0;
    shell::set_right_check([&](const std::string&, const std::string&) {
        ++checks;
        return false;
    });
    for (int i = 0; i < 11; ++i) keys({k::Down});  // "BUAT JURNAL POP"
    keys({k::Enter});
    pause();                                       // the message waits for a key
    keys({' '});
    pause();                                       // the pop-up again
    keys({k::Esc});
    shell::TESTPOP();
    EXPECT_EQ(checks, 0);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(line_of(shots[0].dump, 24).substr(26), "Fungsi ini belum tersedia...");
    EXPECT_EQ(at(1, 18, 4), 0x70);
}

TEST_F(MenuTest, ScreenStatesNest) {
    auto& s = screen::scr();
    s.put(0, 0, "first", 0x1f);
    s.set_colour("w/b");
    s.cursor(3, 4);
    const auto first = cells();
    shell::SAVESETTING();
    s.put(0, 0, "second", 0x2f);
    s.set_colour("gr+/r");
    s.cursor(5, 6);
    s.cursor_shape(screen::CursorShape::Hidden);
    const auto second = cells();
    shell::SAVESETTING();
    s.clear(0x44);
    EXPECT_EQ(shell::setting_depth(), 2u);
    shell::RESTSETTING();
    EXPECT_EQ(cells(), second);
    EXPECT_EQ(s.colour(), "gr+/r");
    EXPECT_EQ(s.cursor_shape(), screen::CursorShape::Hidden);
    shell::RESTSETTING();
    EXPECT_EQ(cells(), first);
    EXPECT_EQ(s.colour(), "w/b");
    EXPECT_EQ(s.cursor_row(), 3);
    EXPECT_EQ(s.cursor_col(), 4);
    shell::RESTSETTING();  // nothing left: no change
    EXPECT_EQ(cells(), first);
    EXPECT_EQ(shell::setting_depth(), 0u);
}

}  // namespace
