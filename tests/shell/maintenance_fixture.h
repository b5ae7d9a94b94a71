/*
 * Sets up the maintenance screen tests: field layouts and index key expressions for the ledger,
 * giro and receipt header and detail tables, a fixture that adds two users who can log in, and a
 * reader that returns every record of a table as text. Tests call login() to queue the login keys,
 * then inspect the screen with row() or the stored data with rows_of(). Holder starts a child
 * process that keeps a table open exclusively. Its constructor waits until the child reports, and
 * release() lets the child close the table and returns its exit code.
 */
#pragma once
// Set-up for the maintenance screens: the shell core fixture with users who may run
// them, a login script, and the layouts of the ledger, giro and receipt tables.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/login.h"
#include "shell_fixture.h"
#include "storage/integrity.h"

namespace maint {

using shellcore::Rows;

// Each entry gives a name, a type letter, a width and a decimal count. rows_of reads D as a date,
// N as a number, L as a logical and any other type as trimmed text.
inline std::vector<storage::FieldDef> piutang_fields() {
    return {{"RELASI", 'C', 9, 0},  {"TIPE", 'C', 2, 0},    {"TANGGAL", 'D', 8, 0},  {"NOTA", 'C', 20, 0},
            {"SALES", 'C', 4, 0},   {"KDCB", 'C', 6, 0},    {"TT", 'C', 7, 0},       {"KTR", 'C', 20, 0},
            {"DEBET", 'N', 16, 2},  {"KREDIT", 'N', 16, 2}, {"TEMPO", 'D', 8, 0},    {"NOMOR", 'C', 20, 0},
            {"GIRO", 'D', 8, 0},    {"CECKING", 'D', 8, 0}, {"CODE_ID", 'C', 4, 0},  {"OPERATOR", 'C', 10, 0},
            {"FORM", 'C', 5, 0},    {"PAJAK", 'C', 7, 0},   {"URUT", 'C', 3, 0},     {"JURNAL", 'C', 20, 0},
            {"TG_JURNAL", 'D', 8, 0}, {"ACCOUNT", 'C', 10, 0}};
}
inline std::vector<storage::FieldDef> giro_fields() {
    return {{"FORM", 'C', 5, 0},    {"NOMOR", 'C', 20, 0},   {"KDCB", 'C', 6, 0},     {"TT", 'C', 7, 0},
            {"RELASI", 'C', 9, 0},  {"ACCOUNT", 'C', 10, 0}, {"TANGGAL", 'D', 8, 0},  {"TG_TERIMA", 'D', 8, 0},
            {"KET", 'C', 20, 0},    {"DEBET", 'N', 16, 2},   {"KREDIT", 'N', 16, 2},  {"AUDIT", 'D', 8, 0},
            {"CODE_ID", 'C', 4, 0}, {"OPERATOR", 'C', 10, 0}, {"REALISASI", 'L', 1, 0}, {"JURNAL", 'C', 20, 0},
            {"TG_JURNAL", 'D', 8, 0}};
}
inline std::vector<storage::FieldDef> tt_hdr_fields() {
    return {{"KDCB", 'C', 6, 0},    {"TT", 'C', 7, 0},        {"TANGGAL", 'D', 8, 0},
            {"CECKING", 'D', 8, 0}, {"OPERATOR", 'C', 10, 0}, {"CETAK", 'L', 1, 0}};
}
inline std::vector<storage::FieldDef> tt_dtl_fields() {
    return {{"KDCB", 'C', 6, 0}, {"TT", 'C', 7, 0},   {"CODE_ID", 'C', 4, 0}, {"NOTA", 'C', 20, 0},
            {"ID", 'C', 2, 0},   {"KTR", 'C', 20, 0}, {"NOMOR", 'C', 20, 0},  {"GIRO", 'D', 8, 0},
            {"KREDIT", 'N', 16, 2}, {"URUT", 'C', 3, 0}};
}

// The index files of a table as the rebuild names them.
inline std::vector<std::pair<std::string, std::string>> piutang_indexes() {
    // Each pair is an index file name and its key expression, kept exactly as written, mixed case
    // included.
    return {{"PIUTANG1.NTX", "RELASI+NOTA+dtos(Tanggal)"}, {"PIUTANG2.NTX", "RELASI+DTOS(TANGGAL)"},
            {"PIUTANG3.NTX", "NOTA+FORM"},                 {"PIUTANG4.NTX", "KDCB+TT+FORM"},
            {"PIUTANG5.NTX", "SALES+RELASI+NOTA"},         {"PIUTANG6.NTX", "Dtos(Tanggal)+NOTA"},
            {"PIUTANG7.NTX", "TT"},                        {"PIUTANG8.NTX", "KDCB+TT+NOTA+FORM"}};
}
inline std::vector<std::pair<std::string, std::string>> giro_indexes() {
    return {{"GIRO1.NTX", "FORM+NOMOR+KDCB+TT"}, {"GIRO2.NTX", "NOMOR+FORM"},
            {"GIRO3.NTX", "KDCB+TT"},            {"GIRO4.NTX", "Dtos(Tg_Terima)"},
            {"GIRO5.NTX", "Left(FORM,4)+NOMOR+dtos(tanggal)"}, {"GIRO6.NTX", "dtos(field->tanggal)"},
            {"GIRO7.NTX", "FORM+RELASI+dtos(tg_terima)+Nomor"}};
}

using shellcore::make_table;

class MaintTest : public shellcore::ShellCoreTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so the tables below are added on top of its state.
        ShellCoreTest::SetUp();
        // Adds two users, ADM and LOW, both with the password code of "pw", so login() works for
        // either; the single index is keyed on NIK.
        shellcore::make_table(data, "TRANSAK", shell::transak_fields(),
                              {{"ADM", "ADMIN", "", "EDP", "9", "M R S B \\EDP", shell::PASSWORD_CODE("pw")},
                               {"LOW", "RENDAH", "J", "ACC", "3", "M R S B \\EDP", shell::PASSWORD_CODE("pw")}},
                              {{"TRANSAK.NTX", "NIK"}});
        shellcore::make_table(data, "KARYAWAN", shell::karyawan_fields(), {{"ADM", "ADMIN"}, {"LOW", "RENDAH"}},
                              {{"KARYAWAN.NTX", "NIK"}});
    }
    // The keys of a login as the given user (password "pw").
    void login(const std::string& nik = "ADM") {
        // The keys follow the prompt order: user id, Enter, password, Enter.
        text(nik);
        keys({screen::key::Enter});
        text("pw");
        keys({screen::key::Enter});
    }
    std::string row(int r) const { return screen::scr().row_text(r); }

    // Every row of a table in record order, deleted ones too: field name -> trimmed text.
    struct Rec {
        bool deleted = false;
        std::map<std::string, std::string> f;
        const std::string& operator[](const std::string& k) const { return f.at(k); }
    };
    static std::vector<Rec> rows_of(const std::string& path) {
        storage::Workspace w;
        // Shows deleted records so each row's deleted flag can be checked; without this they would
        // be skipped.
        w.set_hide_deleted(false);
        storage::WorkArea& a = w.use(path);
        std::vector<Rec> out;
        for (a.go_top(); !a.eof(); a.skip(1)) {
            Rec r;
            r.deleted = a.deleted();
            for (const auto& fd : a.table().fields()) {
                std::string t;
                switch (fd.type) {
                // A blank date gives eight spaces here, which the check below turns into an empty
                // string.
                case 'D': t = a.date(fd.name).dtos(); break;
                case 'N': t = a.num(fd.name).to_string(); break;
                case 'L': t = a.logical(fd.name) ? "T" : "F"; break;
                // Text is trimmed, so "ADM      " reads as "ADM".
                default: t = shellcore::trimmed(a.str(fd.name)); break;
                }
                if (fd.type == 'D' && t == "        ") t.clear();
                r.f[fd.name] = t;
            }
            out.push_back(std::move(r));
        }
        return out;
    }
};

// A child process that opens the table exclusively, says so through a pipe and holds
// it until the parent writes to the second pipe.
struct Holder {
    pid_t pid = -1;
    int release_fd = -1;
    explicit Holder(const std::string& path) {
        int ready[2], release[2];
        // If either pipe fails, pid stays -1 and no child is started.
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid = fork();
        // The child closes the pipe ends it does not use, so each side sees end-of-file once the
        // other side closes.
        if (pid == 0) {
            close(ready[0]);
            close(release[1]);
            int rc = 0;
            try {
                // Opens the table exclusively, writes 'x', then blocks until the parent sends a
                // byte. Exit codes: 0 ok, 2 the open threw, 4 the ready write failed, 5 the
                // release read failed.
                auto t = storage::Table::open(path, true);
                char c = 'x';
                if (write(ready[1], &c, 1) != 1) rc = 4;
                if (read(release[0], &c, 1) != 1) rc = 5;
                // Closes the table explicitly, because _exit below runs no destructors.
                t.reset();
            } catch (...) {
                rc = 2;
                char c = 'e';
                if (write(ready[1], &c, 1) != 1) rc = 4;
            }
            // _exit keeps the forked copy from running the parent's exit handlers.
            _exit(rc);
        }
        close(ready[1]);
        close(release[0]);
        release_fd = release[1];
        char c = 0;
        // A closed pipe, or any byte other than 'x' (a failed open sends 'e'), marks the test
        // failed, but construction still returns.
        if (read(ready[0], &c, 1) != 1 || c != 'x') ADD_FAILURE() << "holder did not start";
        close(ready[0]);
    }
    int release() {
        char c = 'r';
        if (write(release_fd, &c, 1) != 1) return -1;
        close(release_fd);
        int st = 0;
        // Returns the child's exit status, or -1 if the child did not exit normally or the release
        // byte could not be written.
        waitpid(pid, &st, 0);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

}  // namespace maint
