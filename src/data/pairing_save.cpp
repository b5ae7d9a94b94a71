/*
 * Saves a multi-line document by re-using its rows: SAVE_PAIRED gathers them first, then pairs
 * them with the lines that have data, deletes rows left over and appends lines left over.
 * SAVE_HEAD keeps or removes the document's single head row. ShowDeleted lets the walk see deleted
 * rows so that they are recalled rather than new ones appended.
 */
#include "data/pairing_save.h"

#include <vector>

#include "data/table_access.h"

namespace data {

namespace {

// Deleted rows visible for the lifetime of the guard, hidden (as before) again after.
class ShowDeleted {
public:
    // The setting is remembered before it is turned off, and the destructor puts it back, so an
    // early return still restores it; copying is barred so the restore runs once.
    explicit ShowDeleted(storage::Workspace& w) : w_(w), was_(w.hide_deleted()) { w_.set_hide_deleted(false); }
    ~ShowDeleted() { w_.set_hide_deleted(was_); }
    ShowDeleted(const ShowDeleted&) = delete;
    ShowDeleted& operator=(const ShowDeleted&) = delete;

private:
    storage::Workspace& w_;
    bool was_;
};

}  // namespace

bool SAVE_PAIRED(const PairingSave& doc, PairingCounts* counts) {
    PairingCounts local;
    PairingCounts& c = counts ? *counts : local;
    if (!doc.area) return false;
    storage::WorkArea& a = *doc.area;
    storage::KeepSelection keep(a.workspace());
    ShowDeleted show(a.workspace());

    // The document's rows, by record number, in index order.
    std::vector<std::uint32_t> rows;
    {
        // Rows are collected by record number before any change, since a rewrite may alter a row's
        // key and move it within the index walk; with order 0 no key is compared.
        const int order = a.order();
        storage::Expr key_expr;
        if (order > 0) key_expr = a.compile(a.index(order).header().key_expr);
        if (a.seek(doc.key)) {
            for (; !a.eof(); a.skip()) {
                if (order > 0) {
                    const std::string k = key_expr.eval().s;
                    if (k.compare(0, doc.key.size(), doc.key) != 0) break;
                }
                if (!doc.belongs || doc.belongs(a)) rows.push_back(a.recno());
            }
        }
    }
    std::vector<int> lines;
    for (int i = 0; i < doc.lines; ++i)
        if (!doc.has_data || doc.has_data(i)) lines.push_back(i);

    bool ok = true;
    std::size_t next = 0;
    for (std::uint32_t r : rows) {
        a.go_to(r);
        if (!LOCK_REC(a)) {
            ok = false;
            break;
        }
        const bool was_deleted = a.deleted();
        // release runs only on live rows; a deleted row being re-used skips it.
        if (!was_deleted && doc.release && !doc.release(a)) {
            a.unlock_record();
            ok = false;
            break;
        }
        if (next < lines.size()) {
            if (was_deleted) {
                a.recall();
                ++c.recalled;
            }
            if (!doc.write(a, lines[next++])) {
                a.unlock_record();
                ok = false;
                break;
            }
            ++c.rewritten;
        } else if (!was_deleted) {
            a.delete_record();
            ++c.deleted;
        }
        a.unlock_record();
    }
    // Reached with ok only when every row went through; each appended row is released after its
    // write.
    for (; ok && next < lines.size(); ++next) {
        if (!APP_REC(a)) {
            ok = false;
            break;
        }
        if (!doc.write(a, lines[next])) {
            a.unlock_record();
            ok = false;
            break;
        }
        ++c.appended;
        a.unlock_record();
    }
    return ok;
}

bool SAVE_HEAD(storage::WorkArea& area, const std::string& key, bool keep,
               const std::function<void(storage::WorkArea&)>& fill_new,
               const std::function<void(storage::WorkArea&)>& fill) {
    // With keep false and no head row there is nothing to do; fill_new runs only on an appended
    // row, fill on both.
    const bool exists = area.seek(key);
    if (!keep) {
        if (!exists) return true;
        if (!LOCK_REC(area)) return false;
        area.delete_record();
        area.unlock_record();
        return true;
    }
    if (exists) {
        if (!LOCK_REC(area)) return false;
    } else {
        if (!APP_REC(area)) return false;
        fill_new(area);
    }
    fill(area);
    area.unlock_record();
    return true;
}

}  // namespace data
