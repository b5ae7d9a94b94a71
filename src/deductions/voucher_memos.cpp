// Handover memos of deduction vouchers.
#include "deductions/voucher_memos.h"

#include <cstdio>
#include <optional>

#include "deductions/voucher_memo_tables.h"
#include "reports/kernel/picture.h"
#include "shell/entry_screen.h"
#include "books/areas.h"
#include "books/ledger.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/screen.h"
#include "shell/lookups.h"
#include "data/counters.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/pairing_save.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"

namespace deductions {

using namespace books;

namespace {

using storage::Date;
using storage::Decimal;
using storage::Value;

constexpr const char* kBoxColour = "W+/b";
constexpr const char* kFormColour = "W+/b,Gr+/r";
constexpr const char* kMemoTitle = "                   MEMO SERAH TERIMA BUKTI POTONGAN                  ";

// A line counts as holding a voucher only when nobpt is not blank, so blank rows stay in the grid
// but are neither counted nor saved.
struct MemoLine {
    std::string nobpt = std::string(kVoucherWidth, ' ');
    Date tanggal;
    std::string nota = std::string(20, ' ');
    std::string relasi = std::string(9, ' ');
    Decimal nilai{0, 2};
    bool has_voucher() const { return !data::trim_view(nobpt).empty(); }
};

// key() matches the CABANG+NOMOR index of both memo tables; a blank nomor marks a memo not yet
// numbered.
struct Memo {
    std::string cabang = std::string(kBranchWidth, ' ');
    std::string nomor = std::string(kVoucherWidth, ' ');
    Date tanggal;
    std::string notes = std::string(50, ' ');
    bool printed = false;
    std::vector<MemoLine> lines;
    std::string key() const { return data::pad(cabang, kBranchWidth) + data::pad(nomor, kVoucherWidth); }
};

// The tables of the memos: the customers, the ledger, the vouchers, the memo headers
// and their lines.
struct Tables {
    storage::WorkArea& relasi;
    storage::WorkArea& piutang;
    storage::WorkArea& bpt;
    storage::WorkArea& membpt1;
    storage::WorkArea& membpt2;
};

// A failure at any step, OPEN_SETUP included, closes every area and returns nothing, so callers
// never receive a partial set.
std::optional<Tables> open_tables() {
    storage::WorkArea *relasi = nullptr, *piutang = nullptr, *bpt = nullptr, *membpt1 = nullptr, *membpt2 = nullptr;
    const bool ok = (relasi = books::open_area("RELASI", {"RELASI"}, 0)) &&
                    (piutang = books::open_area(books::piutang_layout(), books::PIUTANG3)) && data::OPEN_SETUP() &&
                    (bpt = books::open_area("POTT_BPT", {"POTT_BPT1"}, 0)) &&
                    (membpt1 = books::open_area(membpt1_layout())) && (membpt2 = books::open_area(membpt2_layout()));
    if (!ok) {
        data::close_all();
        return std::nullopt;
    }
    return Tables{*relasi, *piutang, *bpt, *membpt1, *membpt2};
}

// Fills a line from the voucher row given and the customer of its note (the ledger
// looked up).
void fill_line(const storage::WorkArea& b, storage::WorkArea& p, MemoLine& l) {
    l.nobpt = b.str("NOMOR");
    l.tanggal = b.date("TANGGAL");
    l.nota = b.str("NOTA");
    // The value is rescaled to the two decimals shown in the grid and on the memo.
    l.nilai = b.num("NILAI").rescaled(2);
    // The customer comes from the first ledger row sought by the raw note in the ledger's current
    // order; when none is found, it is nine blanks.
    l.relasi = p.seek(l.nota) ? p.str("RELASI") : std::string(9, ' ');
}

// Loads the memo of the branch and number (false: not found).
bool load_memo(const Tables& t, Memo& m) {
    storage::WorkArea& h = t.membpt1;
    // A blank number is never loaded, and a missing header returns false with the lines untouched;
    // callers treat this as a new or unknown memo.
    if (data::trim_view(m.nomor).empty() || !h.seek(m.key())) return false;
    m.tanggal = h.date("TANGGAL");
    m.notes = h.str("NOTES");
    m.printed = h.logical("CETAK");
    m.lines.clear();
    storage::WorkArea& d = t.membpt2;
    storage::WorkArea& b = t.bpt;
    // Order 1 (membpt21, CABANG+NOMOR) keeps a memo's lines together for this key walk.
    d.set_order(1);
    for (bool ok = d.seek(m.key()); ok && !d.eof() && d.str("CABANG") + d.str("NOMOR") == m.key(); d.skip()) {
        MemoLine l;
        // When the voucher row is gone, the line keeps only its number, so it still shows and is
        // saved again.
        if (b.seek(d.str("NO_BPT"))) fill_line(b, t.piutang, l);
        else l.nobpt = d.str("NO_BPT");
        m.lines.push_back(l);
    }
    return true;
}

// ---- entry --------------------------------------------------------------------------

class MemoData : public screen::GridData {
public:
    // The grid edits the memo's own vector through this reference, so the lines must outlive the
    // grid.
    explicit MemoData(std::vector<MemoLine>& l) : lines_(l) {}
    int rows() const override { return static_cast<int>(lines_.size()); }
    // Column 0 is the 1-based row number; any column past 4 shows the value.
    Value get(int row, int col) const override {
        const MemoLine& l = lines_[static_cast<std::size_t>(row)];
        switch (col) {
        case 0: return Value::num(Decimal::from_int(row + 1));
        case 1: return Value::text(l.nobpt);
        case 2: return Value::date(l.tanggal);
        case 3: return Value::text(l.nota);
        case 4: return Value::text(l.relasi);
        default: return Value::num(l.nilai);
        }
    }
    void put(int row, int col, const Value& v) override {
        // Only the voucher column is written back, padded so it compares equal with stored
        // numbers; the other columns are filled by fill_line during the voucher check.
        if (col == 1) lines_[static_cast<std::size_t>(row)].nobpt = data::pad(v.s, kVoucherWidth);
    }
    bool append_row() override {
        lines_.emplace_back();
        return true;
    }
    bool remove_row(int row) override {
        lines_.erase(lines_.begin() + row);
        // Removing the last row leaves one blank row, so the grid always has a line to type into.
        if (lines_.empty()) lines_.emplace_back();
        return true;
    }

private:
    std::vector<MemoLine>& lines_;
};

// Returns false on refusal, on a missing counter, on a failed numbering with vouchers present, on
// a failed write or on an exception.
bool save_memo(const Tables& t, Memo& m) {
    if (screen::alert("Yakin data akan disimpan", {"Ya", "Tidak"}) != 1) return false;
    int count = 0;
    for (const auto& l : m.lines) count += l.has_voucher() ? 1 : 0;
    storage::WorkArea& h = t.membpt1;
    const bool is_new = data::trim_view(m.nomor).empty();
    // A number is drawn only for a new memo holding at least one voucher; an existing memo keeps
    // its own.
    if (is_new && count > 0) {
        const std::string key = memo_counter(m.cabang);
        const std::optional<std::string> stored = data::SETUP_RAW(key);
        if (!stored) {
            screen::alert("Setup Nomerator MBPT" + data::trim(m.cabang) + " belum dibuat, Hubungi Admin", {"Batal"});
            return false;
        }
        // TAKE_NUMBER receives a probe that reports whether a candidate number already exists as a
        // header of this branch.
        const std::optional<std::string> offered = data::OFFER_NUMBER(data::trim(*stored), data::kVoucherNumber);
        std::optional<std::string> taken;
        if (offered)
            taken = data::TAKE_NUMBER(key, *offered, data::kVoucherNumber, [&](const std::string& n) {
                return h.seek(data::pad(m.cabang, kBranchWidth) + data::pad(n, kVoucherWidth));
            });
        // If no number is taken, m.nomor stays blank and the check below stops the save.
        if (taken) m.nomor = data::pad(*taken, kVoucherWidth);
    }
    if (data::trim_view(m.nomor).empty()) {
        // A new memo without vouchers gets no number and stores nothing.
        screen::alert("nomor tidak terbentuk");
        // Returns false only when vouchers were present but no number could be formed.
        return count == 0;
    }
    try {
        // The third argument tells SAVE_HEAD whether any voucher is present; the first callback
        // sets number, branch, operator and entry date, the second sets date and notes.
        const bool head_saved = data::SAVE_HEAD(
            h, m.key(), count > 0,
            [&](storage::WorkArea& a) {
                a.put("NOMOR", m.nomor);
                a.put("CABANG", m.cabang);
                a.put("OPERATOR", data::g().MNIK);
                a.put("TGINPUT", data::today());
            },
            [&](storage::WorkArea& a) {
                a.put("TANGGAL", m.tanggal);
                a.put("NOTES", m.notes);
            });
        if (!head_saved) return false;
        // The lines go through SAVE_PAIRED in order 1 under the memo key; has_data selects the
        // lines holding a voucher, and write fills one MEMBPT2 row from line i.
        data::PairingSave ps;
        ps.area = &t.membpt2;
        ps.area->set_order(1);
        ps.key = m.key();
        ps.lines = static_cast<int>(m.lines.size());
        ps.has_data = [&](int i) { return m.lines[static_cast<std::size_t>(i)].has_voucher(); };
        ps.write = [&](storage::WorkArea& a, int i) {
            a.put("CABANG", m.cabang);
            a.put("NOMOR", m.nomor);
            a.put("NO_BPT", m.lines[static_cast<std::size_t>(i)].nobpt);
        };
        if (!data::SAVE_PAIRED(ps)) return false;
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Memo tidak tersimpan", e));
        return false;
    }
    // The new number is announced only when this save drew one.
    if (is_new && count > 0) shell::TELL_AFTER_SAVE("Nomor MEMO BUKTI POTONG : " + data::trim(m.nomor), "W+/R", true);
    return true;
}

// The grid of the memo's vouchers; true when the memo was saved.
bool memo_grid(const Tables& t, Memo& m) {
    MemoData data(m.lines);
    storage::WorkArea& b = t.bpt;
    storage::WorkArea& d2 = t.membpt2;
    const shell::Lookup lookup{"POTT_BPT", 8, 5, 18, 69, {"Nomor", "kdcb", "tanggal", "nota"},
                               {"Nomor", "Kdcb", "Tanggal", "Nota"}, 1, "gr+/br", "", {}};
    std::vector<screen::GridColumn> cols{
        {"NO.", 3, "99.", false, {}, {}},
        {"NO. BPT", 10, "@!", true, {},
         shell::CODE_CELL(lookup,
                          [&](int row, std::string& code) {
                              if (data::trim_view(code).empty()) return true;
                              // The code is padded to kVoucherWidth so the voucher seek and the
                              // comparisons with other rows and with MEMBPT2 use the stored form.
                              const std::string nomor = data::pad(data::trim(code), kVoucherWidth);
                              if (!b.seek(nomor)) return false;
                              // The same voucher on another row of this memo is rejected and that
                              // row is reported 1-based; for example, index 2 prints as "   3".
                              for (std::size_t i = 0; i < m.lines.size(); ++i)
                                  if (static_cast<int>(i) != row && m.lines[i].nobpt == nomor) {
                                      char pos[16];
                                      std::snprintf(pos, sizeof pos, "%4d", static_cast<int>(i) + 1);
                                      screen::alert("Potongan BPT " + data::trim(nomor) + " sudah ada diurutan " + pos);
                                      return false;
                                  }
                              // Order 2 (membpt22, NO_BPT) finds every memo line that carries this
                              // voucher, and one under another memo's key rejects it; order 1 is
                              // restored on each exit because load_memo and the save rely on it.
                              d2.set_order(2);
                              for (bool ok = d2.seek(nomor); ok && !d2.eof() && d2.str("NO_BPT") == nomor; d2.skip())
                                  if (d2.str("CABANG") + d2.str("NOMOR") != m.key()) {
                                      const std::string other = data::trim(d2.str("NOMOR"));
                                      d2.set_order(1);
                                      screen::alert("Potongan BPT " + data::trim(nomor) +
                                                    " sudah pernah diajukan dg Nomor " + other);
                                      return false;
                                  }
                              d2.set_order(1);
                              // On acceptance, the row is filled from the voucher row just found
                              // and the cell shows the padded number.
                              fill_line(b, t.piutang, m.lines[static_cast<std::size_t>(row)]);
                              code = nomor;
                              return true;
                          })},
        {"TG. BPT", 10, "", false, {}, {}},
        {"NO. SJ", 15, "@!S15", false, {}, {}},
        {"RELASI", 9, "@!", false, {}, {}},
        {"NILAI", 17, "99,999,999,999.99", false, {}, {}}};
    screen::Grid grid(10, 3, 21, 76, cols, data, kBoxColour);
    bool saved = false;
    // After a row gains a voucher, the cursor moves to the next row's voucher column, and a blank
    // row is appended first when the edited row was the last.
    grid.after_edit = [&](screen::Grid& g, int row, int, int) {
        if (!m.lines[static_cast<std::size_t>(row)].has_voucher()) return;
        if (row == data.rows() - 1) data.append_row();
        g.go(row + 1, 1);
    };
    grid.on_save = [&](screen::Grid&) {
        // A printed memo cannot be saved; the grid stays open.
        if (m.printed) return screen::Grid::Action::Continue;
        // Only a successful save leaves the grid and makes memo_grid return true.
        if (shell::SAVE_WHOLE([&] { return save_memo(t, m); })) {
            saved = true;
            return screen::Grid::Action::Leave;
        }
        return screen::Grid::Action::Continue;
    };
    grid.run();
    return saved;
}

void memo_entry(const Tables& t) {
    Memo m;
    // The branch starts from the user's MDEPT and carries over from one memo to the next.
    m.cabang = data::pad(data::g().MDEPT, kBranchWidth);
    const shell::Lookup memo_lookup{"MEMBPT1", 8, 5, 18, 69, {"cabang", "nomor", "tanggal"},
                                    {"Cabang", "Nomor", "Tanggal"}, 2, "gr+/br", "", {}};
    for (;;) {
        shell::ISHADOW(3, 2, 22, 77, kBoxColour, true);
        shell::CETAK(4, 4, kMemoTitle, kBoxColour);
        shell::CETAK(6, 4, "CABANG  :", kBoxColour);
        shell::CETAK(7, 4, "NOMOR   :", kBoxColour);
        shell::CETAK(7, 30, "TANGGAL :", kBoxColour);
        shell::CETAK(8, 4, "NOTE    :", kBoxColour);
        // Each round starts dated today; loading a memo replaces this with its stored date.
        m.tanggal = data::today();
        shell::CETAK(7, 40, m.tanggal.dmy(), kBoxColour);
        screen::Form f(kFormColour);
        f.text(6, 14, m.cabang, "@!").valid(shell::PICKER_VALID([](std::string& c) { return shell::CARICABANG(c, false); }));
        f.text(7, 14, std::string(kVoucherWidth, ' '), "@!")
            .valid(shell::CODE_VALID(memo_lookup, [&](std::string& code) {
                m.cabang = data::pad(f.field(0).str(), kBranchWidth);
                m.nomor = data::pad(data::trim(code), kVoucherWidth);
                m.lines.clear();
                m.printed = false;
                m.tanggal = data::today();
                if (load_memo(t, m)) {
                    f.field(2).set_str(m.notes);
                } else {
                    m.nomor = std::string(kVoucherWidth, ' ');
                }
                code = m.nomor;
                shell::CETAK(7, 40, m.tanggal.dmy(), kBoxColour);
                return true;
            }));
        f.text(8, 14, m.notes, "@!");
        const screen::ReadResult r = f.read();
        if (r.escaped || data::trim_view(f.field(0).str()).empty()) return;
        m.cabang = data::pad(f.field(0).str(), kBranchWidth);
        m.nomor = data::pad(f.field(1).str(), kVoucherWidth);
        m.notes = f.field(2).str();
        // A blank number starts a fresh memo with no lines and no printed mark.
        if (data::trim_view(m.nomor).empty()) {
            m.lines.clear();
            m.printed = false;
        }
        // One blank row is appended after any loaded lines for new entries.
        m.lines.emplace_back();
        // The lines and notes are cleared after the grid so the next round starts empty.
        if (memo_grid(t, m)) m.nomor = std::string(kVoucherWidth, ' ');
        m.lines.clear();
        m.notes = std::string(50, ' ');
    }
}

// ---- print --------------------------------------------------------------------------

void print_memo(const Tables& t, const Memo& m) {
    const std::string rule(93, '-');
    shell::LineReport rep;
    rep.new_page();
    auto line = [&](const std::string& t) { rep.line(t, "S"); };
    line("");
    line("PT. BINA TAMRA                       M E M O R A N D U M                             F-MK-010");
    line("ISO 9001                            BUKTI POTONGAN PIUTANG                           Revisi 00");
    line("");
    line(std::string(75, ' ') + "NOMOR : " + data::trim(m.nomor));
    line("Kepada : Bag. Pengiriman                                                 TANGGAL : " + m.tanggal.dmy());
    line("");
    line("Mohon diproses lebih lanjut Bukti Potongan Piuatang, seperti tercantum dibawah ini :         ");
    line(rule);
    line("NO. NO. BPT    TG. BPT    NO. SJ           RELASI                                       NILAI");
    line(rule);
    // Lines print in memo order, numbered from 1, with the customer name looked up in RELASI; an
    // unknown customer prints a blank name.
    storage::WorkArea& rel = t.relasi;
    int n = 0;
    for (const auto& l : m.lines) {
        char pos[16];
        std::snprintf(pos, sizeof pos, "%3d", ++n);
        const std::string name = rel.seek(l.relasi) ? rel.str("NAMA") : std::string();
        line(std::string(pos) + " " + data::pad(l.nobpt, 10) + " " + l.tanggal.dmy() + " " + data::pad(l.nota, 16) +
             " " + data::pad(name, 35) + reports::figure(l.nilai, " 999,999,999.99"));
    }
    line("Keterangan : " + m.notes);
    line(rule);
    line("Atas perhatian dan kerjasamanya, kami sampaikan terima kasih.");
    line("");
    line("");
    line("   Yang menyerahkan                                                      Yang menerima     ");
    line("");
    line("");
    line("  (                 )                                                 (                  )    ");
    line(" ");
    line("");
    line("Distribusi : Lbr 1. Penerima,  Lbr 2. Arsip");
    // The memo is sent out at width 94; the header's CETAK mark is not written here.
    rep.CETLAPOR(94, "MEMO", 10, 0, 1, false, false);
}

void memo_print(const Tables& t) {
    const shell::Lookup memo_lookup{"MEMBPT1", 8, 5, 18, 69, {"cabang", "nomor", "tanggal"},
                                    {"Cabang", "Nomor", "Tanggal"}, 2, "gr+/br", "", {}};
    // The branch is remembered between prompts; Esc or a blank number ends the loop, and an
    // unknown number prompts again.
    std::string cabang = data::pad(data::g().MDEPT, kBranchWidth);
    for (;;) {
        shell::ISHADOW(8, 20, 13, 60, kBoxColour, true);
        shell::CETAK(9, 22, "      CETAK MEMO BUKTI POTONG     ", kBoxColour);
        shell::CETAK(11, 24, "Cabang :", kBoxColour);
        shell::CETAK(12, 24, "Nomor  :", kBoxColour);
        screen::Form f(kFormColour);
        f.text(11, 33, cabang, "@!").valid(shell::PICKER_VALID([](std::string& c) { return shell::CARICABANG(c, false); }));
        f.text(12, 33, std::string(kVoucherWidth, ' '), "@!").valid(shell::CODE_VALID(memo_lookup));
        const screen::ReadResult r = f.read();
        cabang = f.field(0).str();
        if (r.escaped || data::trim_view(f.field(1).str()).empty()) return;
        Memo m;
        m.cabang = data::pad(cabang, kBranchWidth);
        m.nomor = data::pad(data::trim(f.field(1).str()), kVoucherWidth);
        if (load_memo(t, m)) print_memo(t, m);
    }
}

// Closes any open areas, opens the memo tables and runs the given body inside with_screen; nothing
// runs when opening fails.
void run(void (*body)(const Tables&)) {
    data::close_all();
    const std::optional<Tables> t = open_tables();
    if (!t) return;
    shell::with_screen([&] { body(*t); });
}

}  // namespace

// Both entry points work on the same table set through run.
void MEMBPT() { run(memo_entry); }
void CMEMBPT() { run(memo_print); }

}  // namespace deductions
