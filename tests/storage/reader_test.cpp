// A report reading a table in record order while other workstations save documents
// of several rows: each save is seen whole or not at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "storage/error.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "storage/workarea.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::TempDir;

namespace {

constexpr int kRows = 4;  // rows of one invoice: 100 + 200 + 300 + 400

struct Pass {
    int invoices = 0;
    int torn = 0;
    std::string example;
};

// One pass in record order: every invoice's rows and total.
Pass read_pass(WorkArea& a) {
    std::map<std::string, std::pair<int, long long>> seen;
    for (a.go_top(); !a.eof(); a.skip()) {
        auto& s = seen[a.str("NOTA")];
        ++s.first;
        s.second += a.num("DEBET").int_part();
    }
    Pass p;
    for (const auto& [nota, s] : seen) {
        ++p.invoices;
        if (s.first != kRows || s.second != 1000) {
            ++p.torn;
            if (p.example.empty())
                p.example = nota + ": " + std::to_string(s.first) + " rows, " + std::to_string(s.second);
        }
    }
    return p;
}

}  // namespace

// Two workstations save 12 invoices each (four rows appended in one transaction,
// slowly), while a third reads the table from its first record to its last again and
// again, keeping it open as a report does.
TEST(Readers, APassInRecordOrderSeesEachSaveWholeOrNotAtAll) {
    TempDir dir;
    const std::string dbf = Table::create(dir.file("PIUTANG"), {{"NOTA", 'C', 10, 0}, {"DEBET", 'N', 12, 2}});
    {
        Workspace ws;
        WorkArea& a = ws.use(dbf);
        a.create_index(dir.file("PIUTANG3"), "NOTA");
    }
    testsupport::Channel go;
    auto writer = [&](int who) {
        return testsupport::spawn([&, who] {
            Workspace ws;
            WorkArea& a = ws.use(dbf);
            a.set_index(dir.file("PIUTANG3"));
            go.recv();
            for (int i = 0; i < 12; ++i) {
                Transaction tx;
                for (int r = 1; r <= kRows; ++r) {
                    a.append_blank();
                    a.put("NOTA", "W" + std::to_string(who) + "-" + std::to_string(i));
                    a.put("DEBET", 100 * r);
                    a.unlock_record();
                    ::usleep(1500);
                }
                ws.flush_all();
                tx.commit();
                ::usleep(500);
            }
            return 0;
        });
    };
    const pid_t w1 = writer(1), w2 = writer(2);
    Workspace ws;
    WorkArea& a = ws.use(dbf);
    go.send();
    go.send();
    int passes = 0, torn = 0, most = 0;
    std::string example;
    int status = 0;
    int running = 2;
    while (running > 0) {
        const Pass p = read_pass(a);
        ++passes;
        torn += p.torn;
        most = std::max(most, p.invoices);
        if (example.empty()) example = p.example;
        for (pid_t w : {w1, w2})
            if (w > 0 && ::waitpid(w, &status, WNOHANG) == w) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                --running;
            }
    }
    const Pass last = read_pass(a);
    EXPECT_EQ(last.invoices, 24);
    EXPECT_EQ(last.torn, 0);
    EXPECT_GT(passes, 20);
    EXPECT_EQ(torn, 0) << "in " << passes << " passes, e.g. " << example;
    ws.close_all();
    EXPECT_EQ(integrity_check(dbf, {dir.file("PIUTANG3.NTX")}), std::vector<std::string>{});
}
