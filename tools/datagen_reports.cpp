/*
 * Writes the rows that the turnover and incentive reports read beside the master tables:
 * other-office sale and return documents copied from the first invoice headers, a distributor
 * group of those customers, one carton conversion, and opening balances in SO_PIUT with their
 * cut-off date in SETUP. write_report_tables reads INVOICE, writes CR_DOC1, CR_DOC2, OTL_GRP,
 * OTL_MBR and KONVERT, and then calls write_opening_balances, which reads PIUTANG. Each reading
 * workspace is closed before the tables it feeds are written.
 */
#include "datagen_reports.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "books/setting_keys.h"
#include "datagen.h"
#include "datagen_tables.h"
#include "books/sales_tables.h"
#include "exchange/period_closing.h"
#include "exchange/cross_branch_documents.h"
#include "books/ledger.h"
#include "data/setup.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace datagen {

namespace {

namespace fs = std::filesystem;
using storage::Decimal;
using storage::Value;

// The INVOICE header fields that the copied documents reuse.
struct Note {
    std::string relasi, tipe, sales, kdcb;
    storage::Date tanggal, tempo;
};

// The opening balances of a cut-off at the end of the month two months before the last
// ledger date, per customer, branch, salesman and type of the invoices open then, and
// the cut-off date in SETUP "POS-SALDO".
void write_opening_balances(const std::string& dir) {
    const std::string master = (fs::path(dir) / kMasterDir).string();
    struct Open {
        std::string key;
        Decimal balance{0, 2};
    };
    std::map<std::string, Open> notes;
    storage::Date last;
    {
        storage::Workspace w;
        storage::WorkArea& p = w.use((fs::path(master) / "PIUTANG.DBF").string(), "PIUTANG");
        for (p.go_top(); !p.eof(); p.skip())
            if (last.empty() || last < p.date("TANGGAL")) last = p.date("TANGGAL");
        // A ledger without any dated row writes neither SO_PIUT nor the SETUP row.
        if (last.empty()) return;
        const storage::Date this_month = *storage::Date::from_ymd(last.year(), last.month(), 1);
        const storage::Date prev_month_end = this_month.add_days(-1);
        // The cut-off is two month-ends back. The first of the last date's month minus one day
        // gives the end of the previous month, and the first of that month minus one day gives the
        // cut-off. A last date in March, for example, gives the last day of January.
        last = storage::Date::from_ymd(prev_month_end.year(), prev_month_end.month(), 1)->add_days(-1);  // cut-off
        for (p.go_top(); !p.eof(); p.skip()) {
            // Rows are grouped by NOTA. The 21-character key (customer 9, branch 6, salesman 4,
            // type 2) comes from the note's PIUT+ row, while the balance adds DEBET minus KREDIT
            // of every row of the note dated on or before the cut-off.
            Open& o = notes[p.str("NOTA")];
            if (p.str("FORM") == "PIUT+")
                o.key = data::pad(p.str("RELASI"), 9) + data::pad(p.str("KDCB"), 6) + data::pad(p.str("SALES"), 4) +
                        data::pad(p.str("TIPE"), 2);
            if (!(last < p.date("TANGGAL"))) o.balance += p.num("DEBET") - p.num("KREDIT");
        }
        w.close_all();
    }
    std::map<std::string, Decimal> saldo;
    for (const auto& [nota, o] : notes)
        if (!o.key.empty() && o.balance > Decimal(0, 2)) saldo.try_emplace(o.key, Decimal(0, 2)).first->second += o.balance;
    storage::Workspace w;
    const std::string path = storage::Table::create((fs::path(master) / "SO_PIUT.DBF").string(), exchange::so_piut_fields());
    storage::WorkArea& o = w.use(path, "SO_PIUT", true);
    for (const auto& [key, value] : saldo) {
        // These substr offsets undo the padding widths used to build the key, and must change
        // together with them.
        append(o, {{"RELASI", Value::text(key.substr(0, 9))}, {"KDCB", Value::text(key.substr(9, 6))},
                   {"SALES", Value::text(key.substr(15, 4))}, {"TIPE", Value::text(key.substr(19, 2))},
                   {"SALDO", Value::num(value)}});
    }
    o.create_index((fs::path(master) / "SO_PIUT1.NTX").string(), std::string(exchange::kSoPiutKey));
    storage::WorkArea& s = w.use((fs::path(dir) / "SETUP.DBF").string(), "Setup");
    s.set_index((fs::path(dir) / "SETUP.NTX").string());
    // POS-SALDO is added only when absent. An existing cut-off is left as it is, even when this
    // ledger gives another.
    if (!s.seek(data::pad(books::kPosSaldo, data::kSetupKeyWidth)))
        append(s, {{"SETUP", Value::text(std::string(books::kPosSaldo))}, {"KET", Value::text(last.dmy())}});
    w.close_all();
}

}  // namespace

void write_report_tables(const std::string& dir, long count) {
    const std::string master = (fs::path(dir) / kMasterDir).string();
    std::vector<Note> notes;
    {
        storage::Workspace w;
        storage::WorkArea& h = w.use((fs::path(master) / "INVOICE.DBF").string(), "INVOICE");
        // The first count INVOICE headers are taken in physical order. A customer with several of
        // them appears that many times.
        for (h.go_top(); !h.eof() && static_cast<long>(notes.size()) < count; h.skip())
            notes.push_back({h.str("RELASI"), h.str("TIPE"), h.str("SALES"), h.str("KDCB"), h.date("TANGGAL"),
                             h.date("TEMPO")});
        w.close_all();
    }
    books::create_table(master, books::cr_doc1_layout());
    books::create_table(master, books::cr_doc2_layout());
    storage::Workspace w;
    storage::WorkArea& h = open_layout(w, master, books::cr_doc1_layout());
    storage::WorkArea& k = open_layout(w, master, books::cr_doc2_layout());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Note& n = notes[i];
        for (const char* form : {"JUAL+", "JUAL-"}) {
            const bool sale = std::string_view(form) == "JUAL+";
            // The sale and the return of note i share the number 5001 + i, prefixed XJ- or XR-: i
            // = 2 gives XJ-5003 and XR-5003. Every document carries branch JKT.
            const std::string inv = std::string(sale ? "XJ-" : "XR-") + std::to_string(5001 + i);
            append(h, {{"INVOICE", Value::text(inv)}, {"RELASI", Value::text(n.relasi)}, {"TIPE", Value::text(n.tipe)},
                       {"SALES", Value::text(n.sales)}, {"TANGGAL", Value::date(n.tanggal)},
                       {"TEMPO", Value::date(n.tempo)}, {"KDCB", Value::text("JKT")}, {"FORM", Value::text(form)}});
            // A sale line puts 12 + 6i units into KELUAR and a return puts 2 units into MASUK,
            // each at 25000.00. Odd notes use BRG002 and even ones BRG001.
            const long qty = sale ? 12 + static_cast<long>(i) * 6 : 2;
            append(k, {{"INVOICE", Value::text(inv)}, {"KODE", Value::text(i % 2 ? "BRG002" : "BRG001")},
                       {"RELASI", Value::text(n.relasi)}, {"TIPE", Value::text(n.tipe)},
                       {"SALES", Value::text(n.sales)}, {"TANGGAL", Value::date(n.tanggal)},
                       {sale ? "KELUAR" : "MASUK", Value::num(Decimal::from_int(qty))},
                       {"HARGA", Value::num(Decimal(2500000, 2))}, {"FORM", Value::text(form)}});
        }
    }
    // A distributor group of the same customers.
    storage::WorkArea& g = w.use((fs::path(master) / "OTL_GRP.DBF").string(), "OTL_GRP");
    g.set_index((fs::path(master) / "OTL_GRP.NTX").string());
    storage::WorkArea& m = w.use((fs::path(master) / "OTL_MBR.DBF").string(), "OTL_MBR");
    m.set_index((fs::path(master) / "OTL_MBR.NTX").string());
    // Both OTL_MBR indexes are open, so each appended member updates both.
    m.set_index((fs::path(master) / "OTL_MBR2.NTX").string());
    const std::string group = "G9001";
    // The group and its members are written only when G9001 is not yet in OTL_GRP. A second run
    // neither adds nor refreshes members.
    if (!g.seek(data::pad(group, 9))) {
        append(g, {{"KODE", Value::text(group)}, {"NAMA", Value::text("DISTRIBUTOR UTAMA")},
                   {"KOTA", Value::text("JAKARTA")}, {"KDCB", Value::text("JKT")}, {"JENIS", Value::text("D")}});
        std::vector<std::string> done;
        // done keeps each customer once, in the order of the notes.
        for (const Note& n : notes) {
            if (std::find(done.begin(), done.end(), n.relasi) != done.end()) continue;
            done.push_back(n.relasi);
            append(m, {{"KODE", Value::text(group)}, {"MEMBER", Value::text(n.relasi)}});
        }
    }
    w.close_all();
    // Cartons of an item sold by the dozen.
    const books::TableLayout konvert{
        "KONVERT",
        {{"KODE", 'C', 10, 0}, {"DIKALI", 'N', 8, 2}, {"DIBAGI", 'N', 8, 2}},
        {{"KONVERT", "KODE"}}};
    books::create_table(master, konvert);
    storage::Workspace kw;
    storage::WorkArea& kv = open_layout(kw, master, konvert);
    // BRG002 converts with DIKALI 1 and DIBAGI 12, the dozen of the carton.
    append(kv, {{"KODE", Value::text("BRG002")}, {"DIKALI", Value::num(Decimal(100, 2))},
                {"DIBAGI", Value::num(Decimal(1200, 2))}});
    kw.close_all();
    write_opening_balances(dir);
}

}  // namespace datagen
