// Peak memory and time of reading import workbooks, each read in a child process of its
// own so that each peak is its own:
//
//   sheet_read_probe DIR
//
// Writes three workbooks into DIR and reads each the way the imports do (the active
// sheet from row 2 down, columns A..R): a compressed bomb (1,100 rows of 16,384 number
// cells, about 270 MB of XML from a file of a few hundred KB), a blank-filled bomb past
// the inflated bound, and 100,000 receipt rows of 18 cells. Prints the file size, the
// outcome, the rows taken, the time and the child's peak resident memory.
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "child_run.h"
#include "screen/virtual.h"
#include "shell/spreadsheets.h"

namespace {

// A code: its letters and a number ("INV100001").
std::string tagged(const char* letters, long n) {
    // Example: tagged("BG", 1) gives "BG1".
    std::string s(letters);
    s += std::to_string(n);
    return s;
}

// A part whose text a generator gives piece by piece, so that no part is ever whole.
struct Generated {
    // Each call appends the next piece to its argument. generated_source clears pending before
    // every call after the first.
    std::function<bool(std::string&)> next;  // false when there is no more
    // pending holds the current piece, and at counts how many of its bytes have been copied out;
    // at == pending.size() means a new piece is needed.
    std::string pending;
    std::size_t at = 0;
};

// The libzip source callback for the sheet part. READ copies up to len bytes from the generator's
// pieces, fetching a new piece whenever one is used up. Once the generator is done it returns
// fewer than len, down to 0, which libzip takes as the end of the data.
zip_int64_t generated_source(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* g = static_cast<Generated*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: return 0;
    case ZIP_SOURCE_READ: {
        zip_uint64_t done = 0;
        char* out = static_cast<char*>(data);
        while (done < len) {
            if (g->at == g->pending.size()) {
                // Cleared first because the generators append to their argument on every call but
                // the first, which assigns.
                g->pending.clear();
                g->at = 0;
                if (!g->next(g->pending)) break;
            }
            // Example: len 8192 with 20 bytes pending and at 15 copies 5 bytes, then the loop
            // fetches the next piece for the remaining 8187.
            const zip_uint64_t n = std::min<zip_uint64_t>(len - done, g->pending.size() - g->at);
            std::copy_n(g->pending.data() + g->at, n, out + done);
            g->at += n;
            done += n;
        }
        return static_cast<zip_int64_t>(done);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        // zip_stat_init marks every field unknown, so libzip is given no size in advance and reads
        // until READ returns 0.
        zip_stat_init(st);
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 0;
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Only these commands are claimed; any other command falls to the default and returns -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

void add_text(zip_t* z, const char* name, const std::string& text) {
    // With freep 0, libzip neither copies nor frees the text, so it must live until zip_close.
    // write_book passes static strings here.
    zip_source_t* s = zip_source_buffer(z, text.data(), text.size(), 0);
    zip_file_add(z, name, s, ZIP_FL_OVERWRITE);
}

// A workbook of one sheet "Data" whose XML the generator gives.
bool write_book(const std::string& path, Generated& sheet) {
    int err = 0;
    // ZIP_TRUNCATE replaces a workbook left from an earlier run.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    static const std::string rels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    static const std::string book =
        R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Data" sheetId="1" r:id="rA"/></sheets></workbook>)";
    static const std::string book_rels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rA" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
    add_text(z, "_rels/.rels", rels);
    add_text(z, "xl/workbook.xml", book);
    add_text(z, "xl/_rels/workbook.xml.rels", book_rels);
    // The sheet part is read through the callback only when zip_close writes the archive. The
    // Generated and the counters its generator captures must therefore outlive that call, as they
    // do in the callers.
    zip_source_t* s = zip_source_function(z, generated_source, &sheet);
    const zip_int64_t i = zip_file_add(z, "xl/worksheets/sheet1.xml", s, ZIP_FL_OVERWRITE);
    // Deflate at level 9 is set for the sheet part only; the small XML parts keep libzip's
    // default.
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9);
    return zip_close(z) == 0;
}

const char* kHead = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
const char* kTail = "</sheetData></worksheet>";

void cells_bomb(const std::string& path) {
    int row = 0;
    Generated g;
    // Trace: the first call writes the head and row 2, and each later call one more row, up to row
    // 1101 on the 1,100th. The 1,101st appends only the tail, and the next returns false.
    g.next = [&](std::string& out) {
        if (row == 0) out = kHead;
        if (row > 1100) return false;
        if (++row > 1100) {
            out += kTail;
            return true;
        }
        out += "<row r=\"" + std::to_string(row + 1) + "\">";
        // Each cell is 15 bytes and carries no r attribute, so a row's piece is about 240 KB and
        // 1,100 rows come to about 270 MB.
        for (int c = 0; c < 16384; ++c) out += "<c><v>1</v></c>";
        out += "</row>";
        return true;
    };
    write_book(path, g);
}

void blank_bomb(const std::string& path) {
    int piece = 0;
    Generated g;
    g.next = [&](std::string& out) {
        // The one real row, number 2, has a single cell at G2.
        if (piece == 0) out = std::string(kHead) + "<row r=\"2\"><c r=\"G2\"><v>1</v></c></row>";
        if (piece > 400) return false;
        if (++piece > 400) {
            out += kTail;
            return true;
        }
        // Each of the 400 pieces is 1 MiB of spaces between elements, so the XML passes 400 MB
        // while the deflated file stays small.
        out.append(1 << 20, ' ');
        return true;
    };
    write_book(path, g);
}

void receipts(const std::string& path, int rows) {
    int row = 0;
    Generated g;
    // Writes rows 2 to rows + 1 with the same call pattern as cells_bomb. Each row spans A to R
    // with I, N, P and Q left out.
    g.next = [&](std::string& out) {
        if (row == 0) out = kHead;
        if (row > rows) return false;
        if (++row > rows) {
            out += kTail;
            return true;
        }
        const std::string r = std::to_string(row + 1);
        auto text = [&](const char* col, const std::string& v) {
            out += "<c r=\"" + std::string(col) + r + "\" t=\"inlineStr\"><is><t>" + v + "</t></is></c>";
        };
        auto num = [&](const char* col, const std::string& v) {
            out += "<c r=\"" + std::string(col) + r + "\"><v>" + v + "</v></c>";
        };
        out += "<row r=\"" + r + "\">";
        // Example for row 1 (sheet row 2): A is C1001, D is INV100001, G is S100000, J is 1001.50
        // and L is BG1. A repeats every 5,000 rows, and G changes every third row.
        text("A", tagged("C", 1000 + row % 5000));
        text("B", "TK");
        num("C", "45371");
        text("D", tagged("INV", 100000 + row));
        text("E", "S1");
        text("F", "SBY");
        text("G", tagged("S", 100000 + row / 3));
        text("H", "BS");
        num("J", std::to_string(1000 + row) + ".50");
        num("K", "45400");
        text("L", tagged("BG", row));
        num("M", "45380");
        text("O", "A01");
        text("R", "P0001");
        out += "</row>";
        return true;
    };
    write_book(path, g);
}

void measure(const char* what, const std::string& path) {
    // Each read runs in a child so that each workbook's peak memory is measured apart from the
    // others.
    bench::in_child([&] {
        screen::VirtualScreen vs;
        std::string message;
        vs.term->on_present([&] {
            const std::string r = vs.term->text(24);
            if (r.find_first_not_of(' ') != std::string::npos) message = r;
        });
        vs.term->push_key(13);  // the refusal's key
        std::vector<std::vector<sheet::Cell>> rows;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = shell::read_sheet_rows(path, 7, 18, rows);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Reports the size in KB, whether the read was refused, and rows.size(), which is printed
        // either way.
        std::printf("%-28s file %9.1f KB  %-8s rows %7zu  %6.2f s  peak %7.1f MB\n", what,
                    static_cast<double>(std::filesystem::file_size(path)) / 1024.0, ok ? "read" : "refused",
                    rows.size(), secs, bench::peak_mb());
        if (!ok) std::printf("%-28s message: %s\n", "", message.c_str());
    });
}

}  // namespace

// All three workbooks are written before any is measured, and each measurement runs in its own
// child.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sheet_read_probe DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    cells_bomb(dir + "/cells_bomb.xlsx");
    blank_bomb(dir + "/blank_bomb.xlsx");
    receipts(dir + "/receipts.xlsx", 100000);
    measure("cells bomb (270 MB XML)", dir + "/cells_bomb.xlsx");
    measure("blank bomb (400 MB XML)", dir + "/blank_bomb.xlsx");
    measure("100,000 receipt rows", dir + "/receipts.xlsx");
    return 0;
}
