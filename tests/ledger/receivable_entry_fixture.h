#pragma once
// Set-up of the receivable entry, reversing journal and ledger browse tests: the shell's
// virtual screen and data directory, users for the login, the ledger and the tables
// around it, rows written and read back by field name.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "books/giro_register.h"
#include "books/ledger.h"
#include "books/tax_invoices.h"
#include "shell/lookups.h"
#include "data/setup.h"
#include "screen/keys.h"
#include "shell/login.h"
#include "shell/shell_fixture.h"
#include "data/run_state.h"
#include "storage/workarea.h"

namespace pttest {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One stored row: its fields (trimmed text; dates "YYYYMMDD"; numbers as "123.45")
// and the deleted mark.
struct Rec {
    std::uint32_t recno = 0;
    bool deleted = false;
    std::map<std::string, std::string> f;
    const std::string& operator[](const std::string& name) const { return f.at(name); }
};

inline std::string field_text(storage::WorkArea& a, int i) {
    const storage::FieldDef& d = a.table().fields()[static_cast<std::size_t>(i)];
    switch (d.type) {
    case 'D': {
        storage::Date dt = a.date(i);
        return dt.empty() ? std::string() : dt.dtos();
    }
    case 'N': return a.num(i).to_string();
    case 'L': return a.logical(i) ? "T" : "F";
    default: return shellcore::trimmed(a.str(i));
    }
}

class PtTest : public shellcore::ShellCoreTest {
protected:
    void SetUp() override {
        ShellCoreTest::SetUp();
        using shell::PASSWORD_CODE;
        shellcore::make_table(data, "TRANSAK", shell::transak_fields(),
                              {
                                  {"ADM", "ADMIN", "P", "EDP", "9", "M L I EDP \\EDP \\ACC", PASSWORD_CODE("adm")},
                                  {"CLERK", "CLERK", "P", "ACC", "7", "M L I EDP", PASSWORD_CODE("clk")},
                                  {"LOW", "LOW", "P", "ACC", "3", "M L I EDP", PASSWORD_CODE("low")},
                              },
                              {{"TRANSAK.NTX", "NIK"}});
        shellcore::make_table(data, "KARYAWAN", shell::karyawan_fields(),
                              {{"ADM", "ADMIN"}, {"CLERK", "CLERK"}, {"LOW", "LOW"}}, {{"KARYAWAN.NTX", "NIK"}});
        books::create_table(data, books::piutang_layout());
        data::g().NMENIT = 30;
        data::g().CSAVER = "PIUTANG";
    }

    // The master tables, the settings (branches P and J, payment codes) and the giro
    // register and tax tables, for the entry screens.
    void masters() {
        using shellcore::make_table;
        make_table(data, "RELASI", shell::relasi_fields(),
                   {{"C01", "TOKO SATU", "JL. SATU 1", "", "BANDUNG", "JAWA BARAT"},
                    {"C02", "TOKO DUA", "JL. DUA 2", "", "JAKARTA", "DKI"}},
                   {{"RELASI.NTX", "RELASI"}});
        make_table(data, "SALES", shell::sales_fields(), {{"S1", "SALES SATU"}, {"S2", "SALES DUA"}},
                   {{"SALES.NTX", "SALES"}});
        make_table(data, "TIPE", shell::tipe_fields(), {{"T1", "TIPE SATU", "F", "HARGA"}, {"T2", "TIPE DUA", "F", "HARGA"}},
                   {{"TIPE.NTX", "TIPE"}});
        make_table(data, "GENERAL", shell::general_fields(),
                   {{shell::kCompanyPrefix + "01  2", "PT SATU"}, {shell::kCompanyPrefix + "02  2", "PT DUA"}},
                   {{"GENERAL.NTX", "SETUP"}});
        make_table(data, "SETUP", data::setup_fields(), setup_rows, {{"SETUP.NTX", "SETUP"}});
        books::create_giro_tables(data);
        books::create_tax_tables(data);
    }
    shellcore::Rows setup_rows = {
        {"CABANG1", "P        PUSAT               PUSAT"},
        {"CABANG2", "J        JAKARTA             JAKARTA"},
        {"\xFD" "BG", "1GIRO"},
        {"\xFD" "CS", "2CASH"},
        {"\xFD" "RT", "3RETUR"},
        {"\xFD" "DB", "4DISKON"},
    };

    // The first line of a file of the test's directory (what a forked process left there).
    std::string first_line(const std::string& name) {
        std::ifstream f(dir.path() + "/" + name);
        std::string l;
        std::getline(f, l);
        return l;
    }

    // The running balance (SALDO) of a customer.
    std::string saldo(const std::string& relasi) {
        for (auto& r : live("RELASI"))
            if (r["RELASI"] == relasi) return r["SALDO"];
        return "<none>";
    }

    // The invoice rows entry: the header of a new invoice: number, customer, due date
    // (kept), branch, salesman, company (empty), type (two characters fill the field and
    // end the read).
    void new_header(const std::string& nota) {
        text(nota);
        keys({screen::key::Enter});
        text("C01");
        keys({screen::key::Enter, screen::key::Enter});
        text("P");
        keys({screen::key::Enter});
        text("S1");
        keys({screen::key::Enter, screen::key::Enter});
        text("T1");
    }
    // One grid line from the date column: date, debit, text; Enter in the last column
    // adds the next line.
    void line(const std::string& ddmmyyyy, const std::string& debet, const std::string& ktr) {
        text(ddmmyyyy);           // fills the date and moves on to "NO. TT"
        keys({screen::key::Enter});       // "NO. TT" cannot be edited: on to the debit
        text(debet);
        keys({screen::key::Enter});       // on to "Kredit", which cannot be edited
        keys({screen::key::Enter});       // on to "Keterangan"
        text(ktr);
        keys({screen::key::Enter});
    }
    // The keys of a login: NIK, Enter, password, Enter.
    void login(const std::string& nik, const std::string& password) {
        text(nik);
        keys({screen::key::Enter});
        text(password);
        keys({screen::key::Enter});
    }

    // Appends a row to a table of the data directory, fields by name (dates "YYYYMMDD",
    // logicals "T"/"F"); the indexes in `indexes` (file names) are kept current.
    void add(const std::string& table, const Fields& fields, const std::vector<std::string>& indexes = {},
             bool deleted = false) {
        storage::Workspace w;
        storage::WorkArea& a = w.use(data + table + ".DBF");
        for (const auto& ix : indexes) a.set_index(data + ix + ".NTX");
        a.append_blank();
        for (const auto& [name, v] : fields) shellcore::put_text_field(a, a.field(name), v);
        if (deleted) a.delete_record();
        a.unlock_record();
        w.close_all();
    }
    std::vector<std::string> piutang_indexes() const {
        std::vector<std::string> v;
        for (const auto& ix : books::piutang_layout().indexes) v.push_back(ix.file);
        return v;
    }
    void add_piutang(const Fields& fields, bool deleted = false) { add("PIUTANG", fields, piutang_indexes(), deleted); }

    // A receipt header in TT_HDR (made with its indexes when missing): it is what marks a
    // ledger "PIUT-" row as a posted receipt's.
    void add_receipt_header(const std::string& kdcb, const std::string& tt, const std::string& tanggal) {
        std::vector<std::string> ix;
        for (const auto& i : books::tt_hdr_layout().indexes) ix.push_back(i.file);
        if (!std::filesystem::exists(data + "TT_HDR.DBF")) books::create_table(data, books::tt_hdr_layout());
        add("TT_HDR", {{"KDCB", kdcb}, {"TT", tt}, {"TANGGAL", tanggal}}, ix);
    }

    // Every row of a table in record order, deleted ones included.
    std::vector<Rec> rows(const std::string& table) {
        storage::Workspace w;
        w.set_hide_deleted(false);
        storage::WorkArea& a = w.use(data + table + ".DBF");
        std::vector<Rec> out;
        for (a.go_top(); !a.eof(); a.skip(1)) {
            Rec r;
            r.recno = a.recno();
            r.deleted = a.deleted();
            for (int i = 0; i < static_cast<int>(a.table().fields().size()); ++i)
                r.f[a.table().fields()[static_cast<std::size_t>(i)].name] = field_text(a, i);
            out.push_back(std::move(r));
        }
        w.close_all();
        return out;
    }
    std::vector<Rec> live(const std::string& table) {
        std::vector<Rec> out;
        for (auto& r : rows(table))
            if (!r.deleted) out.push_back(r);
        return out;
    }
};

}  // namespace pttest
