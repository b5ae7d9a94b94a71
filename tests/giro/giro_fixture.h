/*
 * Giro2Test extends the report fixture: SetUp lets the base fixture run, then writes the login,
 * staff, setup, relation and account tables and the giro tables into the data directory. Each
 * helper that writes or reads rows opens its own Workspace and closes it before returning, so no
 * table stays open between the program under test and the checks. Keystrokes from login, text and
 * keys are queued first and consumed when a program such as giro::IGR1 runs.
 */
#pragma once
// Set-up of the receipt print, clearing-date, activation, branch-split and revision
// tests: the report fixture (virtual screen, data directory, printer to a file), users
// for the login, the giro register and the branch list, rows written and read back by
// field name.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "giro/giro_entry.h"
#include "books/giro_register.h"
#include "screen/keys.h"
#include "shell/lookups.h"
#include "shell/login.h"
#include "shell/report_fixture.h"
#include "data/setup.h"
#include "storage/workarea.h"

namespace giro2test {

namespace key = screen::key;
using Fields = std::vector<std::pair<std::string, std::string>>;
using shellcore::Rows;

class Giro2Test : public reporttest::ReportTest {
protected:
    void SetUp() override {
        // The base set-up runs first so that data and the virtual screen exist before any table is
        // written.
        ReportTest::SetUp();
        using shell::PASSWORD_CODE;
        shellcore::make_table(data, "TRANSAK", shell::transak_fields(),
                              {
                                  {"ADM", "ADMIN", "P", "EDP", "9", "M L I EDP \\EDP \\ACC", PASSWORD_CODE("adm")},
                                  {"KASIR", "KASIR", "P", "ACC", "7", "M L I", PASSWORD_CODE("ksr")},
                              },
                              {{"TRANSAK.NTX", "NIK"}});
        shellcore::make_table(data, "KARYAWAN", shell::karyawan_fields(), {{"ADM", "ADMIN"}, {"KASIR", "KASIR"}},
                              {{"KARYAWAN.NTX", "NIK"}});
        shellcore::make_table(data, "SETUP", data::setup_fields(), setup_rows(), {{"SETUP.NTX", "SETUP"}});
        shellcore::make_table(data, "RELASI", shell::relasi_fields(), {{"C0001", "TOKO MAJU"}, {"C0002", "UD JAYA"}},
                              {{"RELASI.NTX", "RELASI"}});
        shellcore::make_table(data, "mastacc", giro::mastacc_fields(), {{"111001", "BCA SURABAYA", "D", "F"}},
                              {{"MASTACC1.NTX", "ACCOUNT"}});
        books::create_giro_tables(data);
    }
    // Virtual so that a derived fixture can supply another branch list. Each value holds the code
    // padded to nine characters and then the name; for example, "B203     JAKARTA" is what lets a
    // typed "B203" match a branch.
    virtual Rows setup_rows() {
        return {
            {"CABANGSBY", "SBY      SURABAYA       "},
            {"CABANGB201", "B201     MALANG         "},
            {"CABANGB202", "B202     JEMBER         "},
            {"CABANGB203", "B203     JAKARTA        "},
            {"CABANGKSG", "KOSONG   GIRO KOSONG    "},
        };
    }

    // Queues the number, Enter, the password and Enter, so it must precede the program call whose
    // login prompt reads them.
    void login(const std::string& nik, const std::string& password) {
        text(nik);
        keys({key::Enter});
        text(password);
        keys({key::Enter});
    }

    // Appends a row (fields by name: dates "YYYYMMDD", logicals "T"/"F") to a table of
    // the directory, keeping the listed index files current.
    static void add(const std::string& path, const Fields& fields, const std::vector<std::string>& indexes = {}) {
        // A fresh Workspace per call keeps the appended row apart from whatever the test later
        // opens.
        storage::Workspace w;
        storage::WorkArea& a = w.use(path);
        // The indexes are attached before the append so that the new row's keys go into every
        // listed index file.
        for (const auto& ix : indexes) a.set_index(ix);
        a.append_blank();
        for (const auto& [name, v] : fields) shellcore::put_text_field(a, a.field(name), v);
        // The record is unlocked and everything closed only after all fields are written.
        a.unlock_record();
        w.close_all();
    }
    std::vector<std::string> index_files(const books::TableLayout& desc, const std::string& dir) const {
        std::vector<std::string> v;
        // Index path is dir plus the upper-cased file name plus ".NTX"; for example, a file "giro"
        // gives data + "GIRO.NTX".
        for (const auto& ix : desc.indexes) v.push_back(dir + upper(ix.file) + ".NTX");
        return v;
    }
    static std::string upper(std::string s) {
        // The cast to unsigned char keeps std::toupper defined for bytes above 127.
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    void add_giro(const Fields& f) { add(data + "GIRO.DBF", f, index_files(books::giro_layout(), data)); }
    void add_giro_pi(const Fields& f) { add(data + "GIRO_PI.DBF", f, index_files(books::giro_pi_layout(), data)); }
    void add_giro_rl(const Fields& f) { add(data + "GIRO_RL.DBF", f, index_files(books::giro_rl_layout(), data)); }

    // Rows of a table in record order, the fields joined by "|" (text trimmed, dates
    // "YYYYMMDD", numbers as "123.45", logicals "T"/"F"); deleted ones marked "*" when
    // asked for, else left out.
    static std::vector<std::string> rows_of(const std::string& path, const std::vector<std::string>& fields,
                                            bool with_deleted = false) {
        storage::Workspace w;
        // Deleted records are skipped while reading unless with_deleted asks for them.
        w.set_hide_deleted(!with_deleted);
        storage::WorkArea& a = w.use(path, "X");
        std::vector<std::string> out;
        for (a.go_top(); !a.eof(); a.skip()) {
            std::string line = a.deleted() ? "*" : "";
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (i) line += "|";
                const storage::Value v = a.value(fields[i]);
                switch (v.type) {
                case storage::Type::Num: line += v.n.to_string(); break;
                // An empty date yields "" so that blank dates compare as empty fields.
                case storage::Type::Date: line += v.d.empty() ? "" : v.d.dtos(); break;
                case storage::Type::Logical: line += v.b ? "T" : "F"; break;
                default: line += shellcore::trimmed(v.s); break;
                }
            }
            out.push_back(line);
        }
        return out;
    }
    static std::uint32_t reccount(const std::string& path) {
        storage::Workspace w;
        return w.use(path, "X").reccount();
    }
    // Reads GIRO.DBF of the data directory with the same formatting as rows_of.
    std::vector<std::string> giro(const std::vector<std::string>& fields, bool with_deleted = false) const {
        return rows_of(data + "GIRO.DBF", fields, with_deleted);
    }
};

}  // namespace giro2test
