#pragma once
// Register rows as the giro reports read them (private to src/reports/giro): the row of
// the fields they use, the walk of GIRO in an index order from a start key, the runs of
// one number, and the selection by company, branch, customer and account.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reports/kernel/filter.h"
#include "reports/kernel/keyed.h"
#include "reports/kernel/progress.h"
#include "storage/date.h"
#include "storage/decimal.h"
#include "storage/workarea.h"

namespace reports::giro::rep {

struct GiroRow {
    std::string form, nomor, kdcb, tt, relasi, account, ket, jurnal, code_id;
    storage::Date tanggal, tg_terima, tg_jurnal;
    storage::Decimal debet{0, 2}, kredit{0, 2};
    bool realisasi = false;
};

// Reads the current record of a register area into a row (field numbers looked up once).
class RowFilter;

class GiroReader {
public:
    explicit GiroReader(const storage::WorkArea& a);
    void read(GiroRow& r) const;
    // Whether the current record passes the selection, from its fields as stored (what
    // read() would give the filter), without reading the row.
    bool selected(const RowFilter& f) const;

private:
    const storage::WorkArea& a_;
    int form_, nomor_, kdcb_, tt_, relasi_, account_, ket_, jurnal_, code_id_, tanggal_, tg_terima_, tg_jurnal_,
        debet_, kredit_, realisasi_;
};

// Walks the register area in `order` from `start` (a soft seek) while more(row) holds,
// calling fn(row) for every row read. The area's order is put back after.
template <class More, class Fn>
void walk(storage::WorkArea& a, int order, std::string_view start, More&& more, Fn&& fn) {
    const int keep = a.order();
    a.set_order(order);
    const GiroReader reader(a);
    GiroRow r;
    a.seek(start, true);
    for (; !a.eof(); a.skip(1)) {
        reader.read(r);
        if (!more(std::as_const(r))) break;
        fn(std::as_const(r));
    }
    a.set_order(keep);
}

// The rows of the walk above in runs of consecutive rows of the same key_of(row);
// fn(run) for each run, the last one when the walk ends.
template <class Key, class More, class Fn>
void each_run(storage::WorkArea& a, int order, std::string_view start, Key&& key_of, More&& more, Fn&& fn) {
    std::vector<GiroRow> rows;
    std::string group;
    walk(a, order, start, more, [&](const GiroRow& r) {
        std::string key = key_of(r);
        if (!rows.empty() && key != group) {
            fn(std::as_const(rows));
            rows.clear();
        }
        group = std::move(key);
        rows.push_back(r);
    });
    if (!rows.empty()) fn(std::as_const(rows));
}

// Every visible record of the register area in record order (a pass block by block,
// where a walk in an index order reads each record on its own): fn(area) at each. The
// area's order is put back after.
template <class Fn>
void each_record(storage::WorkArea& a, Fn&& fn) {
    const int keep = a.order();
    a.set_order(0);
    for (a.go_top(); !a.eof() && reports::keep_going(); a.skip(1)) fn(a);
    a.set_order(keep);
}

// The most memory a report holds its sorted rows in; past it they go to the work
// directory in sorted runs.
inline constexpr std::size_t kRowBudget = std::size_t(16) << 20;
// The budget in force (tests set a small one to make the reports spill; 0: kRowBudget).
std::size_t row_budget();
void set_row_budget(std::size_t bytes);

// A register row's fields copied flat (each field GiroReader reads, or the fields named),
// to be held or sorted and read back into a row later without the table: text as its
// raw bytes, a date as its day number (four bytes) and an amount as its units at the
// field's scale (eight bytes), decoded once as they are copied. A row read back has only
// those fields set.
class GiroCopier {
public:
    explicit GiroCopier(const storage::WorkArea& a);
    GiroCopier(const storage::WorkArea& a, std::initializer_list<std::string_view> names);
    std::size_t size() const { return size_; }
    // Holds only the first n bytes of a field (for an output that shows no more of it).
    void cut(std::string_view name, std::size_t n);
    // The area's current record.
    void copy(char* to) const;
    void read(const char* from, GiroRow& r) const;

private:
    void add(std::string_view name);
    enum class Held { text, day, units };
    struct Field {
        int index;
        std::size_t offset, length;
        int decimals;
        int slot;  // the member of GiroRow, by its place in the row
        Held held;
    };
    const storage::WorkArea& a_;
    std::vector<Field> fields_;
    std::size_t size_ = 0;
};

// Names looked up once per code in a report: get(code, look) calls look(code) for a
// code not seen before. The text holds until the next call.
class NameCache {
public:
    template <class Look>
    std::string_view get(std::string_view code, Look&& look) {
        // Rows come in runs of one code (a receipt's giros, a customer's): the last
        // answer is kept beside the tables.
        if (has_last_ && code == last_code_) return last_;
        std::string_view n;
        if (const std::string* s = map_.find(code)) {
            n = *s;
        } else if (const std::uint32_t at = loaded_.find(code); at != loaded_.kNone && !loaded_.at(at).twice) {
            n = std::string_view(loaded_.at(at).name, sizeof Loaded::name);
        } else {
            std::string name = look(code);
            n = map_[code] = std::move(name);
        }
        last_code_.assign(code);
        has_last_ = true;
        return last_ = n;
    }
    // Every customer's name (the first 30 characters of NAMA, as CNM gives it) read at
    // once in record order from the customers' area, for a report that names most
    // customers: a seek per code reads a record each. A code stored twice is still looked
    // up through `look`; one not stored at all too (a seek may find a longer code
    // beginning with it). The area's order is put back after.
    void load_customers(storage::WorkArea* customers);

private:
    // A loaded name inline beside its code: one place to read per row.
    struct Loaded {
        char name[30];
        bool twice = false;
    };
    reports::InlineKeys<16, Loaded> loaded_;
    reports::CodeMap<std::string> map_;
    std::string last_code_;
    std::string_view last_;
    bool has_last_ = false;
};

// The runs of one number (under Giro5: one kind group and number) of the register area
// from `start` in the given order (Giro2 or Giro5), while more(key) holds for the row's
// key (Giro5: the first four characters of FORM + NOMOR; else NOMOR).
void each_number(storage::WorkArea& a, int order, std::string_view start,
                 const std::function<bool(std::string_view key)>& more,
                 const std::function<void(const std::vector<GiroRow>&)>& fn);

// The selection of the parameter screens: CODE_ID equal to the company over all four
// characters, KDCB, RELASI and ACCOUNT beginning with the codes typed; an empty one
// selects every row.
class RowFilter {
public:
    explicit RowFilter(std::string_view company = {}, std::string_view branch = {}, std::string_view customer = {},
                       std::string_view account = {});
    bool match(const GiroRow& r) const;
    bool match(std::string_view kdcb, std::string_view relasi, std::string_view account,
               std::string_view code_id) const;

private:
    std::string company_;
    reports::Prefix branch_, customer_, account_;
};

// CODE_ID against the company typed: equal over all four characters; empty: any.
bool company_match(std::string_view code_id, std::string_view company);
// True when s begins with p.
inline bool begins(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// True when s begins with the prefix without its trailing blanks.
bool starts(std::string_view s, std::string_view prefix);
// True when the whole part of the amount is not zero.
bool whole_nonzero(storage::Decimal d);

// The customer's name (30 characters).
std::string customer_name(std::string_view code);
// DESCRIP of an account in the chart of accounts; empty when the code is empty or not
// there (or the chart is not open). The chart's place is put back after.
std::string account_name(storage::WorkArea* accounts, std::string_view code);

}  // namespace reports::giro::rep
