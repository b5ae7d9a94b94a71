#pragma once
// Rows a report holds, in key order, within a fixed memory budget: fixed-size records
// are gathered in memory; past the budget each batch is sorted and written as a run to
// an unnamed file of the report's own work directory, and the runs are read back merged.
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace reports {

class SortedSpill {
public:
    // Records of `record` bytes ordered by their first `key` bytes (compared as bytes;
    // equal keys in no set order: put a record number in the key to keep one).
    SortedSpill(std::size_t record, std::size_t key, std::size_t budget);
    ~SortedSpill();
    SortedSpill(const SortedSpill&) = delete;
    SortedSpill& operator=(const SortedSpill&) = delete;

    // Room for the next record, to be filled by the caller before the next call.
    char* add();
    std::size_t size() const { return count_; }
    // Records the caller has already sorted by key, written at once as a run of their own
    // (they need not be copied in first); nothing may be pending from add().
    void add_run(const std::vector<const char*>& sorted);
    // Ends the adding; the records can then be read in key order with next().
    void finish();
    // The next record in key order, nullptr after the last. Valid until the next call.
    const char* next();
    // Runs written to files (0 when everything fitted in memory).
    std::size_t runs() const { return runs_.size(); }
    // A failed write of a run (the work directory full or gone).
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    struct Run;
    void sort_batch();
    void spill();
    void write_run(std::size_t n, const std::function<const char*(std::size_t)>& nth);
    // The merge: a tree of losers over the runs, each node holding the run that lost
    // there, so that a run moving on plays only the matches on its way to the top.
    // Whether run x's current record comes before run y's (an ended run last; of equal
    // keys the earlier run), and run x moved to its next record.
    bool before(std::size_t x, std::size_t y) const;
    void advance(std::size_t x);
    void advance_to(std::size_t x, const char* record);
    // A record of the batch in the sort: the first eight bytes of its key and the next
    // eight as numbers (most significant first; missing bytes as zeros) and the record.
    struct Ref {
        std::uint64_t head, next;
        const char* at;
    };
    std::size_t record_, key_, per_batch_;
    std::vector<char> batch_;
    std::vector<Ref> order_;
    std::size_t in_batch_ = 0, count_ = 0, pos_ = 0;
    std::vector<std::unique_ptr<Run>> runs_;
    std::vector<std::size_t> losers_;  // node n (1 to runs - 1) the loser of its match
    std::size_t winner_ = 0;
    std::vector<const char*> current_;  // each run's current record, nullptr once ended
    std::vector<std::uint64_t> heads_;  // its first eight key bytes as a number
    bool merging_ = false;
    std::string error_;
};

// Zeroed memory for a table that is read at random: past a few MB in huge pages, so that
// reading it costs one address translation for each 2 MB instead of each 4 KB.
class ZeroedBlock {
public:
    ZeroedBlock() = default;
    ~ZeroedBlock();
    ZeroedBlock(const ZeroedBlock&) = delete;
    ZeroedBlock& operator=(const ZeroedBlock&) = delete;
    // n zero bytes (what was held before is let go).
    void reset(std::size_t n);
    char* data() const { return p_; }

private:
    void release();
    void* map_ = nullptr;
    std::size_t mapped_ = 0;
    char* p_ = nullptr;
    std::vector<char> small_;
};

// A record of a trivially copyable type at the start of a sorted record (records are
// bytes, not aligned), and back.
template <class T>
char* put_record(char* to, const T& r) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(to, &r, sizeof r);
    return to + sizeof r;
}
template <class T>
const char* take_record(const char* from, T& r) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(&r, from, sizeof r);
    return from + sizeof r;
}

// The rows of a SortedLookup's table: `record` bytes each, the key the first `key`
// bytes, the order among equal keys up to `order_end`, the value from `value_at` to the
// end.
struct LookupRows {
    std::size_t key, order_end, value_at, record;
};

// A value looked up by a wide key for each of many rows without holding the keys in
// memory: the rows' keys go in with their numbers (0, 1, ... in the order they come), the
// table's rows with their key, an order among equal keys and their value; both are sorted
// by key and merged, and each row gets the value of the table's first row with its key
// (zeros when there is none), kept by row number.
class SortedLookup {
public:
    SortedLookup(const LookupRows& rows, std::size_t budget);
    // The next row's key (blank-padded or cut to the key's width); its number.
    std::uint32_t need(std::string_view key);
    // A table row (of the shape given).
    template <class Row>
    void add_row(const Row& r) {
        static_assert(std::is_trivially_copyable_v<Row>);
        put_record(table_->add(), r);
    }
    std::size_t needed() const { return count_; }
    // Sorts and merges, and lets go of the sorted keys; false, with the first failure
    // shown on row 24, when a run could not be written.
    bool finish();
    // The value of a row (zeros when the table had none).
    template <class Value>
    Value value(std::uint32_t row) const {
        Value v;
        take_record(values_.data() + std::size_t(row) * value_, v);
        return v;
    }

private:
    std::size_t key_, value_at_, value_;
    std::unique_ptr<SortedSpill> needs_, table_;
    std::uint32_t count_ = 0;
    ZeroedBlock values_;
};

// False, with the first failure shown on row 24, when a run of one of them could not be
// written.
bool all_written(std::initializer_list<const SortedSpill*> spills);

// Pieces of a sort key: a text blank-padded or cut to n bytes, and a record number as
// four bytes, most significant first (so that the key sorts as bytes).
inline void put_key(char* to, std::string_view text, std::size_t n) {
    const std::size_t k = std::min(n, text.size());
    std::copy_n(text.data(), k, to);
    std::fill_n(to + k, n - k, ' ');
}
inline void put_recno(char* to, std::uint32_t rec) {
    for (int i = 0; i < 4; ++i) to[i] = static_cast<char>(rec >> (24 - 8 * i));
}
inline std::uint32_t recno_at(const char* from) {
    std::uint32_t rec = 0;
    for (int i = 0; i < 4; ++i) rec = (rec << 8) | static_cast<unsigned char>(from[i]);
    return rec;
}

// A text of at most N bytes held inline (longer ones cut), for trivially copyable records.
template <std::size_t N>
class InlineText {
public:
    void assign(std::string_view text) {
        len_ = static_cast<std::uint8_t>(std::min(text.size(), N));
        std::copy_n(text.data(), len_, text_);
    }
    std::string_view view() const { return std::string_view(text_, len_); }

private:
    static_assert(N <= 255);
    std::uint8_t len_ = 0;
    char text_[N];
};

// A row's place in an index order with equal keys by record number: its date ("YYYYMMDD")
// and its record number, ordered as bytes.
struct DatedPlace {
    char date[8];
    char rec[4];
    DatedPlace() = default;
    DatedPlace(std::string_view d, std::uint32_t recno) {
        put_key(date, d, sizeof date);
        put_recno(rec, recno);
    }
    friend bool operator<(const DatedPlace& x, const DatedPlace& y) { return std::memcmp(&x, &y, sizeof x) < 0; }
};

}  // namespace reports
