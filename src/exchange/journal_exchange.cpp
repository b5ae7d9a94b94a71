/*
 * Moves reverse journals between branches through the KirimJB file in the exchange directory. J1
 * collects one journal's kJournalKind ledger rows and replaces that journal's group in KirimJB. J2
 * prints a branch's KirimJB rows as pages. J3 empties the file. J4 first checks the file's size
 * and layout, then its rows with journal_file_fault, and only then walks the branch's runs through
 * import_journals, asking the user about each one. Each entry reads the directory through
 * journal_dir and closes all areas when it ends.
 */
#include "exchange/journal_exchange.h"

#include <exception>
#include <optional>

#include "books/areas.h"
#include "books/ledger.h"
#include "reports/kernel/picture.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"

namespace exchange {

using namespace books;

namespace {

using data::pad;
using data::trim;
using storage::WorkArea;

// Opens setup only to read the exchange directory, then closes it again so the caller can open its
// own areas; nullopt when setup cannot be opened.
std::optional<std::string> journal_dir() {
    if (!data::OPEN_SETUP()) return std::nullopt;
    std::string d = exchange_dir(kDirJournal);
    data::close_all();
    return d;
}

// Collects rows from the seek position while the key expression still equals the value, so the
// area's order must keep those rows together. The area is left on the first row past the group, or
// at eof.
std::vector<RowImage> rows_while(WorkArea& a, const storage::Expr& key, const std::string& value) {
    std::vector<RowImage> out;
    for (a.seek(value); !a.eof() && key.eval_text() == value; a.skip()) out.push_back(take_row(a));
    return out;
}

// The form of the journal entries: the branch code (and with `tt` the journal number).
// False on Esc or an empty last field.
bool ask_form(std::string_view title, std::string& branch, std::string* tt, const std::string& dir,
              const std::function<bool(std::string&, std::string&)>& check_tt = {}) {
    auto& s = screen::scr();
    // The box is one row taller when the journal number is asked as well.
    shell::ISHADOW(7, 20, tt ? 12 : 11, 60, "W+/b", true);
    const screen::Attr at = screen::parse_colour("W+/b").standard();
    s.put(8, 22, title, at);
    s.put(9, 28, dir.substr(0, 30), screen::parse_colour("Gr+/b").standard());
    s.put(10, 21, " Kd. Cabang : ......     ", at);
    if (tt) s.put(11, 21, "     No. JB : .......    ", at);
    screen::Form f("Gr+/b,W/r");
    // CARICABANG may rewrite the typed code; the field shows it padded to 6 whether or not the
    // check passed.
    f.text(10, 35, pad(branch, 6), "@!").valid([](screen::Form&, screen::Field& fl) {
        std::string code = fl.str();
        const bool ok = shell::CARICABANG(code, false);
        fl.set_str(pad(code, 6));
        return ok;
    });
    if (tt) {
        // The journal-number check gets the branch as it currently stands in field 0 and may
        // rewrite the number it is given.
        f.text(11, 35, pad(*tt, 7), "@!").valid([&](screen::Form& form, screen::Field& fl) {
            std::string t = fl.str();
            std::string b = form.field(0).str();
            const bool ok = check_tt(b, t);
            fl.set_str(pad(t, 7));
            return ok;
        });
    }
    const screen::ReadResult r = f.read();
    // The fields are copied back even on Esc, so the next pass of a caller's loop shows the last
    // input again.
    branch = f.field(0).str();
    if (tt) *tt = f.field(1).str();
    // The last field asked decides: the journal number when one is asked, otherwise the branch.
    const std::string last = trim(tt ? *tt : branch);
    return !r.escaped && !last.empty();
}

}  // namespace

std::vector<RowImage> collect_journal(WorkArea& p, std::string_view branch, std::string_view tt) {
    books::KeepPlace kept(p);
    p.set_order(books::PIUTANG4);
    const storage::Expr key = p.compile("KDCB+TT+FORM");
    // Key value example: branch "A1" and journal "77" give "A1" plus 4 spaces, "77" plus 5 spaces,
    // then kJournalKind.
    return rows_while(p, key, pad(branch, 6) + pad(tt, 7) + std::string(kJournalKind));
}

bool send_journal(WorkArea& k, std::string_view branch, std::string_view tt, const std::vector<RowImage>& rows) {
    // The merge counts are not used by the caller.
    MergeCounts c;
    // The journal's rows in the file are replaced together or not at all.
    return shell::SAVE_WHOLE([&] { return replace_group(k, k.compile("KDCB+TT"), pad(branch, 6) + pad(tt, 7), rows, c); });
}

int import_journals(WorkArea& k, WorkArea& p, std::string_view branch,
                    const std::function<RunChoice(const JournalRun&)>& choose) {
    // Only the ledger's place is restored; KirimJB is left wherever the walk ended.
    books::KeepPlace kept(p);
    const std::string cb = pad(branch, 6);
    const storage::Expr run_key = k.compile("KDCB+TT+NOTA");
    int taken = 0;
    k.seek(cb);
    while (!k.eof() && k.str("KDCB") == cb) {
        JournalRun run;
        run.branch = k.str("KDCB");
        run.tt = k.str("TT");
        run.nota = k.str("NOTA");
        const std::string key = run_key.eval_text();
        run.received = rows_while(k, run_key, key);  // leaves k on the next run
        // Remembers the first row of the next run so the walk can return there after the ledger
        // work; 0 at eof ends the walk after this run.
        const std::uint32_t next = k.eof() ? 0 : k.recno();

        p.set_order(books::PIUTANG3);
        // invoice_known only says that the invoice number has some row in the ledger.
        run.invoice_known = p.seek(run.nota);
        p.set_order(books::PIUTANG8);
        const storage::Expr live_key = p.compile("KDCB+TT+NOTA+FORM");
        // Live rows are matched on the same branch, journal and invoice plus kJournalKind, so
        // other kinds of ledger rows for the invoice are never replaced.
        const std::string full = key + std::string(kJournalKind);
        run.live = rows_while(p, live_key, full);

        const RunChoice c = choose(run);
        if (c == RunChoice::Stop) break;
        // A Take on an unknown invoice is handled like Skip.
        if (c == RunChoice::Take && run.invoice_known) {
            MergeCounts counts;
            // A failed write returns -1 at once; runs taken earlier stay written.
            if (!shell::SAVE_WHOLE([&] { return replace_group(p, live_key, full, run.received, counts); })) return -1;
            ++taken;
        }
        if (next == 0) break;
        k.go_to(next);
    }
    return taken;
}

std::string journal_file_fault(WorkArea& k, std::string_view branch, std::size_t* count) {
    const std::string cb = pad(branch, 6);
    const int fform = k.field("FORM");
    const storage::Expr run_key = k.compile("KDCB+TT+NOTA");
    std::string first;
    std::size_t bad = 0;
    // The rows of the current run, to tell a row sent twice.
    std::string run;
    std::vector<std::pair<std::string, std::uint32_t>> seen;
    for (k.seek(cb); !k.eof() && k.str("KDCB") == cb; k.skip()) {
        const std::string row_name = "KirimJB baris " + std::to_string(k.recno());
        // Each row is checked in order: its date, its FORM prefix, blank TT, NOTA or TANGGAL, then
        // duplication; a row keeps only the first fault found.
        std::string f = row_date_fault(k, "KirimJB");
        if (f.empty() && k.raw(fform).substr(0, kJournalKind.size()) != kJournalKind)
            f = row_name + " field FORM '" + trim(k.raw(fform)) + "' bukan Jurnal Balik";
        for (const char* field : {"TT", "NOTA", "TANGGAL"})
            if (f.empty() && trim(k.raw(field)).empty()) f = row_name + " field " + field + " kosong";
        if (f.empty()) {
            // Duplicates are only sought within one KDCB+TT+NOTA run; the list of seen rows
            // restarts whenever the key changes.
            if (const std::string key = run_key.eval_text(); key != run) {
                run = key;
                seen.clear();
            }
            const auto& b = k.table().buffer();
            // The row's bytes are compared without the buffer's first byte. If rows 12 and 15 are
            // equal, row 15 is reported as "sama dengan baris 12"; when several earlier rows
            // match, the last one found is named.
            std::string bytes(b.begin() + 1, b.end());
            for (const auto& [other, recno] : seen)
                if (other == bytes) f = row_name + " sama dengan baris " + std::to_string(recno);
            seen.emplace_back(std::move(bytes), k.recno());
        }
        if (f.empty()) continue;
        // Every faulty row is counted, but only the first message is returned.
        if (first.empty()) first = std::move(f);
        ++bad;
    }
    if (count) *count = bad;
    return first;
}

void J1() {
    const std::optional<std::string> dir = journal_dir();
    if (!dir) return;
    WorkArea *kirim = nullptr, *piutang = nullptr;
    if (!data::OPEN_SETUP() || !(kirim = open_exchange_area(*dir, "KirimJB", false)) ||
        !(piutang = open_area(piutang_layout(), books::PIUTANG4))) {
        data::close_all();
        return;
    }
    screen::SavedScreen saved;
    std::string branch, tt;
    std::vector<RowImage> rows;
    // Runs as the journal-number check: "?" opens the lookup, a blank number fails, and a journal
    // with no rows is reported and refused.
    auto check = [&](std::string& b, std::string& t) {
        // "?" looks the journal up among the branch's ledger rows.
        shell::Lookup lk;
        lk.alias = "PIUTANG";
        lk.fields = {"KDCB", "TT", "NOTA", "RELASI", "TANGGAL", "DEBET", "KREDIT"};
        lk.headings = {"KDCB", "NO.TT", "NOTA", "RELASI", "TANGGAL", "DEBET", "KREDIT"};
        lk.ret = 2;
        lk.prefix = pad(b, 6);
        // The lookup runs in PIUTANG4 order; collect_journal restores whatever order it finds.
        piutang->set_order(books::PIUTANG4);
        if (!shell::ASK_CODE(t, lk)) return false;
        if (trim(t).empty()) return false;
        rows = collect_journal(*piutang, b, t);
        if (rows.empty()) {
            shell::PESAN(kJbMissing);
            return false;
        }
        return true;
    };
    // The form repeats until Esc or a blank journal number, keeping the last branch and number
    // filled in.
    while (ask_form("Data Jurnal Balik", branch, &tt, *dir, check)) {
        if (!shell::TANYA("Yakin Jurnal Balik akan dikirimkan (Y/T)")) continue;
        // The rows are collected again after the confirmation rather than taken from the check.
        rows = collect_journal(*piutang, branch, tt);
        // The result is not used here; SAVE_WHOLE handles a failed write.
        if (!rows.empty()) send_journal(*kirim, branch, tt, rows);
    }
    saved.put_back();
    data::close_all();
}

std::vector<std::vector<std::string>> journal_list_pages(WorkArea& k, WorkArea& rel, std::string_view branch) {
    const std::string cb = pad(branch, 6);
    const std::string rule(121, '=');
    std::vector<std::vector<std::string>> pages;
    std::vector<std::string> page;
    storage::Decimal total;
    int no = 0;
    // Starts a new page with the title, the rules and the column headings.
    auto head = [&] {
        page = {"NOTA DEBET / JURNAL BALIK : " + cb, rule,
                " NO. NO JB   TP TANGGAL    RELASI    NAMA                               NOMINAL KETERANGAN              NO. NOTA         ",
                rule};
    };
    // Closes a page with the running total of all rows so far, not of this page alone, then the
    // signature block.
    auto foot = [&] {
        page.push_back(rule);
        page.push_back(std::string(52, ' ') + "Jumlah : " + reports::figure(total, "999,999,999,999.99"));
        page.push_back("");
        page.push_back("   Dibuat Oleh                                                     Mengetahui    ");
        for (int i = 0; i < 4; ++i) page.push_back("");
        page.push_back(" (              )                                              (                  )");
        page.push_back("");
        page.push_back("Distribusi : 1) Cabang,  2) Arsip");
        pages.push_back(std::move(page));
        page.clear();
    };
    int on_page = 0;
    for (k.seek(cb); !k.eof() && k.str("KDCB") == cb; k.skip()) {
        if (on_page == 0) head();
        const std::string relasi = k.str("RELASI");
        // The name is blank when the customer code is not in RELASI.
        const std::string nama = rel.seek(relasi) ? rel.str("NAMA") : std::string();
        const storage::Decimal kredit = k.num("KREDIT");
        total = total + kredit;
        page.push_back(reports::figure(storage::Decimal::from_int(++no), "9999 ") + k.str("TT") + " " +
                       k.str("TIPE") + " " + k.date("TANGGAL").dmy() + " " + relasi + " " + pad(nama, 25) +
                       reports::figure(kredit, " 9,999,999,999.99") + " " + pad(k.str("KTR"), 2) + " " +
                       k.str("NOMOR") + " " + k.str("NOTA").substr(0, 15));
        // With 100 rows the pages hold 45, 45 and 10 rows, and the third footer shows the total of
        // all 100.
        if (++on_page == 45) {
            foot();
            on_page = 0;
        }
    }
    // A branch with no rows gives no pages at all.
    if (on_page > 0) foot();
    return pages;
}

void J2() {
    const std::optional<std::string> dir = journal_dir();
    if (!dir) return;
    WorkArea *relasi = nullptr, *kirim = nullptr;
    if (!(relasi = open_area("RELASI", {"RELASI"}, 0)) || !(kirim = open_exchange_area(*dir, "KirimJB", false))) {
        data::close_all();
        return;
    }
    screen::SavedScreen saved;
    std::string branch;
    while (ask_form("Daftar Kiriman JB", branch, nullptr, *dir)) {
        // The form's box goes before the report's dialogs, which open over its rows.
        saved.show();
        shell::TextReport rep;
        for (const auto& page : journal_list_pages(*kirim, *relasi, branch)) {
            for (const std::string& l : page) rep.line(l);
            rep.page_break();
        }
        rep.LAPORAN(123, "DAFTAR KIRIMAN JB", 20, 4);
    }
    saved.put_back();
    data::close_all();
}

void J3() {
    const std::optional<std::string> dir = journal_dir();
    // Both the directory and the confirmation come before anything is opened.
    if (!dir || !shell::TANYA("Yakin data akan dihapus (Y/T)")) return;
    try {
        if (WorkArea* kirim = open_exchange_area(*dir, "KirimJB", true)) {
            WorkArea& k = *kirim;
            // Every row is marked deleted, then pack removes them from the file.
            for (k.go_top(); !k.eof(); k.skip()) k.delete_record();
            k.pack();
        }
    } catch (const std::exception& e) {
        // A failure is reported, and the areas are still closed afterwards.
        shell::PESAN(data::fault_message("KirimJB tidak dapat dihapus", e));
    }
    data::close_all();
}

void J4() {
    const std::optional<std::string> dir = journal_dir();
    if (!dir) return;
    // A file whose count disagrees with its size, or of another layout, is refused before
    // anything is read from it.
    if (std::string f = size_fault(*dir, "KirimJB"); !f.empty()) {
        shell::PESAN(data::fit_row(f + ", import dibatalkan"));
        return;
    }
    WorkArea *kirim = nullptr, *piutang = nullptr;
    if (!data::OPEN_SETUP() || !(kirim = open_exchange_area(*dir, "KirimJB", false, &books::piutang_layout().fields)) ||
        !(piutang = open_area(piutang_layout(), books::PIUTANG3))) {
        data::close_all();
        return;
    }
    auto& s = screen::scr();
    screen::SavedScreen saved;
    std::string branch;
    std::size_t bad = 0;
    std::string fault;
    // The form, the confirmation and the row check short-circuit, so the file is only checked
    // after a confirmed branch, and import only runs when no fault is found.
    if (ask_form("Import Kiriman TT", branch, nullptr, *dir) && shell::TANYA("Yakin data akan ditransfer (Y/T)") &&
        (fault = journal_file_fault(*kirim, branch, &bad)).empty()) {
        const screen::Attr at = screen::parse_colour("W/n").standard();
        auto line = [&](const RowImage& r, int no) {
            // Looks up a field of the row image by its upper-cased name; a missing field gives an
            // empty string.
            const auto f = [&](std::string_view n) {
                for (std::size_t i = 0; i < r.fields.size(); ++i)
                    if (data::upper(r.fields[i].name) == n) return r.raw[i];
                return std::string();
            };
            // A KREDIT value that cannot be parsed counts as zero.
            const storage::Decimal kredit = storage::Decimal::parse(trim(f("KREDIT"))).value_or(storage::Decimal{});
            const std::string date = f("TANGGAL");
            // Only an 8-character, non-blank date is converted; an invalid date shows the empty
            // date's dmy form.
            const std::string shown = date.size() == 8 && date != "        "
                                          ? storage::Date::from_dtos(date).value_or(storage::Date{}).dmy()
                                          : std::string(10, ' ');
            return screen::format_number(storage::Decimal::from_int(no), "9999 ") + shown +
                   screen::format_number(kredit, " 999,999,999.99 ") + f("KTR").substr(0, 10) + " " + f("SALES") +
                   " " + f("TIPE") + " " + f("NOMOR").substr(0, 15) + " " + f("RELASI") + " ";
        };
        // The number of runs taken is not used.
        import_journals(*kirim, *piutang, branch, [&](const JournalRun& run) {
            // Rows 0 to 23 are cleared, but put writes only up to row 22, cutting each line to 80
            // columns.
            s.fill(0, 0, 23, 79, ' ', at);
            int row = 0;
            auto put = [&](const std::string& t) {
                if (row < 23) s.put(row++, 0, t.substr(0, 80), at);
            };
            auto sum = [](const std::vector<RowImage>& rows) {
                storage::Decimal total;
                for (const RowImage& r : rows)
                    for (std::size_t i = 0; i < r.fields.size(); ++i)
                        if (data::upper(r.fields[i].name) == "KREDIT")
                            total = total + storage::Decimal::parse(trim(r.raw[i])).value_or(storage::Decimal{});
                return total;
            };
            put("Cabang : " + run.branch + ", No. JB : " + run.tt + ", Nomor Invoice : " + run.nota);
            put(std::string(74, '='));
            put("No.  Tanggal            Jumlah Keterangan Sls Tp Nomor Giro      Relasi   ");
            put(std::string(74, '='));
            put("Data TT Kiriman");
            int no = 0;
            for (const RowImage& r : run.received) put(line(r, ++no));
            put("     Jumlah   " + screen::format_number(sum(run.received), "9,999,999,999.99"));
            put("");
            put("Data yg telah ada");
            no = 0;
            for (const RowImage& r : run.live) put(line(r, ++no));
            put("     Jumlah   " + screen::format_number(sum(run.live), "9,999,999,999.99"));
            if (!run.invoice_known) {
                // For an invoice the ledger does not know, Esc ends the import and any other key
                // skips the run.
                const int k = shell::PESAN("Surat Jalan No : " + trim(run.nota) + " belum terdaftar, Esc) Batal");
                return k == screen::key::Esc ? RunChoice::Stop : RunChoice::Skip;
            }
            const int k = shell::PESAN(run.live.empty() ? std::string("Tekan Enter bila yakin akan ditransfer")
                                                        : "No. JB : " + run.tt + " u/ Sj : " + trim(run.nota) +
                                                              " sudah ditransfer, tekan [Enter] ditimpa");
            // Only Enter takes the run; any other key skips it.
            return k == screen::key::Enter ? RunChoice::Take : RunChoice::Skip;
        });
    } else if (!fault.empty()) {
        // Rows that are no reverse journal: nothing of the branch's file is taken.
        if (bad > 1) fault += " (dan " + std::to_string(bad - 1) + " baris lain)";
        shell::PESAN(data::fit_row(fault + ", import dibatalkan"));
    }
    saved.put_back();
    data::close_all();
}

}  // namespace exchange
