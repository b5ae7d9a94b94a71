// The customer split of a giro received from another branch.
#include <optional>

#include "exchange/giro_exchange.h"
#include "books/areas.h"
#include "books/giro_register.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"

namespace exchange {

using namespace books;

namespace {

using data::pad;
using data::trim;

// One row of the split grid: the customer code padded to 9, the customer name padded to 30, and
// the amount.
struct SplitLine {
    std::string relasi, nama;
    storage::Decimal nilai;
};

// Grid adapter over BG5's vector, held by reference, so edits and appended rows go straight into
// the lines BG5 saves later.
class SplitData : public screen::GridData {
public:
    explicit SplitData(std::vector<SplitLine>& l) : l_(l) {}
    int rows() const override { return static_cast<int>(l_.size()); }
    storage::Value get(int row, int col) const override {
        const SplitLine& s = l_[static_cast<std::size_t>(row)];
        switch (col) {
        // Column 0 is a running number starting at 1, worked out from the row and never stored.
        case 0: return storage::Value::num(storage::Decimal::from_int(row + 1));
        case 1: return storage::Value::text(s.relasi);
        case 2: return storage::Value::text(s.nama);
        default: return storage::Value::num(s.nilai);
        }
    }
    // Only the code (column 1) and the amount (column 3) are stored here; the name is filled in by
    // BG5's code check, and writes to columns 0 and 2 are dropped.
    void put(int row, int col, const storage::Value& v) override {
        SplitLine& s = l_[static_cast<std::size_t>(row)];
        if (col == 1) s.relasi = pad(v.s, 9);
        if (col == 3) s.nilai = v.n.rescaled(2);
    }
    bool append_row() override {
        // A new row has a blank padded code, so save_split leaves it out unless a code is entered.
        l_.push_back({std::string(9, ' '), std::string(30, ' '), {}});
        return true;
    }
    bool remove_row(int row) override {
        // The grid always keeps one row: removing the last one is refused.
        if (l_.size() <= 1) return false;
        l_.erase(l_.begin() + row);
        return true;
    }

private:
    std::vector<SplitLine>& l_;
};

}  // namespace

// True only when the giro is found under the received-giro prefix and either has no customer yet
// or the program codes contain "\EDP". KeepPlace puts the area's order and row back afterwards.
bool may_split(storage::WorkArea& g, std::string_view number, std::string_view program_codes) {
    books::KeepPlace kept(g);
    g.set_order(books::GIRO1);
    const bool found = g.seek(std::string(books::kGiroL) + pad(number, 20));
    return found && (trim(g.str("RELASI")).empty() || program_codes.find("\\EDP") != std::string_view::npos);
}

// Rows with a blank code are left out; the rest replace every split row of the giro number through
// replace_group.
bool save_split(storage::WorkArea& rl, std::string_view number,
                const std::vector<std::pair<std::string, storage::Decimal>>& lines) {
    const std::string nomor = pad(number, 20);
    std::vector<RowImage> rows;
    for (const auto& [relasi, nilai] : lines) {
        if (trim(relasi).empty()) continue;
        RowImage r;
        r.fields = books::giro_rl_layout().fields;
        const std::string amount = nilai.rescaled(2).to_string();
        // The amount is right-aligned in 16 characters: 1500.5 becomes "1500.50", 7 characters,
        // after 9 spaces. A longer string is kept whole.
        r.raw = {nomor, pad(relasi, 9), std::string(amount.size() < 16 ? 16 - amount.size() : 0, ' ') + amount};
        rows.push_back(std::move(r));
    }
    MergeCounts c;
    return replace_group(rl, rl.compile("NOMOR"), nomor, rows, c);
}

void BG5() {
    storage::WorkArea *giro = nullptr, *giro_rl = nullptr, *relasi = nullptr;
    // Short-circuits, so a failure stops at the first area that cannot open, and whatever is open
    // is closed.
    const bool ok = (giro = open_area(giro_layout(), books::GIRO1)) && books::open_giro_pi() &&
                    (giro_rl = open_area(giro_rl_layout(), books::GIRO_RL1)) &&
                    (relasi = open_area("RELASI", {"RELASI"}, 0));
    if (!ok) {
        data::close_all();
        return;
    }
    auto& s = screen::scr();
    screen::SavedScreen saved;
    shell::ISHADOW(6, 20, 8, 60, "W+/b", true);
    const screen::Attr at = screen::parse_colour("W+/b").standard();
    s.put(6, 24, " Isi Relasi Penerima Kiriman BG ", at);
    s.put(7, 21, " No. BG : ....................", at);
    screen::Form f("Gr+/b,W/r");
    // A "?" in the number opens a lookup on the text before it; Esc there fails the field, and the
    // chosen number replaces what was typed.
    f.text(7, 31, std::string(20, ' '), "@!").valid([giro](screen::Form&, screen::Field& fl) {
        std::string t = fl.str();
        if (t.find('?') != std::string::npos) {
            shell::Lookup l;
            l.alias = "GIRO";
            l.fields = {"NOMOR", "KDCB", "TT", "RELASI", "TANGGAL", "TG_TERIMA", "DEBET", "KREDIT"};
            l.headings = {"NOMOR", "KDCB", "TT", "RELASI", "TANGGAL", "TG. TERIMA", "DEBET", "KREDIT"};
            l.prefix = std::string(books::kGiroL);
            const std::optional<std::string> v = shell::LOOKUP(l, trim(t.substr(0, t.find('?'))));
            if (!v) return false;
            t = *v;
            fl.set_str(pad(t, 20));
        }
        return may_split(*giro, t, data::g().MKODEP);
    });
    const screen::ReadResult r = f.read();
    const std::string number = trim(f.field(0).str());
    // Esc or a blank number skips the grid and goes straight to restoring the screen.
    if (!r.escaped && !number.empty()) {
        std::vector<SplitLine> lines;
        storage::WorkArea& rl = *giro_rl;
        storage::WorkArea& rel = *relasi;
        const std::string nomor = pad(number, 20);
        // Loads the existing split rows while NOMOR still matches the padded number.
        for (rl.seek(nomor); !rl.eof() && rl.str("NOMOR") == nomor; rl.skip()) {
            const std::string code = rl.str("RELASI");
            // The name comes from RELASI, or stays blank when the code is unknown.
            lines.push_back({code, rel.seek(code) ? pad(rel.str("NAMA"), 30) : std::string(30, ' '), rl.num("NILAI")});
        }
        // A trailing blank row is left for entering another customer.
        lines.push_back({std::string(9, ' '), std::string(30, ' '), {}});
        SplitData data(lines);
        shell::ISHADOW(10, 10, 21, 71, "Gr+/b", true);
        s.put(10, 30, "-= ISI DATA RELASI =-", screen::parse_colour("Gr+/b").standard());
        std::vector<screen::GridColumn> cols(4);
        cols[0] = {"No.", 3, "99", false, {}, {}};
        cols[1] = {"Relasi", 9, "@!", true, {}, {}};
        cols[2] = {"Nama", 30, "@!", false, {}, {}};
        cols[3] = {"        Nilai", 13, "99,999,999.99", true, {}, {}};
        cols[1].valid = shell::CODE_CELL(shell::Lookup{"RELASI", 8, 5, 18, 69, {"RELASI", "NAMA"}, {"relasi", "nama"}, 1,
                                                       "gr+/br", "", {}},
                                         [&](int row, std::string& code) {
                                             // An unknown code refuses the cell; a known code
                                             // fills in that row's name.
                                             if (!rel.seek(pad(code, 9))) return false;
                                             lines[static_cast<std::size_t>(row)].nama = pad(rel.str("NAMA"), 30);
                                             return true;
                                         });
        screen::Grid gr(11, 11, 20, 70, cols, data, "Gr+/b");
        gr.frozen = 2;
        gr.append_on_down = false;
        // After the code the cursor moves to the same row's amount. After the amount it moves to
        // the next row's code, and a blank row is appended first when this was the last row.
        gr.after_edit = [&](screen::Grid& g2, int row, int col, int) {
            if (col == 1) {
                g2.go(row, 3);
                return;
            }
            if (row + 1 >= static_cast<int>(lines.size())) data.append_row();
            g2.go(row + 1, 1);
        };
        bool save = false;
        // Only the save key sets the flag; any other way out of the grid drops the edits.
        gr.on_save = [&](screen::Grid&) {
            save = true;
            return screen::Grid::Action::Leave;
        };
        gr.run();
        if (save) {
            std::vector<std::pair<std::string, storage::Decimal>> out;
            for (const SplitLine& l : lines) out.emplace_back(l.relasi, l.nilai);
            // Every line is passed on, and save_split filters out the blank codes.
            shell::SAVE_WHOLE([&] { return save_split(rl, number, out); });
        }
    }
    // Runs on the Esc path as well, restoring the screen and closing all areas.
    saved.put_back();
    data::close_all();
}

}  // namespace exchange
