/*
 * Builds demo tax rows from the generated receivable ledger: write_tax_tables first gathers
 * distinct "PIUT+" invoices from DATA/PIUTANG.DBF in a workspace it closes, then has
 * books::create_tax_tables create the tax tables and opens Pajak, CORETAX0 and CORETAX1 with their
 * indexes. Invoices at even positions become register rows with base and tax split out; odd ones
 * become a CORETAX0 header plus one CORETAX1 line sharing a generated number. The counters in the
 * returned summary also serve as the running sequence numbers.
 */
#include "datagen_tax.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "datagen.h"
#include "books/tax_invoices.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace datagen {

namespace {

namespace fs = std::filesystem;
using storage::Date;
using storage::Decimal;

// Left-pads with zeros to the width and never truncates: zeros(42, 7) gives "0000042", zeros(123,
// 2) gives "123".
std::string zeros(long v, int width) {
    std::string s = std::to_string(v);
    return s.size() >= static_cast<std::size_t>(width) ? s : std::string(static_cast<std::size_t>(width) - s.size(), '0') + s;
}

// The fields of one PIUTANG row that the tax rows need.
struct Invoice {
    std::string nota, relasi, kdcb, sales;
    Date tanggal;
    Decimal debet;
};

// A table of the tax set opened with all its index files, ready for appends.
storage::WorkArea& open_layout(storage::Workspace& w, const std::string& dir, const books::TableLayout& desc) {
    // Unlike the index names, the table name is used as the layout spells it.
    storage::WorkArea& a = w.use((fs::path(dir) / (desc.name + ".DBF")).string(), desc.name);
    for (const auto& ix : desc.indexes) a.set_index((fs::path(dir) / (data::upper(ix.file) + ".NTX")).string());
    return a;
}

// The tax base of an amount that holds 11 % tax: amount x 100 / 111 in cents, rounded
// half away from zero (the amounts here are positive).
Decimal base_of(Decimal amount) {
    // Adding 111 before dividing by 222 rounds the division by 111 to the nearest cent: 111.00
    // gives 11100 cents, (2220000 + 111) / 222 = 10000, so the base is 100.00 and the tax 11.00.
    const storage::Wide cents = amount.rescaled(2).wide_units();
    return Decimal::wide((cents * 200 + 111) / 222, 2);
}

void append(storage::WorkArea& a, const std::vector<std::pair<const char*, storage::Value>>& fields) {
    a.append_blank();
    for (const auto& [name, v] : fields) a.put(name, v);
    a.unlock_record();
}

}  // namespace

TaxSummary write_tax_tables(const std::string& dir, long invoices) {
    const std::string master = (fs::path(dir) / kMasterDir).string();
    std::vector<Invoice> inv;
    {
        storage::Workspace w;
        storage::WorkArea& p = w.use((fs::path(master) / "PIUTANG.DBF").string(), "PIUTANG");
        std::set<std::string> seen;
        for (p.go_top(); !p.eof() && static_cast<long>(inv.size()) < invoices; p.skip()) {
            // Skips rows of any other form and repeats of a NOTA already taken, so each invoice
            // yields one entry; the loop stops once `invoices` entries are collected.
            if (p.str("FORM") != "PIUT+" || !seen.insert(p.str("NOTA")).second) continue;
            inv.push_back({p.str("NOTA"), p.str("RELASI"), p.str("KDCB"), p.str("SALES"), p.date("TANGGAL"),
                           p.num("DEBET")});
        }
        w.close_all();
    }

    // Runs even when no invoice was collected, so the tables then exist but stay empty.
    books::create_tax_tables(master);
    storage::Workspace w;
    storage::WorkArea& pajak = open_layout(w, master, books::pajak_layout());
    storage::WorkArea& c0 = open_layout(w, master, books::coretax0_layout());
    storage::WorkArea& c1 = open_layout(w, master, books::coretax1_layout());
    TaxSummary sum;
    for (std::size_t i = 0; i < inv.size(); ++i) {
        const Invoice& v = inv[i];
        // Two-digit year, zero-padded: 2005 gives "05".
        const std::string yy = zeros(v.tanggal.year() % 100, 2);
        if (i % 2 == 0) {
            // A sale's register row: the invoice value with 11 % tax in it.
            const Decimal dpp = base_of(v.debet);
            // The pre-increment numbers rows from 1, e.g. "24.0000001"; INVOICE keeps at most 15
            // characters while NO_SJ holds the whole number.
            append(pajak, {{"FORM", storage::Value::text("JUAL")},
                           {"INVOICE", storage::Value::text(v.nota.substr(0, 15))},
                           {"NOMOR", storage::Value::text(yy + "." + zeros(++sum.pajak, 7))},
                           {"NO_SJ", storage::Value::text(v.nota)},
                           {"TANGGAL", storage::Value::date(v.tanggal)},
                           {"RELASI", storage::Value::text(v.relasi)},
                           {"SALES", storage::Value::text(v.sales)},
                           {"DPP", storage::Value::num(dpp)},
                           {"PPN", storage::Value::num(v.debet - dpp)},
                           {"NOMINAL", storage::Value::num(v.debet)},
                           {"AUDIT", storage::Value::date(v.tanggal)},
                           {"CABANG", storage::Value::text(v.kdcb)}});
        } else {
            // For example "CT24000001"; the same number links the header to its line.
            const std::string nomor = "CT" + yy + zeros(++sum.coretax, 6);
            append(c0, {{"KDCB", storage::Value::text(v.kdcb)},
                        {"NOMOR", storage::Value::text(nomor)},
                        {"TANGGAL", storage::Value::date(v.tanggal)},
                        {"TARIFDPP", storage::Value::num(Decimal(9167, 2))},
                        {"TARIFPPN", storage::Value::num(Decimal(1200, 2))}});
            // 11 % of the invoice value at two decimals, e.g. 1000000.00 gives 110000.00.
            const Decimal ppn = (v.debet * Decimal(11, 2)).rescaled(2);
            append(c1, {{"KDCB", storage::Value::text(v.kdcb)},
                        {"NOMOR", storage::Value::text(nomor)},
                        {"INVOICE", storage::Value::text(v.nota)},
                        {"RELASI", storage::Value::text(v.relasi)},
                        {"NILAIPPN", storage::Value::num(ppn)},
                        {"NOMORFP", storage::Value::text("04002" + yy + zeros(sum.coretax, 9))}});
        }
    }
    w.close_all();
    return sum;
}

}  // namespace datagen
