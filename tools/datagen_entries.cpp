/*
 * Fills the tables that the remaining menu entries open: a collection list built from one branch's
 * open ledger invoices, the giro company and pro-forma masters, bank accounts added to the chart
 * of accounts, customer deposits, and empty copies of the exchange tables. Every table goes
 * through the local helper table(), which creates the table with its index files and, when given
 * rows, appends them with every index open. write_more_tables reads PIUTANG, RELASI and SETUP and
 * appends to MASTACC, none of which it creates. write_fixed_exchange_tables only adds tables that
 * are missing from its fixed directories.
 */
#include "datagen_entries.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "books/sales_tables.h"
#include "datagen.h"
#include "deductions/voucher_memo_tables.h"
#include "deductions/deduction_tables.h"
#include "exchange/cross_branch_documents.h"
#include "giro/giro_entry.h"
#include "books/giro_register.h"
#include "ledger/collection_lists.h"
#include "ledger/kwitansi.h"
#include "books/ledger.h"
#include "ledger/other_branch_collection.h"
#include "os/paths.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace datagen {

namespace {

namespace fs = std::filesystem;
using Row = std::vector<std::pair<const char*, storage::Value>>;

// Creates the table with its index files and appends the rows.
void table(const std::string& dir, const books::TableLayout& desc, const std::vector<Row>& rows = {}) {
    // The directory may not exist yet (KIRIM or the fixed exchange directories, for instance), so
    // it is made before create_table writes into it.
    fs::create_directories(dir);
    const std::string path = books::create_table(dir, desc);
    // With no rows the freshly created, empty table is the result, and nothing is opened.
    if (rows.empty()) return;
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, desc.name);
    // Every index of the layout is opened before appending so that each put also updates the index
    // files; the name is upper-cased and given .NTX, so an entry pro_in11 opens PRO_IN11.NTX in
    // the same directory.
    for (const auto& ix : desc.indexes) {
        std::string file = ix.file;
        for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        a.set_index((fs::path(dir) / (file + ".NTX")).string());
    }
    // Each row starts as a blank record and receives only the fields it names; all other fields
    // stay blank.
    for (const Row& r : rows) {
        a.append_blank();
        for (const auto& [field, value] : r) a.put(field, value);
    }
}

storage::Value text(const char* s) { return storage::Value::text(s); }

// One collection list of the first branch: its first five open invoices, numbered
// after the branch's counter, which then holds the number.
void write_collection_list(const std::string& dir, const std::string& master) {
    struct Inv {
        std::string nota, relasi, tipe, sales, code_id, form;
        storage::Date tempo;
        storage::Decimal debet{0, 2};
    };
    // Created up front so the table exists, empty, even when there is no open invoice or no usable
    // counter and the function returns early.
    ledger::create_tagihan_table(master);  // empty, when there is nothing to list
    std::vector<Inv> open;
    std::string branch;
    {
        storage::Workspace w;
        storage::WorkArea& p = w.use(master + "/PIUTANG.DBF", "P");
        // PIUTANG is read in physical order. Only PIUT+ rows with a non-zero DEBET count, and the
        // first such row fixes the branch. Invoices of other branches are passed over until five
        // are collected or the file ends.
        for (p.go_top(); !p.eof() && open.size() < 5; p.skip()) {
            if (p.str("FORM") != "PIUT+" || p.num("DEBET").is_zero()) continue;
            if (branch.empty()) branch = p.str("KDCB");
            if (p.str("KDCB") != branch) continue;
            open.push_back({p.str("NOTA"), p.str("RELASI"), p.str("TIPE"), p.str("SALES"), p.str("CODE_ID"),
                            p.str("FORM"), p.date("TEMPO"), p.num("DEBET").rescaled(2)});
        }
    }
    if (open.empty()) return;
    // The counter's SETUP key is NOTG plus the trimmed branch code, padded to 10 characters.
    // Without that row, or with a value shorter than two characters, nothing is written.
    const std::string key = "NOTG" + data::trim(branch);
    storage::Workspace w;
    storage::WorkArea& st = w.use(dir + "/SETUP.DBF", "S");
    st.set_index(dir + "/SETUP.NTX");
    if (!st.seek(data::pad(key, 10))) return;
    std::string counter = data::trim(st.str("KET"));
    if (counter.size() < 2) return;
    // The counter is one prefix character and then digits, which are incremented and zero-padded
    // back to their old width: T00041 gives 42, then 00042, so NOMOR is T00042. A longer number is
    // kept whole. std::stol throws if no number can be read after the prefix.
    const long next = std::stol(counter.substr(1)) + 1;
    std::string digits = std::to_string(next);
    digits.insert(0, counter.size() - 1 - std::min(counter.size() - 1, digits.size()), '0');
    const std::string nomor = counter.substr(0, 1) + digits;
    const storage::Date today = storage::Date::today();
    std::vector<Row> rows;
    // Every line of the list shares the one NOMOR, and NOMINAL and JUMLAH both carry the invoice's
    // full DEBET.
    for (const Inv& i : open)
        rows.push_back({{"NOMOR", text(nomor.c_str())}, {"FORM", text(i.form.c_str())}, {"CODE_ID", text(i.code_id.c_str())},
                        {"RELASI", text(i.relasi.c_str())}, {"NOTA", text(i.nota.c_str())}, {"TIPE", text(i.tipe.c_str())},
                        {"NOMINAL", storage::Value::num(i.debet)}, {"JUMLAH", storage::Value::num(i.debet)},
                        {"TG_TAGIH", storage::Value::date(today)}, {"TG_INPUT", storage::Value::date(today)},
                        {"TG_TEMPO", storage::Value::date(i.tempo)}, {"PENAGIH", text("S001")},
                        {"SALES", text(i.sales.c_str())}});
    table(master, ledger::tagihan_layout(), rows);
    // The counter is stored only after the rows were written, so it advances only when a list was
    // produced.
    st.put("KET", storage::Value::text(nomor));
}

}  // namespace

void write_more_tables(const std::string& dir) {
    const std::string master = (fs::path(dir) / kMasterDir).string();
    const std::string kirim = (fs::path(dir) / "KIRIM").string();

    write_collection_list(dir, master);
    // CR_DOC1/CR_DOC2 and KONVERT come with rows from the report tables.
    table(master, books::cr_doc4_layout());

    // Giro masters: companies, bank accounts, pro-forma receipts.
    table(master, {"perush", giro::perush_fields(), {{"perush", "CODE_ID"}}},
          {{{"CODE_ID", text("A01")}, {"NAMA", text("PT SUMBER REJEKI NUSANTARA")}},
           {{"CODE_ID", text("A02")}, {"NAMA", text("PT SUMBER REJEKI MANDIRI")}}});
    // Bank accounts: per branch a group (1101, 1102, 1103) and two accounts in it.
    std::vector<Row> accounts;
    // Account numbers are 110, the branch digit, 0 and the account digit. For example, the first
    // account of the second branch is 110201, described as BANK BCA MALANG.
    const char* banks[] = {"BCA", "MANDIRI"};
    const char* cities[] = {"SURABAYA", "MALANG", "JAKARTA"};
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 2; ++k)
            accounts.push_back({{"ACCOUNT", text(("110" + std::to_string(b + 1) + "0" + std::to_string(k + 1)).c_str())},
                                {"DESCRIP", text((std::string("BANK ") + banks[k] + " " + cities[b]).c_str())},
                                {"JENIS", text("D")},
                                {"PULLDOWN", storage::Value::logical(false)}});
    // They join the chart of accounts of the data directory.
    {
        storage::Workspace w;
        // MASTACC is opened, not created, and its MASTACC1 index is kept open. Rows are appended,
        // so each run adds the six accounts again.
        storage::WorkArea& a = w.use((fs::path(dir) / "MASTACC.DBF").string(), "MASTACC");
        a.set_index((fs::path(dir) / "MASTACC1.NTX").string());
        for (const Row& r : accounts) {
            a.append_blank();
            for (const auto& [field, value] : r) a.put(field, value);
            a.put("NORMAL", text("D"));
            a.put("KELOMPOK", text("AKTIVA"));
        }
    }
    table(master, {"pro_in1", giro::pro_in1_fields(), {{"pro_in11", "NOMOR"}}});

    // Customers' deposits held against their receivables: every tenth of the first two
    // hundred customers, dated on the ledger's first day.
    {
        std::vector<Row> deposits;
        storage::Workspace w;
        storage::WorkArea& p = w.use(master + "/PIUTANG.DBF", "P");
        p.go_top();
        // The deposit date is the TANGGAL of PIUTANG's first physical row, or an empty date when
        // the ledger has no rows.
        const storage::Date day = p.eof() ? storage::Date() : p.date("TANGGAL");
        storage::WorkArea& r = w.use(master + "/RELASI.DBF", "R");
        long n = 0;
        // n counts RELASI records in physical order, so at most twenty deposits are written (n =
        // 0, 10, ..., 190). For example, n = 10 gives NOMOR TP100011 and KREDIT (10/10 + 1) ×
        // 250000 = 500000.
        for (r.go_top(); !r.eof() && n < 200; r.skip(), ++n)
            if (n % 10 == 0)
                deposits.push_back({{"RELASI", storage::Value::text(r.str("RELASI"))},
                                    {"NOMOR", storage::Value::text("TP" + std::to_string(100001 + n))},
                                    {"TANGGAL", storage::Value::date(day)},
                                    {"KREDIT", storage::Value::num(storage::Decimal((n / 10 + 1) * 250000, 0))}});
        table(master,
              {"titipan",
               {{"RELASI", 'C', 9}, {"NOMOR", 'C', 10}, {"TANGGAL", 'D', 8}, {"DEBET", 'N', 14, 2}, {"KREDIT", 'N', 14, 2}},
               books::index_defs("TITIPAN")},
              deposits);
    }

    // The exchange directory the settings name.
    table(kirim, {"KirimJB", books::piutang_layout().fields, {{"KirimJB", "KDCB+TT+NOTA"}}});
    table(kirim, {"KirimGr", books::giro_layout().fields, {{"KirimGr", "FORM+NOMOR+KDCB+TT"}}});
    table(kirim, {"KrGr_rl", books::giro_rl_layout().fields, {{"KrGr_rl", "NOMOR"}}});
    const char* xdoc_keys[] = {"INVOICE", "INVOICE", "NOTA", "NO_SJ", "RELASI"};
    // The i < 5 bound keeps the loop within xdoc_keys, whose keys are matched to the exchange
    // files by position.
    for (std::size_t i = 0; i < exchange::xdoc_files().size() && i < 5; ++i) {
        const auto& f = exchange::xdoc_files()[i];
        table(kirim, {f.name, f.fields, {{f.name, xdoc_keys[i]}}});
    }
}

void write_fixed_exchange_tables() {
    // Unlike write_more_tables, a table here is created only when no file of its name exists
    // (compared without regard to case), so rows already there are kept.
    const std::string titip = os::to_local(ledger::kTitipDir);
    for (const books::TableLayout* l :
         {&ledger::kiriman_layout(), &ledger::kirimsj_layout(), &ledger::balikin_layout(), &ledger::kirimtt_layout()})
        if (!os::find_nocase(titip, l->name + ".DBF")) table(titip, *l);
    // The approval copies of deductions share that directory.
    const std::string approvals = os::to_local(deductions::kApprovalDir);
    // The presence of POTT_AP1.DBF alone decides whether all approval tables are created.
    if (!os::find_nocase(approvals, "POTT_AP1.DBF")) {
        std::filesystem::create_directories(approvals);
        deductions::create_approval_tables(approvals);
    }
}

}  // namespace datagen
