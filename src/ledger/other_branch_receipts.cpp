// Receipts of invoices collected for another branch: a posted receipt copied into the
// exchange table KirimTT, the list of its lines on invoices that stand here as "PIUTP",
// the clearing of KirimTT, the owning branch's import into its ledger, TT_TN and giro
// register, and KirimTT filled from a workbook.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "books/areas.h"
#include "books/giro_register.h"
#include "ledger/receivable_entry_common.h"
#include "ledger/other_branch_collection.h"
#include "os/files.h"
#include "reports/kernel/picture.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/spreadsheets.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/pairing_save.h"
#include "data/setup.h"
#include "data/table_access.h"

namespace ledger {

using namespace books;

using storage::Date;
using storage::Decimal;
using storage::Value;

namespace {

// The box's colour, also used for the text of the group screen that P4 shows.
const char* const kColour = "w+/b";
// Branch labels sit on row kBoxTop + 3 and receipt labels one row lower; the entry fields start at
// kValueCol, right of the labels.
constexpr int kBoxTop = 8, kBoxLeft = 10, kBoxBottom = 14, kBoxRight = 69, kValueCol = 26;
// The zero that num_of returns for a missing field and that every sum and register delta starts
// from.
const Decimal kZero{0, 2};

// The box of P1 to P4; P2 and P4 read only the branch row, but the receipt label is drawn anyway.
// P5 draws its own wider box.
void draw_box(std::string_view title) {
    shell::ISHADOW(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight, kColour, true);
    shell::CENTER(kBoxTop + 1, title, "gr+/b");
    shell::CETAK(kBoxTop + 3, kBoxLeft + 2, "Kd. Cabang : ", kColour);
    shell::CETAK(kBoxTop + 4, kBoxLeft + 2, "No. TT : ", kColour);
}

// The branch field: the branch picker without a number.
screen::Field::Valid branch_valid() {
    // A refusal by the branch picker keeps the cursor in the field. An accepted code is padded to
    // kKdcbWidth, because callers concatenate it into index keys and compare it with stored KDCB
    // values.
    return [](screen::Form&, screen::Field& f) {
        std::string code = f.str();
        if (!shell::CARICABANG(code, false)) return false;
        f.set_str(pad(code, kKdcbWidth));
        return true;
    };
}

// Reads the branch alone in the box; false on Esc or a blank branch.
bool read_branch(std::string_view title, std::string& kdcb) {
    draw_box(title);
    screen::Form form("w+/b,n/w");
    form.text(kBoxTop + 3, kValueCol, pad("", kKdcbWidth), "@!").valid(branch_valid());
    const screen::ReadResult res = form.read();
    if (res.escaped || trim(form.field(0).str()).empty()) return false;
    kdcb = pad(form.field(0).str(), kKdcbWidth);
    return true;
}

// The three readers give an empty string, kZero or a default Date when the held row has no field
// of that name. For example, a sheet row has no NOMOR, so its number reads as blank and add_note
// ignores it.
std::string text_of(const HeldRow& r, std::string_view name) {
    const Value* v = r.find(name);
    return v ? v->s : std::string();
}
Decimal num_of(const HeldRow& r, std::string_view name) {
    const Value* v = r.find(name);
    return v ? v->n : kZero;
}
Date date_of(const HeldRow& r, std::string_view name) {
    const Value* v = r.find(name);
    return v ? v->d : Date{};
}

// Saves the held rows as the rows of the key in the area (its controlling index on the
// key): the existing rows are re-used in order, surplus ones deleted, the rest appended.
bool save_rows(storage::WorkArea& a, const std::string& key, const std::vector<HeldRow>& rows) {
    // write is called once for each index 0 … rows.size() - 1 on the record the pairing save
    // positions. Because put_row only overwrites the fields the row carries, a reused record keeps
    // its other old values.
    data::PairingSave doc;
    doc.area = &a;
    doc.key = key;
    doc.lines = static_cast<int>(rows.size());
    doc.write = [&rows](storage::WorkArea& to, int i) { put_row(rows[static_cast<std::size_t>(i)], to); };
    return data::SAVE_PAIRED(doc);
}

// ---- P4 ---------------------------------------------------------------------------------

// The tables of the import, opened by P4.
struct Import {
    storage::WorkArea& giro;  // the register
    storage::WorkArea& piutang;
    storage::WorkArea& tt_tn;
    storage::WorkArea& kirimtt;
};

// The register kind of a line taken in for a "PIUTP" invoice.
std::string_view register_kind(std::string_view ktr) {
    // Only the first two characters of KTR are tested. An empty or one-letter KTR cannot equal
    // "RT", so it counts as a giro.
    return ktr.substr(0, 2) == "RT" ? books::kRetrL : books::kGiroL;
}

// Amounts of a group's register entries by kind + number.
using NoteAmounts = std::map<std::string, Decimal>;

// Lines without a number never reach the register. Amounts of lines with the same kind and padded
// number add up under one key; for example, two giro lines with number 123 and KREDIT 40 and 60
// give 100.
void add_note(NoteAmounts& m, std::string_view ktr, std::string_view nomor, Decimal amount) {
    if (trim(nomor).empty()) return;
    m[std::string(register_kind(ktr)) + pad(nomor, kNomorWidth)] += amount;
}

// Raises the register row of kind + number by the amount; a missing row is appended.
bool raise_note(storage::WorkArea& g, const std::string& kind_nomor, Decimal amount, const HeldRow& line) {
    // The key is split as it was built in add_note: the first five characters are taken as the
    // kind and the rest as the padded number. A kind of another length would be split wrongly.
    g.set_order(books::GIRO1);
    const std::string kind = kind_nomor.substr(0, 5);
    if (g.seek(kind_nomor)) {
        if (!data::LOCK_REC(g)) return false;
    } else {
        // A new register row takes branch, date and code from the line that carried the note, is
        // marked today as its audit date, and is labelled by kind.
        if (!data::APP_REC(g)) return false;
        g.put("FORM", kind);
        g.put("NOMOR", kind_nomor.substr(5));
        g.put("KDCB", text_of(line, "KDCB"));
        g.put("TANGGAL", date_of(line, "TANGGAL"));
        g.put("CODE_ID", text_of(line, "CODE_ID"));
        g.put("AUDIT", data::today());
        g.put("KET", std::string(kind == books::kRetrL ? "Retur TN" : "Giro TN"));
    }
    // The delta is added to the row's current DEBET, so a negative delta lowers the register when
    // notes shrink or disappear.
    g.put("DEBET", g.num("DEBET") + amount);
    g.unlock_record();
    return true;
}

// The TT_TN rows of branch + receipt + invoice become the group's entries; the register
// follows the change of the amounts per number, so that importing the same lines again
// does not count them twice.
bool save_tt_tn(const Import& t, const std::string& key, const std::vector<HeldRow>& entries) {
    // The sums per note are taken from the key's current TT_TN rows before the pairing save
    // rewrites them. The loop stops at the first row whose branch + receipt + invoice differs from
    // the key.
    storage::WorkArea& tn = t.tt_tn;
    tn.set_order(TT_TN1);
    NoteAmounts before, after;
    for (bool ok = tn.seek(key); ok && !tn.eof() && tn.str("KDCB") + tn.str("TT") + tn.str("NOTA") == key; tn.skip())
        add_note(before, tn.str("KTR"), tn.str("NOMOR"), tn.num("KREDIT"));
    data::PairingSave doc;
    doc.area = &tn;
    doc.key = key;
    doc.lines = static_cast<int>(entries.size());
    // Only these ten fields are copied into each TT_TN row, whatever else the held KirimTT row
    // carries.
    doc.write = [&entries](storage::WorkArea& a, int i) {
        const HeldRow& r = entries[static_cast<std::size_t>(i)];
        for (const char* f : {"RELASI", "TANGGAL", "NOTA", "KDCB", "TT", "KTR", "DEBET", "KREDIT", "NOMOR", "GIRO"}) {
            const Value* v = r.find(f);
            if (v) a.put(f, *v);
        }
    };
    // A failed pairing save leaves the register untouched, so the caller's whole save can be
    // abandoned.
    if (!data::SAVE_PAIRED(doc)) return false;
    const HeldRow* first = entries.empty() ? nullptr : &entries.front();
    for (const auto& r : entries) add_note(after, text_of(r, "KTR"), text_of(r, "NOMOR"), num_of(r, "KREDIT"));
    // Notes present before but absent now get a zero after-amount, so their whole old amount comes
    // off. For example, before {giro 123: 100} and after {giro 123: 150, retur 9: 20} give deltas
    // +50 and +20; with no entries the delta is -100.
    for (auto& [k, v] : before) after.try_emplace(k, kZero);
    for (const auto& [k, v] : after) {
        const auto b = before.find(k);
        const Decimal delta = v - (b == before.end() ? kZero : b->second);
        if (delta.is_zero()) continue;
        HeldRow blank;
        // A new register row takes its fields from the last entry with this note. When no entry
        // has it (a note that only existed before), the first entry is used, or a blank row if
        // there are none.
        const HeldRow* line = first;
        for (const auto& r : entries)
            if (std::string(register_kind(text_of(r, "KTR"))) + pad(text_of(r, "NOMOR"), kNomorWidth) == k) line = &r;
        if (!raise_note(t.giro, k, delta, line ? *line : blank)) return false;
    }
    return true;
}

// One fixed-width line for each row of a group, as used under the headings that show_group prints.
std::string group_line(int n, const HeldRow& r) {
    return row_number(n) + " " + pad(date_of(r, "TANGGAL").dmy(), 10) +
           " " + screen::format_number(num_of(r, "KREDIT"), "999,999,999.99") + " " + pad(text_of(r, "KTR"), 10) + " " +
           text_of(r, "SALES") + " " + text_of(r, "TIPE") + " " + pad(text_of(r, "NOMOR"), 15) + " " +
           text_of(r, "RELASI") + " ";
}

// The incoming rows and the rows the ledger already holds, one under the other.
void show_group(const std::string& kdcb, const std::string& tt, const std::string& nota,
                const std::vector<HeldRow>& incoming, const std::vector<HeldRow>& existing) {
    // The screen is cleared from row 1 to row 23. Lines past row 22 are counted but not drawn, and
    // each line is cut at 78 characters, so a long group shows only its top part.
    auto& s = screen::scr();
    s.fill(1, 0, 23, 79, ' ', screen::parse_colour(kColour).standard());
    int row = 1;
    auto put = [&](const std::string& text) {
        if (row <= 22) shell::CETAK(row, 1, text.substr(0, 78), kColour);
        ++row;
    };
    put("Cabang : " + trim(kdcb) + ", No. TT : " + trim(tt) + ", Nomor Invoice : " + trim(nota));
    put(std::string(74, '='));
    put("No.  Tanggal            Jumlah Keterangan Sls Tp Nomor Giro      Relasi   ");
    put(std::string(74, '-'));
    auto block = [&](const char* head, const std::vector<HeldRow>& rows) {
        put(head);
        Decimal sum = kZero;
        int n = 0;
        for (const auto& r : rows) {
            sum += num_of(r, "KREDIT");
            put(group_line(++n, r));
        }
        // The block total sums KREDIT only, over every row of the block, including rows that were
        // not drawn.
        put("     Jumlah   " + screen::format_number(sum, "9,999,999,999.99"));
    };
    block("Data TT Kiriman", incoming);
    put("");
    block("Data yg telah ada", existing);
}

// What the clerk wants done with a group's ledger rows, asked before the save begins (no
// workstation waits for the answer): write them, leave them, or end the whole import.
enum class LedgerChoice { Write, Skip, Stop };

// The ledger rows already written for this branch + receipt + invoice are gathered on PIUTANG8,
// under the key ending in kPiutMinus. The same key is used by write_ledger_rows, so a rerun shows
// them as existing.
LedgerChoice ask_ledger_rows(storage::WorkArea& p, const std::string& kdcb, const std::string& tt,
                             const std::string& nota, const std::vector<HeldRow>& rows) {
    const std::string key = kdcb + tt + nota + std::string(kPiutMinus);
    std::vector<HeldRow> existing;
    p.set_order(PIUTANG8);
    for (bool ok = p.seek(key); ok && !p.eof() && p.str("KDCB") + p.str("TT") + p.str("NOTA") + p.str("FORM") == key;
         p.skip())
        existing.push_back(hold_row(p));
    show_group(kdcb, tt, nota, rows, existing);
    p.set_order(PIUTANG3);
    // An invoice missing from the ledger cannot take receipt rows: Esc ends the whole import, and
    // any other key skips only this group.
    if (!p.seek(nota)) {
        const int k = shell::PESAN("Surat Jalan No : " + trim(nota) + " belum terdaftar, Esc) Batal");
        return k == screen::key::Esc ? LedgerChoice::Stop : LedgerChoice::Skip;
    }
    // Only Enter writes. With rows already present, Enter overwrites them through the pairing
    // save, and any other key leaves them as they are.
    const int k = existing.empty()
                      ? shell::PESAN("Tekan Enter bila yakin akan ditransfer")
                      : shell::PESAN("No. TT : " + trim(tt) + " u/ Sj : " + trim(nota) +
                                     " sudah ditransfer, tekan [Enter] ditimpa");
    return k == screen::key::Enter ? LedgerChoice::Write : LedgerChoice::Skip;
}

// A group's ledger rows written (inside the group's save).
bool write_ledger_rows(storage::WorkArea& p, const std::string& kdcb, const std::string& tt, const std::string& nota,
                       const std::vector<HeldRow>& rows) {
    // save_rows needs the controlling index on the key, which PIUTANG8 provides. PIUTANG3 is
    // restored even after a failure, because run_p4 and ask_ledger_rows seek invoices on it.
    p.set_order(PIUTANG8);
    const bool ok = save_rows(p, kdcb + tt + nota + std::string(kPiutMinus), rows);
    p.set_order(PIUTANG3);
    return ok;
}

// Every KirimTT row of the branch is held before any group is asked or saved. On index 1 the rows
// come sorted, so each receipt + invoice pair forms one run of consecutive rows, which is a group.
void run_p4(const Import& t, const std::string& kdcb) {
    storage::WorkArea& kt = t.kirimtt;
    storage::WorkArea& p = t.piutang;
    std::vector<HeldRow> all;
    kt.set_order(1);
    for (bool ok = kt.seek(kdcb); ok && !kt.eof() && kt.str("KDCB") == kdcb; kt.skip()) all.push_back(hold_row(kt));
    for (std::size_t i = 0; i < all.size();) {
        const std::string tt = pad(text_of(all[i], "TT"), kTtWidth);
        const std::string nota = pad(text_of(all[i], "NOTA"), kNotaWidth);
        std::vector<HeldRow> group;
        for (; i < all.size() && pad(text_of(all[i], "TT"), kTtWidth) == tt &&
               pad(text_of(all[i], "NOTA"), kNotaWidth) == nota;
             ++i)
            group.push_back(all[i]);
        p.set_order(PIUTANG3);
        // nota is padded to kNotaWidth, so this seek matches the invoice's "PIUTP" row in PIUTANG3
        // order, as in the other file.
        const bool piutp = p.seek(nota + std::string(kPiutP));
        const std::vector<HeldRow> none;
        // For a "PIUTP" invoice the lines go to TT_TN and the register only, with no question
        // asked. For any other invoice TT_TN gets no entries, so its old rows of the key fall away
        // as surplus, and the clerk decides on the ledger rows.
        const LedgerChoice choice = piutp ? LedgerChoice::Skip : ask_ledger_rows(p, kdcb, tt, nota, group);
        if (choice == LedgerChoice::Stop) return;
        // Each group is saved whole on its own. A failure ends the import, and the groups saved
        // before it stay saved.
        if (!shell::SAVE_WHOLE([&] {
                return save_tt_tn(t, kdcb + tt + nota, piutp ? group : none) &&
                       (choice != LedgerChoice::Write || write_ledger_rows(p, kdcb, tt, nota, group));
            }))
            return;
    }
}

// ---- P5 ---------------------------------------------------------------------------------

// One KirimTT row from a sheet row (columns A to N).
HeldRow sheet_row(const std::vector<sheet::Cell>& c) {
    // Sheet columns are counted from 1, so column N is read from c[N-1]. Each row needs the 14
    // cells that P5 asks read_sheet_rows for.
    HeldRow r;
    auto text = [&](int col) { return Value::text(shell::cell_text(c[static_cast<std::size_t>(col - 1)])); };
    auto date = [&](int col) { return Value::date(shell::cell_date(c[static_cast<std::size_t>(col - 1)])); };
    auto num = [&](int col) { return Value::num(shell::cell_number(c[static_cast<std::size_t>(col - 1)])); };
    r.fields = {{"RELASI", text(1)}, {"TIPE", text(2)},  {"TANGGAL", date(3)}, {"NOTA", text(4)},
                {"SALES", text(5)},  {"KDCB", text(6)},  {"TT", text(7)},      {"KTR", text(8)},
                {"DEBET", num(9)},   {"KREDIT", num(10)}, {"CECKING", date(11)}, {"CODE_ID", text(12)},
                {"FORM", text(13)},  {"URUT", text(14)}};
    return r;
}

}  // namespace

// One receipt per pass, until Esc or a blank receipt number. Its ledger rows are gathered in
// PIUTANG4 order and copied into KirimTT.
void P1() {
    const char* title = "TT Titip Tagih";
    run_entry(kColour, title, [&] {
        storage::WorkArea *ledger = nullptr, *sent = nullptr;
        if (!data::OPEN_SETUP() || !(ledger = open_area(piutang_layout(), PIUTANG4)) ||
            !(sent = open_exchange_table(kTitipDir, "KirimTT", false)))
            return;
        storage::WorkArea& p = *ledger;
        for (;;) {
            draw_box(title);
            std::string kdcb = pad("", kKdcbWidth);
            screen::Form form("w+/b,n/w");
            form.text(kBoxTop + 3, kValueCol, kdcb, "@!").valid(branch_valid());
            form.text(kBoxTop + 4, kValueCol, pad("", kTtWidth), "@!")
                .valid([&p](screen::Form& fm, screen::Field& f) {
                    const std::string branch = pad(fm.field(0).str(), kKdcbWidth);
                    std::string text = f.str();
                    shell::Lookup lk;
                    lk.alias = "PIUTANG";
                    lk.fields = {"KDCB", "TT", "NOTA", "RELASI", "TANGGAL", "DEBET", "KREDIT"};
                    lk.headings = {"KDCB", "NO.TT", "NOTA", "RELASI", "TANGGAL", "DEBET", "KREDIT"};
                    lk.pictures = {"", "", "", "", "", "999,999,999.99", "999,999,999.99"};
                    lk.left = 1;
                    lk.right = 78;
                    lk.ret = 2;
                    lk.prefix = branch;
                    // The lookup runs on the ledger's PIUTANG4 order with the branch as prefix, so
                    // only receipts of the branch typed in the first field are offered.
                    p.set_order(PIUTANG4);
                    const bool asked = shell::ASK_CODE(text, lk);
                    f.set_str(pad(text, kTtWidth));
                    if (!asked) return false;
                    if (trim(text).empty()) return true;
                    p.set_order(PIUTANG4);
                    // A receipt passes only if the ledger has a row for the branch and receipt
                    // with form kPiutMinus; a blank receipt passes so that the loop can end.
                    if (!p.seek(branch + pad(text, kTtWidth) + std::string(kPiutMinus))) {
                        shell::PESAN("No. TT tidak terdaftar......");
                        return false;
                    }
                    return true;
                });
            const screen::ReadResult res = form.read();
            if (res.escaped || trim(form.field(1).str()).empty()) break;
            kdcb = pad(form.field(0).str(), kKdcbWidth);
            const std::string key = receipt_key(kdcb, form.field(1).str());
            if (!shell::TANYA("Yakin Nota akan dititip tagihkan (Y/T)")) continue;
            p.set_order(PIUTANG4);
            std::vector<HeldRow> rows;
            const std::string seek = key + std::string(kPiutMinus);
            // Rows are taken while branch + receipt + form still equal the seek key, so only
            // kPiutMinus rows of this receipt are sent.
            for (bool ok = p.seek(seek); ok && !p.eof() && p.str("KDCB") + p.str("TT") + p.str("FORM") == seek;
                 p.skip())
                rows.push_back(hold_row(p));
            // The receipt's rows in KirimTT are replaced by the rows just gathered, so sending the
            // same receipt twice does not double it.
            shell::SAVE_WHOLE([&] { return save_rows(*sent, key, rows); });
        }
    });
}

// Lists the KirimTT lines of one branch whose invoice stands here as "PIUTP". Lines without such a
// row are skipped and get no running number.
void P2() {
    const char* title = "Daftar Kiriman TT";
    run_entry(kColour, title, [&] {
        if (!data::OPEN_SETUP()) return;
        if (!books::open_table("RELASI", {"RELASI"}, 0)) return;
        storage::WorkArea *ledger = nullptr, *sent = nullptr;
        if (!(ledger = open_area(piutang_layout(), PIUTANG3)) || !(sent = open_exchange_table(kTitipDir, "KirimTT", false)))
            return;
        std::string kdcb;
        screen::SavedScreen under;
        if (!read_branch(title, kdcb)) return;
        // The box goes before the report's dialogs, which open over its rows.
        under.put_back();
        const std::string header = " NO. NO TT   TANGGAL    NOTA          TG. NOTA   RELASI    NAMA                "
                                   "             PELUNASAN KET NO. GIRO/RETUR";
        const int width = static_cast<int>(header.size());
        const std::string rule(static_cast<std::size_t>(width), '=');
        PagedList list({"DAFTAR KIRIMAN TT (Tidak Normal) CABANG : " + trim(kdcb), rule, header, rule}, rule, 101,
                       "9,999,999,999.99");
        storage::WorkArea& kt = *sent;
        storage::WorkArea& p = *ledger;
        kt.set_order(1);
        int n = 0;
        for (bool ok = kt.seek(kdcb); ok && !kt.eof() && kt.str("KDCB") == kdcb; kt.skip()) {
            // The ledger area is on PIUTANG3 from open_area, and a successful seek leaves it on
            // the invoice's "PIUTP" row, whose TANGGAL the line prints as the invoice date.
            if (!p.seek(kt.str("NOTA") + std::string(kPiutP))) continue;
            const Decimal amount = kt.num("KREDIT");
            list.row(row_number(++n) + " " + kt.str("TT") + " " + pad(kt.date("TANGGAL").dmy(), 10) + " " +
                         kt.str("NOTA").substr(0, 13) + " " + pad(p.date("TANGGAL").dmy(), 10) + " " +
                         kt.str("RELASI") + " " + shell::CNM(kt.str("RELASI")).substr(0, 25) + " " +
                         reports::figure(amount, "9,999,999,999.99") + " " + kt.str("KTR").substr(0, 2) + "  " +
                         trim(kt.str("NOMOR")),
                     amount);
        }
        list.finish(width, "DAFTAR KIRIMAN TT");
    });
}

// KirimTT is opened exclusively only after the clerk confirms, so a refusal leaves it untouched.
// zap empties it in one step.
void P3() {
    const char* title = "Hapus Kiriman TT";
    run_entry(kColour, title, [&] {
        draw_box(title);
        if (!shell::TANYA("Yakin data akan dihapus (Y/T)")) return;
        if (storage::WorkArea* sent = open_exchange_table(kTitipDir, "KirimTT", true)) sent->zap();
    });
}

// All four tables must open and a branch must be chosen and confirmed before run_p4 touches
// anything.
void P4() {
    const char* title = "Import Kiriman TT";
    run_entry(kColour, title, [&] {
        storage::WorkArea *giro = nullptr, *ledger = nullptr, *tt_tn = nullptr, *sent = nullptr;
        if (!data::OPEN_SETUP() || !(giro = open_area(giro_layout(), books::GIRO1)) ||
            !(ledger = open_area(piutang_layout(), PIUTANG3)) || !(tt_tn = open_area(tt_tn_layout(), TT_TN1)) ||
            !(sent = open_exchange_table(kTitipDir, "KirimTT", false)))
            return;
        std::string kdcb;
        if (!read_branch(title, kdcb)) return;
        if (!shell::TANYA("Yakin data akan ditransfer (Y/T)")) return;
        run_p4(Import{*giro, *ledger, *tt_tn, *sent}, kdcb);
    });
}

void P5() {
    const char* title = "TRANSFER KIRIM TT DARI EXCEL";
    run_entry(kColour, title, [&] {
        // The directory and file are kept across passes, so after a failed attempt the form shows
        // the last values again for correction.
        std::string dir = pad("", 100), file = pad("", 100);
        for (;;) {
            shell::ISHADOW(kBoxTop, 5, kBoxBottom, 74, kColour, true);
            shell::CENTER(kBoxTop + 1, title, "gr+/b");
            shell::CETAK(kBoxTop + 3, 6, " DIR KIRIM TT : ", kColour);
            shell::CETAK(kBoxTop + 4, 6, "  FILE EXCELL : ", kColour);
            screen::Form form("w+/b,n/w");
            form.text(kBoxTop + 3, 22, dir, "@s50");
            form.text(kBoxTop + 4, 22, file, "@s50");
            const screen::ReadResult res = form.read();
            if (res.escaped) break;
            dir = form.field(0).str();
            file = form.field(1).str();
            // KirimTT is opened exclusively in the directory typed in. If it cannot be opened, the
            // form is shown again.
            storage::WorkArea* sent = open_exchange_table(trim(dir), "KirimTT", true);
            if (!sent) continue;
            const std::string path = trim(file);
            // A missing path, or a path that names a directory, closes the table again before the
            // next pass, as does a refusal at the following alert.
            if (path.empty() || !os::exists(path) || os::is_directory(path)) {
                screen::alert(path + " tidak ketemu");
                data::close_all();
                continue;
            }
            // Only the first button, "Ya", goes on to read the workbook.
            if (screen::alert("TRANSFER KIRIM TT", {"Ya", "Tidak"}) != 1) {
                data::close_all();
                continue;
            }
            std::vector<std::vector<sheet::Cell>> cells;
            if (shell::read_sheet_rows(path, 1, 14, cells)) {
                // The rows of each receipt replace what KirimTT holds for it, so that a
                // workbook read twice does not send its lines twice.
                std::vector<std::string> order;
                std::map<std::string, std::vector<HeldRow>> receipts;
                for (const auto& c : cells) {
                    HeldRow r = sheet_row(c);
                    const std::string key = receipt_key(text_of(r, "KDCB"), text_of(r, "TT"));
                    // order keeps each receipt's first appearance in the sheet, so the receipts
                    // are saved in sheet order; the map only groups their rows.
                    if (!receipts.count(key)) order.push_back(key);
                    receipts[key].push_back(std::move(r));
                }
                storage::WorkArea& kt = *sent;
                // Index 1 is KirimTT's branch + receipt + invoice index, which begins with the
                // receipt key, as save_rows needs.
                kt.set_order(1);
                // The workbook goes in whole or not at all.
                shell::SAVE_WHOLE([&] {
                    for (const auto& key : order)
                        if (!save_rows(kt, key, receipts[key])) return false;
                    return true;
                });
            }
            // Every pass closes all areas, whether the read or save succeeded or not, so the next
            // pass opens KirimTT afresh.
            data::close_all();
        }
    });
}

}  // namespace ledger
