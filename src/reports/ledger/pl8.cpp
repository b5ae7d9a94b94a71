/*
 * Reads and writes numbered text slots kept in SETUP, and prints a table of KREDIT sums per sales
 * code, one column per KTR code. A layout's records share a head of the family letter plus the
 * padded code, followed by a two-digit slot number. The load and save functions both seek to that
 * head and walk the records while the head still matches. The sales report reads PIUTANG from the
 * customer prefix onward and adds each matching row's KREDIT to its sales row and to the total
 * row.
 */
#include "reports/ledger/pl8.h"

#include <algorithm>

#include "ledger/tables.h"
#include "reports/kernel/kernel.h"
#include "shell/tables.h"

namespace reports {

namespace {

const Pic& p17() { static const Pic p(" 9,999,999,999.99"); return p; }

// Expects n from 0 to 99; slot 7 gives "07".
std::string two_digits(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

}  // namespace

std::string layout_key(char family, std::string_view code, int slot) {
    return std::string(1, family) + pad(code, 7) + two_digits(slot);
}

bool load_layout(char family, std::string_view code, int slots, std::vector<std::string>& values) {
    storage::WorkArea& s = shell::ws().area("SETUP");
    const int f_key = s.field("SETUP"), f_ket = s.field("KET");
    const std::string head = std::string(1, family) + pad(code, 7);
    // Without a record under the head, the result is false and values is left as it was.
    if (!s.seek(head) || s.raw(f_key).substr(0, head.size()) != head) return false;
    values.assign(static_cast<std::size_t>(slots), std::string());
    for (; !s.eof() && s.raw(f_key).substr(0, head.size()) == head; s.skip(1)) {
        const std::string_view tail = s.raw(f_key).substr(head.size(), 2);
        // Records whose tail is not two digits are skipped, as are slots outside 1..slots; for a
        // repeated slot, the last record in key order wins.
        if (tail.size() < 2 || tail[0] < '0' || tail[0] > '9' || tail[1] < '0' || tail[1] > '9') continue;
        const int slot = (tail[0] - '0') * 10 + (tail[1] - '0');
        if (slot >= 1 && slot <= slots) values[static_cast<std::size_t>(slot - 1)] = std::string(trim(s.raw(f_ket)));
    }
    return true;
}

bool save_layout(char family, std::string_view code, const std::vector<std::string>& values) {
    storage::WorkArea& s = shell::ws().select("SETUP");
    const int f_key = s.field("SETUP"), f_ket = s.field("KET");
    const std::string head = std::string(1, family) + pad(code, 7);
    std::size_t n = 0;
    if (s.seek(head) && s.raw(f_key).substr(0, head.size()) == head) {
        // Rewrite the slots found, in key order; collect positions first as a rewrite
        // may move the record within the index.
        std::vector<std::uint32_t> recs;
        for (; !s.eof() && s.raw(f_key).substr(0, head.size()) == head; s.skip(1)) recs.push_back(s.recno());
        // Values go to the existing records by position in key order, not by each record's slot
        // number. Records beyond values.size() keep their old KET.
        for (std::uint32_t r : recs) {
            if (n >= values.size()) break;
            s.go_to(r);
            // A failed lock returns false, and the slots written before it stay written.
            if (!shell::LOCK_REC()) return false;
            s.put(f_ket, values[n++]);
            s.unlock_record();
        }
    }
    // Slots without a record (a new layout, or one saved short) are appended.
    for (; n < values.size(); ++n) {
        // Appended keys continue from n+1. For example, three existing records and five values
        // append slots 04 and 05.
        if (!shell::APP_REC()) return false;
        s.put(f_key, layout_key(family, code, static_cast<int>(n + 1)));
        s.put(f_ket, values[n]);
        s.unlock_record();
    }
    s.flush();
    return true;
}

std::vector<std::string> columns_in_use(const std::vector<std::string>& codes) {
    std::vector<std::string> out;
    for (const std::string& c : codes) {
        const std::string_view t = trim(c);
        // The first blank code ends the list, so codes after it are dropped.
        if (t.empty()) break;
        out.emplace_back(t);
    }
    return out;
}

bool column_matches(std::string_view code, std::string_view ktr) {
    const std::string_view c = trim(code);
    if (c.empty() || c.size() > 2) return false;
    // The code is a prefix of KTR's first two characters, so "D" matches both "DC" and "DP". A
    // blank code or one longer than two characters never matches.
    return ktr.substr(0, 2).substr(0, c.size()) == c;
}

bool pl8_open() {
    if (!open_tables({{"Relasi", {"Relasi"}},
                      {"Setup", {"Setup"}},
                      {"Sales", {"Sales"}},
                      {"General", {"General"}},
                      {"Tipe", {"Tipe"}},
                      {"otl_grp", {"otl_grp"}},
                      {"otl_mbr", {"otl_mbr", "otl_mbr2"}}}))
        return false;
    if (ledger::open_piutang(ledger::PIUTANG2)) return true;
    // Closes the tables already opened when the ledger cannot be opened.
    shell::close_all();
    return false;
}

void pl8_sales_text(const Pl8Params& p, Sink& out) {
    const std::size_t n = p.columns.size();
    // The row is 4 code + 1 + 15 name, then n+1 amounts of 17 each. Three columns give 37 + 51 =
    // 88.
    const std::size_t width = 37 + 17 * n;
    struct Row {
        std::string code, name;
        std::vector<Decimal> v;  // columns, then the total
    };
    std::vector<Row> rows;
    // rows[0] holds the grand total and is printed last, under the rule.
    rows.push_back({fit("", 4), "* J U M L A H *", std::vector<Decimal>(n + 1, kZero)});
    {
        storage::WorkArea& s = shell::ws().area("SALES");
        const int f_sales = s.field("SALES"), f_nama = s.field_index("NAMA");
        for (s.go_top(); !s.eof(); s.skip(1))
            rows.push_back({fit(s.raw(f_sales), 4), fit(f_nama >= 0 ? s.raw(f_nama) : "", 15),
                            std::vector<Decimal>(n + 1, kZero)});
    }
    auto row_of = [&](std::string_view code) -> Row& {
        const std::string c = fit(code, 4);
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (rows[i].code == c) return rows[i];
        // Sales codes missing from SALES still get a row, so their sums are printed.
        rows.push_back({c, "belum terdaftar", std::vector<Decimal>(n + 1, kZero)});
        return rows.back();
    };

    const Prefix customers(p.customer), nota(p.nota);
    const RowFilter filter(p.company, p.tipe);
    const std::string first = dtos(p.start), last = dtos(p.end);
    Ledger l(shell::ws().area("PIUTANG"));
    l.area().seek(customers.text(), true);
    // The walk stops at the first RELASI outside the prefix, which relies on the ledger being
    // ordered by RELASI.
    for (; !l.eof() && customers.match(l.relasi()); l.skip()) {
        const std::string_view d = l.tanggal_raw();
        if (d < first || d > last || !nota.match(l.nota()) || !l.pass(filter)) continue;
        const Decimal k = l.kredit();
        Row* r = nullptr;
        for (std::size_t c = 0; c < n; ++c) {
            if (!column_matches(p.columns[c], l.ktr())) continue;
            // The sales row is looked up only when some column matches.
            if (!r) r = &row_of(l.sales());
            for (Row* t : {r, &rows[0]}) {
                t->v[c] += k;
                // The total column gains KREDIT once per matching column, so a row matching two
                // columns counts twice there.
                t->v[n] += k;
            }
        }
    }

    Line ln;
    out.line(p.name);
    ln.clear().str("Relasi ").str(p.customer);
    if (!trim(p.tipe).empty()) ln.str(", Tipe : ").str(p.tipe);
    out.line(ln.view());
    out.line(ln.clear().str("Tanggal : ").date(p.start).str(" s/d ").date(p.end).str("\x0F").view());
    out.line(company_rule(width, p.company));
    const std::string title = "KODE POTONGAN TT";
    const std::size_t span = width - 20;
    // The title is centred over the columns after the 20-character name block. For width 88, span
    // is 68, giving (68-16)/2 = 26 blanks.
    out.line(ln.clear().str("KODE Nama           ").blanks(span > title.size() ? (span - title.size()) / 2 : 0).str(title).view());
    out.line(ln.clear().blanks(20).chars('-', width - 37).str("            TOTAL").view());
    ln.clear().str("     SALES          ");
    // Right-aligns each column code in its 17 characters.
    for (const std::string& c : p.columns) ln.col(std::string(17 - std::min<std::size_t>(17, c.size()), ' ') + c, 17);
    out.line(ln.view());
    out.line(rule(width));
    auto values = [&](const Row& r) {
        ln.clear().col(r.code, 4).blanks(1).col(r.name, 15);
        for (const Decimal& v : r.v) ln.num(v, p17());
        return ln.view();
    };
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (!rows[i].v[n].is_zero()) out.line(values(rows[i]));
    out.line(rule(width));
    out.line(values(rows[0]));
    out.page_break();
}

}  // namespace reports
