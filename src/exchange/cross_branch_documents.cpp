/*
 * Moves sales documents between offices through five exchange files opened under the aliases XDOC1
 * to XDOC5. The export walks a date range of invoice headers, their lines, ledger rows and
 * tax-register rows, keeps those that pass the cross-doc rule, and appends them with their
 * customers into the files. The import merges the same files into CR_DOC1, CR_DOC2, CR_DOC4,
 * PIUTANG and RELASI. A list and a turnover report read the files and the merged tables. The menu
 * actions CD1 to CD5 gather input and call these routines, and each routine ends with close_xdoc,
 * whether it succeeded or not.
 */
#include "exchange/cross_branch_documents.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>

#include "books/areas.h"
#include "books/sales_tables.h"
#include "books/setting_keys.h"
#include "books/tax_invoices.h"
#include "reports/kernel/picture.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "shell/menu.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"

namespace exchange {

using namespace books;

namespace {

using storage::Decimal;
using storage::WorkArea;

// Fields of PIUTANG the cross-document import writes; the rest (JURNAL, TG_JURNAL,
// ACCOUNT) stay as this office has them.
constexpr std::size_t kLedgerFieldsWritten = 19;

// n runs from 1 to 5 in the order of xdoc_files(); for example, xdoc_name(3) is "dt_xdoc3", the
// ledger file, and it is opened as XDOC3.
std::string xdoc_name(int n) { return "dt_xdoc" + std::to_string(n); }
std::string xdoc_alias(int n) { return "XDOC" + std::to_string(n); }

// Closing only what is found lets cleanup run after a partial open, where some aliases were never
// opened.
void close_if_open(std::string_view alias) {
    if (data::ws().find(alias)) data::ws().close(alias);
}

// Closes every alias the exchange routines open, both the received files and the merge targets, so
// callers can use it after success and after failure alike.
void close_xdoc() {
    for (int n = 1; n <= 5; ++n) close_if_open(xdoc_alias(n));
    for (const char* a : {"CR_DOC1", "CR_DOC2", "CR_DOC4", "PIUTANG", "RELASI"}) close_if_open(a);
}

// On a failed lock the user is told the alias is busy, and callers abandon their whole pass by
// returning false.
bool lock_current(WorkArea& a) {
    if (a.try_lock_record()) return true;
    shell::PESAN("Record " + a.alias() + " sedang dipakai");
    return false;
}

// The rows of `a` whose field `name` holds exactly `key`, from the current order.
std::vector<RowImage> rows_of_key(WorkArea& a, std::string_view name, const std::string& key) {
    // The key must already be padded to the field's width, as key_width does, and the area must be
    // ordered on that field; the loop stops at the first row whose raw field differs, so a missing
    // key gives an empty vector.
    std::vector<RowImage> rows;
    const int fi = a.field(name);
    for (a.seek(key); !a.eof() && a.raw(fi) == std::string_view(key); a.skip()) rows.push_back(take_row(a));
    return rows;
}

// Pads the key to the declared length of the field in a's table, because seeks and raw comparisons
// work on fixed-width text; for example, a two-character code in a ten-character field becomes ten
// characters long.
std::string key_width(const std::string& k, WorkArea& a, std::string_view name) {
    return data::pad(k, static_cast<std::size_t>(a.table().fields()[a.field(name)].length));
}

// The exchange files, in the order of xdoc_files() (XDOC1 to XDOC5).
using XdocAreas = std::array<WorkArea*, 5>;

// The tables the import merges into, and the received files.
struct XdocImport {
    // Index 0 to 4 hold XDOC1 to XDOC5: headers, lines, ledger rows, tax-register rows and
    // customers.
    XdocAreas x{};
    WorkArea* relasi = nullptr;
    WorkArea* piutang = nullptr;
    WorkArea* doc1 = nullptr;
    WorkArea* doc2 = nullptr;
    WorkArea* doc4 = nullptr;
};

// Headers and their lines.
bool import_documents(const XdocImport& t, XdocCounts& c) {
    auto& w = data::ws();
    WorkArea& hdr = *t.x[0];
    WorkArea& lin = *t.x[1];
    WorkArea& doc1 = *t.doc1;
    WorkArea& doc2 = *t.doc2;
    const storage::Expr doc2_key = doc2.compile("INVOICE");
    // Each received header is handled together with the lines of the same invoice from XDOC2, and
    // those lines decide its fate here.
    for (hdr.go_top(); !hdr.eof(); hdr.skip()) {
        const std::string inv = hdr.str("INVOICE");
        const std::vector<RowImage> lines = rows_of_key(lin, "INVOICE", key_width(inv, lin, "INVOICE"));
        const std::string key = key_width(inv, doc1, "INVOICE");
        // A header that arrives with no lines removes this office's header of that invoice, and
        // replace_group below then gets an empty line list.
        if (lines.empty()) {
            if (doc1.seek(key)) {
                if (!lock_current(doc1)) return false;
                doc1.delete_record();
                doc1.unlock_record();
                ++c.headers_removed;
            }
        } else if (doc1.seek(key)) {
            if (!lock_current(doc1)) return false;
            copy_row(hdr, doc1);
            doc1.unlock_record();
            ++c.headers;
        } else {
            if (!append_row(hdr, doc1)) return false;
            ++c.headers;
        }
        // ok is checked only after hiding deleted rows again, so a failed replace never leaves
        // deleted rows visible.
        w.set_hide_deleted(false);
        const bool ok = replace_group(doc2, doc2_key, key_width(inv, doc2, "INVOICE"), lines, c.lines);
        w.set_hide_deleted(true);
        if (!ok) return false;
    }
    return true;
}

// Ledger rows, a run of one invoice at a time.
bool import_ledger(const XdocImport& t, XdocCounts& c) {
    // Rows are grouped by consecutive runs of equal raw NOTA. The export writes each invoice's
    // rows together, one invoice after another, which is what this grouping relies on.
    WorkArea& in = *t.x[2];
    WorkArea& p = *t.piutang;
    const storage::Expr pkey = p.compile("NOTA");
    const int in_nota = in.field("NOTA");
    in.go_top();
    while (!in.eof()) {
        const std::string run_key(in.raw(in_nota));
        std::vector<RowImage> rows;
        for (; !in.eof() && in.raw(in_nota) == std::string_view(run_key); in.skip()) rows.push_back(take_row(in));
        // The run key is trimmed and then padded to PIUTANG's NOTA width for the seek on its
        // index.
        const std::string key = key_width(data::rtrim(run_key), p, "NOTA");
        // Rows reused keep this office's fields beyond the written ones; appended rows
        // have them empty.
        const std::vector<RowImage> live = rows_of_key(p, "NOTA", key);
        // Fields from index 19 onward are taken by position from the existing rows of the same
        // NOTA. For example, with three received rows and two live rows, rows 0 and 1 keep this
        // office's JURNAL and the other later fields, while row 2 gets blanks of each field's
        // width.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            RowImage& r = rows[i];
            for (std::size_t f = kLedgerFieldsWritten; f < r.raw.size(); ++f) {
                if (i < live.size() && f < live[i].raw.size()) {
                    r.raw[f] = live[i].raw[f];
                    r.fields[f] = live[i].fields[f];
                } else {
                    r.raw[f] = std::string(r.raw[f].size(), ' ');
                }
            }
        }
        // The whole run goes to replace_group with the PIUTANG key expression, and its rows are
        // counted into c.ledger.
        if (!replace_group(p, pkey, key, rows, c.ledger)) return false;
    }
    return true;
}

// The customer fields another office may change here: what describes the customer.
// Balances, turnover, terms and this office's credit-control marks (OPERATOR "OVER",
// TEMPO3 999) stay as they are.
const char* const kCustomerDescription[] = {"NAMA", "ALAMAT", "ALAMAT2", "KOTA", "PROPINSI", "TELP",
                                            "FAX",  "KONTAK1", "KONTAK2", "KELOMPOK", "NPWP", "PKP"};

// Customers: one this office has gets the sender's description; a new one is added as
// sent, with no balance.
bool import_customers(const XdocImport& t, XdocCounts& c) {
    // XDOC5 holds the customers the sender included with its documents.
    WorkArea& in = *t.x[4];
    WorkArea& r = *t.relasi;
    for (in.go_top(); !in.eof(); in.skip()) {
        const std::string key = key_width(data::rtrim(in.str("RELASI")), r, "RELASI");
        if (r.seek(key)) {
            if (!lock_current(r)) return false;
            // A description field is copied only when both tables have it, so a file with fewer
            // fields updates what it can.
            for (const char* f : kCustomerDescription)
                if (in.table().field_index(f) >= 0 && r.table().field_index(f) >= 0) r.put(f, in.value(in.field(f)));
            // Flushed before unlocking so the rewritten row is written while this office still
            // holds the lock.
            r.flush();
            r.unlock_record();
            ++c.customers.rewritten;
            continue;
        }
        // A new customer starts with no turnover and no balance here.
        RowImage row = take_row(in);
        // SALDO, SALES and TERIMA become a right-aligned zero with the field's decimals. For
        // example, a width of 12 with 2 decimals gives eight spaces and "0.00"; a field narrower
        // than the zero text gets that text unpadded.
        for (std::size_t i = 0; i < row.fields.size(); ++i)
            if (const std::string f = data::upper(row.fields[i].name); f == "SALDO" || f == "SALES" || f == "TERIMA") {
                const int dec = row.fields[i].decimals;
                const std::string zero = dec > 0 ? "0." + std::string(static_cast<std::size_t>(dec), '0') : "0";
                const std::size_t w = row.raw[i].size();
                row.raw[i] = std::string(w > zero.size() ? w - zero.size() : 0, ' ') + zero;
            }
        if (!append_row(row, r)) return false;
        ++c.customers.appended;
    }
    return true;
}

// Opens the first `count` exchange files of the directory exclusive, each under its XDOC
// alias, into `x`; false (reported) when one cannot be opened.
bool open_xdoc_files(std::string_view dir, XdocAreas& x, std::size_t count = 5) {
    // A count of 2 lets the list open only headers and lines. Files opened before a failure stay
    // open until the caller's close_xdoc.
    const auto& files = xdoc_files();
    for (std::size_t i = 0; i < count; ++i)
        if (!(x[i] = open_exchange_area(dir, files[i].name, true, &files[i].fields, true,
                                        xdoc_alias(static_cast<int>(i) + 1))))
            return false;
    return true;
}

std::string xdoc_dir() {
    // Without setup the default directory is used; otherwise the directory comes from the kDirXdoc
    // setting, and Setup is closed again after the read.
    if (!data::OPEN_SETUP()) return std::string(kDefaultDir);
    std::string d = exchange_dir(kDirXdoc);
    close_if_open("Setup");
    return d;
}

// The cross-doc rule over a salesman code and a customer code (looked up in the
// customers, which are left where they were).
struct CrossDocRule {
    WorkArea& customers;
    std::string prefix;  // customer code prefix, trimmed
    // An empty prefix lets every customer through; otherwise the code must start with it. After
    // that, the customer must exist and the setup must hold a key made of kSalesmanOtherOffice,
    // the salesman code and the customer's KELOMPOK, so an unknown customer fails the rule.
    bool operator()(const std::string& sales, const std::string& relasi) const {
        if (!prefix.empty() && relasi.compare(0, prefix.size(), prefix) != 0) return false;
        WorkArea& r = customers;
        // KeepPlace returns RELASI to its row afterwards, because callers are walking RELASI
        // themselves or use it for customer lookups.
        books::KeepPlace kept(r);
        if (!r.seek(relasi)) return false;
        return data::SETUP_RAW(std::string(books::kSalesmanOtherOffice) + sales + r.str("KELOMPOK")).has_value();
    }
};

// Appends the current row of `from` to an exchange file unless a row with the same key
// (on the file's index) is already there.
bool append_once(WorkArea& from, std::string_view field, WorkArea& to, long& count) {
    // The target's key comes from its first field, trimmed and repadded. A row already present
    // returns true without counting, so a customer met on many invoices is sent once.
    if (to.seek(key_width(data::rtrim(from.str(field)), to, to.table().fields()[0].name))) return true;
    if (!append_row(from, to)) return false;
    ++count;
    return true;
}

void walk_range(WorkArea& a, std::string_view date_field, storage::Date first, storage::Date last,
                const std::function<bool()>& each, bool& ok) {
    // Relies on the area being ordered by the date field. The seek with true lands on the first
    // row on or after first, as its dtos text, and the walk stops past last or as soon as each
    // returns false, which leaves ok false. An ok that is already false skips the walk, and each
    // visited record is shown with its alias and record number.
    const int fd = a.field(date_field);
    a.seek(first.dtos(), true);
    for (; ok && !a.eof() && a.date(fd) <= last; a.skip()) {
        shell::WARNING(a.alias() + " : " + std::to_string(a.recno()));
        ok = each();
    }
}

// The tables the export reads, and the files it writes.
struct XdocExportAreas {
    WorkArea* invoice = nullptr;
    WorkArea* kartu = nullptr;
    WorkArea* relasi = nullptr;
    WorkArea* piutang = nullptr;
    WorkArea* pajak = nullptr;
    XdocAreas x{};
};

bool run_export(const XdocExportAreas& t, const CrossDocRule& rule, storage::Date first, storage::Date last,
                XdocExport& c, bool& dropped) {
    WorkArea& inv = *t.invoice;
    WorkArea& kartu = *t.kartu;
    WorkArea& rel = *t.relasi;
    WorkArea& p = *t.piutang;
    WorkArea& pj = *t.pajak;
    WorkArea& x1 = *t.x[0];
    WorkArea& x2 = *t.x[1];
    WorkArea& x3 = *t.x[2];
    WorkArea& x4 = *t.x[3];
    WorkArea& x5 = *t.x[4];
    // A customer missing from RELASI counts as success, since there is nothing to send; a found
    // one is appended to XDOC5 once.
    auto customer = [&](const std::string& code) {
        return !rel.seek(code) || append_once(rel, "RELASI", x5, c.customers);
    };
    bool ok = true;
    // 1. Headers with their lines.
    walk_range(inv, "TANGGAL", first, last, [&] {
        const std::string form = inv.str("FORM");
        // Only forms starting with "JUAL" whose salesman and customer pass the rule are sent.
        if (form.rfind("JUAL", 0) != 0 || !rule(inv.str("SALES"), inv.str("RELASI"))) return true;
        if (!customer(inv.str("RELASI"))) return false;
        // A header already in XDOC1 is skipped together with its lines, so rerunning the same
        // dates adds no duplicate headers.
        if (x1.seek(key_width(data::rtrim(inv.str("INVOICE")), x1, "INVOICE"))) return true;
        if (!append_row(inv, x1)) return false;
        ++c.headers;
        // Lines are found on the kartu order by the raw FORM and INVOICE texts joined together,
        // the same way the key is built here.
        const std::string key = inv.str("FORM") + inv.str("INVOICE");
        const int ff = kartu.field("FORM"), fi = kartu.field("INVOICE");
        for (kartu.seek(key); !kartu.eof() && kartu.str(ff) + kartu.str(fi) == key; kartu.skip()) {
            if (!append_row(kartu, x2)) return false;
            ++c.lines;
        }
        return true;
    }, ok);
    if (!ok) return false;
    // 2. Ledger rows of the invoices that pass the rule (without the kind test).
    std::vector<std::string> notas;
    // Any ledger row in range selects its whole invoice, including rows dated outside the range,
    // because the copy below reads every row of each NOTA. Duplicates are kept out by the linear
    // find.
    walk_range(p, "TANGGAL", first, last, [&] {
        const std::string nota = p.str("NOTA");
        if (std::find(notas.begin(), notas.end(), nota) == notas.end() && rule(p.str("SALES"), p.str("RELASI")))
            notas.push_back(nota);
        return true;
    }, ok);
    if (!ok) return false;
    // An invoice sent again replaces the rows it has in the file already.
    {
        const int fn = x3.field("NOTA");
        const std::size_t width = static_cast<std::size_t>(p.table().fields()[p.field("NOTA")].length);
        for (x3.go_top(); !x3.eof(); x3.skip())
            if (std::find(notas.begin(), notas.end(), data::pad(x3.str(fn), width)) != notas.end()) {
                x3.delete_record();
                dropped = true;
            }
    }
    // The date walk used the PIUTANG6 order the area was opened with; the per-invoice copy seeks
    // each nota on PIUTANG3.
    p.set_order(books::PIUTANG3);
    for (const std::string& nota : notas) {
        bool first_row = true;
        for (p.seek(nota); !p.eof() && p.str("NOTA") == nota; p.skip()) {
            // Each invoice sends its customer once, from its first ledger row.
            if (first_row && !customer(p.str("RELASI"))) return false;
            first_row = false;
            if (!append_row(p, x3)) return false;
            ++c.ledger;
        }
    }
    // 3. Tax-register rows.
    walk_range(pj, "TANGGAL", first, last, [&] {
        if (!rule(pj.str("SALES"), pj.str("RELASI"))) return true;
        if (!append_row(pj, x4)) return false;
        ++c.tax;
        return true;
    }, ok);
    return ok;
}

}  // namespace

// An empty letter names the main tables; otherwise the letter is appended, for example "B" gives
// "StockiB" and, below, "StockkB".
std::string xdoc_header_table(std::string_view letter) {
    return letter.empty() ? "Invoice" : "Stocki" + std::string(letter);
}
std::string xdoc_line_table(std::string_view letter) {
    return letter.empty() ? "KStock" : "Stockk" + std::string(letter);
}

bool export_xdoc(std::string_view dir, std::string_view letter, std::string_view relasi, storage::Date first,
                 storage::Date last, XdocExport* counts) {
    const std::string h = xdoc_header_table(letter), l = xdoc_line_table(letter);
    XdocExportAreas t;
    // The chain stops at the first failed open. Setup is opened because the cross-doc rule reads
    // its keys.
    const bool opened = (t.invoice = open_area(h, {h + "4"}, 0, "Invoice")) &&
                        (t.kartu = open_area(l, {l + "2"}, 0, "Kartu")) &&
                        (t.relasi = open_area("RELASI", {"RELASI"}, 0, "RELASI")) &&
                        (t.pajak = open_area("pajak", {"pajak6"}, 0, "pajak")) &&
                        (t.piutang = open_area(piutang_layout(), books::PIUTANG6)) && data::OPEN_SETUP() &&
                        open_xdoc_files(dir, t.x);
    XdocExport c;
    bool ok = false;
    if (opened) {
        // The whole export is kept or none of it; the rows it replaced are packed away
        // once it is kept (a pack cannot be taken back by a rollback).
        bool dropped = false;
        // The counts are reset at the start of the work so they reflect only the run that
        // SAVE_WHOLE keeps.
        ok = shell::SAVE_WHOLE([&] {
            c = XdocExport{};
            return run_export(t, CrossDocRule{*t.relasi, data::trim(relasi)}, first, last, c, dropped);
        });
        // A run that is not kept reports zero counts.
        if (!ok) c = XdocExport{};
        if (ok && dropped) {
            try {
                t.x[2]->pack();
            } catch (const std::exception&) {
                // Left deleted, the replaced rows are passed by and go at the next pack.
            }
        }
    }
    close_xdoc();
    for (const char* a : {"Invoice", "Kartu", "pajak", "Setup"}) close_if_open(a);
    // Counts are written even on failure, and then they are zero.
    if (counts) *counts = c;
    return ok;
}

// Built once on first use. Its order fixes which layout each XDOC number carries, and export,
// import, list and clear all index it.
const std::vector<ExchangeFile>& xdoc_files() {
    static const std::vector<ExchangeFile> f = {{xdoc_name(1), cr_doc1_layout().fields},
                                                {xdoc_name(2), cr_doc2_layout().fields},
                                                {xdoc_name(3), books::piutang_layout().fields},
                                                {xdoc_name(4), cr_doc4_layout().fields},
                                                {xdoc_name(5), shell::relasi_fields()}};
    return f;
}

bool import_xdoc(std::string_view dir, XdocCounts* counts) {
    auto& w = data::ws();
    XdocCounts c;
    bool ok = false;
    XdocImport t;
    // PIUTANG is opened on PIUTANG3, the order import_ledger's NOTA seeks need.
    const bool opened = (t.relasi = open_area("RELASI", {"RELASI"}, 0, "RELASI")) &&
                        (t.piutang = open_area(piutang_layout(), books::PIUTANG3)) &&
                        (t.doc1 = open_area(cr_doc1_layout())) && (t.doc2 = open_area(cr_doc2_layout())) &&
                        (t.doc4 = open_area(cr_doc4_layout())) && open_xdoc_files(dir, t.x);
    if (opened) {
        try {
            // The steps run in this order and stop at the first failure: headers and lines, ledger
            // rows, tax rows upserted into CR_DOC4 on NO_SJ and counted as tax, then customers.
            ok = import_documents(t, c) && import_ledger(t, c) && merge_upsert(*t.x[3], *t.doc4, "NO_SJ", &c.tax) &&
                 import_customers(t, c);
        } catch (const std::exception& e) {
            shell::PESAN(data::fault_message("Impor cross doc gagal", e));
            ok = false;
        }
        // Restores hidden deleted rows even when an exception left import_documents between its
        // two settings.
        w.set_hide_deleted(true);
    }
    close_xdoc();
    if (counts) *counts = c;
    return ok;
}

// Empties the five files in order and stops at the first that cannot be opened or emptied; files
// before it stay emptied.
bool clear_xdoc(std::string_view dir) {
    const auto& files = xdoc_files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string alias = xdoc_alias(static_cast<int>(i) + 1);
        WorkArea* x = open_exchange_area(dir, files[i].name, true, &files[i].fields, true, alias);
        if (!x) return false;
        try {
            x->zap();
        } catch (const std::exception& e) {
            shell::PESAN(data::fault_message("Gagal menghapus " + files[i].name, e));
            close_if_open(alias);
            return false;
        }
        close_if_open(alias);
    }
    return true;
}

void CD1() {
    auto& s = screen::scr();
    const screen::SavedScreen saved;
    // Without PERWAKILAN the letter is empty and the main tables are used. With it, the branch
    // code is the letter, and an empty code skips the export entirely.
    const std::string letter = data::g().PERWAKILAN.empty() ? std::string() : shell::KODECABANG();
    if (data::g().PERWAKILAN.empty() || !letter.empty()) {
        const std::string dir = xdoc_dir();
        std::string relasi;
        storage::Date first = data::today(), last = data::today();
        // The form repeats until Esc. Declining the alert shows it again with the values kept, and
        // the export's result is not checked here.
        for (;;) {
            shell::ISHADOW(9, 25, 14, 52, "gr+/bg", true);
            const screen::Attr at = screen::parse_colour("gr+/bg").standard();
            s.put(10, 26, kXdocExportTitle, at);
            s.put(11, 26, "    Relasi :              ", at);
            s.put(12, 26, "   Tanggal : ..........   ", at);
            s.put(13, 26, "   s/d Tgl :              ", at);
            screen::Form f("gr+/bg,w+/r");
            f.text(11, 39, data::pad(relasi, 9), "@!");
            f.date(12, 39, first);
            f.date(13, 39, last);
            const screen::ReadResult r = f.read();
            if (r.escaped) break;
            relasi = data::trim(f.field(0).str());
            first = f.field(1).date();
            last = f.field(2).date();
            if (screen::alert(kXdocExportAlert, {"Ya", "Tidak"}) != 1) continue;
            export_xdoc(dir, letter, relasi, first, last);
        }
    }
    data::close_all();
}

// Sums books::line_value over the invoice's lines, applying the header's two discounts to each,
// starting from zero with 2 decimals. An invoice without lines is worth 0.00.
Decimal invoice_value(WorkArea& header, WorkArea& lines) {
    const Decimal h1 = header.num("DISCOUNT"), h2 = header.num("DISCOUNT2");
    const std::string key = key_width(data::rtrim(header.str("INVOICE")), lines, "INVOICE");
    const int fi = lines.field("INVOICE");
    Decimal sum = Decimal::from_int(0).rescaled(2);
    for (lines.seek(key); !lines.eof() && lines.raw(fi) == std::string_view(key); lines.skip())
        sum += books::line_value({lines.num("KELUAR"), lines.num("MASUK"), lines.num("HARGA"),
                                      lines.num("DISCOUNT"), lines.num("DISCOUNT2")},
                                     h1, h2);
    return sum;
}

std::vector<std::vector<std::string>> xdoc_list_pages(std::string_view dir, bool* ok) {
    std::vector<std::vector<std::string>> pages;
    WorkArea* relasi = open_area("RELASI", {"RELASI"}, 0, "RELASI");
    XdocAreas x{};
    const bool opened = relasi && open_xdoc_files(dir, x, 2);
    if (ok) *ok = opened;
    if (opened) {
        WorkArea& h = *x[0];
        WorkArea& l = *x[1];
        WorkArea& rel = *relasi;
        // A rule line of kXdocListWidth equals signs separates the heading and the footing.
        const std::string rule(kXdocListWidth, '=');
        Decimal total = Decimal::from_int(0).rescaled(2);
        int number = 0;
        // The footing prints the running total of every header so far, not the page's own sum.
        auto foot = [&] {
            pages.back().push_back(rule);
            pages.back().push_back(std::string(66, ' ') + "** JUMLAH **  " + reports::figure(total, "999,999,999,999"));
        };
        for (h.go_top(); !h.eof(); h.skip()) {
            // A page breaks once it holds its four heading lines plus 50 rows, 54 lines in all.
            if (pages.empty() || pages.back().size() >= 4 + 50) {
                if (!pages.empty()) foot();
                pages.push_back({"DAFTAR KIRIM SJ CROSS DOC", rule,
                                 " No TANGGAL    INVOICE              TP SLS  RELASI    NAMA                              NOMINAL",
                                 rule});
            }
            const Decimal v = invoice_value(h, l);
            total += v;
            // An unknown customer prints a blank name.
            const std::string name = rel.seek(h.str("RELASI")) ? rel.str("NAMA") : std::string();
            pages.back().push_back(reports::figure(Decimal::from_int(++number), "999") + " " +
                                   screen::format_value(h.value("TANGGAL"), "") + " " + h.str("INVOICE") + " " +
                                   h.str("TIPE") + " " + h.str("SALES") + " " + h.str("RELASI") + " " +
                                   data::pad(name, 25) + reports::figure(v, " 999,999,999,999"));
        }
        if (!pages.empty()) foot();
    }
    close_xdoc();
    return pages;
}

void CD4() {
    const std::string dir = xdoc_dir();
    bool ok = false;
    const auto pages = xdoc_list_pages(dir, &ok);
    if (ok) {
        shell::LineReport rep;
        // Printing stops once the report reports it is no longer ok.
        for (std::size_t p = 0; p < pages.size() && rep.ok(); ++p) {
            if (p) rep.new_page();
            for (const auto& ln : pages[p]) rep.line(ln, "S");
        }
        rep.CETLAPOR(kXdocListWidth, "CROSS DOC", 3, 36, 5);
    }
    data::close_all();
}

std::vector<std::vector<ReportLine>> omset_pages(std::string_view relasi, std::string_view sales,
                                                 storage::Date first, storage::Date last, int rows_per_page,
                                                 bool* ok) {
    struct Row {
        std::string group, number, ref, sales, relasi;
        storage::Value date;
        Decimal value;
    };
    std::vector<std::vector<ReportLine>> pages;
    WorkArea *customers = nullptr, *doc1 = nullptr, *doc2 = nullptr, *doc4 = nullptr;
    // CR_DOC1 is opened on its third order and CR_DOC4 on its second, which walk_range needs to
    // walk them by TANGGAL.
    const bool opened = (customers = open_area("RELASI", {"RELASI"}, 0, "RELASI")) &&
                        (doc1 = open_area(cr_doc1_layout(), 3)) && (doc2 = open_area(cr_doc2_layout())) &&
                        (doc4 = open_area(cr_doc4_layout(), 2));
    if (ok) *ok = opened;
    if (!opened) {
        close_xdoc();
        return pages;
    }
    WorkArea& d1 = *doc1;
    WorkArea& d2 = *doc2;
    WorkArea& d4 = *doc4;
    WorkArea& rel = *customers;
    const std::string rp = data::trim(relasi), sp = data::trim(sales);
    // The prefixes are compared against the start of each field, so empty prefixes match every
    // row.
    auto match = [&](WorkArea& a) {
        return a.str("RELASI").compare(0, rp.size(), rp) == 0 && a.str("SALES").compare(0, sp.size(), sp) == 0;
    };
    std::vector<Row> rows;
    bool walking = true;
    walk_range(d1, "TANGGAL", first, last, [&] {
        if (!match(d1)) return true;
        const std::string form = data::rtrim(d1.str("FORM"));
        const std::string id = data::trim(d1.str("NOMOR_ID"));
        // Group 01 holds the kJualPlus and kJualP forms and group 02 every other CR_DOC1 form. The
        // reference is NOMOR_ID, or NOMOR when that is blank.
        rows.push_back({form == books::kJualPlus || form == books::kJualP ? "01" : "02", d1.str("INVOICE"),
                        id.empty() ? d1.str("NOMOR") : d1.str("NOMOR_ID"), d1.str("SALES"), d1.str("RELASI"),
                        d1.value("TANGGAL"), invoice_value(d1, d2)});
        return true;
    }, walking);
    walk_range(d4, "TANGGAL", first, last, [&] {
        if (match(d4))
            rows.push_back({"03", d4.str("NO_SJ"), d4.str("NOMOR") + "     ", d4.str("SALES"), d4.str("RELASI"),
                            d4.value("TANGGAL"), d4.num("PPN")});
        return true;
    }, walking);
    // The stable sort keeps date order inside each group.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.group < b.group; });

    const std::string rule(kOmsetWidth, '=');
    const std::string money = " 999,999,999,999.99";
    // A page holds at least one row, whatever the form gave.
    const int per_page = std::max(1, rows_per_page);
    Decimal turnover = Decimal::from_int(0).rescaled(2);
    int used = 0;
    auto foot = [&] {
        pages.back().push_back({rule, "S"});
        pages.back().push_back({std::string(76, ' ') + "TOTAL OMSET :" + reports::figure(turnover, money), "S"});
    };
    // Starts a new page when none exists or when n more rows would pass per_page. Heading lines do
    // not count toward used.
    auto room = [&](int n) {
        if (!pages.empty() && used + n <= per_page) return;
        if (!pages.empty()) foot();
        pages.push_back({{"OMSET CROSS DOC, RELASI : ", "S"},
                         {"PERIODE : ", "S"},
                         {rule, "S"},
                         {"NO. INVOICE      NO. REFF        TANGGAL    SLS  RELASI    NAMA                       "
                          "                 NILAI",
                          "S"},
                         {rule, "S"}});
        used = 0;
    };
    int number = 0;
    Decimal group_total = Decimal::from_int(0).rescaled(2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        room(1);
        const std::string name = rel.seek(r.relasi) ? rel.str("NAMA") : std::string();
        pages.back().push_back({reports::figure(Decimal::from_int(++number), "999") + " " +
                                    data::pad(r.number.substr(0, 12), 12) + " " + data::pad(r.ref.substr(0, 15), 15) +
                                    " " + screen::format_value(r.date, "") + " " + r.sales + " " + r.relasi + " " +
                                    data::pad(name.substr(0, 30), 30) + reports::figure(r.value, money),
                                "S"});
        ++used;
        group_total += r.value;
        // Group 03 lowers the turnover. For example, 1,000.00 in group 01 and 100.00 in group 03
        // total 900.00.
        turnover += r.group == "03" ? -r.value : r.value;
        // After a group's last row the subtotal takes two lines, so with 50 rows per page and 49
        // used it moves to a new page; numbering and the group sum then restart.
        if (i + 1 == rows.size() || rows[i + 1].group != r.group) {
            room(2);
            pages.back().push_back({std::string(kOmsetWidth, '-'), "S"});
            pages.back().push_back(
                {std::string(81, ' ') + "JUMLAH :" + reports::figure(group_total, money), "Sy"});
            used += 2;
            number = 0;
            group_total = Decimal::from_int(0).rescaled(2);
        }
    }
    if (!pages.empty()) foot();
    close_xdoc();
    return pages;
}

void CD5() {
    auto& s = screen::scr();
    const screen::SavedScreen saved;
    std::string relasi, sales;
    storage::Date first = data::today(), last = data::today();
    Decimal per_page = Decimal::from_int(50);
    for (;;) {
        shell::ISHADOW(8, 28, 14, 51, "gr+/bg", true);
        const screen::Attr at = screen::parse_colour("gr+/bg").standard();
        s.put(9, 29, "    OMSET CROSS DOC   ", at);
        s.put(10, 29, "  RELASI : .........  ", at);
        s.put(11, 29, "  SALES  : ....       ", at);
        s.put(12, 29, " Tanggal : .......... ", at);
        s.put(13, 29, "     s/d : .......... ", at);
        s.put(14, 29, " Brs/Hal :            ", at);
        screen::Form f("gr+/bg,w+/r");
        f.text(10, 40, data::pad(relasi, 9), "@!");
        f.text(11, 40, data::pad(sales, 4), "@!");
        f.date(12, 40, first);
        f.date(13, 40, last);
        // Rows per page default to 50 and are read as a three-digit number.
        f.number(14, 40, per_page, "999");
        if (f.read().escaped) break;
        relasi = data::trim(f.field(0).str());
        sales = data::trim(f.field(1).str());
        first = f.field(2).date();
        last = f.field(3).date();
        per_page = f.field(4).num();
        bool ok = false;
        const auto pages =
            omset_pages(relasi, sales, first, last, static_cast<int>(per_page.to_double()), &ok);
        // A failed open ends the loop instead of showing the form again.
        if (!ok) break;
        shell::LineReport rep;
        for (std::size_t p = 0; p < pages.size() && rep.ok(); ++p) {
            if (p) rep.new_page();
            for (const auto& ln : pages[p]) rep.line(ln.text, ln.code);
        }
        rep.CETLAPOR(kOmsetWidth, "CROSS DOC", 3, 36, 6);
    }
    data::close_all();
}

void CD2() {
    // Only the first choice, Impor, runs the import; the done alert shows only on success.
    if (screen::alert(kXdocImportAlert, {"Impor", "Batal"}) != 1) return;
    if (import_xdoc(xdoc_dir())) screen::alert(kXdocDone);
    data::close_all();
}

void CD3() {
    // Clearing needs a yes; a failure is reported inside clear_xdoc.
    if (!shell::TANYA(kXdocClearQuestion)) return;
    clear_xdoc(xdoc_dir());
    data::close_all();
}

}  // namespace exchange
