#include "datagen_reports.h"

#include <filesystem>
#include <vector>

#include "datagen.h"
#include "documents/sales.h"
#include "exchange/xdoc.h"
#include "ledger/tables.h"
#include "shell/text.h"
#include "storage/workarea.h"

namespace datagen {

namespace {

namespace fs = std::filesystem;
using storage::Decimal;
using storage::Value;

storage::WorkArea& open_layout(storage::Workspace& w, const std::string& dir, const ledger::TableLayout& desc) {
    storage::WorkArea& a = w.use((fs::path(dir) / (shell::upper(desc.name) + ".DBF")).string(), desc.name);
    for (const auto& ix : desc.indexes) a.set_index((fs::path(dir) / (shell::upper(ix.file) + ".NTX")).string());
    return a;
}

void append(storage::WorkArea& a, const std::vector<std::pair<const char*, Value>>& fields) {
    a.append_blank();
    for (const auto& [name, v] : fields) a.put(name, v);
    a.unlock_record();
}

struct Note {
    std::string relasi, tipe, sales, kdcb;
    storage::Date tanggal, tempo;
};

}  // namespace

void write_report_tables(const std::string& dir, long count) {
    const std::string master = (fs::path(dir) / kMasterDir).string();
    std::vector<Note> notes;
    {
        storage::Workspace w;
        storage::WorkArea& h = w.use((fs::path(master) / "INVOICE.DBF").string(), "INVOICE");
        for (h.go_top(); !h.eof() && static_cast<long>(notes.size()) < count; h.skip())
            notes.push_back({h.str("RELASI"), h.str("TIPE"), h.str("SALES"), h.str("KDCB"), h.date("TANGGAL"),
                             h.date("TEMPO")});
        w.close_all();
    }
    ledger::create_table(master, exchange::cr_doc1_layout());
    ledger::create_table(master, exchange::cr_doc2_layout());
    storage::Workspace w;
    storage::WorkArea& h = open_layout(w, master, exchange::cr_doc1_layout());
    storage::WorkArea& k = open_layout(w, master, exchange::cr_doc2_layout());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Note& n = notes[i];
        for (const char* form : {"JUAL+", "JUAL-"}) {
            const bool sale = std::string_view(form) == "JUAL+";
            const std::string inv = std::string(sale ? "XJ-" : "XR-") + std::to_string(5001 + i);
            append(h, {{"INVOICE", Value::text(inv)}, {"RELASI", Value::text(n.relasi)}, {"TIPE", Value::text(n.tipe)},
                       {"SALES", Value::text(n.sales)}, {"TANGGAL", Value::date(n.tanggal)},
                       {"TEMPO", Value::date(n.tempo)}, {"KDCB", Value::text("JKT")}, {"FORM", Value::text(form)}});
            const long qty = sale ? 12 + static_cast<long>(i) * 6 : 2;
            append(k, {{"INVOICE", Value::text(inv)}, {"KODE", Value::text(i % 2 ? "BRG002" : "BRG001")},
                       {"RELASI", Value::text(n.relasi)}, {"TIPE", Value::text(n.tipe)},
                       {"SALES", Value::text(n.sales)}, {"TANGGAL", Value::date(n.tanggal)},
                       {sale ? "KELUAR" : "MASUK", Value::num(Decimal::from_int(qty))},
                       {"HARGA", Value::num(Decimal(2500000, 2))}, {"FORM", Value::text(form)}});
        }
    }
    w.close_all();
}

}  // namespace datagen
