/*
 * Writes four rows to a one-field table, then builds an index over the same four entries twice,
 * flagged descending and not, expecting the integrity check to report nothing for either.
 */
#include <gtest/gtest.h>

#include "storage/dbf.h"
#include "storage/integrity.h"
#include "storage/ntx.h"
#include "support/tempdir.h"

using namespace storage;

// A descending index is in order when its keys fall; a rising one is not.
TEST(Integrity, DescendingIndexIsCheckedInItsOwnOrder) {
    testsupport::TempDir dir;
    std::string dbf = Table::create(dir.file("T"), {{"NOTA", 'C', 4, 0}});
    {
        auto t = Table::open(dbf, true);
        for (const char* v : {"B", "A", "C", "A"}) {
            auto r = t->append_blank();
            t->put(0, v);
            t->write();
            t->unlock_record(r);
        }
    }
    NtxHeader h;
    h.key_length = 4;
    h.key_expr = "NOTA";
    // Keys are space-padded to the 4-byte key length, paired with record numbers 1 to 4 in row
    // order, not sorted.
    std::vector<NtxEntry> entries = {{"B   ", 1}, {"A   ", 2}, {"C   ", 3}, {"A   ", 4}};
    h.descending = true;
    NtxIndex::build(dir.file("DESC.NTX"), h, entries);
    EXPECT_TRUE(integrity_check(dbf, {dir.file("DESC.NTX")}).empty());
    // Only the flag changes, so the two index files differ in that alone.
    h.descending = false;
    NtxIndex::build(dir.file("ASC.NTX"), h, entries);
    EXPECT_TRUE(integrity_check(dbf, {dir.file("ASC.NTX")}).empty());
}
