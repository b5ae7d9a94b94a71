#pragma once
// Report screens run behind the login: a user "U1" with password "abc" at level 5, the
// tables the recaps read besides the ledger, and a recorder of every screen shown.
#include <filesystem>
#include <string>
#include <vector>

#include "os/paths.h"
#include "reports/fixture.h"
#include "screen/keys.h"
#include "shell/login.h"
#include "data/table_access.h"

namespace reportsfx {

namespace k = screen::key;

class LoginRunTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        using shellcore::make_table;
        make_table(data, "TRANSAK", shell::transak_fields(),
                   {{"U1", "BUDI", "", "ACC", "5", "M L I", shell::PASSWORD_CODE("abc")}}, {{"TRANSAK.NTX", "NIK"}});
        make_table(data, "KARYAWAN", shell::karyawan_fields(), {{"U1", "BUDI"}}, {{"KARYAWAN.NTX", "NIK"}});
        make_table(data, "TITIPAN",
                   {{"RELASI", 'C', 9}, {"NOMOR", 'C', 10}, {"TANGGAL", 'D', 8}, {"DEBET", 'N', 14, 2},
                    {"KREDIT", 'N', 14, 2}},
                   {}, {{"TITIPAN3.NTX", "RELASI+DTOS(TANGGAL)"}});
        make_table(data, "MASTCOS", shell::mastcos_fields(), {{"ACC", "ACCOUNTING"}}, {{"MASTCOS.NTX", "KODE"}});
        record_screens();
    }
    void login() {
        text("U1");
        keys({k::Enter});
        text("abc");
        keys({k::Enter});
    }
    int report_files() const {
        int n = 0;
        std::filesystem::path d = os::to_local(data::report_dir());
        if (!std::filesystem::exists(d)) return 0;
        for (const auto& e : std::filesystem::directory_iterator(d))
            if (e.path().extension() == ".txt") ++n;
        return n;
    }
};

}  // namespace reportsfx
