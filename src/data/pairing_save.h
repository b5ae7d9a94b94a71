#pragma once
// The pairing save of multi-line documents: the rows a document already has are
// re-used for its lines, so that saving it again never grows the table.
//
// The document's rows (those in the range of the seek key on the area's controlling
// index for which `belongs` holds) are taken in index order with deleted rows visible
// and paired, one by one, with the lines that have data. A paired row is recalled when
// deleted and rewritten with its line; a row left without a line is deleted; lines left
// over are appended (APP_REC). Every change is made under the record lock. Deleted rows
// are hidden again afterwards, whatever happens.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "storage/workarea.h"

namespace data {

// A step of a save that may fail: made from a routine returning bool (false: the save
// stops, its cause told) or from one returning nothing (a step that cannot fail).
template <class... Args>
class SaveStep {
public:
    SaveStep() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...>>>
    SaveStep(F f) {  // NOLINT: made from any routine of the step's arguments
        if constexpr (std::is_void_v<std::invoke_result_t<F&, Args...>>)
            f_ = [f = std::move(f)](Args... a) mutable {
                f(a...);
                return true;
            };
        else
            f_ = std::move(f);
    }
    explicit operator bool() const { return static_cast<bool>(f_); }
    bool operator()(Args... a) const { return f_(a...); }

private:
    std::function<bool(Args...)> f_;
};

struct PairingSave {
    storage::WorkArea* area = nullptr;  // the document's table, controlling index on the key
    std::string key;                    // seek value of the document (a prefix of the index key)
    // Whether the current row is one of the document's rows (default: every row of the key).
    std::function<bool(storage::WorkArea&)> belongs;
    int lines = 0;                                   // number of lines in memory
    std::function<bool(int line)> has_data;          // default: every line
    // Writes line `line` (0-based) into the current row, which is locked (and recalled);
    // false stops the save.
    SaveStep<storage::WorkArea&, int> write;
    // Called on a live row before it is rewritten or deleted (optional), row locked;
    // false stops the save.
    SaveStep<storage::WorkArea&> release;
};

struct PairingCounts {
    int rewritten = 0;  // rows re-used (recalled ones included)
    int recalled = 0;   // of which were deleted before
    int deleted = 0;    // live rows deleted
    int appended = 0;
};

// Saves the lines; false when a lock, an append, a release or a write failed (its cause
// has been told).
bool SAVE_PAIRED(const PairingSave& doc, PairingCounts* counts = nullptr);

// The head row of a document at `key` on the area's controlling index. A document that
// keeps lines (`keep`) has its row locked, or appended and given its key and first-entry
// fields by `fill_new`, then written by `fill`; a document left without lines loses its
// row. Each change is made under the record lock, released after. False when a lock or
// an append failed (the message has been shown).
bool SAVE_HEAD(storage::WorkArea& area, const std::string& key, bool keep,
               const std::function<void(storage::WorkArea&)>& fill_new,
               const std::function<void(storage::WorkArea&)>& fill);

}  // namespace data
