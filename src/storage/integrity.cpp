/*
 * Checks a table and its indexes and returns each problem found as a line of text, throwing only
 * when the table is in use elsewhere or not found. The table is opened in a private Workspace and
 * its file size is compared with its header's record count. Each index is then opened and
 * structurally checked, and its entries are compared with the keys recomputed from every record
 * through the index's own key and FOR expressions. A failure with one index is recorded and the
 * next index is still checked.
 */
#include "storage/integrity.h"

#include <algorithm>
#include <map>

#include "storage/error.h"
#include "storage/workarea.h"

namespace storage {

std::vector<std::string> integrity_check(const std::string& table_path, const std::vector<std::string>& index_paths) {
    std::vector<std::string> problems;
    Workspace ws;
    WorkArea* area = nullptr;
    try {
        area = &ws.use(table_path, "CHECKED", false);
    } catch (const Error& e) {
        // Sharing and NotFound go to the caller; any other failure to open the table is itself the
        // finding.
        if (e.kind() == ErrorKind::Sharing || e.kind() == ErrorKind::NotFound) throw;
        problems.push_back(e.what());
        return problems;
    }
    Table& t = area->table();
    const std::string& tname = t.path();
    std::uint32_t count = t.refresh_count();
    // data_offset(count + 1) is where a record after the last would start, so it is the expected
    // file size; one byte more is also accepted.
    std::uint64_t expect = t.data_offset(count + 1);
    std::uint64_t size = t.file().size();
    if (size != expect && size != expect + 1)
        problems.push_back(tname + ": ukuran file " + std::to_string(size) + " tidak sesuai dengan header (" +
                           std::to_string(count) + " record, diharapkan " + std::to_string(expect) + ")");

    for (const auto& ip : index_paths) {
        std::unique_ptr<NtxIndex> ntx;
        try {
            ntx = NtxIndex::open(find_case_insensitive(ip));
        } catch (const Error& e) {
            problems.push_back(e.what());
            continue;
        }
        const std::string name = ntx->path();
        for (auto& p : ntx->check()) problems.push_back(name + ": " + p);
        const NtxHeader h = ntx->header();
        Expr key, cond;
        try {
            // Compiled through the open area, so field names resolve against this table.
            key = area->compile(h.key_expr);
            if (!h.for_expr.empty()) cond = area->compile(h.for_expr);
        } catch (const Error& e) {
            problems.push_back(name + ": " + e.what());
            continue;
        }
        // What the index should hold.
        std::vector<NtxEntry> want;
        want.reserve(count);
        for (std::uint32_t r = 1; r <= count; ++r) {
            t.read(r, true);
            if (!cond.empty() && !cond.eval_bool()) continue;
            std::string k = key_text(key.eval(), h.key_length, h.key_decimals);
            // Padding to key_length lets the recomputed keys compare byte for byte with the
            // index's entries.
            k.resize(h.key_length, ' ');
            want.push_back(NtxEntry{std::move(k), r});
        }
        // Orders by key, then record number; both vectors are sorted with it so binary_search and
        // set_difference can use them.
        auto less = [](const NtxEntry& a, const NtxEntry& b) { return a.key != b.key ? a.key < b.key : a.recno < b.recno; };
        std::sort(want.begin(), want.end(), less);
        // What it holds.
        std::vector<NtxEntry> have;
        have.reserve(count);
        bool order_reported = false;
        ntx->walk([&](const NtxEntry& e) {
            // A descending index holds the whole order reversed (keys, then record numbers).
            bool out_of_order = !have.empty() && (h.descending ? less(have.back(), e) : less(e, have.back()));
            if (out_of_order && !order_reported) {
                problems.push_back(name + ": kunci tidak urut pada record " + std::to_string(e.recno));
                order_reported = true;
            }
            if (e.recno == 0 || e.recno > count)
                problems.push_back(name + ": entri menunjuk record " + std::to_string(e.recno) + " di luar tabel");
            have.push_back(e);
        });
        // Sorted again because a descending or broken index walks in another order.
        std::sort(have.begin(), have.end(), less);
        std::map<std::uint32_t, int> seen;
        // Each record number should appear once; counting after the walk catches repeats anywhere
        // in the index.
        for (auto& e : have) ++seen[e.recno];
        for (auto& [r, n] : seen)
            if (n > 1) problems.push_back(name + ": record " + std::to_string(r) + " ada " + std::to_string(n) + " kali");
        if (h.unique) {
            // At most one entry per key value, each for a record that has that key. A key
            // may be missing: a record whose key was already present got no entry, and when
            // the record holding the entry takes another key its old key leaves the index
            // while the other records of that key stay out of it.
            for (std::size_t i = 1; i < have.size(); ++i)
                if (have[i].key == have[i - 1].key) problems.push_back(name + ": kunci ganda di indeks unik: " + have[i].key);
            for (auto& e : have)
                if (!std::binary_search(want.begin(), want.end(), e, less))
                    problems.push_back(name + ": record " + std::to_string(e.recno) + " dengan kunci salah '" + e.key + "'");
            // A unique index may rightly lack records, so the missing and extra comparison below
            // is skipped.
            continue;
        }
        std::vector<NtxEntry> missing, extra;
        // A record whose index key is stale shows up twice: for record 5 wanted with "AB" but held
        // with "AC", (5, "AB") lands in missing and (5, "AC") in extra.
        std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing), less);
        std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(extra), less);
        for (auto& e : missing)
            problems.push_back(name + ": record " + std::to_string(e.recno) + " tidak ada di indeks dengan kunci '" + e.key + "'");
        // Record numbers out of range were already reported during the walk.
        for (auto& e : extra)
            if (e.recno >= 1 && e.recno <= count)
                problems.push_back(name + ": record " + std::to_string(e.recno) + " dengan kunci salah '" + e.key + "'");
    }
    return problems;
}

}  // namespace storage
