/*
 * Holds a fixed table of tool pop-up menus, built once, each with a box position, a colour,
 * prompts and one action per prompt. Opening a menu runs POPUP, which saves cursor, colour and
 * screen on a shared stack, draws the frame and runs a pick list whose keys go to POPFCS. Enter
 * runs the chosen action between another save and restore, so nested pop-ups unwind in last-in,
 * first-out order. Hot characters, one per prompt, let a letter jump to the next entry starting
 * with it. popup_actions offers every menu under its own name as an action that opens it.
 */
#include "shell/tool_popups.h"

#include <algorithm>

#include "screen/box.h"
#include "screen/colour.h"
#include "screen/keys.h"
#include "screen/picklist.h"
#include "screen/screen.h"

namespace shell {

namespace {

using screen::scr;

// The third member of the Action is left empty.
Action call(std::string name, ActionArgs args = {}) { return Action{std::move(name), std::move(args), {}}; }
ActionArg txt(std::string s) { return arg_text(std::move(s)); }
ActionArg num(long n) { return arg_number(n); }

// In each menu the prompts and the actions pair up by position; every entry has as many of one as
// of the other. An empty selectable list makes all entries selectable, and an empty help list
// shows no help line. Some actions are the same name with different arguments, such as T2 with 0
// or 1. Several TESTPOP actions name menus of this table, which popup_actions offers under those
// names.
std::vector<PopupMenu> build_tools() {
    return {
        {"TESTPOP", 6, 3, 21, 29, "W+/n",
         {"TITIPAN PENAGIHAN", "PELUNASAN TITIP PENAGIHAN", "KIRIM JURNAL BALIK", "BG U/ CABANG LAIN",
          "RETUR U/ CABANG LAIN", "REVISI PIUTANG", "DATA CROSS DOC", "OMZET NETTO (D)", "OMZET NETTO (CB)",
          "OMZET /SALES (CB)", "PENGAJUAN FREE CASH", "BUAT JURNAL POP", "HAPUS DATA DOBEL", "POTONGAN PIUTANG"},
         {},
         {call("FTITIP"), call("FLUNAS"), call("FBALIK"), call("FCABANG"), call("FRETUR"), call("FREVISI"),
          call("FCROSS"), call("OMZDIS"), call("OMZCAB"), call("OSZCAB"), call("FRCHS"), call("TPOP"), call("DOBEL"),
          call("POTONG")},
         {}},
        {"FTITIP", 7, 30, 15, 55, "w+/b",
         {"Input", "Tampung", "Cetak Titipan", "Cetak Tampungan", "Hapus titipan", "Hapus Tampungan", "Import Data"},
         {},
         {call("T1"), call("T5"), call("T2", {num(0)}), call("T2", {num(1)}), call("T31"), call("T3"), call("T4")},
         {}},
        {"FLUNAS", 8, 30, 14, 52, "w+/b",
         {"Input", "Cetak", "Hapus", "Import Data", "Import dari Excel"},
         {},
         {call("P1"), call("P2"), call("P3"), call("P4"), call("P5")},
         {}},
        {"FBALIK", 9, 30, 14, 42, "w+/b",
         {"Input", "Cetak", "Hapus", "Import Data"},
         {},
         {call("J1"), call("J2"), call("J3"), call("J4")},
         {}},
        {"FCABANG", 10, 30, 20, 58, "gr+/b",
         {"Input", "Hapus", "Import Data", "Isi Relasi", "Daftar Giro u/ Cb lain1", "Daftar Giro u/ Cb lain2",
          "Daftar Giro u/ Cb lain3", "Daftar Retur u/ Cb lain", "Daftar Giro Kosong"},
         {},
         {call("BG1"), call("BG3"), call("BG4"), call("BG5"), call("CBLAIN22"), call("CBLAIN23"), call("CBLAIN21"),
          call("RTLAIN21"), call("CBLAIN24")},
         {}},
        {"FRETUR", 11, 30, 16, 44, "gr+/b",
         {"Input", "Hapus", "Import Data", "hapus darurat"},
         {},
         {call("RT1"), call("RT3"), call("RT4"), call("RT5")},
         {}},
        {"FREVISI", 12, 30, 16, 44, "gr+/b",
         {"Input", "Hapus", "Import Data"},
         {},
         {call("RV1"), call("RV3"), call("RV4")},
         {}},
        {"FCROSS", 9, 30, 15, 45, "w+/b",
         {"Expor Data", "Impor Data", "Hapus", "Cetak Data", "Omset CrossDoc"},
         {},
         {call("CD1"), call("CD2"), call("CD3"), call("CD4"), call("CD5")},
         {}},
        {"FRCHS", 16, 30, 21, 47, "w+/b",
         {"Input FreeCash", "Input FreeGoods", "Cetak Pengajuan", "Laporan"},
         {},
         {call("FRCHS1", {txt("FRCSH")}), call("FRCHS1", {txt("FGOOD")}), call("FRCHS2"), call("LAPFRCHS")},
         {}},
        {"DOBEL", 17, 30, 20, 44, "gr+/b",
         {"Giro", "Piutang"},
         {},
         {call("GRDBL"), call("PTDBL")},
         {}},
        {"POTONG", 10, 30, 23, 53, "gr+/b",
         {"Input BPT     ", "Cetak BPT     ", "Daftar BPT", "Draft Potongan", "Cetak Draft", "Daftar Draft Potongan",
          "Approval", "Realisasi", "Memo BPT", "Cetak Memo BPT", "Set Cetak BPT", "Set Cetak TT"},
         {},
         {call("BPT1"), call("BPT2"), call("BPT3"), call("IPOTDRAF"), call("CPOTDRAF"), call("DFDRAF"),
          call("APOTDRAF"), call("RPOTDRAF"), call("MEMBPT"), call("CMEMBPT"), call("BPT9"), call("BPT90")},
         {}},
    };
}

// One SAVESETTING snapshot: cursor place and shape, colour and the whole screen.
struct Setting {
    int row, col;
    screen::CursorShape shape;
    std::string colour;
    screen::Region cells;
};

// A function-local static, so every pop-up and every action shares one stack.
std::vector<Setting>& settings() {
    static std::vector<Setting> stack;
    return stack;
}

// The first non-blank character of a prompt, or '\0' for a blank prompt; it never equals a hot
// key.
char first_char(std::string_view prompt) {
    auto at = prompt.find_first_not_of(' ');
    return at == std::string_view::npos ? '\0' : prompt[at];
}

// Only ASCII a..z is raised, which is enough for the hot-character comparison.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// What the key handler of one pop-up needs.
struct PopContext {
    const std::vector<std::string>& prompts;
    const std::vector<Action>& actions;
    const std::vector<std::string>& help;
    std::string hot;
};

using List = screen::PickList;

// The key handler of the pop-up list: every key the list does not use itself, the moves
// past either end, and the idle calls.
List::Action POPFCS(const PopContext& p, List& list, List::Mode mode, int key, int item) {
    namespace k = screen::key;
    auto& s = scr();
    if (!p.help.empty()) {
        const std::size_t i = static_cast<std::size_t>(item);
        CENTER(0, 79, 24, i < p.help.size() ? p.help[i] : std::string());
    }
    switch (mode) {
        case List::Mode::HitTop:
        case List::Mode::HitBottom:
            s.tone(60, 1);
            return List::Action::Continue;
        case List::Mode::Exception:
            break;
        default:
            return List::Action::Continue;
    }
    // Left and Right close the pop-up as Esc does, leaving a submenu sideways.
    if (key == k::Esc || key == k::Left || key == k::Right) return List::Action::Abort;
    // The action runs between a save and a restore, so whatever it draws is undone, and Redraw
    // repaints the list.
    if (key == k::Enter) {
        SAVESETTING();
        if (static_cast<std::size_t>(item) < p.actions.size()) run_action(p.actions[static_cast<std::size_t>(item)]);
        RESTSETTING();
        return List::Action::Redraw;
    }
    // The key is compared with the case of the hot characters. In FTITIP these are I, T, C, e, H,
    // a, m. Pressing 'C' on item 0 jumps to "Cetak Titipan" and again to "Cetak Tampungan". 'e'
    // moves nothing, because no entry begins with 'e'. The search starts after the current item,
    // wraps around, and checks the current item last.
    if (key > 0 && key < 256 && p.hot.find(static_cast<char>(key)) != std::string::npos) {
        // The next entry beginning with that very character.
        const int n = list.size();
        // POPUP runs the list only with items, so n is at least 1 and the modulo is never by zero.
        for (int step = 1; step <= n; ++step) {
            const int i = (item + step) % n;
            if (list.item(i).selectable && first_char(list.item(i).text) == static_cast<char>(key)) {
                list.set_current(i);
                break;
            }
        }
    }
    return List::Action::Continue;
}

}  // namespace

// Built on the first call and shared afterwards.
const std::vector<PopupMenu>& tool_menus() {
    static const std::vector<PopupMenu> menus = build_tools();
    return menus;
}

// The first menu whose name matches exactly, case included, or nullptr.
const PopupMenu* tool_menu(std::string_view name) {
    for (const auto& m : tool_menus())
        if (m.name == name) return &m;
    return nullptr;
}

// For each prompt, the first character from its first non-blank one whose upper case is not yet
// taken. A prompt with none, including a blank one, gets '\0'. The result always has one character
// per prompt, so positions match items.
std::string popup_hot_chars(const std::vector<std::string>& prompts) {
    std::string hot;
    std::string seen;  // upper case of the hot characters so far
    for (const auto& p : prompts) {
        char chosen = '\0';
        const auto from = p.find_first_not_of(' ');
        if (from != std::string::npos) {
            for (std::size_t i = from; i < p.size(); ++i) {
                if (seen.find(upper(p[i])) == std::string::npos) {
                    chosen = p[i];
                    seen += upper(p[i]);
                    break;
                }
            }
        }
        hot += chosen;
    }
    return hot;
}

void SAVESETTING() {
    auto& s = scr();
    settings().push_back({s.cursor_row(), s.cursor_col(), s.cursor_shape(), s.colour(), s.save_all()});
}

// Nothing happens on an empty stack. The screen cells are restored before the colour and the
// cursor.
void RESTSETTING() {
    auto& stack = settings();
    if (stack.empty()) return;
    Setting st = std::move(stack.back());
    stack.pop_back();
    auto& s = scr();
    s.restore(st.cells);
    s.set_colour(st.colour);
    s.cursor(st.row, st.col);
    s.cursor_shape(st.shape);
}

// The number of saves not yet restored.
std::size_t setting_depth() { return settings().size(); }

// The line is filled with blanks to the full width, so older text is cleared, and the text is cut
// to the width. Width 80 with 20 characters puts it at 30; width 5 with 4 characters puts it at 0.
// A right edge before the left does nothing.
void CENTER(int left, int right, int row, std::string_view text) {
    const int width = right - left + 1;
    if (width <= 0) return;
    std::string line(static_cast<std::size_t>(width), ' ');
    const int n = std::min(static_cast<int>(text.size()), width);
    const int at = std::min(width / 2 - n / 2, width - n);
    line.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(n), text.substr(0, static_cast<std::size_t>(n)));
    scr().put(row, left, line);
}

// The colour is set before the frame, which is drawn in that colour's standard pair. Entries
// beyond a shorter selectable list are selectable. The list needs an inner area of at least one
// row and one column, and it starts on the first item.
void POPUP(int top, int left, int bottom, int right, const std::vector<std::string>& prompts,
           const std::vector<bool>& selectable, const std::vector<Action>& actions,
           const std::vector<std::string>& help, std::string_view colour) {
    auto& s = scr();
    SAVESETTING();
    s.cursor_shape(screen::CursorShape::Hidden);
    s.set_colour(colour);
    const PopContext ctx{prompts, actions, help, popup_hot_chars(prompts)};
    screen::draw_frame(top, left, bottom, right, s.colour_set().standard());
    std::vector<screen::PickItem> items;
    for (std::size_t i = 0; i < prompts.size(); ++i)
        items.push_back({prompts[i], selectable.empty() || i >= selectable.size() || selectable[i]});
    if (!items.empty() && bottom - top >= 2 && right - left >= 2) {
        List list(top + 1, left + 1, bottom - 1, right - 1, std::move(items), colour);
        list.wrap = false;
        // ctx is captured by reference, and it outlives list.run.
        list.on_key([&ctx](List& l, List::Mode mode, int key, int item, int) { return POPFCS(ctx, l, mode, key, item); });
        list.run(0);
    }
    RESTSETTING();
}

void run_popup(const PopupMenu& m) {
    POPUP(m.top, m.left, m.bottom, m.right, m.prompts, m.selectable, m.actions, m.help, m.colour);
}

namespace {
// An unknown name opens nothing.
void open(std::string_view name) {
    if (const PopupMenu* m = tool_menu(name)) run_popup(*m);
}
}  // namespace

void TESTPOP() { open("TESTPOP"); }
void FTITIP() { open("FTITIP"); }
void FLUNAS() { open("FLUNAS"); }
void FBALIK() { open("FBALIK"); }
void FCABANG() { open("FCABANG"); }
void FRETUR() { open("FRETUR"); }
void FREVISI() { open("FREVISI"); }
void FCROSS() { open("FCROSS"); }
void FRCHS() { open("FRCHS"); }
void DOBEL() { open("DOBEL"); }
void POTONG() { open("POTONG"); }
void SPARAT() {}

// Each name is copied into its lambda so it outlives the loop; the arguments are ignored.
std::vector<std::pair<std::string, ActionFn>> popup_actions() {
    std::vector<std::pair<std::string, ActionFn>> out;
    for (const auto& m : tool_menus()) {
        std::string name = m.name;
        out.emplace_back(name, [name](const ActionArgs&) { open(name); });
    }
    return out;
}

}  // namespace shell
