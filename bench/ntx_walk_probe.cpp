// Walks a table in an index's order, for counting the requests a walk makes of the index
// and state files (run it under `strace -f -y -e trace=%desc` and count the lines naming
// each file):
//
//   ntx_walk_probe DIR [ROWS]
//
// Builds DIR/W.DBF with ROWS rows (20000 unless given) and its index W.NTX, then, after a
// line "walk" on stderr, walks the table through the index (every record read), and
// after a line "keys", walks the index alone, key by key. A line "done" ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "storage/journal.h"
#include "storage/ntx.h"
#include "storage/workarea.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ntx_walk_probe DIR [ROWS]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long rows = argc > 2 ? std::atol(argv[2]) : 20000;
    storage::set_durable(false);
    const std::string dbf = storage::Table::create(dir + "/W", {{"K", 'C', 10, 0}, {"V", 'N', 8, 0}});
    {
        storage::Workspace ws;
        storage::WorkArea& a = ws.use(dbf);
        storage::Batch batch;
        for (long i = 0; i < rows; ++i) {
            a.append_blank();
            a.put("K", "K" + std::to_string(1000000 + (i * 7919) % rows));
            a.put("V", static_cast<int>(i));
            a.unlock_record();
        }
        batch.commit();
        a.create_index(dir + "/W.NTX", "K");
    }
    storage::Workspace ws;
    storage::WorkArea& a = ws.use(dbf);
    a.set_index(dir + "/W.NTX");
    const int fv = a.field("V");
    std::fprintf(stderr, "walk\n");
    long n = 0;
    for (a.go_top(); !a.eof(); a.skip()) n += a.raw(fv).size() > 0;
    std::fprintf(stderr, "keys\n");
    auto ix = storage::NtxIndex::open(dir + "/W.NTX");
    long k = 0;
    for (bool on = ix->first(); on; on = ix->next()) ++k;
    std::fprintf(stderr, "done\n");
    std::printf("%ld rows walked, %ld keys stepped\n", n, k);
    return n == rows && k == rows ? 0 : 1;
}
