// Approvals of late-paid delivery notes: the decision grid (KAPP), the list for
// signature (CAPP) and the import of the decisions into the ledger (IAPP).
#include "documents/late_note_approvals.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "books/areas.h"
#include "books/exchange_files.h"
#include "books/ledger.h"
#include "books/setting_keys.h"
#include "ledger/receivable_entry_common.h"
#include "reports/kernel/picture.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "shell/grid_entry.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"

namespace documents {

using namespace books;

using storage::Date;
using storage::Decimal;
using storage::Value;
using data::pad;
using data::trim;

// One KIRIMAPP row is one request, keyed by FORM and NOMOR together, the 5 + 20 characters
// write_decisions seeks with.
const books::TableLayout& kirimapp_layout() {
    static const books::TableLayout s{"KIRIMAPP",
                                     {{"FORM", 'C', 5, 0}, {"NOMOR", 'C', 20, 0}, {"NO_GIRO", 'C', 20, 0},
                                      {"TG_GIRO", 'D', 8, 0}, {"KET", 'C', 100, 0}, {"APPROVAL", 'L', 1, 0}},
                                     {{"KIRIMAPP", "FORM+NOMOR"}}};
    return s;
}

namespace {

namespace key = screen::key;
constexpr const char* kColour = "w+/b";
constexpr const char* kGridColour = "w+/b,n/w";
constexpr std::string_view kPlus = books::kPiutPlus;

std::string sp(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }

// A copy of one KIRIMAPP row; only approval is ever changed in the grid.
struct Request {
    std::string form, nomor, giro, ket;
    Date tg_giro;
    bool approval = false;
};

// The braces follow the member order of Request, so form, nomor, giro and ket take their fields in
// that order.
Request take(storage::WorkArea& a) {
    return {a.str("FORM"), a.str("NOMOR"), a.str("NO_GIRO"), a.str("KET"), a.date("TG_GIRO"), a.logical("APPROVAL")};
}

// The ledger standing on the invoice's "PIUT+" row; null when it has none.
storage::WorkArea* seek_invoice(storage::WorkArea& p, const std::string& nota) {
    // The note is padded to kNotaWidth and followed by kPlus; the area is left on PIUTANG3 and
    // positioned on the hit.
    p.set_order(books::PIUTANG3);
    return p.seek(pad(nota, books::kNotaWidth) + std::string(kPlus)) ? &p : nullptr;
}

// The customers and the ledger a request is shown and printed with.
struct LedgerSide {
    storage::WorkArea& relasi;
    storage::WorkArea& piutang;
};

// Either open failing gives nullopt; callers close what did open.
std::optional<LedgerSide> open_ledger_side() {
    storage::WorkArea *relasi = nullptr, *piutang = nullptr;
    if (!(relasi = books::open_area("Relasi", {"Relasi"}, 1, "Relasi")) ||
        !(piutang = books::open_area(books::piutang_layout(), books::PIUTANG3)))
        return std::nullopt;
    return LedgerSide{*relasi, *piutang};
}

storage::WorkArea* open_along_path() { return books::open_area("KIRIMAPP", {"KIRIMAPP"}, 1, "KIRIMAPP"); }

// The setup value for the receipt place; an empty one falls back to kAppDefaultPlace.
std::string place() {
    const std::string p = data::SETUP_VALUE(books::kKwitansiPlace);
    return p.empty() ? std::string(kAppDefaultPlace) : p;
}

// The list for signature as text report pages.
void print_requests(const LedgerSide& t, const std::vector<Request>& v) {
    shell::TextReport r;
    const std::string rule(177, '=');
    r.line("PENGAJUAN APPROVAL SURAT JALAN TERLAMBAT BAYAR");
    r.line(rule);
    r.line("NO APP NOMOR NOTA   TANGGAL    TG TEMPO   HARI       NILAI NO. GIRO        TG GIRO    HARI  STD SLSH "
           "NAMA RELASI               ALASAN TERLAMBAT");
    r.line(rule);
    storage::WorkArea& c = t.relasi;
    c.set_order(1);
    int i = 0;
    for (const Request& q : v) {
        Date tg, tempo;
        Decimal nilai{0, 2};
        std::string nama;
        int std_days = 0;
        if (const storage::WorkArea* p = seek_invoice(t.piutang, q.nomor)) {
            tg = p->date("TANGGAL");
            tempo = p->date("TEMPO");
            nilai = p->num("DEBET");
            if (c.seek(p->str("RELASI"))) {
                nama = c.str("NAMA");
                // The customer's standard days are TEMPO plus TEMPO2, truncated to whole days.
                std_days = static_cast<int>(c.num("TEMPO").to_double() + c.num("TEMPO2").to_double());
            }
        }
        // A missing date (a request without its invoice) counts no days.
        auto days = [](Date a, Date b) { return a.empty() || b.empty() ? 0 : a - b; };
        const int hari = days(tempo, tg);
        const int hari_giro = days(tempo, q.tg_giro);
        // Term days plus the absolute giro gap, less the standard: dated the 1st and due the 31st
        // gives 30, a giro 5 days after due gives -5 and adds 5, and a standard of 30 leaves 5.
        const int slsh = hari + std::abs(hari_giro) - std_days;
        auto n4 = [](int d) { return reports::figure(Decimal::from_int(d), " 9999"); };
        // KET is padded to 100 and split in halves of 50: the first ends the main line, the rest
        // goes on a second line indented 127 spaces.
        const std::string ket = pad(q.ket, 100);
        r.line(reports::figure(Decimal::from_int(++i), "99") + sp(5) + pad(q.nomor, 12) + " " + tg.dmy() + " " +
               tempo.dmy() + n4(hari) + reports::figure(nilai, " 999,999,999") + " " + pad(q.giro, 15) + " " +
               q.tg_giro.dmy() + n4(hari_giro) + n4(std_days) + n4(slsh) + " " + pad(nama, 25) + " " +
               ket.substr(0, 50));
        r.line(sp(127) + ket.substr(50));
    }
    r.line(rule);
    r.line(place() + ", " + data::today().dmy());
    r.line("  diajukan oleh                                       mengetahui                                         "
           "                              Disetujui oleh   ");
    r.line();
    r.line();
    r.line();
    r.line("(    AAO       )                                  ( Branch Manager )                                     "
           "                       (  Finance & Acc. Manager ) ");
    r.LAPORAN(181, "PENGAJUAN APROVAL");
}

// Grid model of the requests; only the approval column, 5, is written back.
class Lines : public shell::GridLines<Request> {
public:
    Value get(int row, int col) const override {
        const Request& q = at(row);
        switch (col) {
        case 0: return shell::line_number(row);
        case 1: return Value::text(q.nomor);
        case 2: return Value::text(q.giro);
        case 3: return Value::date(q.tg_giro);
        case 4: return Value::text(q.ket);
        default: return Value::logical(q.approval);
        }
    }
    void put(int row, int col, const Value& x) override {
        if (col == 5) at(row).approval = x.b;
    }
};

// When the note has no ledger row, the panel shows blanks and zero.
void show_invoice(const LedgerSide& t, const Request& q) {
    storage::WorkArea& c = t.relasi;
    std::string relasi, nama, kota;
    Decimal nilai{0, 2};
    Date tempo;
    if (const storage::WorkArea* p = seek_invoice(t.piutang, q.nomor)) {
        relasi = p->str("RELASI");
        nilai = p->num("DEBET");
        tempo = p->date("TEMPO");
        c.set_order(1);
        if (c.seek(relasi)) {
            nama = c.str("NAMA");
            kota = c.str("KOTA");
        }
    }
    ledger::show_text(3, 2, "Relasi : " + pad(relasi, 9) + "  Nama : " + pad(nama, 30) + "  Kota : " + pad(kota, 15), 77,
                      kColour);
    ledger::show_text(4, 2,
                      "No. Nota  : " + pad(q.nomor, 20) + " Nilai : " + screen::format_number(nilai, "99,999,999,999.99") +
                          "  Tg. Tempo : " + tempo.dmy(),
                      77, kColour);
}

// Writes each line's decision into its request row.
void write_decisions(storage::WorkArea& a, const std::vector<Request>& v) {
    // Each request is found again by FORM+NOMOR on order 1; a missing row is skipped, but a failed
    // lock stops every write after it.
    a.set_order(1);
    for (const Request& q : v) {
        if (!a.seek(pad(q.form, 5) + pad(q.nomor, 20))) continue;
        if (!data::LOCK_REC(a)) return;
        a.put("APPROVAL", q.approval);
        a.unlock_record();
    }
}

// The requests whose note begins with the character, in table order.
std::vector<std::pair<std::uint32_t, Request>> requests_from(storage::WorkArea& a, char first) {
    std::vector<std::pair<std::uint32_t, Request>> v;
    storage::KeepOrder kept(a);
    a.set_order(0);
    for (a.go_top(); !a.eof(); a.skip()) {
        const std::string n = a.str("NOMOR");
        // The note's first character is upper-cased before comparing, so a lower-case answer
        // matches too.
        if (!n.empty() && data::upper(n.substr(0, 1))[0] == first) v.push_back({a.recno(), take(a)});
    }
    return v;
}

// The first character of the notes asked for; 0 for an empty answer.
char ask_first() {
    // PESAN's answer is a key code; control keys, space and codes above 255 give 0.
    const int k = shell::PESAN("Masukkan No awal SJ");
    if (k <= 32 || k > 255) return 0;
    return data::upper(std::string(1, static_cast<char>(k)))[0];
}

}  // namespace

void KAPP() {
    data::close_all();
    // Only a user whose MKODEP contains EDP gets in, and must then pass LOGIN_THEN_CLOSE.
    if (data::g().MKODEP.find("EDP") == std::string::npos) return;
    if (!shell::LOGIN_THEN_CLOSE("EDP", "6")) return;
    if (!data::OPEN_SETUP()) {
        data::close_all();
        return;
    }
    std::string dir = books::exchange_dir(books::kDirGiro);
    ledger::run_entry(kColour, "", [&] {
        ledger::draw_title("                BROWSE PENGAJUAN APPROVAL PIUTANG TERLAMBAT                   ", kColour);
        shell::CETAK(3, 2, "Dir :", kColour);
        screen::Form f("gr+/b,n/w");
        f.end_keys = {};
        f.text(3, 8, dir);
        if (f.read().escaped) return;
        dir = trim(f.field(0).str());
        // A blank directory opens KIRIMAPP directly; otherwise it is opened from the exchange
        // directory.
        storage::WorkArea* requests =
            dir.empty() ? open_along_path() : books::open_exchange_area(dir, "KIRIMAPP", false);
        if (!requests) return;
        const std::optional<LedgerSide> t = open_ledger_side();
        if (!t) return;
        Lines lines;
        storage::WorkArea& a = *requests;
        a.set_order(0);
        // All rows are taken in natural order; order 1 is then set for the later seeks by
        // FORM+NOMOR.
        for (a.go_top(); !a.eof(); a.skip()) lines.v.push_back(take(a));
        a.set_order(1);
        if (lines.v.empty()) {
            shell::PESAN(kNoRequests);
            return;
        }
        ledger::draw_title("                BROWSE PENGAJUAN APPROVAL PIUTANG TERLAMBAT                   ", kColour);
        std::vector<screen::GridColumn> cols(6);
        cols[0] = {"No.", 3, "99.", false, {}, {}};
        cols[1] = {"Nota", 12, "@s12", false, {}, {}};
        cols[2] = {"No Giro", 12, "@s12", false, {}, {}};
        cols[3] = {"Tg Giro", 10, "", false, {}, {}};
        cols[4] = {"keterangan", 32, "@s32", false, {}, {}};
        cols[5] = {"App", 3, "Y", true, {}, {}};
        // Enter turns the line's approval over and moves down; the cell is never opened.
        cols[5].when = [&](screen::Grid& gr, int row) {
            Request& q = lines.v[static_cast<std::size_t>(row)];
            q.approval = !q.approval;
            // On the last row the cursor stays put.
            if (row < lines.rows() - 1) gr.go(row + 1, 5);
            return false;
        };
        screen::Grid g(6, 1, 21, 78, cols, lines, kGridColour);
        g.frozen = 3;
        g.on_move = [&](screen::Grid& gr) {
            if (gr.row() < lines.rows()) show_invoice(*t, lines.v[static_cast<std::size_t>(gr.row())]);
        };
        auto keys = [] {
            shell::key_help(23, 2, {{"Esc", ") Batal,"}, {" F10", ") Simpan"}, {" F4", ") Cetak"}}, "gr+/b", kColour);
        };
        // F4 prints the current decisions, unsaved ones included, then redraws the screen.
        g.on_key = [&](screen::Grid& gr, int k) {
            if (k == key::F4) {
                print_requests(*t, lines.v);
                ledger::draw_title("                BROWSE PENGAJUAN APPROVAL PIUTANG TERLAMBAT                   ",
                                   kColour);
                keys();
                gr.draw();
            }
            return screen::Grid::Action::Continue;
        };
        bool save = false;
        // The save key only leaves the grid; the decisions are written after run returns.
        g.on_save = [&](screen::Grid&) {
            save = true;
            return screen::Grid::Action::Leave;
        };
        keys();
        g.go(0, 5);
        g.run();
        if (save) shell::SAVE_WHOLE([&] {
            write_decisions(a, lines.v);
            return true;
        });
    });
}

// Prints the requests whose note begins with the character asked for; no answer, or no match,
// gives the no-requests message instead.
void CAPP() {
    data::close_all();
    storage::WorkArea* requests = nullptr;
    const bool opened = data::OPEN_SETUP() && (requests = open_along_path());
    const std::optional<LedgerSide> t = opened ? open_ledger_side() : std::nullopt;
    if (!t) {
        data::close_all();
        return;
    }
    const char first = ask_first();
    std::vector<Request> v;
    if (first)
        for (auto& [rec, q] : requests_from(*requests, first)) v.push_back(q);
    if (v.empty())
        shell::PESAN(kNoRequests);
    else
        print_requests(*t, v);
    data::close_all();
}

void IAPP() {
    data::close_all();
    if (!shell::TANYA("yakin data approval akan diimpor (y/t)")) return;
    storage::WorkArea *requests = nullptr, *piutang = nullptr;
    if (!((requests = open_along_path()) && (piutang = books::open_area(books::piutang_layout(), books::PIUTANG3)))) {
        data::close_all();
        return;
    }
    const char first = ask_first();
    if (!first) {
        shell::PESAN("Proses GAGAL, No. awal SJ harus diisi");
        data::close_all();
        return;
    }
    // Only approved requests are taken in and removed: a request not (yet) approved
    // stays for a later decision, and its invoice keeps whatever mark it carries.
    auto todo = requests_from(*requests, first);
    std::erase_if(todo, [](const auto& r) { return !r.second.approval; });
    for (const auto& [rec, q] : todo) {
        // An approved request without a ledger row marks nothing, yet it is still deleted below.
        storage::WorkArea* p = seek_invoice(*piutang, q.nomor);
        if (!p) continue;
        // A failed lock ends the import before any request is deleted, keeping the marks already
        // made.
        if (!data::LOCK_REC(*p)) {
            data::close_all();
            return;
        }
        p->put("JURNAL", std::string(kApproved));
        p->unlock_record();
    }
    // Success is reported before the approved requests are deleted.
    shell::PESAN("proses approval SUKSES");
    storage::WorkArea& a = *requests;
    // Natural order lets go_to reach each kept record number; rows already deleted are skipped,
    // and a failed lock stops the deleting.
    a.set_order(0);
    for (const auto& [rec, q] : todo) {
        a.go_to(rec);
        if (a.eof() || a.deleted()) continue;
        if (!data::LOCK_REC(a)) break;
        a.delete_record();
        a.unlock_record();
    }
    data::close_all();
}

}  // namespace documents
