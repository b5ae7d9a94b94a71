// Fuzzes the table and index readers: the input's first byte chooses a .dbf ('D'), a
// table with an index in a work area ('W': a 4-byte length, the .dbf, then the .ntx)
// or an .ntx (anything else), the rest is the file. Every record and field is read,
// the index is walked both ways, sought and checked; in a work area the table is
// walked in the index's order. A storage::Error is an answer; a crash, a sanitizer
// report or a hang is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "storage/dbf.h"
#include "storage/error.h"
#include "storage/ntx.h"
#include "storage/workarea.h"

namespace {

const std::string& work_dir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/piutang-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl)) std::abort();
        return std::string(tmpl);
    }();
    return dir;
}

void write_whole(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

void read_table(const std::string& path) {
    auto t = storage::Table::open(path, false);
    const std::uint32_t n = t->refresh_count();
    const std::uint32_t limit = n < 2000 ? n : 2000;
    for (std::uint32_t r = 1; r <= limit + 1; ++r) {
        if (!t->read(r, true)) break;
        for (int fi = 0; fi < t->field_count(); ++fi) {
            try {
                (void)t->value(fi);
                (void)t->str(fi);
            } catch (const storage::Error&) {
            }
        }
    }
}

void read_index(const std::string& path) {
    auto ix = storage::NtxIndex::open(path);
    int steps = 0;
    for (bool more = ix->first(); more && steps < 20000; more = ix->next()) ++steps;
    steps = 0;
    for (bool more = ix->last(); more && steps < 20000; more = ix->prev()) ++steps;
    const std::string& key = ix->current().key;
    (void)ix->seek(key.empty() ? std::string("A") : key.substr(0, key.size() / 2), true);
    (void)ix->check();
    long walked = 0;
    ix->walk([&walked](const storage::NtxEntry&) { ++walked; });
}

void read_in_order(const std::string& dbf, const std::string& ntx) {
    storage::Workspace ws;
    storage::WorkArea& a = ws.use(dbf, "F");
    a.set_index(ntx);
    a.set_order(1);
    int steps = 0;
    for (a.go_top(); !a.eof() && steps < 2000; a.skip(1)) ++steps;
    steps = 0;
    for (a.go_bottom(); !a.bof() && steps < 2000; a.skip(-1)) ++steps;
    a.go_top();
    a.skip(3);
    a.skip(-2);
    (void)a.seek(std::string_view("A"), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] == 'W') {
        if (size < 5) return 0;
        std::uint32_t n = data[1] | (data[2] << 8) | (data[3] << 16) | (static_cast<std::uint32_t>(data[4]) << 24);
        if (n > size - 5) return 0;
        const std::string dbf = work_dir() + "/W.DBF", ntx = work_dir() + "/W.NTX";
        write_whole(dbf, data + 5, n);
        write_whole(ntx, data + 5 + n, size - 5 - n);
        try {
            read_in_order(dbf, ntx);
        } catch (const storage::Error&) {
        }
        return 0;
    }
    const bool table = data[0] == 'D';
    const std::string path = work_dir() + (table ? "/F.DBF" : "/F.NTX");
    write_whole(path, data + 1, size - 1);
    try {
        if (table) read_table(path);
        else read_index(path);
    } catch (const storage::Error&) {
    }
    return 0;
}
