// The boxes of the report screens and pop-ups on generated demo data: each one's
// corners and borders intact around its title and labels, and no dot of a label's
// template left beside a field.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datagen.h"
#include "datagen_entries.h"
#include "os/paths.h"
#include "program/actions.h"
#include "screen/keys.h"
#include "screen/virtual.h"
#include "shell/menu.h"
#include "shell/program_start.h"
#include "data/run_state.h"
#include "shell/tool_popups.h"
#include "demo_fixture.h"
#include "support/tempdir.h"

namespace {

namespace key = screen::key;

// Screen text is in the terminal's code page.
constexpr char kTl = '\xDA', kTr = '\xBF', kBl = '\xC0', kBr = '\xD9', kH = '\xC4', kV = '\xB3';
constexpr char kTl2 = '\xC9', kTr2 = '\xBB', kBl2 = '\xC8', kBr2 = '\xBC', kH2 = '\xCD', kV2 = '\xBA';
bool top_left(char c) { return c == kTl || c == kTl2; }
bool top_right(char c) { return c == kTr || c == kTr2; }
bool bottom_left(char c) { return c == kBl || c == kBl2; }
bool bottom_right(char c) { return c == kBr || c == kBr2; }
bool horizontal(char c) { return c == kH || c == kH2; }
bool vertical(char c) { return c == kV || c == kV2; }

struct Case {
    std::vector<std::string> path;  // pad caption (trimmed), item, sub-item; or "TOOLS", pop-up, item
    std::string title;              // text on the box's top edge, or inside the box when not `edge`
    bool edge = true;
    std::string after;              // a label whose field may not be followed by a template's dot
};

// The dot of a label's template left after the field of `label` on the row, up to the
// box's right border.
bool stray_dot(const std::string& row, const std::string& label, int right) {
    const std::size_t l = row.find(label);
    return l != std::string::npos && row.find('.', l + label.size()) < static_cast<std::size_t>(right);
}

// What is wrong with the box around `title` on the screen; empty when it is whole.
std::string frame_fault(const std::vector<std::string>& rows, const Case& c) {
    int r = -1;
    std::size_t at = std::string::npos;
    for (int i = 0; i < static_cast<int>(rows.size()) && at == std::string::npos; ++i)
        if ((at = rows[static_cast<std::size_t>(i)].find(c.title)) != std::string::npos) r = i;
    if (r < 0) return "title not shown";
    const std::string& row = rows[static_cast<std::size_t>(r)];
    if (!c.edge) {
        // Inside a box (a pop-up's prompt, a form's label): whole between its side borders.
        const std::size_t l = row.rfind(kV, at), rr = row.find(kV, at);
        if (l == std::string::npos || rr == std::string::npos) return "text outside its box";
        // Both side borders whole from corner to corner.
        for (const std::size_t col : {l, rr}) {
            int up = r - 1, down = r + 1;
            auto at_ = [&](int i) { return rows[static_cast<std::size_t>(i)][col]; };
            while (up >= 0 && vertical(at_(up))) --up;
            while (down < 25 && vertical(at_(down))) ++down;
            const bool left_side = col == l;
            if (up < 0 || !(left_side ? top_left(at_(up)) : top_right(at_(up))))
                return "side border broken above row " + std::to_string(up + 1) + ", column " + std::to_string(col);
            if (down >= 25 || !(left_side ? bottom_left(at_(down)) : bottom_right(at_(down))))
                return "side border broken below row " + std::to_string(down - 1) + ", column " + std::to_string(col);
        }
        if (!c.after.empty() && stray_dot(row, c.after, static_cast<int>(rr)))
            return "a template's dot after the field of \"" + c.after + "\"";
        return {};
    }
    // The whole title: words on either side of the text looked for, a blank apart.
    auto textual = [&](int i) {
        const char ch = row[static_cast<std::size_t>(i)];
        return ch != ' ' && !horizontal(ch) && !top_left(ch) && !top_right(ch);
    };
    int first = static_cast<int>(at), last = static_cast<int>(at + c.title.size()) - 1;
    while (first > 0 && (textual(first - 1) || (first > 1 && row[static_cast<std::size_t>(first - 1)] == ' ' &&
                                                 textual(first - 2))))
        --first;
    while (last < 79 && (textual(last + 1) || (last < 78 && row[static_cast<std::size_t>(last + 1)] == ' ' &&
                                                textual(last + 2))))
        ++last;
    // The box: the nearest corners on the title's row.
    int left = first - 1, right = last + 1;
    while (left >= 0 && !top_left(row[static_cast<std::size_t>(left)])) --left;
    while (right < 80 && !top_right(row[static_cast<std::size_t>(right)])) ++right;
    if (left < 0) return "no top-left corner on the title's row";
    if (right >= 80) return "no top-right corner on the title's row";
    // Between the corners only border, and the title with at most a blank either side.
    for (int i = left + 1; i < right; ++i) {
        if (i >= first && i <= last) continue;
        const char ch = row[static_cast<std::size_t>(i)];
        if ((i == first - 1 || i == last + 1) && ch == ' ') continue;
        if (!horizontal(ch)) return "top border broken at column " + std::to_string(i);
    }
    if (!horizontal(row[static_cast<std::size_t>(left + 1)]) || !horizontal(row[static_cast<std::size_t>(right - 1)]))
        return "title against a corner";
    int bottom = r + 1;
    for (; bottom < 25 && !bottom_left(rows[static_cast<std::size_t>(bottom)][static_cast<std::size_t>(left)]); ++bottom) {
        const std::string& b = rows[static_cast<std::size_t>(bottom)];
        if (!vertical(b[static_cast<std::size_t>(left)])) return "left border broken on row " + std::to_string(bottom);
        if (!vertical(b[static_cast<std::size_t>(right)])) return "right border broken on row " + std::to_string(bottom);
        if (!c.after.empty() && stray_dot(b, c.after, right))
            return "a template's dot after the field of \"" + c.after + "\"";
    }
    if (bottom >= 25) return "no bottom-left corner";
    const std::string& b = rows[static_cast<std::size_t>(bottom)];
    if (!bottom_right(b[static_cast<std::size_t>(right)])) return "no bottom-right corner";
    for (int i = left + 1; i < right; ++i)
        if (!horizontal(b[static_cast<std::size_t>(i)])) return "bottom border broken at column " + std::to_string(i);
    return {};
}

shell::Action find_action(const std::vector<std::string>& path) {
    auto trim = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        while (!s.empty() && s.front() == ' ') s.erase(0, 1);
        return s;
    };
    if (path[0] == "TOOLS") {
        const shell::PopupMenu* m = shell::tool_menu(path[1]);
        if (!m) return {};
        if (path.size() == 2) {
            // The pop-up itself, as the tools pop-up opens it.
            for (const auto& t : shell::tool_menus())
                for (const auto& a : t.actions)
                    if (a.name == path[1]) return a;
            return {};
        }
        for (std::size_t i = 0; i < m->prompts.size(); ++i)
            if (trim(m->prompts[i]) == path[2]) return m->actions[i];
        return {};
    }
    for (const auto& pad : shell::main_menu()) {
        if (trim(pad.caption) != path[0]) continue;
        for (const auto& item : pad.items) {
            if (trim(item.prompts[0]) != path[1]) continue;
            if (!item.is_sub()) return item.actions[0];
            for (std::size_t i = 1; i < item.prompts.size(); ++i)
                if (trim(item.prompts[i]) == path[2]) return item.actions[i - 1];
        }
    }
    return {};
}

// The child: logs in, runs the entry with the keys of the case and every later wait
// answered by Esc, and writes every screen it showed, 25 rows each, to `out`.
int show_entry(const std::string& dir, const Case& c, const std::string& out) {
    screen::VirtualScreen vs;
    demotest::start_logged_in(dir, vs);
    const shell::Action a = find_action(c.path);
    if (a.name.empty()) return 3;
    std::ofstream f(out);
    bool nik = false, password = false;  // the entry's login box, answered once
    vs.term->on_present([&] {
        f << vs.term->dump_text();
        if (!vs.term->script_empty()) return;
        if (vs.term->text(7).find("OPERATOR YANG DIIJINKAN") == std::string::npos) return;
        if (!nik && vs.term->cursor_row() == 11) {
            nik = true;
            vs.term->push_text(datagen::kAdminNik);
            vs.term->push_key(key::Enter);
        } else if (nik && !password) {  // the NIK taken, the password is asked
            password = true;
            vs.term->push_text(datagen::kAdminPassword);
            vs.term->push_key(key::Enter);
        }
    });
    shell::run_action(a);
    return 0;
}

class DemoFrames : public demotest::DemoDirTest {};

TEST_F(DemoFrames, BoxesKeepTheirCornersAndBordersAndFieldsNoTemplateDots) {
    const std::vector<Case> cases = {
        {{"Laporan", "REKAP", "Penerimaan (A)"}, "Rekap Penerimaan", true, ""},
        {{"Laporan", "REKAP", "Penerimaan (A) / Sales"}, "Rekap Penerimaan", true, ""},
        {{"Laporan", "Daftar Pelunasan", "By Tg. Input"}, "TANGGAL INPUT", true, ""},
        {{"Laporan", "Daftar Pelunasan", "KPI UMUR"}, "KPI UMUR PIUTANG", true, "Relasi :"},
        {{"Laporan", "Daftar Pelunasan", "REKAP KPI UMUR"}, "REKAP KPI UMUR PIUTANG", true, ""},
        {{"Laporan", "Sisa Piutang", "Saldo (R)"}, "SALDO PIUTANG (R)", true, "per Tanggal :"},
        {{"Laporan", "Perbandingan", "Laporan P10"}, "LAPORAN P10", true, ""},
        {{"Laporan", "REKAP", "Pelunasan/Sales (y)"}, "Kode Laporan", false, ""},
        {{"Laporan", "REKAP", "Pelunasan/Sales (V)"}, "Kode Laporan", false, ""},
        {{"Laporan", "Perincian Potongan"}, "Perincian Potongan TT", true, "Baris/Halaman :"},
        {{"TOOLS", "FCROSS"}, "Omset CrossDoc", false, ""},
        {{"TOOLS", "FRETUR", "Input"}, "Kd. Cabang :", false, "Kd. Cabang :"},
    };
    std::string all;
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = dir_->path() + "/frames-" + std::to_string(n++) + ".txt";
        std::fflush(nullptr);
        const pid_t p = ::fork();
        if (p == 0) {
            int rc = 2;
            try {
                rc = show_entry(dir_->path(), c, out);
            } catch (const std::exception&) {
                rc = 4;
            }
            std::fflush(nullptr);
            ::_exit(rc);
        }
        ASSERT_GT(p, 0);
        int st = 0;
        ::waitpid(p, &st, 0);
        std::string where;
        for (const auto& s : c.path) where += (where.empty() ? "" : " > ") + s;
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            all += where + ": child failed\n";
            continue;
        }
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        // The first screen that shows the title is the entry's own box.
        std::string fault = "title not shown";
        std::string shown;
        for (std::size_t s = 0; s + 25 <= lines.size(); s += 25) {
            std::vector<std::string> rows(lines.begin() + static_cast<long>(s), lines.begin() + static_cast<long>(s) + 25);
            for (auto& r : rows) r.resize(80, ' ');
            bool has = false;
            for (const auto& r : rows) has = has || r.find(c.title) != std::string::npos;
            if (!has) continue;
            fault = frame_fault(rows, c);
            for (const auto& r : rows) shown += r + "\n";
            break;
        }
        if (shown.empty())  // the last screen the entry showed
            for (std::size_t i = lines.size() >= 25 ? lines.size() - 25 : 0; i < lines.size(); ++i) shown += lines[i] + "\n";
        if (!fault.empty()) all += where + ": " + fault + "\n" + shown;
    }
    EXPECT_TRUE(all.empty()) << all;
}

}  // namespace
