#pragma once
// Set-up of the report output tests: the shell fixture with the report work directory
// under the test's drive root, the text printer writing to a file, and a record of
// every screen presented while a routine runs.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "shell/laporan.h"
#include "shell/lapprint.h"
#include "shellcore_fixture.h"

namespace reporttest {

namespace key = screen::key;

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ReportTest : public shellcore::ShellCoreTest {
protected:
    void SetUp() override {
        ShellCoreTest::SetUp();
        workdir = os::to_local(shell::kReportDir);
        printer_file = dir.path() + "/printer.out";
        shell::set_text_printer(print::Target::file(printer_file));
        vs.term->on_present([this] {
            std::string d = vs.term->dump_text();
            if (screens.empty() || screens.back() != d) screens.push_back(d);
            std::string r = vs.term->text(24);
            if (shown24.empty() || shown24.back() != r) shown24.push_back(r);
        });
    }
    void TearDown() override {
        shell::set_text_printer(std::nullopt);
        shell::set_laser_sink({});
        ShellCoreTest::TearDown();
    }

    // True when some presented screen held the text.
    bool saw(const std::string& text) const {
        for (const auto& s : screens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    // Files of the work directory.
    std::vector<std::string> work_files() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(workdir, ec)) out.push_back(e.path().filename().string());
        return out;
    }
    std::string printed() const { return slurp(printer_file); }

    std::string workdir;
    std::string printer_file;
    std::vector<std::string> screens;
};

}  // namespace reporttest
