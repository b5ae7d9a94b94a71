#pragma once
// Set-up of the report output tests: the shell fixture with the report work directory
// under the test's drive root, the text printer writing to a file, and a record of
// every screen presented while a routine runs.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "shell/report_output.h"
#include "shell/laser_printer.h"
#include "data/table_access.h"
#include "shell_fixture.h"

namespace reporttest {

namespace key = screen::key;

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A printer dialog's box as the screen shows it, `width` columns: the frame, the heading,
// an empty row, then the fields with their first values for three pages.
inline std::vector<std::string> printer_box(std::size_t width, const std::string& heading) {
    auto row = [&](const std::string& t) { return "\xB3" + t + std::string(width - 2 - t.size(), ' ') + "\xB3"; };
    const std::string line(width - 2, '\xC4');
    return {"\xDA" + line + "\xBF", row(heading), row(""), row("  Halaman : 1-3"), row("  Copy    :    1"),
            row("  Stop    : T"), "\xC0" + line + "\xD9"};
}

class ReportTest : public shellcore::ShellCoreTest {
protected:
    // The rows of the screen last shown while a printer dialog was open during `run`: the
    // 25 rows of text, then the 25 rows of attributes.
    std::vector<std::string> printer_dialog_rows(const std::function<void()>& run) {
        std::string last;
        on_present([&] {
            const std::string text = vs.term->dump_text();
            if (text.find("Stop    :") != std::string::npos) last = text + vs.term->dump_attrs();
        });
        run();
        record_screens();
        std::vector<std::string> rows;
        for (std::size_t p = 0; p < last.size();) {
            const std::size_t e = last.find('\n', p);
            rows.push_back(last.substr(p, e - p));
            p = e == std::string::npos ? last.size() : e + 1;
        }
        return rows;
    }
    void SetUp() override {
        ShellCoreTest::SetUp();
        workdir = os::to_local(data::report_dir());
        printer_file = dir.path() + "/printer.out";
        shell::set_text_printer(print::Target::file(printer_file));
        record_screens();
    }
    void TearDown() override {
        shell::set_text_printer(std::nullopt);
        shell::set_laser_sink({});
        ShellCoreTest::TearDown();
    }

    // Files of the work directory (its lock file aside).
    std::vector<std::string> work_files() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(workdir, ec))
            if (e.path().filename() != data::kReportLockFile) out.push_back(e.path().filename().string());
        return out;
    }
    std::string printed() const { return slurp(printer_file); }

    std::string workdir;
    std::string printer_file;
};

}  // namespace reporttest
