/*
 * Reads back what the reports sent to the printer as plain text and sets up the fixture these
 * tests share. The fixture adds three users with levels 9, 5 and 3 on top of the base set-up, and
 * sends text printing to a file in the test directory. printed() reads that file and strips it
 * with plain_print. setup_value and field_of look up single values in the live tables.
 */
#pragma once
// Set-up of the voucher, lock and cost-journal tests: the receivable-entry fixture with a
// credit-control user, the printer captured in a file and the printed text read back
// without its control codes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "ledger/pt_fixture.h"
#include "print/print.h"
#include "shell/laporan.h"

namespace ded2test {

using pttest::Fields;

// The whole file is read in binary. A file that cannot be opened yields an empty string.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The printed text without the printer's control codes, lines without trailing blanks.
inline std::string plain_print(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // ESC is dropped together with the byte after it, plus one more byte after '-' or 'w'. For
        // example, ESC '-' '1' removes three bytes.
        if (c == 0x1b) {
            if (i + 1 < bytes.size() && (bytes[i + 1] == '-' || bytes[i + 1] == 'w')) ++i;
            ++i;
            continue;
        }
        // Carriage returns are dropped, so CR LF line ends become plain "\n".
        if (c == 0x0f || c == 0x12 || c == 0x0e || c == 0x14 || c == '\r') continue;
        // A form feed becomes a visible "<FF>" line, so page breaks can be checked in expected
        // text.
        if (c == '\f') {
            out += "<FF>\n";
            continue;
        }
        out += static_cast<char>(c);
    }
    std::string result, line;
    for (char c : out) {
        if (c == '\n') {
            // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the
            // whole line is erased.
            line.erase(line.find_last_not_of(' ') + 1);
            result += line + "\n";
            line.clear();
        } else {
            line += c;
        }
    }
    // A last line without a newline is appended as it is, without trimming.
    return result + line;
}

class Ded2Test : public pttest::PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        using shell::PASSWORD_CODE;
        // Passwords are stored through PASSWORD_CODE, so tests log in with the plain words "adm",
        // "krd" and "low".
        shellcore::make_table(data, "TRANSAK", shell::transak_fields(),
                              {
                                  {"ADM", "ADMIN", "P", "EDP", "9", "M L I EDP \\EDP \\ACC AAO", PASSWORD_CODE("adm")},
                                  {"KRD", "KREDIT", "P", "P", "5", "AAO", PASSWORD_CODE("krd")},
                                  {"LOW", "LOW", "P", "ACC", "3", "AAO", PASSWORD_CODE("low")},
                              },
                              {{"TRANSAK.NTX", "NIK"}});
        shellcore::make_table(data, "KARYAWAN", shell::karyawan_fields(),
                              {{"ADM", "ADMIN"}, {"KRD", "KREDIT"}, {"LOW", "LOW"}}, {{"KARYAWAN.NTX", "NIK"}});
        printer_file = dir.path() + "/printer.out";
        shell::set_text_printer(print::Target::file(printer_file));
    }
    void TearDown() override {
        // Clearing the printer target keeps the file target from outlasting this test.
        shell::set_text_printer(std::nullopt);
        PtTest::TearDown();
    }
    std::string printed() { return plain_print(slurp(printer_file)); }
    // The value of a SETUP row, "<none>" when missing.
    std::string setup_value(const std::string& k) {
        for (auto& r : live("SETUP"))
            if (r["SETUP"] == k) return r["KET"];
        return "<none>";
    }
    std::string field_of(const std::string& table, const std::string& key_field, const std::string& key,
                         const std::string& field) {
        for (auto& r : live(table))
            if (r[key_field] == key) return r[field];
        return "<none>";
    }
    std::string printer_file;
};

}  // namespace ded2test
