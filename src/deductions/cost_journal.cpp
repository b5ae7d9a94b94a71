// Cost journal to the general ledger.
#include "deductions/cost_journal.h"

#include <cstdio>
#include <optional>

#include "books/areas.h"
#include "books/ledger.h"
#include "os/paths.h"
#include "reports/kernel/picture.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/pairing_save.h"
#include "shell/screen_saver.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"

namespace deductions {

using storage::Date;
using storage::Decimal;
using storage::Value;

// Builds the journal number from the range: "POP.", the start day, "-", then the end day, month
// and four-digit year. A start on day 5 and an end on day 28 of month 2 give "POP.05-28" followed
// by "02" and the year, 15 characters in all. The start's month and year are not part of it, so
// two ranges with the same start day and the same end date get the same number.
std::string pop_journal_number(Date from, Date to) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "POP.%02d-%02d%02d%04d", from.day(), to.day(), to.month(), to.year());
    return data::pad(buf, 15);
}

namespace {

constexpr const char* kFrameColour = "W+/b";
// An 18-character picture, as wide as the DEBET and KREDIT grid columns and the printed figures.
constexpr const char* kMoney = "999,999,999,999.99";

// A 1-based slice of a setup text, like the xBase SUBSTR. It is empty when the start lies past the
// end: a 15-character text asked for position 21 gives "". It is shorter than `len` when the text
// runs out first.
std::string ket_part(const std::string& ket, std::size_t from1, std::size_t len) {
    return from1 - 1 < ket.size() ? ket.substr(from1 - 1, len) : std::string();
}

// Every amount is held at two decimals, so sums and the balance check compare like with like.
Decimal money(Decimal v) { return v.rescaled(2); }

}  // namespace

// Builds one journal from the "G" setup family. A key's characters after the first are the
// customer code. Its text holds the cost centre (positions 1-6), the debit account (10-19) and a
// KTR prefix (21-22). Each matching ledger row becomes a debit line, and each customer with a
// nonzero total adds one credit line to the account set under "POP_" plus the key's first three
// characters. Every line carries the same number and the end date.
std::vector<PopLine> BUAT_POP(storage::WorkArea& rel, storage::WorkArea& piu, Date from, Date to) {
    std::vector<PopLine> out;
    const std::string nomor = pop_journal_number(from, to);
    int spin = 1;
    shell::WARNING("Buat Jurnal ");
    for (const auto& [key, ket] : data::SETUP_FAMILY("G")) {
        const std::string code = data::pad(key.substr(1), 9);
        const std::string center = data::pad(ket_part(ket, 1, 6), 6);
        const std::string account = data::pad(ket_part(ket, 10, 10), 10);
        const std::string prefix = data::trim(ket_part(ket, 21, 2));
        const std::string pop_key = "POP_" + key.substr(0, 3);
        const std::string credit_account = data::pad(data::SETUP_RAW(pop_key).value_or(""), 10);
        // A customer missing from the customer table leaves the name blank rather than stopping
        // the build.
        const std::string name = rel.seek(code) ? rel.str("NAMA") : std::string();
        Decimal sum(0, 2);
        // Walks the ledger from the first row of this customer while RELASI still matches. This
        // relies on the ledger's controlling index keeping a customer's rows together.
        for (bool ok = piu.seek(code); ok && !piu.eof() && piu.str("RELASI") == code; piu.skip()) {
            shell::TEST(spin, 24, 52);
            const Date d = piu.date("TANGGAL");
            const Decimal k = piu.num("KREDIT");
            // Only rows dated inside the range (both ends included) with a nonzero KREDIT become
            // lines.
            if (d < from || to < d || k.is_zero()) continue;
            // The prefix is trimmed, so a blank prefix matches every KTR, and a one-letter prefix
            // matches any KTR starting with that letter.
            if (!piu.str("KTR").substr(0, 2).starts_with(prefix)) continue;
            PopLine l;
            l.nomor = nomor;
            l.tanggal = to;
            l.account = account;
            l.code_id = "0   ";
            // The name is followed by 15 blanks and the whole is then cut or filled to 50
            // characters.
            l.notes = data::pad(name + std::string(15, ' '), 50);
            l.debet = money(k);
            l.center = center;
            l.p_id = "01";
            l.refers = piu.str("NOTA");
            sum += l.debet;
            out.push_back(std::move(l));
        }
        if (!sum.is_zero()) {
            PopLine c;
            c.nomor = nomor;
            c.tanggal = to;
            c.account = credit_account;
            c.code_id = "0   ";
            c.notes = data::pad("PIUTANG", 50);
            c.kredit = money(sum);
            c.center = std::string(6, ' ');
            c.p_id = "  ";
            c.refers = std::string(20, ' ');
            // With no credit account set up, the line remembers which setup key is lacking.
            // SIMPAN_POP then refuses, unless an account has been typed into the line in the grid
            // since.
            if (data::trim_view(credit_account).empty()) c.missing_key = pop_key;
            out.push_back(std::move(c));
        }
    }
    shell::WARNING("");
    return out;
}

// Checks the unmarked lines, then writes them to JURNAL in the given general-ledger directory. The
// checks are that debits equal credits, that no credit account is missing and that the journal
// table exists there. It returns false after any refusal or reported failure, and true only when
// every run of lines was saved and the table closed without error.
bool SIMPAN_POP(const std::vector<PopLine>& lines, const std::string& directory) {
    Decimal db(0, 2), kr(0, 2);
    for (const auto& l : lines)
        if (!l.marked) {
            db += money(l.debet);
            kr += money(l.kredit);
        }
    // Both sums are at two decimals, so a difference of 0.01 already refuses the transfer.
    if (db != kr) {
        screen::alert("Jurnal tidak balance", {"Exit"});
        return false;
    }
    for (const auto& l : lines)
        if (!l.marked && !l.missing_key.empty() && data::trim_view(l.account).empty()) {
            screen::alert("Setup " + l.missing_key + " belum dibuat, jurnal tidak ditransfer", {"Exit"});
            return false;
        }
    const std::string dir = data::trim(directory);
    // The directory makes find_table_file take the path as it is; ".dbf" is added to "jurnal".
    if (dir.empty() || !data::find_table_file(os::join(dir, "jurnal"))) {
        screen::alert("Jurnal.dbf tidak ada di " + dir, {"Exit"});
        return false;
    }
    std::vector<std::string> indexes;
    for (int i = 1; i <= 7; ++i) indexes.push_back("jurnal" + std::to_string(i));
    storage::KeepSelection selected(data::ws());
    // Opened with indexes jurnal1 to jurnal7 attached, so each write keeps all seven up to date;
    // order 1 is then used to find a number's rows.
    storage::WorkArea* journal = books::open_area("jurnal", indexes, 1, "JURNAL", dir);
    if (!journal) return false;
    storage::WorkArea& j = *journal;
    bool ok = true;
    const Date today = data::today();
    const std::string operator_nik = data::g().MNIK;
    try {
        // A journal number the general ledger holds already (a range sharing its days
        // with an earlier one) is overwritten only when the clerk says so.
        j.set_order(1);
        for (std::size_t i = 0; ok && i < lines.size(); ++i) {
            // Lines of one number lie next to each other, so only the first of each run is asked
            // about.
            if (i > 0 && lines[i].nomor == lines[i - 1].nomor) continue;
            const std::string nomor = lines[i].nomor;
            int count = 0;
            Decimal total(0, 2);
            // Counts the rows already filed under this number and totals their DEBET. For example,
            // 3 rows of 1,500.00 ask "Jurnal POP... sudah ada: 3 baris, 1,500.00. Timpa (Y/T)". A
            // "no" stops both loops before anything is written.
            for (bool f = j.seek(nomor); f && !j.eof() && j.str("NOMOR") == nomor; j.skip()) {
                ++count;
                total += j.num("DEBET");
            }
            if (count > 0 &&
                !shell::TANYA("Jurnal " + data::trim(nomor) + " sudah ada: " + std::to_string(count) + " baris, " +
                              data::trim(screen::format_number(total, kMoney)) + ". Timpa (Y/T)"))
                ok = false;
        }
        // Saves each run of same-numbered lines as one pairing save; `end` is one past the run and
        // becomes the next start.
        for (std::size_t i = 0; ok && i < lines.size();) {
            std::size_t end = i;
            while (end < lines.size() && lines[end].nomor == lines[i].nomor) ++end;
            std::vector<const PopLine*> doc;
            for (std::size_t k = i; k < end; ++k)
                if (!lines[k].marked && !(lines[k].debet + lines[k].kredit).is_zero()) doc.push_back(&lines[k]);
            const std::string nomor = lines[i].nomor;
            data::PairingSave ps;
            ps.area = &j;
            ps.key = nomor;
            // Tells the pairing save which journal rows are this number's.
            ps.belongs = [&](storage::WorkArea& a) { return a.str("NOMOR") == nomor; };
            ps.lines = static_cast<int>(doc.size());
            ps.write = [&](storage::WorkArea& a, int n) {
                const PopLine& l = *doc[static_cast<std::size_t>(n)];
                char urut[16];
                // URUTAN is the line's 1-based position among the written ones, right-aligned in
                // three places: n = 0 gives "  1".
                std::snprintf(urut, sizeof urut, "%3d", n + 1);
                a.put("NOMOR", l.nomor);
                a.put("TANGGAL", l.tanggal);
                a.put("REFERS", l.refers);
                a.put("ACCOUNT", l.account);
                a.put("KODE", l.center);
                a.put("PRODUK_ID", l.p_id);
                a.put("DESCRIP", l.notes);
                a.put("DEBET", l.debet);
                a.put("KREDIT", l.kredit);
                a.put("TGINPUT", today);
                a.put("URUTAN", std::string(urut));
                a.put("CODE_ID", l.code_id);
                a.put("OPERATOR", operator_nik);
                a.put("SIMPAN", today);
            };
            ok = data::SAVE_PAIRED(ps);
            i = end;
        }
        // Any failure while asking or writing is reported once on row 24 and turns the result to
        // false.
        j.flush();
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Jurnal tidak tersimpan", e));
        ok = false;
    }
    // Closed in its own try, so the journal is closed even after a failed write; a failure to
    // close also counts as not saved.
    try {
        data::ws().close(j.alias());
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Jurnal tidak tersimpan", e));
        ok = false;
    }
    if (!ok) return false;  // refused, or a failure already reported
    shell::TELL_AFTER_SAVE("transfer berhasil", "W+/R", true);  // only once the save is committed
    return true;
}

namespace {

// The customers and the ledger the journal is built from, the accounts and the cost
// centres it shows.
struct Tables {
    // References into areas opened by open_tables; they stay valid until close_all.
    storage::WorkArea& relasi;
    storage::WorkArea& piutang;
    storage::WorkArea& account;
    storage::WorkArea& center;
};

// A field of the account record, or empty when the account is blank or not found. The lookup is on
// the trimmed account.
std::string account_field(const Tables& t, const std::string& account, const char* field) {
    if (data::trim_view(account).empty() || !t.account.seek(data::trim(account))) return {};
    return t.account.str(field);
}

std::string center_name(const Tables& t, const std::string& center) {
    if (data::trim_view(center).empty() || !t.center.seek(data::trim(center))) return {};
    return t.center.str("NAMA");
}

// Prints every line in grid order, marked ones included, and totals them. The 54 detail lines per
// page come after a five-line heading. The notes are cut to 35 characters here. The 118 blanks and
// "** JUMLAH **" put the totals under the DEBET and KREDIT columns: the 15+20+10+10+30+4+35 field
// widths plus 13 separators also come to 131 characters before the first figure.
void print_journal(const Tables& t, const std::vector<PopLine>& lines, Date from, Date to) {
    shell::LineReport rep;
    const std::string rule(175, '=');
    Decimal db(0, 2), kr(0, 2);
    auto heading = [&] {
        rep.new_page();
        rep.line("JURNAL BIAYA POP");
        rep.line("Periode : " + from.dmy() + " s/d " + to.dmy());
        rep.line(rule);
        rep.line("NOMOR           NO. REFFERENSI       TANGGAL    ACCOUNT    NAMA ACCOUNT                   C ID "
                 "KETERANGAN                                       DEBET             KREDIT CC    ");
        rep.line(rule);
    };
    heading();
    int on_page = 0;
    for (const auto& l : lines) {
        // After 54 detail lines the heading is printed again on a new page.
        if (on_page == 54) {
            heading();
            on_page = 0;
        }
        rep.line(data::pad(l.nomor, 15) + " " + data::pad(l.refers, 20) + " " + l.tanggal.dmy() + " " +
                 data::pad(l.account, 10) + " " + data::pad(account_field(t, l.account, "DESCRIP"), 30) + " " +
                 data::pad(l.code_id, 4) + " " + data::pad(l.notes, 35) + " " + reports::figure(l.debet, kMoney) +
                 " " + reports::figure(l.kredit, kMoney) + " " + data::pad(l.center, 6));
        db += l.debet;
        kr += l.kredit;
        ++on_page;
    }
    rep.line(rule);
    rep.line(std::string(118, ' ') + "** JUMLAH **" + " " + reports::figure(db, kMoney) + " " +
             reports::figure(kr, kMoney));
    rep.CETLAPOR(175, "JURNAL PEMBAYARAN");
}

// Lets the grid show and edit the lines in place. Columns 0-8 follow the grid's column list.
// Number and date are read-only and ignored by put. Edits are cut or filled to the field widths,
// and amounts are brought to two decimals.
class PopData : public screen::GridData {
public:
    explicit PopData(std::vector<PopLine>& l) : lines_(l) {}
    int rows() const override { return static_cast<int>(lines_.size()); }
    Value get(int row, int col) const override {
        const PopLine& l = lines_[static_cast<std::size_t>(row)];
        switch (col) {
        case 0: return Value::text(l.nomor);
        case 1: return Value::date(l.tanggal);
        case 2: return Value::text(l.account);
        case 3: return Value::text(l.code_id);
        case 4: return Value::text(l.notes);
        case 5: return Value::num(l.debet);
        case 6: return Value::num(l.kredit);
        case 7: return Value::text(l.center);
        default: return Value::text(l.p_id);
        }
    }
    void put(int row, int col, const Value& v) override {
        PopLine& l = lines_[static_cast<std::size_t>(row)];
        switch (col) {
        case 2: l.account = data::pad(v.s, 10); break;
        case 3: l.code_id = data::pad(v.s, 4); break;
        case 4: l.notes = data::pad(v.s, 50); break;
        case 5: l.debet = money(v.n); break;
        case 6: l.kredit = money(v.n); break;
        case 7: l.center = data::pad(v.s, 6); break;
        case 8: l.p_id = data::pad(v.s, 2); break;
        default: break;
        }
    }

private:
    std::vector<PopLine>& lines_;
};

// Shows the built lines for checking and editing, with the number column frozen. Del marks or
// unmarks a line instead of removing it, and marked lines show in red and are left out of the
// totals and the save. F10 leaves the grid only when the save went through; otherwise the cursor
// goes back to the first row.
void journal_grid(const Tables& t, std::vector<PopLine>& lines, Date from, Date to, const std::string& directory) {
    auto& s = screen::scr();
    shell::SHADOW(1, 0, 23, 79, kFrameColour);
    shell::CETAK(1, 30, "= JURNAL BIAYA POP =", kFrameColour);
    PopData data(lines);
    std::vector<screen::GridColumn> cols{
        {"NO. JURNAL", 15, "", false, {}, {}},  {"TANGGAL", 10, "", false, {}, {}},
        {"ACCOUNT", 10, "", true, {}, {}},      {"C ID", 4, "", true, {}, {}},
        {"KETERANGAN", 23, "", true, {}, {}},   {"DEBET", 18, kMoney, true, {}, {}},
        {"KREDIT", 18, kMoney, true, {}, {}},   {"CENTER", 6, "", true, {}, {}},
        {"ID", 2, "", true, {}, {}}};
    screen::Grid grid(7, 1, 19, 78, cols, data, kFrameColour);
    grid.frozen = 1;
    grid.row_colour = [&](int row) {
        return lines[static_cast<std::size_t>(row)].marked ? std::string("R+/b") : std::string();
    };
    grid.on_delete = [&](screen::Grid&, int row) {
        lines[static_cast<std::size_t>(row)].marked = !lines[static_cast<std::size_t>(row)].marked;
        return false;
    };
    grid.on_move = [&](screen::Grid& g) {
        const bool any = !lines.empty();
        // g.row() is read only when there are lines, so an empty journal shows blank details.
        const PopLine* l = any ? &lines[static_cast<std::size_t>(g.row())] : nullptr;
        auto show = [&](int r, int c, const std::string& label, const std::string& v, std::size_t w) {
            shell::CETAK(r, c, label + " " + data::pad(v, w), kFrameColour);
        };
        show(2, 2, " REFFERENSI", l ? l->refers : "", 20);
        show(3, 2, "Account :", l ? l->account : "", 10);
        show(3, 26, "Nama :", l ? account_field(t, l->account, "DESCRIP") : "", 40);
        show(4, 2, "Saldo Normal :", l ? account_field(t, l->account, "NORMAL") : "", 2);
        show(4, 26, "Kelompok :", l ? account_field(t, l->account, "KELOMPOK") : "", 10);
        Decimal db(0, 2), kr(0, 2);
        // The DB and KR totals at the foot count only unmarked lines, the same ones SIMPAN_POP
        // checks for balance.
        for (const auto& x : lines)
            if (!x.marked) {
                db += x.debet;
                kr += x.kredit;
            }
        show(20, 2, "COST CENTER :", l ? center_name(t, l->center) : "", 30);
        show(21, 2, "PRODUK ID :", l ? l->p_id : "", 2);
        show(22, 2, "JUMLAH DB :", screen::format_number(db, kMoney), 18);
        show(22, 40, "KR :", screen::format_number(kr, kMoney), 18);
        shell::WARNING(std::string("Esc) Selesai, F5) Cetak, F4) Cari, F10) Simpan ") +
                       (l && l->marked ? "Del) Recall" : "Del) Hapus "));
    };
    grid.on_save = [&](screen::Grid& g) {
        // SIMPAN_POP runs inside SAVE_WHOLE, so its own alerts and questions come while the save
        // is open.
        if (shell::SAVE_WHOLE([&] { return SIMPAN_POP(lines, directory); })) return screen::Grid::Action::Leave;
        g.go(0, g.col());
        return screen::Grid::Action::Continue;
    };
    grid.on_key = [&](screen::Grid& g, int key) {
        // Tab steps a column left as Ctrl+Left does, Shift+Tab right as Ctrl+Right does;
        // Ctrl+Home / Ctrl+End go to the first / last column; the grid pans to keep the
        // cursor in view.
        if (key == screen::key::Tab && g.col() > g.first_col()) g.go(g.row(), g.col() - 1);
        else if (key == screen::key::ShiftTab && g.col() < g.last_col()) g.go(g.row(), g.col() + 1);
        else if (key == screen::key::CtrlHome) g.go(g.row(), g.first_col());
        else if (key == screen::key::CtrlEnd) g.go(g.row(), g.last_col());
        // After printing, the frame and title are drawn again.
        if (key == screen::key::F5) {
            print_journal(t, lines, from, to);
            shell::SHADOW(1, 0, 23, 79, kFrameColour);
            shell::CETAK(1, 30, "= JURNAL BIAYA POP =", kFrameColour);
        } else if (key == screen::key::F4) {
            screen::SavedScreen saved;
            shell::ISHADOW(10, 10, 12, 60, kFrameColour, true);
            shell::CETAK(11, 12, "Pencari :", kFrameColour);
            screen::Form f("W+/b,Gr+/r");
            f.text(11, 22, std::string(50, ' '), "@!S37");
            const bool esc = f.read().escaped;
            saved.put_back();
            if (!esc) {
                const std::string want = data::trim(f.field(0).str());
                for (std::size_t i = 0; i < lines.size(); ++i)
                    if (lines[i].nomor >= want) {
                        g.go(static_cast<int>(i), g.col());
                        break;
                    }
            }
        }
        return screen::Grid::Action::Continue;
    };
    // The time at the top right keeps running while a key is awaited.
    const screen::Screen::IdleHook old_hook = s.idle_hook();
    s.set_idle_hook(shell::saver_idle_hook(data::g().NMENIT, data::g().CSAVER));
    grid.run();
    s.set_idle_hook(old_hook);
}

// Opens the setup, customers, ledger, accounts and cost centres in that order, stopping at the
// first failure. After a failure every table of the run is closed.
std::optional<Tables> open_tables() {
    storage::WorkArea *relasi = nullptr, *piutang = nullptr, *account = nullptr, *center = nullptr;
    const bool ok = data::OPEN_SETUP() && (relasi = books::open_area("relasi", {"relasi"}, 0, "RELASI")) &&
                    (piutang = books::open_area(books::piutang_layout(), books::PIUTANG1)) &&
                    (account = books::open_area("mastacc", {"mastacc1"}, 0, "account")) &&
                    (center = books::open_area("mastcos", {"mastcos"}, 0, "center"));
    if (!ok) {
        data::close_all();
        return std::nullopt;
    }
    return Tables{*relasi, *piutang, *account, *center};
}

}  // namespace

// Asks for a date range and a general-ledger directory, then builds and shows the journal for
// them, again until Esc. The range starts at today and the directory at kDefaultGlDir filled to 40
// characters. Each pass rebuilds the lines from the ledger, so edits made in the grid last only
// for that pass.
void TPOP() {
    const std::optional<Tables> t = open_tables();
    if (!t) return;
    const screen::SavedScreen saved(screen::SavedScreen::Colour);
    Date from = data::today(), to = data::today();
    std::string dir = data::pad(kDefaultGlDir, 40);
    for (;;) {
        // Puts back the screen as it was on entry before the form is drawn again.
        saved.show();
        shell::ISHADOW(8, 10, 14, 70, kFrameColour, true);
        shell::CETAK(9, 11, "                  BUAT JURNAL BIAYA POP                ", kFrameColour);
        shell::CETAK(11, 12, "Tanggal    :", kFrameColour);
        shell::CETAK(11, 37, "s/d Tanggal :", kFrameColour);
        shell::CETAK(12, 12, "Dir Gl     :", kFrameColour);
        screen::Form f("W+/b,Gr+/r");
        f.date(11, 25, from);
        f.date(11, 51, to);
        f.text(12, 25, dir);
        if (f.read().escaped) break;
        from = f.field(0).date();
        to = f.field(1).date();
        dir = f.field(2).str();
        std::vector<PopLine> lines = BUAT_POP(t->relasi, t->piutang, from, to);
        journal_grid(*t, lines, from, to, dir);
    }
    // Closes every table of the run, the ones open_tables opened included, once the clerk leaves
    // with Esc.
    data::close_all();
}

}  // namespace deductions
