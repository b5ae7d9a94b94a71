#include "books/ledger.h"

#include "shell/fields.h"
#include "shell/index_table.h"
#include "shell/table_access.h"

namespace books {

namespace {

using namespace shell::fields;
using shell::upper;

}  // namespace

std::vector<IndexDef> index_defs(std::string_view table) {
    std::vector<IndexDef> v;
    for (const auto& k : shell::index_table::keys_of(table)) v.push_back({std::string(k.file), std::string(k.expr)});
    return v;
}

void walk_key(storage::WorkArea& a, int order, const std::string& key, std::string_view field,
              const std::function<void()>& row) {
    const int old_order = a.order();
    const std::uint32_t old_rec = a.recno();
    const bool was_eof = a.eof();
    const int f = a.field(field);
    a.set_order(order);
    for (bool ok = a.seek(key); ok && !a.eof() && a.raw(f) == key; a.skip()) row();
    a.set_order(old_order);
    if (was_eof || old_rec == 0) {
        a.go_bottom();
        a.skip();
    } else {
        a.go_to(old_rec);
    }
}

bool open_table(const TableLayout& desc, int order, std::string_view alias) {
    if (!shell::BUKAFILE(desc.name, false, 5, alias)) return false;
    storage::WorkArea* area = shell::ws().current();
    std::vector<std::string> names;
    for (const auto& ix : desc.indexes) names.push_back(ix.file);
    if (!shell::SETINDEX(names)) {
        try {
            shell::ws().close(area->alias());
        } catch (...) {
        }
        return false;
    }
    area->set_order(order);
    area->go_top();
    return true;
}

std::string create_table(const std::string& dir, const TableLayout& desc) {
    std::string path = storage::Table::create(dir + "/" + desc.name, desc.fields);
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "T", true);
    for (const auto& ix : desc.indexes) a.create_index(dir + "/" + upper(ix.file) + ".NTX", ix.key);
    w.close_all();
    return path;
}

const TableLayout& piutang_layout() {
    static const TableLayout s{
        "PIUTANG",
        {C("RELASI", 9), C("TIPE", 2), D("TANGGAL"), C("NOTA", 20), C("SALES", 4), C("KDCB", 6), C("TT", 7),
         C("KTR", 20), N("DEBET", 16, 2), N("KREDIT", 16, 2), D("TEMPO"), C("NOMOR", 20), D("GIRO"), D("CECKING"),
         C("CODE_ID", 4), C("OPERATOR", 10), C("FORM", 5), C("PAJAK", 7), C("URUT", 3), C("JURNAL", 20),
         D("TG_JURNAL"), C("ACCOUNT", 10)},
        index_defs("PIUTANG")};
    return s;
}

const TableLayout& tt_hdr_layout() {
    static const TableLayout s{
        "TT_HDR",
        {C("KDCB", 6), C("TT", 7), D("TANGGAL"), D("CECKING"), C("OPERATOR", 10), L("CETAK")},
        index_defs("TT_HDR")};
    return s;
}

const TableLayout& tt_dtl_layout() {
    static const TableLayout s{
        "TT_DTL",
        {C("KDCB", 6), C("TT", 7), C("CODE_ID", 4), C("NOTA", 20), C("ID", 2), C("KTR", 20), C("NOMOR", 20),
         D("GIRO"), N("KREDIT", 16, 2), C("URUT", 3)},
        index_defs("TT_DTL")};
    return s;
}

const TableLayout& tt_tn_layout() {
    static const TableLayout s{
        "TT_TN",
        {C("RELASI", 9), D("TANGGAL"), C("NOTA", 20), C("KDCB", 6), C("TT", 7), C("KTR", 20), N("DEBET", 16, 2),
         N("KREDIT", 16, 2), C("NOMOR", 20), D("GIRO")},
        index_defs("TT_TN")};
    return s;
}

bool open_piutang(int order, std::string_view alias) { return open_table(piutang_layout(), order, alias); }
bool open_tt_hdr(int order, std::string_view alias) { return open_table(tt_hdr_layout(), order, alias); }
bool open_tt_dtl(int order, std::string_view alias) { return open_table(tt_dtl_layout(), order, alias); }
bool open_tt_tn(int order, std::string_view alias) { return open_table(tt_tn_layout(), order, alias); }

std::string receipt_key(std::string_view kdcb, std::string_view tt) { return pad(kdcb, kKdcbWidth) + pad(tt, kTtWidth); }

InvoiceSums invoice_sums(std::string_view nota, std::string_view alias) {
    InvoiceSums s;
    storage::WorkArea* a = shell::ws().find(alias);
    if (!a || trim(nota).empty()) return s;
    const int fd = a->field("DEBET"), fk = a->field("KREDIT");
    walk_key(*a, PIUTANG3, pad(nota, kNotaWidth), "NOTA", [&] {
        s.debet += a->num(fd);
        s.kredit += a->num(fk);
    });
    return s;
}

storage::Decimal invoice_balance(std::string_view nota, std::string_view alias) {
    return invoice_sums(nota, alias).balance();
}

void create_ledger_tables(const std::string& dir) {
    create_table(dir, piutang_layout());
    create_table(dir, tt_hdr_layout());
    create_table(dir, tt_dtl_layout());
    create_table(dir, tt_tn_layout());
}

}  // namespace books
