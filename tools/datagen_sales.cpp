/*
 * Writes the sales notes that the document entries read, built from the first distinct opening
 * invoices of the ledger. It writes header and line tables for both letters (none and S), the item
 * master, a note remark, late-note approvals, two stock masters, and SETUP rows for free-cash
 * requests and the listed-product report. write_sales_tables reads PIUTANG once into Invoice
 * values and calls write_notes twice with that list. It then creates and fills the remaining
 * tables in one workspace. The returned SalesSummary counts the notes and lines of one letter.
 */
#include "datagen_sales.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "datagen.h"
#include "datagen_tables.h"
#include "documents/late_note_approvals.h"
#include "documents/free_cash_requests.h"
#include "books/sales_tables.h"
#include "data/setup.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace datagen {

namespace {

namespace fs = std::filesystem;
using storage::Date;
using storage::Decimal;
using storage::Value;

// One opening invoice taken from PIUTANG.
struct Invoice {
    std::string nota, relasi, tipe, sales;
    Date tanggal, tempo;
    Decimal debet;
};

struct Item {
    const char* kode;
    const char* nama;
};
// Four items, cycled through by note position.
constexpr Item kItems[] = {{"BRG001", "SABUN MANDI 90G"}, {"BRG002", "SAMPO SACHET 10ML"},
                           {"BRG003", "PASTA GIGI 150G"}, {"BRG004", "DETERJEN 800G"}};

void write_notes(const std::string& master, std::string_view letter, const std::vector<Invoice>& inv,
                 SalesSummary& sum) {
    books::create_table(master, books::header_layout(letter));
    books::create_table(master, books::line_layout(letter));
    storage::Workspace w;
    storage::WorkArea& h = open_layout(w, master, books::header_layout(letter));
    storage::WorkArea& k = open_layout(w, master, books::line_layout(letter));
    long notes = 0, lines = 0;
    for (std::size_t i = 0; i < inv.size(); ++i) {
        const Invoice& v = inv[i];
        const std::string form(books::kJualPlus);
        // NOMOR is PO- plus 1001 + i. The order date is two days before the note date and the
        // delivery date one day after. Notes 0, 3, 6, ... get DISCOUNT 2.00.
        append(h, {{"INVOICE", Value::text(v.nota)}, {"NOMOR", Value::text("PO-" + std::to_string(1001 + i))},
                   {"RELASI", Value::text(v.relasi)}, {"TIPE", Value::text(v.tipe)}, {"SALES", Value::text(v.sales)},
                   {"TANGGAL", Value::date(v.tanggal)}, {"PESAN", Value::date(v.tanggal.add_days(-2))},
                   {"KIRIM", Value::date(v.tanggal.add_days(1))}, {"TEMPO", Value::date(v.tempo)},
                   {"KTR1", Value::text("FRANCO GUDANG")}, {"DISCOUNT", Value::num(Decimal(i % 3 == 0 ? 200 : 0, 2))},
                   {"CODE_ID", Value::text("0001")}, {"OPERATOR", Value::text(kAdminNik)}, {"FORM", Value::text(form)}});
        ++notes;
        // One line carries the invoice's value (tax included) less its header discount
        // roughly; every third note has a free line and every fourth a second warehouse.
        const Item& a = kItems[i % 4];
        // Quantities cycle 10, 15, 20, 25, 30. The price is DEBET divided by the quantity, to two
        // decimals. The quantity splits into I_BOX tens and I_PAK units, so 25 gives 2 and 5.
        const long qty = 10 + static_cast<long>(i % 5) * 5;
        const Decimal price = Decimal::quotient(v.debet, Decimal::from_int(qty), 2);
        append(k, {{"INVOICE", Value::text(v.nota)}, {"FORM", Value::text(form)}, {"KODE", Value::text(a.kode)},
                   {"RELASI", Value::text(v.relasi)}, {"TANGGAL", Value::date(v.tanggal)},
                   {"I_BOX", Value::num(Decimal::from_int(qty / 10))}, {"I_PAK", Value::num(Decimal::from_int(qty % 10))},
                   {"KELUAR", Value::num(Decimal::from_int(qty))}, {"HARGA", Value::num(price)},
                   {"GUDANG", Value::text("G01")}});
        ++lines;
        // Notes 1, 4, 7, ... add the next item: 2 units at 12500.00 with DISCOUNT2 100.00. This
        // line goes to G02 when i % 4 is also 3 (note 7, for example) and to G01 otherwise.
        if (i % 3 == 1) {
            const Item& b = kItems[(i + 1) % 4];
            append(k, {{"INVOICE", Value::text(v.nota)}, {"FORM", Value::text(form)}, {"KODE", Value::text(b.kode)},
                       {"RELASI", Value::text(v.relasi)}, {"TANGGAL", Value::date(v.tanggal)},
                       {"KELUAR", Value::num(Decimal::from_int(2))}, {"HARGA", Value::num(Decimal(1250000, 2))},
                       {"DISCOUNT2", Value::num(Decimal(10000, 2))}, {"C_BOX", Value::text("KRT")},
                       {"C_PAK", Value::text("PCS")}, {"GUDANG", Value::text(i % 4 == 3 ? "G02" : "G01")}});
            ++lines;
        }
        // Notes 3, 7, 11, ... add one unit of the first line's item at its price, in G02.
        if (i % 4 == 3) {
            append(k, {{"INVOICE", Value::text(v.nota)}, {"FORM", Value::text(form)}, {"KODE", Value::text(a.kode)},
                       {"RELASI", Value::text(v.relasi)}, {"TANGGAL", Value::date(v.tanggal)},
                       {"KELUAR", Value::num(Decimal::from_int(1))}, {"HARGA", Value::num(price)},
                       {"GUDANG", Value::text("G02")}});
            ++lines;
        }
    }
    w.close_all();
    // Each call overwrites both counts. Both letters get the same invoices, so the values hold for
    // either letter.
    sum.notes = notes;
    sum.lines = lines;
}

}  // namespace

SalesSummary write_sales_tables(const std::string& dir, long count) {
    const std::string master = (fs::path(dir) / kMasterDir).string();
    std::vector<Invoice> inv;
    {
        storage::Workspace w;
        storage::WorkArea& p = w.use((fs::path(master) / "PIUTANG.DBF").string(), "PIUTANG");
        std::set<std::string> seen;
        for (p.go_top(); !p.eof() && static_cast<long>(inv.size()) < count; p.skip()) {
            // Only PIUT+ rows count, and set::insert rejects a NOTA already taken, so each invoice
            // appears once and at most count are kept.
            if (p.str("FORM") != "PIUT+" || !seen.insert(p.str("NOTA")).second) continue;
            inv.push_back({p.str("NOTA"), p.str("RELASI"), p.str("TIPE"), p.str("SALES"), p.date("TANGGAL"),
                           p.date("TEMPO"), p.num("DEBET")});
        }
        w.close_all();
    }
    SalesSummary sum;
    write_notes(master, "", inv, sum);
    write_notes(master, "S", inv, sum);

    // The six tables are created empty first. MASTBRJ, CATATAN and KIRIMAPP are then filled, while
    // GRUP_F2, FREECH1 and FREECH2 stay empty.
    for (const books::TableLayout* s :
         {&books::mastbrj_layout(), &books::catatan_layout(), &documents::grup_f2_layout(),
          &documents::freech1_layout(), &documents::freech2_layout(), &documents::kirimapp_layout()})
        books::create_table(master, *s);
    storage::Workspace w;
    storage::WorkArea& m = open_layout(w, master, books::mastbrj_layout());
    for (const Item& it : kItems) append(m, {{"KODE", Value::text(it.kode)}, {"NAMA", Value::text(it.nama)}});
    // With no invoices, the remark and approval tables stay empty.
    if (!inv.empty()) {
        storage::WorkArea& c = open_layout(w, master, books::catatan_layout());
        append(c, {{"INVOICE", Value::text(inv.front().nota)}, {"CATATAN1", Value::text("BARANG DIKIRIM DUA TAHAP")},
                   {"CATATAN2", Value::text("HUBUNGI GUDANG SEBELUM BONGKAR")}});
        storage::WorkArea& a = open_layout(w, master, documents::kirimapp_layout());
        // At most two approvals are written, each giro dated 21 days after its invoice's due date.
        for (std::size_t i = 0; i < inv.size() && i < 2; ++i)
            append(a, {{"FORM", Value::text("PIUT+")}, {"NOMOR", Value::text(inv[i].nota)},
                       {"NO_GIRO", Value::text("BG-DEMO-" + std::to_string(i + 1))},
                       {"TG_GIRO", Value::date(inv[i].tempo.add_days(21))},
                       {"KET", Value::text("PELANGGAN MENUNGGU PEMBAYARAN DARI PROYEK")}});
    }
    // The stock masters of both letters and the product list of the listed-product report.
    for (const std::string stock : {"STOCK", "STOCKBS"}) {
        books::create_table(master, books::TableLayout{stock, {{"KODE", 'C', 10, 0}, {"NAMA", 'C', 30, 0}},
                                                         {{stock, "KODE"}}});
        storage::WorkArea& st = open_layout(w, master, books::TableLayout{stock, {}, {{stock, "KODE"}}});
        // Each stock master gets the same four items as MASTBRJ.
        for (const Item& it : kItems) append(st, {{"KODE", Value::text(it.kode)}, {"NAMA", Value::text(it.nama)}});
    }
    // The free-cash counter and the highest rates of both kinds.
    storage::WorkArea& s = w.use((fs::path(dir) / "SETUP.DBF").string(), "Setup");
    s.set_index((fs::path(dir) / "SETUP.NTX").string());
    // Each SETUP row is added only when its key is absent, so existing counters and rates are
    // kept.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {std::string(documents::kFreeCounter), "0000000000"}, {"FRCSHTARIP", "2.5"}, {"FGOODTARIP", "2"}})
        if (!s.seek(data::pad(key, data::kSetupKeyWidth)))
            append(s, {{"SETUP", Value::text(key)}, {"KET", Value::text(value)}});
    // DATAP10 holds two rows under the same key, each a 10-character code, a space and a
    // 20-character name. If any DATAP10 row is found, both are skipped.
    if (!s.seek(data::pad("DATAP10", data::kSetupKeyWidth)))
        for (const Item& it : {kItems[0], kItems[1]})
            append(s, {{"SETUP", Value::text("DATAP10")},
                       {"KET", Value::text(data::pad(it.kode, 10) + " " + data::pad(it.nama, 20))}});
    w.close_all();
    return sum;
}

}  // namespace datagen
