/*
 * Gives each test a private directory, made by mkdtemp under the system temporary directory and
 * removed with everything in it when the TempDir is destroyed. Alongside it are whole-file read
 * and write helpers and a popen-based runner that returns a command's output. run_python combines
 * them: it writes the script as script.py in the given directory, then captures python3's standard
 * output and error together.
 */
#include "support/tempdir.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/piutang-XXXXXX";
    // mkdtemp replaces the six X's in place, which is why the name is built in a writable string
    // first.
    if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    path_ = base;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

void TempDir::write(const std::string& name, const std::string& text) const { write_file(file(name), text); }
std::string TempDir::read(const std::string& name) const { return read_file(file(name)); }

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string capture(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    // When popen fails, the empty string comes back and *status keeps whatever the caller had put
    // there.
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = ::pclose(p);
    if (status) *status = rc;
    return out;
}

std::string run_python(const std::string& dir, const std::string& script, const std::string& args, int* status) {
    const std::string path = dir + "/script.py";
    write_file(path, script);
    return capture("/usr/bin/python3 '" + path + "' " + args + " 2>&1", status);
}

}  // namespace testsupport
