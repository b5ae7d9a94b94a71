/*
 * Holds the main menu as a fixed tree of pads, items and named actions, and runs it. Actions are
 * found by name in a registry that starts with the popup actions; other modules add their routines
 * with register_action, and a right check and a close hook can be installed the same way.
 * run_action replaces variable arguments with run-state values and turns a thrown exception into a
 * message. start_screen draws the frame and pad bar; MAINLOOP then redraws the header, pulls down
 * the current pad with SUBMN and runs the chosen action until the user quits.
 */
#include "shell/menu.h"

#include <map>
#include <utility>

#include "os/host.h"
#include "screen/box.h"
#include "screen/colour.h"
#include "screen/screen.h"
#include "shell/messages.h"
#include "shell/menu_bar.h"
#include "shell/tool_popups.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "shell/calendar_words.h"
#include "data/text.h"
#include "storage/date.h"

namespace shell {

// Each builder sets the kind and only the member that kind reads; the other members keep their
// defaults.
ActionArg arg_text(std::string s) {
    ActionArg a;
    a.kind = ActionArg::Kind::Text;
    a.text = std::move(s);
    return a;
}
ActionArg arg_number(long n) {
    ActionArg a;
    a.kind = ActionArg::Kind::Number;
    a.number = n;
    return a;
}
ActionArg arg_logical(bool b) {
    ActionArg a;
    a.kind = ActionArg::Kind::Logical;
    a.logical = b;
    return a;
}
ActionArg arg_var(std::string name) {
    ActionArg a;
    a.kind = ActionArg::Kind::Variable;
    a.text = std::move(name);
    return a;
}

// Gives an argument in its written form: text in double quotes, a number in decimal, a logical as
// .T. or .F., and a variable by its name without looking up its value. For example, num(2) shows
// as 2 and txt("BG") as "BG".
std::string show_arg(const ActionArg& a) {
    switch (a.kind) {
        case ActionArg::Kind::Text: return "\"" + a.text + "\"";
        case ActionArg::Kind::Number: return std::to_string(a.number);
        case ActionArg::Kind::Logical: return a.logical ? ".T." : ".F.";
        case ActionArg::Kind::Variable: return a.text;
    }
    // Reached only for a kind value outside the four enumerators.
    return {};
}

namespace {

using screen::scr;

// Short names for the tree below.
ActionArg txt(std::string s) { return arg_text(std::move(s)); }
ActionArg num(long n) { return arg_number(n); }
ActionArg flag(bool b) { return arg_logical(b); }
ActionArg var(std::string n) { return arg_var(std::move(n)); }
// The third part is the right, a code and a level such as {"L", "4"}, which run_action hands to
// the right check.
Action act(std::string name, ActionArgs args, Right right) { return Action{std::move(name), std::move(args), std::move(right)}; }
// A plain item has one prompt and one action, so MAINLOOP runs it without asking for an entry.
MenuItem plain(std::string prompt, Action a) { return MenuItem{{std::move(prompt)}, {std::move(a)}}; }
// The first prompt is the sub-menu's caption, and the actions line up with the prompts after it:
// actions[i] belongs to prompts[i + 1]. MAINLOOP runs actions[entry - 1].
MenuItem sub(std::string caption, std::vector<std::pair<std::string, Action>> entries) {
    MenuItem item;
    item.prompts.push_back(std::move(caption));
    for (auto& [prompt, a] : entries) {
        item.prompts.push_back(std::move(prompt));
        item.actions.push_back(std::move(a));
    }
    return item;
}

// The Input pad: entries, payments and their printed forms.
MenuPad input_pad() {
    // A pad is its caption, its hot letter and its items. Three entries reach the same GIROB
    // routine and differ only by the kind text BG, CS or BT.
    return {" Input ",
            'I',
            {
                plain("Pendataan Piutang", act("PT1", {}, {"EDP", "7"})),
                plain("Jurnal Balik", act("PT2", {}, {"I", "4"})),
                sub("PELUNASAN",
                    {
                        {"Realisasi Pelunasan", act("LN", {}, {})},
                        {"Cetak Form", act("CLN", {}, {})},
                        {"Cetak TT", act("CTT", {}, {})},
                        {"Cetak Tanda Terima", act("TTKPP", {}, {})},
                        {"Pelunasan GIRO U/ Cabang Lain", act("PCL", {}, {})},
                        {"Pelunasan RETUR U/ Cabang Lain", act("RCL", {}, {})},
                        {"Data Giro", act("GIROB", {txt("BG")}, {})},
                        {"Data Cash", act("GIROB", {txt("CS")}, {})},
                        {"Data Transfer", act("GIROB", {txt("BT")}, {})},
                        {"Tanda Terima Giro/Transfer", act("GIROTT", {}, {})},
                        {"Isi Tg Cair", act("ITC", {}, {"\\ACC", "4"})},
                        {"Isi Tg Cair2", act("ITC2", {}, {"\\ACC", "4"})},
                        {"Aktifkan Giro", act("GRAKTIF", {}, {})},
                        {"TT dari Excell", act("IMPORTT", {}, {"\\EDP", "4"})},
                        {"Non Aktif Giro", act("GRNONAKTIF", {}, {})},
                    }),
                plain("Cetak Surat Jalan", act("STK2E", {}, {"I", "3"})),
                plain("Browse Data Piutang", act("BROS", {}, {"L", "4"})),
                plain("TOOLS", act("TESTPOP", {}, {})),
                sub("DATA TAGIHAN",
                    {
                        {"Input Data", act("DT1", {}, {"I", "4"})},
                        {"Cetak Data", act("DT2", {}, {})},
                        {"Cetak Global", act("DT3", {}, {})},
                    }),
                sub("KWITANSI",
                    {
                        {"Input Data", act("KW1", {}, {})},
                        {"Cetak Kwitansi", act("KW2", {}, {})},
                        {"Hapus Data", act("KW3", {}, {})},
                        {"kwitansi2", act("KW11", {}, {})},
                        {"cetak2", act("KW22", {}, {})},
                    }),
            }};
}

// The Laporan pad: the ledger, payment, giro and target reports.
MenuPad report_pad() {
    // Several entries share one routine and differ only by argument: PL3 with no argument or with
    // the number 2, PL8 with true or false, LGR with true or false, and KGR with GIRO or RETR.
    return {" Laporan ",
            'L',
            {
                sub("Kartu Piutang",
                    {
                        {"per relasi", act("PL1", {}, {"L", "4"})},
                        {"per group", act("PL1_", {}, {"L", "4"})},
                    }),
                plain("Daftar Piutang", act("PL2", {}, {"L", "4"})),
                sub("Daftar Pelunasan",
                    {
                        {"By Tg. TT", act("PL3", {}, {"L", "4"})},
                        {"Rakap by Sales", act("RTBYSLS", {}, {})},
                        {"By Tg. Input", act("PL3", {num(2)}, {"L", "4"})},
                        {"EVALUASI GROUP", act("EVA1D", {}, {})},
                        {"EVALUASI RELASI", act("EVA2D", {}, {})},
                        {"Laporan type TD", act("DPPTD", {}, {})},
                        {"Laporan type TD/SALES", act("DPPSL", {}, {})},
                        {"New TT", act("LTT", {}, {})},
                        {"REWARD", act("PENALTY", {}, {})},
                        {"KPI UMUR", act("KPIUMUR", {}, {})},
                        {"REKAP KPI UMUR", act("RKPIUMUR", {}, {})},
                    }),
                sub("REKAP",
                    {
                        {"Piutang (D)", act("PL4", {}, {"L", "4"})},
                        {"Mutasi (S)", act("PL5", {}, {"L", "4"})},
                        {"Rekap Bulanan", act("RBLN", {}, {})},
                        {"Penerimaan (A)", act("PL7", {}, {"L", "4"})},
                        {"Penerimaan (A) / Sales", act("PL7O", {}, {"L", "4"})},
                        {"Rekap Real TT", act("PL7I", {}, {"L", "4"})},
                        {"Piutang & Pembayaran (B)", act("MNB", {}, {})},
                        {"Evaluasi Penerimaan Tunai", act("EPT", {}, {})},
                        {"Potongan (U)", act("PL8", {flag(true)}, {"L", "4"})},
                        {"Potongan/Sales (U)", act("PL8", {flag(false)}, {"L", "4"})},
                        {"Pelunasan/Sales (y)", act("PL9", {}, {"L", "4"})},
                        {"Piutang JT/Bln (z)", act("PL10", {}, {})},
                        {"Piutang JT/Bln/Sales (z)", act("PL10A", {}, {})},
                        {"Pelunasan/Sales (V)", act("PL11", {}, {"L", "4"})},
                        {"Piutang & Pembayaran", act("HP3B", {}, {})},
                    }),
                sub("Perhitungan insentif",
                    {
                        {"Relasi (value)", act("NRDPIO", {}, {})},
                        {"Relasi (Carton)", act("NRDPI", {}, {})},
                        {"Group Relasi", act("NRDPO", {}, {})},
                        {"Group Relasi (carton)", act("NRDPG", {}, {})},
                    }),
                sub("GIRO",
                    {
                        {"Sisa Giro & Transfer", act("SG1_", {txt("GIRO")}, {})},
                        {"Mutasi Giro", act("SG12_", {txt("GIRO")}, {})},
                        {"Sisa Retur", act("SG1", {txt("RETR")}, {})},
                        {"Kartu Giro", act("KGR", {txt("GIRO")}, {"L", "2"})},
                        {"Kartu Retur", act("KGR", {txt("RETR")}, {"L", "2"})},
                        {"Realisasi by TT", act("LBG1", {}, {"L", "4"})},
                        {"Realisasi by Giro", act("LBG11", {}, {"L", "4"})},
                        {"Penerimaan Giro", act("LBG2", {}, {})},
                        {"Giro Jatuh Tempo", act("LBG3", {}, {})},
                        {"Giro cair", act("LGR", {flag(true)}, {})},
                        {"Giro belum cair", act("LGR", {flag(false)}, {})},
                        {"Rekap Penerimaan", act("LBG4", {}, {})},
                    }),
                sub("Target Piutang",
                    {
                        {"Menu D", act("MND", {}, {"L", "4"})},
                        {"Menu K", act("MNK", {}, {"L", "4"})},
                        {"Menu Z", act("MNZ", {}, {})},
                        {"Realisasi", act("PL7T", {}, {"L", "8"})},
                        {"Cut Of Saldo", act("CSALDO", {}, {"T", "5"})},
                        {"Evaluasi Cabang Baru", act("RKPTTNEW", {}, {})},
                    }),
                sub("Perbandingan",
                    {
                        {"Jual vs Piutang", act("PPJ", {}, {"L", "4"})},
                        {"Jual vs biaya", act("RPBP", {}, {})},
                        {"Laporan P10", act("P10", {}, {"I", "3"})},
                    }),
                sub("Sisa Piutang",
                    {
                        {"Saldo (3)", act("PL12", {}, {"L", "4"})},
                        {"Saldo by Tipe", act("LBDBT", {}, {})},
                        {"Saldo (R)", act("PL121", {}, {})},
                        {"Umur Detail", act("UMUR", {}, {})},
                        {"Rekap Umur", act("UMRR", {}, {})},
                    }),
                plain("Perincian Piutang/Tipe (K)", act("PL13", {}, {"L", "4"})),
                plain("Rekap Potongan (W)", act("PL14", {}, {"L", "4"})),
                plain("Perincian Potongan", act("PLPOT", {}, {})),
                plain("Piutang JT/Sales", act("HP30", {}, {})),
                plain("Rekap Piutang JT/Sales (Baru)", act("RHP302", {}, {})),
                plain("Rekap Mutasi Piutang/Sales", act("RHP3S", {}, {})),
                plain("Rekap Piutang & bayar/Sales", act("RHP3BS", {}, {})),
            }};
}

// The Proses pad: indexing, export and import, closing and the locks.
MenuPad process_pad() {
    // INDEK here reaches the routine that install_maintenance registers under that name.
    return {" Proses ",
            'P',
            {
                plain("Index", act("INDEK", {}, {"R", "7"})),
                plain("Persiapan Eksport Data", act("EKS", {}, {})),
                sub("Impor",
                    {
                        {"Sebelum Impor", act("SIMP", {}, {})},
                        {"Impor Data", act("IMP", {}, {})},
                    }),
                plain("Tutup buku bulanan", act("TTB", {}, {"T", "5"})),
                plain("TUTUP BUKU TAHUNAN", act("TUTUP", {}, {"T", "8"})),
                sub("Sistem Terkunci",
                    {
                        {"Kunci Relasi", act("OVER", {}, {"AAO", "4"})},
                        {"Group Relasi", act("GOVER", {}, {"AAO", "4"})},
                        {"Daftar Terkunci", act("BLIST", {}, {})},
                    }),
                sub("Approval",
                    {
                        {"Approval", act("KAPP", {}, {"EDP", "6"})},
                        {"Cetak", act("CAPP", {}, {})},
                        {"Impor", act("IAPP", {}, {})},
                    }),
                sub("Revisi Giro",
                    {
                        {"Persiapan", act("IGR1", {}, {"EDP", "7"})},
                        {"Impor", act("IGR2", {}, {})},
                    }),
                plain("Audit Giro", act("AGR_", {txt("GIRO")}, {})),
            }};
}

// The Maintenance pad: setup, passwords and the data tools.
MenuPad maintenance_pad() {
    // Password passes MNIK, MLEVEL and MKODEP as variables, so run_action hands PASS their current
    // values and not the names.
    return {" Maintenance ",
            'M',
            {
                plain("Setup", act("ENVIRONMENT", {}, {"S", "5"})),
                plain("Receck", act("RECEK", {}, {})),
                plain("Ganti Directory", act("GANTIDIR", {}, {})),
                plain("Password", act("PASS", {var("MNIK"), var("MLEVEL"), var("MKODEP")}, {})),
                plain("Cek Giro", act("CHKGIRO", {}, {})),
                plain("set print", act("SETMGRN", {}, {})),
                plain("Copy Data", act("COPRO", {}, {})),
                plain("Tabel Setup", act("STK1E", {}, {"\\EDP", "8"})),
                plain("Relasi Aktif", act("RLAKTIF", {}, {})),
            }};
}

// The pads in the order of the bar.
std::vector<MenuPad> build_menu() { return {input_pad(), report_pad(), process_pad(), maintenance_pad()}; }

// ---- Registry --------------------------------------------------------------------

std::map<std::string, ActionFn>& registry() {
    // Built once on first use and seeded with the popup actions. Later registrations add entries
    // or replace the entry of the same name.
    static std::map<std::string, ActionFn> r = [] {
        std::map<std::string, ActionFn> m;
        for (auto& [name, fn] : popup_actions()) m[name] = fn;
        return m;
    }();
    return r;
}

RightCheck& right_check() {
    // Empty until set_right_check installs one; while it is empty, run_action skips the check.
    static RightCheck check;
    return check;
}

std::function<void()>& close_hook() {
    // Empty until set_close_tables installs one; close_tables then does nothing.
    static std::function<void()> fn;
    return fn;
}

// The value of a run variable an action is called with.
std::string variable(const std::string& name) {
    // Any other name gives an empty text, so an unknown variable reaches the routine as an empty
    // argument and not as an error.
    const data::RunState& st = data::g();
    if (name == "MNIK") return st.MNIK;
    if (name == "MLEVEL") return st.MLEVEL;
    if (name == "MKODEP") return st.MKODEP;
    if (name == "MNAMAK") return st.MNAMAK;
    if (name == "MDEPT") return st.MDEPT;
    if (name == "PERWAKILAN") return st.PERWAKILAN;
    if (name == "PROGKODE") return st.PROGKODE;
    return {};
}

// ---- Drawing helpers ---------------------------------------------------------------

screen::Attr attr(std::string_view colour) { return screen::parse_colour(colour).standard(); }

// Writes the text centred on column 40 (starting at 40 - length / 2).
void centre40(int row, std::string_view text, std::string_view colour) {
    // Integer division sets the start column: a text of 11 characters starts at 40 - 5 = 35 and
    // ends at 45.
    scr().put(row, 40 - static_cast<int>(text.size()) / 2, text, attr(colour));
}

// A single-line frame without filling: top edge (with its corners) and left side in the
// first colour, right side and bottom edge (with its corners) in the second.
void edge_frame(int top, int left, int bottom, int right, std::string_view first, std::string_view second) {
    // On each edge the line is drawn first and the two corners after it, so the corner characters
    // overwrite the ends of the horizontal line.
    const auto fc = screen::frame_chars(screen::Frame::Single);
    auto& s = scr();
    const screen::Attr a = attr(first), b = attr(second);
    s.fill(top + 1, left, bottom - 1, left, fc.v, a);
    s.fill(top + 1, right, bottom - 1, right, fc.v, b);
    s.fill(bottom, left, bottom, right, fc.h, b);
    s.fill(bottom, left, bottom, left, fc.bl, b);
    s.fill(bottom, right, bottom, right, fc.br, b);
    s.fill(top, left, top, right, fc.h, a);
    s.fill(top, left, top, left, fc.tl, a);
    s.fill(top, right, top, right, fc.tr, a);
}

// Today by the workstation's clock (the one the day name reads).
storage::Date today() {
    // If the clock gives a date from_ymd rejects, the result is a default-constructed Date.
    const os::DateTime now = os::now();
    auto d = storage::Date::from_ymd(now.year, now.month, now.day);
    return d ? *d : storage::Date();
}

std::vector<std::string> pad_captions() {
    // Captions in bar order; pad_offsets uses them to place each pull-down, and HEAD uses them to
    // draw the bar.
    std::vector<std::string> c;
    for (const auto& p : main_menu()) c.push_back(p.caption);
    return c;
}

std::string pad_letters() {
    // One hot letter per pad in bar order, so letter i belongs to pad i + 1; HEAD and SUBMN
    // receive them together with the captions.
    std::string l;
    for (const auto& p : main_menu()) l += p.hot;
    return l;
}

// Row 0 and the frame with the day, date and user (steps drawn before each pull-down).
void draw_main_header() {
    auto& s = scr();
    const data::RunState& st = data::g();
    // Row 0 is blanked first so that a shorter period or directory name leaves nothing of the
    // previous text.
    s.put(0, 0, std::string(80, ' '), attr("w+/b"));
    // An empty ZTGPROSES gives four blanks in place of the year, so the line keeps its width.
    std::string period = "Bln Proses : " + CBULAN(st.ZTGPROSES) + " " +
                         (st.ZTGPROSES.empty() ? std::string("    ") : std::to_string(st.ZTGPROSES.year()));
    s.put(0, 0, period, attr("w+/b"));
    // Only the part after the last backslash of the trimmed STP[13] is centred, so a path "C:\X\Y"
    // shows "Y"; a text without a backslash shows whole.
    const std::string dir = data::trim(st.STP[13]);
    const auto slash = dir.rfind('\\');
    centre40(0, slash == std::string::npos ? dir : dir.substr(slash + 1), "Gr+/b");

    // The frame spans rows 4 to 9 and columns 47 to 78; the four lines below it are written inside
    // it, on rows 5 to 8 from column 48.
    edge_frame(4, 47, 9, 78, "w/bg", "n/bg");
    const storage::Date d = today();
    s.put(5, 48, "Hari    : " + CHARI(d), attr("bg+/bg"));
    s.put(6, 48, "Tanggal : " + d.dmy(), attr("bg+/bg"));
    s.put(7, 48, "Nik     : " + st.MNIK, attr("bg+/bg"));
    s.put(8, 48, "Nama    : " + st.MNAMAK, attr("bg+/bg"));
}

}  // namespace

const std::vector<MenuPad>& main_menu() {
    // Built once; the tree never changes during the run, so offsets computed from its captions
    // stay valid.
    static const std::vector<MenuPad> menu = build_menu();
    return menu;
}

// Replaces any routine already registered under the same name.
void register_action(const std::string& name, ActionFn fn) { registry()[name] = std::move(fn); }
void unregister_action(const std::string& name) { registry().erase(name); }
bool action_registered(const std::string& name) { return registry().count(name) != 0; }

// Wraps a routine that takes no parameters; the action's arguments are dropped.
ActionFn no_args(void (*routine)()) {
    return [routine](const ActionArgs&) { routine(); };
}

void register_actions(const ActionTable& table) {
    for (const auto& [name, fn] : table) register_action(std::string(name), fn);
}

// Brings the registry back to only the popup actions, as on first use; every other registration is
// removed.
void reset_actions() {
    auto& r = registry();
    r.clear();
    for (auto& [name, fn] : popup_actions()) r[name] = fn;
}

void set_right_check(RightCheck check) { right_check() = std::move(check); }

// Looks up the routine by name; a missing name or an empty routine ends in the branch below.
// Variable arguments are swapped on a copy, so the menu tree keeps the names for the next call.
void run_action(const Action& a) {
    auto it = registry().find(a.name);
    if (it == registry().end() || !it->second) {
        // Only for a name with no routine: when a right is given and the installed check refuses
        // it, the call ends without a message; otherwise the not-available message is shown.
        if (a.right.given() && right_check() && !right_check()(a.right.code, a.right.level)) return;
        PESAN(std::string(kNotAvailable));
        return;
    }
    ActionArgs args = a.args;
    for (auto& arg : args)
        if (arg.kind == ActionArg::Kind::Variable) arg = arg_text(variable(arg.text));
    ActionFn fn = it->second;  // a routine may re-register itself while it runs
    // A damaged file or a failed read that no frame of the action turned into a message
    // ends the action, never the run: the message is shown and the menu comes back.
    try {
        fn(args);
    } catch (const std::exception& e) {
        // The close hook runs before the message, so tables the failed action left open are closed
        // before the menu returns.
        close_tables();
        PESAN(data::fault_message("Proses dihentikan", e));
    }
}

void set_close_tables(std::function<void()> fn) { close_hook() = std::move(fn); }
void close_tables() {
    // Does nothing until set_close_tables has installed a hook.
    if (close_hook()) close_hook()();
}

void menu_start() {
    MenuEngine& e = menu_engine();
    // Starts on the first pad, outside a sub-menu, with entry 2 selected.
    e.pad = 1;
    e.sub_level = false;
    e.entry = 2;
}

void start_screen() {
    auto& s = scr();
    data::RunState& st = data::g();
    // The user fields are reset to blanks of fixed width: NIK 10, name 20, program codes 50, level
    // 1 and PNIK 8. MDEPT and MCAB become empty.
    st.MNIK = std::string(10, ' ');
    st.MNAMAK = std::string(20, ' ');
    st.MDEPT.clear();
    st.MKODEP = std::string(50, ' ');
    st.MLEVEL = " ";
    st.PNIK = std::string(8, ' ');
    st.MCAB.clear();

    s.set_colour("n/bg");
    s.cursor_shape(screen::CursorShape::Hidden);
    s.clear(attr("n/bg"));
    // Row 0 gets the w+/b colour that draw_main_header later writes on it.
    s.fill(0, 0, 0, 79, ' ', attr("w+/b"));

    edge_frame(1, 0, 3, 79, "n/bg", "w/bg");
    edge_frame(18, 0, 22, 79, "n/bg", "w/bg");
    // STP[1] to STP[4] are centred in the lower frame on rows 19 to 21; STP[2] and STP[3] share
    // row 20, joined by one blank.
    centre40(19, data::trim(st.STP[1]), "gr+/bg");
    centre40(20, data::trim(st.STP[2]) + " " + data::trim(st.STP[3]), "gr+/bg");
    centre40(21, data::trim(st.STP[4]), "gr+/bg");

    HEAD(pad_captions(), "w+/bg", "6+/bg", 2, 3, pad_letters());
}

void MAINLOOP() {
    auto& s = scr();
    const auto& menu = main_menu();
    MenuEngine& e = menu_engine();
    // Offsets are recomputed only when their count differs from the number of pads, such as on the
    // first call with an empty engine.
    if (e.offsets.size() != menu.size()) e.offsets = pad_offsets(pad_captions(), 3);
    // A pad outside 1..count, such as 0 from an engine that menu_start has not set, falls back to
    // the first pad.
    if (e.pad < 1 || e.pad > static_cast<int>(menu.size())) e.pad = 1;
    const std::string letters = pad_letters();

    // main holds the screen with no pull-down open. Each round restores it, redraws the header so
    // the day and date stay current, and saves it again, so SUBMN always has an up-to-date
    // background to restore.
    screen::Region main = s.save_all();
    int highlight = 1;
    for (;;) {
        s.restore(main);
        draw_main_header();
        main = s.save_all();

        const int pad = e.pad;
        const MenuPad& p = menu[static_cast<std::size_t>(pad - 1)];
        std::vector<std::vector<std::string>> items;
        for (const auto& item : p.items) items.push_back(item.prompts);
        // The pull-down opens at row 3, column 5 plus the pad's offset. SUBMN may leave e.pad on a
        // different pad, which the next round then opens.
        const SubmnResult r = SUBMN(items, p.caption, 3, 5 + e.offsets[static_cast<std::size_t>(pad - 1)], "w+/g",
                                    "6+/g", "3+/gr+", "7+/gr+", highlight, static_cast<int>(menu.size()), main,
                                    p.hot, letters);
        // On quit the screen is cleared to W/N with the cursor at the top left and shown again,
        // and the tables are closed before returning.
        if (r.quit) {
            s.set_colour("W/N");
            s.clear();
            s.cursor(0, 0);
            s.cursor_shape(screen::CursorShape::Normal);
            close_tables();
            s.refresh();
            return;
        }
        // If SUBMN moved to another pad, the highlight goes back to its first item; on the same
        // pad it stays on the item just chosen.
        highlight = e.pad == pad ? r.item : 1;

        // Actions start with colour w+/5 and a visible cursor.
        s.set_colour("w+/5");
        s.cursor_shape(screen::CursorShape::Normal);
        // Item 0 means nothing was chosen. An item with several actions is a sub-menu and runs
        // only when r.entry lies in 1..count; an item with one action runs it directly, and one
        // with none does nothing.
        if (r.item != 0) {
            const MenuItem& item = p.items[static_cast<std::size_t>(r.item - 1)];
            if (item.actions.size() > 1) {
                if (r.entry >= 1 && r.entry <= static_cast<int>(item.actions.size()))
                    run_action(item.actions[static_cast<std::size_t>(r.entry - 1)]);
            } else if (!item.actions.empty()) {
                run_action(item.actions.front());
            }
        }
        // The cursor is hidden again for the menu, whatever the action left it as.
        s.cursor_shape(screen::CursorShape::Hidden);
    }
}

}  // namespace shell
