/*
 * Lets the user split a giro/transfer, or in return mode a return, among other branches. The
 * number is read and checked against the register, the rows already passed to other branches are
 * loaded into a grid, and the grid's rows are written back as one paired save. Split holds the
 * instrument's values and the grid rows; run() loops over number entry, load() and edit() until
 * Esc, and the grid calls back into valid_branch(), valid_amount() and save(). The free balance
 * shown as Saldo is the register's debits, less every other credit and less the grid amounts, and
 * each amount entered is capped by it.
 */
#include "giro/branch_split.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "giro/branch_list.h"
#include "giro/register_entry.h"
#include "books/areas.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/pairing_save.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace giro {

using namespace books;

namespace {

using storage::Date;
using storage::Decimal;
using storage::Value;
using data::pad;
using data::trim;

constexpr const char* kGridColour = "W+/bg,Gr+/r";
constexpr const char* kAmountPicture = "999,999,999,999.99";
// Labels end one blank column before these value columns: "Nomor :" (7 characters) starts at
// column 12 for a value at column 20.
constexpr int kValueCol = 20;
constexpr int kRightCol = 56;

// One grid row; its text fields start as blanks of their widths (branch code 6, name 15, relation
// 9, note 20).
struct SplitRow {
    std::string kdcb = std::string(6, ' ');
    std::string nama = std::string(15, ' ');
    Decimal amount{0, 2};
    std::string relasi = std::string(9, ' ');
    std::string ket = std::string(20, ' ');
};

// The split screen and its grid data: the grid reads and writes rows_ through get() and put(), and
// the row count includes the blank entry row that load() appends.
class Split : public screen::GridData {
public:
    Split(bool returns, storage::WorkArea& giro)
        : returns_(returns), group_(returns ? "RETR" : "GIRO"), passed_(returns ? kRetrC : kGiroC),
          branches_(branch_list()), giro_(giro) {}

    void run();

    // GridData.
    int rows() const override { return static_cast<int>(rows_.size()); }
    Value get(int row, int col) const override;
    void put(int row, int col, const Value& v) override;
    // At least one row is kept, so the grid always has a row to type into.
    bool remove_row(int row) override {
        if (rows_.size() <= 1) return false;
        rows_.erase(rows_.begin() + row);
        return true;
    }

private:
    bool returns_;
    // group_ is the four-character FORM prefix of the instrument's rows; passed_ is the whole FORM
    // of the rows passed to other branches, the ones shown in the grid.
    std::string group_;
    std::string_view passed_;
    std::vector<Branch> branches_;
    storage::WorkArea& giro_;  // the register, Giro5 controlling

    // The instrument.
    std::string nomor_, relasi_, account_, kdcb_, company_, ket_;
    Date due_, received_;
    Decimal nominal_{0, 2};
    Decimal debet_{0, 2};        // all rows
    Decimal kredit_other_{0, 2};  // all rows but the parts passed
    std::vector<SplitRow> rows_;

    void draw_box() const;
    bool check_number(std::string& text);
    void load();
    void show_values() const;
    // A new row; in giro mode it starts with the instrument's note.
    SplitRow blank_row() const {
        SplitRow r;
        if (!returns_) r.ket = pad(ket_, 20);
        return r;
    }
    Decimal free_amount(int skip_row = -1) const;
    const Branch* find_branch(const std::string& code) const;
    bool valid_branch(int row, Value& v);
    bool valid_amount(int row, Value& v);
    void edit();
    bool save();
    // Grid column indices: 3 is the amount in both modes, and the last column is the note, 4 for
    // returns and 5 for giros.
    int amount_col() const { return 3; }
    int last_col() const { return returns_ ? 4 : 5; }
};

Value Split::get(int row, int col) const {
    const SplitRow& r = rows_[static_cast<std::size_t>(row)];
    switch (col) {
    // Column 0 is the 1-based row number, derived and never stored.
    case 0: return Value::num(Decimal::from_int(row + 1));
    case 1: return Value::text(r.kdcb);
    case 2: return Value::text(r.nama);
    case 3: return Value::num(r.amount);
    // Column 4 is the note for returns, which have no relation column, and the relation for giros.
    case 4: return Value::text(returns_ ? r.ket : r.relasi);
    default: return Value::text(r.ket);
    }
}

void Split::put(int row, int col, const Value& v) {
    SplitRow& r = rows_[static_cast<std::size_t>(row)];
    switch (col) {
    // Columns 0 and 2 are not stored here: the number is derived, and the name is set by
    // valid_branch().
    case 1: r.kdcb = pad(v.s, 6); break;
    case 3: r.amount = v.n.rescaled(2); break;
    case 4:
        if (returns_)
            r.ket = pad(v.s, 20);
        else
            r.relasi = pad(v.s, 9);
        break;
    case 5: r.ket = pad(v.s, 20); break;
    default: break;
    }
}

void Split::draw_box() const {
    shell::ISHADOW(2, 5, 9, 75, kEntryBoxColour, true);
    auto& s = screen::scr();
    const screen::Attr a = screen::parse_colour(kEntryBoxColour).standard();
    const std::string title =
        returns_ ? "Pelunasan / Realisasi Retur U/ Cabang Lain" : "Realisasi Giro/Transfer Cabang Lain";
    s.put(3, 40 - static_cast<int>(title.size()) / 2, title, a);
    const char* left[] = {"Nomor :", "Nominal :", "Penerima :", "Relasisasi :"};
    for (int i = 0; i < 4; ++i) s.put(5 + i, kValueCol - 1 - static_cast<int>(std::string(left[i]).size()), left[i], a);
    std::vector<std::string> right = {"Tg. Input :"};
    if (!returns_) right.push_back("Tg. Kirim :");
    right.push_back("Saldo :");
    int row = 5;
    for (const auto& l : right) {
        // Saldo is always put on row 7, so in return mode, without Tg. Kirim, row 6 stays empty.
        if (l == "Saldo :") row = 7;
        s.put(row++, kRightCol - 1 - static_cast<int>(l.size()), l, a);
    }
    const std::string keys = "Esc) Batal, F10) Simpan Del) Hapus";
    s.put(21, 40 - static_cast<int>(keys.size()) / 2, keys, screen::parse_colour(s.colour()).standard());
}

// The number field's check: the instrument of the group with that number.
bool Split::check_number(std::string& text) {
    storage::WorkArea& g = giro_;
    g.set_order(GIRO5);
    // A '?' opens the register lookup for the group, starting at the text before the '?'. Esc puts
    // that start text back in the field and fails the check.
    if (text.find('?') != std::string::npos) {
        const std::string start = trim(text.substr(0, text.find('?')));
        const shell::Lookup l{
            "GIRO",
            5,
            1,
            20,
            78,
            {"FORM", "NOMOR", "TT", "RELASI", "TANGGAL", "TG_TERIMA", "DEBET", "KREDIT", "KET"},
            {"FORM", "NOMOR", "No.TT", "RELASI", "TG.Tempo", "Tg. Terima", "DEBET", "KREDIT", "KET"},
            2,
            kEntryLookupColour,
            group_,
            {}};
        std::optional<std::string> v = shell::LOOKUP(l, start);
        // The order is set back to GIRO5 after the lookup, before the seek below.
        g.set_order(GIRO5);
        if (!v) {
            text = start;
            return false;
        }
        text = *v;
    }
    if (trim(text).empty()) return false;
    const std::string nomor20 = pad(text, books::kNomorWidth);
    // The key is the group followed by the number padded to the register's number width.
    const std::string key = group_ + nomor20;
    if (!g.seek(key)) return false;
    // The instrument's values come from the row that received it (the first row in date
    // order may be a use dated before the due date).
    std::uint32_t pick = g.recno();
    for (; !g.eof() && g.str("FORM").substr(0, 4) + g.str("NOMOR") == key; g.skip()) {
        // The fifth FORM character gives the row's side. The first row with '+', 'L' or a blank
        // there is used; when none has one, the row found by the seek is kept.
        const char side = g.str("FORM").size() > 4 ? g.str("FORM")[4] : ' ';
        if (side == '+' || side == 'L' || side == ' ') {
            pick = g.recno();
            break;
        }
    }
    g.go_to(pick);
    nomor_ = nomor20;
    relasi_ = g.str("RELASI");
    account_ = g.str("ACCOUNT");
    kdcb_ = g.str("KDCB");
    due_ = g.date("TANGGAL");
    received_ = g.date("TG_TERIMA");
    company_ = g.str("CODE_ID");
    ket_ = g.str("KET");
    // The nominal is that row's debit; load() replaces it in return mode.
    nominal_ = g.num("DEBET").rescaled(2);
    // The field gets the padded number back.
    text = nomor20;
    return true;
}

void Split::load() {
    storage::WorkArea& g = giro_;
    Decimal used{0, 2}, retr_plus{0, 2};
    debet_ = kredit_other_ = Decimal(0, 2);
    Date input, sent;
    rows_.clear();
    // Forms group+"-" and group+"0" add their credits to the used amount shown on row 8; group+"+"
    // debits make up the return nominal.
    const std::string use = group_ + "-", journal = group_ + "0", plus = group_ + "+";
    books::walk_key(g, GIRO2, nomor_, "NOMOR", [&] {
        const std::string form = g.str("FORM");
        // Each row visited for the number adds its debit to debet_, whatever its form.
        debet_ += g.num("DEBET");
        if (form == use || form == journal) used += g.num("KREDIT");
        if (form == plus) retr_plus += g.num("DEBET");
        // A row with the passed FORM becomes a grid row, and its credit stays out of
        // kredit_other_, so free_amount() can subtract the grid amounts on their own. The input
        // and sent dates shown are those of the last such row.
        if (form == passed_) {
            SplitRow r;
            r.kdcb = g.str("KDCB");
            const Branch* b = find_branch(r.kdcb);
            if (b) r.nama = b->name;
            r.amount = g.num("KREDIT").rescaled(2);
            r.relasi = g.str("RELASI");
            r.ket = g.str("KET");
            rows_.push_back(r);
            input = g.date("TANGGAL");
            sent = g.date("TG_TERIMA");
        } else {
            kredit_other_ += g.num("KREDIT");
        }
    });
    if (returns_) nominal_ = retr_plus.rescaled(2);
    // The blank row at the end is where a new branch is typed.
    rows_.push_back(blank_row());

    const Decimal saldo = free_amount();
    shell::CETAK(6, kValueCol, Value::num(nominal_), kEntryBoxColour, kAmountPicture);
    const Branch* own = find_branch(kdcb_);
    // Padded up to the "Saldo :" label, never over it.
    shell::CETAK(7, kValueCol, pad(trim(kdcb_) + " " + (own ? trim(own->name) : std::string()), 27), kEntryBoxColour);
    shell::CETAK(8, kValueCol, Value::num(used), kEntryBoxColour, kAmountPicture);
    shell::CETAK(5, kRightCol, input.dmy(), kEntryBoxColour);
    if (!returns_) shell::CETAK(6, kRightCol, sent.dmy(), kEntryBoxColour);
    shell::CETAK(7, kRightCol, Value::num(saldo), kEntryBoxColour, kAmountPicture);
}

// Example: debits 1,000,000, other credits 200,000 and grid rows of 300,000 and 100,000 give
// 400,000, while free_amount(1) gives 500,000, the most row 1 may hold.
Decimal Split::free_amount(int skip_row) const {
    Decimal f = debet_ - kredit_other_;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (static_cast<int>(i) != skip_row) f -= rows_[i].amount;
    return f;
}

const Branch* Split::find_branch(const std::string& code) const { return giro::find_branch(branches_, code); }

bool Split::valid_branch(int row, Value& v) {
    std::string code = v.s;
    if (code.find('?') != std::string::npos) {
        // '?' opens the branch pick list from the text before it; Esc fails the check.
        std::optional<std::string> picked = pick_branch(branches_, trim(code.substr(0, code.find('?'))));
        if (!picked) return false;
        code = *picked;
    }
    code = pad(trim(code), 6);
    const Branch* b = find_branch(code);
    // The code must name a listed branch, must not be blank and must not be the instrument's own
    // branch.
    if (!b || trim(code).empty() || code == pad(kdcb_, 6)) return false;
    // put() does not write the name column, so it is filled here; v gets the padded code that
    // put() then stores.
    rows_[static_cast<std::size_t>(row)].nama = b->name;
    v.s = code;
    return true;
}

bool Split::valid_amount(int row, Value& v) {
    const Decimal amount = v.n.rescaled(2);
    // The row's own amount is left out of the free balance, so a changed amount is checked against
    // what that row may hold, not against what is left after its old value.
    const Decimal free = free_amount(row);
    if (amount > free) {
        shell::PESAN(std::string(kFreeLeft) + trim(screen::format_number(free, "999,999,999.99")));
        return false;
    }
    v.n = amount;
    return true;
}

void Split::edit() {
    auto& s = screen::scr();
    // The saved region is larger than the shadowed box and is put back when the grid ends.
    const screen::Region under = s.save(10, 5, 20, 75);
    shell::SHADOW(10, 6, 19, 73, kGridColour);
    std::vector<screen::GridColumn> cols;
    cols.push_back({"No.", 3, "99.", false, {}, {}});
    cols.push_back({"Cabang", 6, "@!", true, {}, {}});
    cols.push_back({"Nama Cabang", 15, "@!", false, {}, {}});
    if (returns_) {
        cols.push_back({"Jumlah", 16, "9,999,999,999.99", true, {}, {}});
        cols.push_back({"Keterangan", 20, "@!", true, {}, {}});
    } else {
        cols.push_back({"Jumlah", 14, "99999999999.99", true, {}, {}});
        cols.push_back({"Relasi", 9, "@!", true, {}, {}});
        cols.push_back({"Keterangan", 14, "@!s14", true, {}, {}});
    }
    // Columns 1 and 3 are the branch and the amount in both layouts, so the checks attach by
    // index.
    cols[1].valid = [this](screen::Grid&, int row, Value& v) { return valid_branch(row, v); };
    cols[3].valid = [this](screen::Grid&, int row, Value& v) { return valid_amount(row, v); };
    screen::Grid g(11, 7, 18, 72, cols, *this, kGridColour);
    g.on_delete = [this](screen::Grid&, int) { return rows_.size() > 1; };
    // Leaving the branch column jumps over the name to the amount. At the last column, a row
    // without a branch or an amount goes back to its branch; otherwise a blank row is added when
    // this was the last row, and the cursor moves to the next row's branch.
    g.after_edit = [this](screen::Grid& gr, int row, int col, int) {
        if (col < last_col()) {
            gr.go(row, col == 1 ? amount_col() : col + 1);
            return;
        }
        const SplitRow& r = rows_[static_cast<std::size_t>(row)];
        if (r.amount.is_zero() || trim(r.kdcb).empty()) {
            gr.go(row, 1);
            return;
        }
        if (row == static_cast<int>(rows_.size()) - 1) rows_.push_back(blank_row());
        gr.go(row + 1, 1);
    };
    // Every move repaints Saldo, so it follows the amounts typed.
    g.on_move = [this](screen::Grid&) {
        shell::CETAK(7, kRightCol, Value::num(free_amount()), kEntryBoxColour, kAmountPicture);
    };
    // After the question, save() runs inside SAVE_WHOLE; the grid is left only when the save went
    // through, otherwise editing goes on.
    g.on_save = [this](screen::Grid&) {
        if (!shell::TANYA(kSplitSaveAsk)) return screen::Grid::Action::Continue;
        if (!shell::SAVE_WHOLE([this] { return save(); })) return screen::Grid::Action::Continue;
        return screen::Grid::Action::Leave;
    };
    g.go(0, 1);
    g.run();
    s.restore(under);
}

bool Split::save() {
    const Date today = data::today();
    storage::WorkArea& g = giro_;
    g.set_order(GIRO2);
    data::PairingSave doc;
    doc.area = &g;
    // Every grid row is offered to the paired save under the number and the passed FORM.
    doc.key = nomor_ + std::string(passed_);
    doc.lines = static_cast<int>(rows_.size());
    doc.has_data = [this](int i) {
        const SplitRow& r = rows_[static_cast<std::size_t>(i)];
        // The blank entry row, and any row missing a branch or an amount, count as no data.
        return !trim(r.kdcb).empty() && !r.amount.is_zero();
    };
    doc.write = [&](storage::WorkArea& a, int i) {
        const SplitRow& r = rows_[static_cast<std::size_t>(i)];
        // Only a new row gets the form, the number, today's dates and the Realisasi flag; an
        // existing row keeps its dates.
        if (trim(a.str("FORM")).empty()) {  // a new row
            a.put("FORM", passed_);
            a.put("NOMOR", nomor_);
            a.put("TANGGAL", today);
            a.put("TG_TERIMA", today);
            a.put("REALISASI", true);
        }
        a.put("KDCB", r.kdcb);
        // Returns always take the instrument's relation; a giro row takes its own relation when
        // one was typed.
        a.put("RELASI", !returns_ && !trim(r.relasi).empty() ? r.relasi : relasi_);
        a.put("KET", r.ket);
        a.put("KREDIT", r.amount);
        a.put("CODE_ID", company_);
        a.put("AUDIT", today);
        // The journal text is "GIRO KOSONG" for the write-off branch, and "U/ Cabang " followed by
        // the code otherwise.
        a.put("JURNAL", trim(r.kdcb) == kWriteOffBranch ? std::string("GIRO KOSONG") : "U/ Cabang " + trim(r.kdcb));
    };
    bool ok = false;
    // A failure thrown by the save is shown and counts as not saved.
    try {
        ok = data::SAVE_PAIRED(doc);
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Data tidak tersimpan", e));
    }
    // The register is put back on GIRO5 for the next number check.
    g.set_order(GIRO5);
    return ok;
}

void Split::run() {
    // One instrument per pass: the box is redrawn, a number is read, and its rows are loaded and
    // edited. Esc or a blank number ends the loop.
    for (;;) {
        draw_box();
        screen::Form f(kEntryFormColour);
        f.text(5, kValueCol, std::string(books::kNomorWidth, ' '), "@!")
            .valid([this](screen::Form&, screen::Field& fl) {
                std::string t = fl.str();
                const bool ok = check_number(t);
                fl.set_str(t);
                return ok;
            });
        const screen::ReadResult r = f.read();
        if (r.escaped || trim(f.field(0).str()).empty()) return;
        load();
        edit();
    }
}

}  // namespace

void split_for_branches(bool returns) {
    storage::WorkArea* giro = books::open_area(giro_layout(), GIRO5);
    // The register, the RELASI table and SETUP, which branch_list() needs, must all open;
    // otherwise whatever opened is closed and nothing is shown.
    const bool ok = giro && books::open_table("RELASI", {"RELASI"}, 0, "RELASI") && data::OPEN_SETUP();
    if (!ok) {
        data::close_all();
        return;
    }
    const screen::SavedScreen saved(screen::SavedScreen::Colour);
    {
        Split split(returns, *giro);
        split.run();
    }
    data::close_all();
}

// PCL runs the giro/transfer mode.
void PCL() { split_for_branches(false); }

}  // namespace giro
