#pragma once
// src/storage/: the table storage: .dbf tables, .ntx indexes and their builder, key
// expressions, exact decimals and dates, record and file locks, work areas, the
// rollback journal that makes a save whole, whole-file replacements and the integrity
// check.
//
// Work areas: tables opened under an alias, with their attached .ntx indexes, a
// position, relations to other areas and field access by name.
//
// Every attached index is kept current: when a change of the record changes the
// value of an index's key (or its FOR condition), the old key is erased and the new
// one inserted when the record is committed (on every move, unlock, flush, append
// and close). An appended record's keys are inserted at its first commit.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "storage/dbf.h"
#include "storage/expr.h"
#include "storage/ntx.h"

namespace storage {

class Workspace;

// Called once per record while an index is built: (records done, record count).
using Progress = std::function<void(std::uint32_t done, std::uint32_t total)>;

class WorkArea final : public TxMember {
public:
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
    ~WorkArea();

    int number() const { return number_; }
    const std::string& alias() const { return alias_; }
    Table& table() { return *table_; }
    const Table& table() const { return *table_; }
    Workspace& workspace() { return ws_; }

    // --- indexes
    // Attaches an existing index file; its key and FOR condition come from the file
    // and are compiled against this area. Returns its order number (1-based); the
    // first index attached becomes the controlling one. The area goes to the top (unless
    // `to_top` is false: the caller attaching several goes there once, after the last).
    int set_index(const std::string& path, bool to_top = true);
    // Builds an index file from a key expression (optional FOR condition, unique flag)
    // over all records and attaches it as the controlling index.
    int create_index(const std::string& path, std::string_view key, std::string_view for_cond = {},
                     bool unique = false, const Progress& progress = {});
    // Rebuilds every attached index from its expressions.
    void reindex(const Progress& progress = {});
    // 0 = record order.
    void set_order(int n);
    int order() const { return order_; }
    int index_count() const { return static_cast<int>(indexes_.size()); }
    NtxIndex& index(int n);
    const std::string& index_path(int n) const;
    void close_indexes();

    // --- navigation (deleted records are skipped while the workspace hides them). In an
    // index order, a key naming a record past the table, or keys out of order, give
    // Error(Corrupt) naming the index file.
    void go_top();
    void go_bottom();
    void skip(long n = 1);
    void go_to(std::uint32_t recno);
    std::uint32_t recno() const { return recno_; }
    std::uint32_t reccount();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool found() const { return found_; }
    bool deleted() const { return !eof_ && table_->deleted(); }
    // Seeks on the controlling index: a value shorter than the key matches as a
    // prefix; soft lands on the first key at or after the value when none matches.
    bool seek(std::string_view key, bool soft = false);
    bool seek(const Value& v, bool soft = false);
    enum class From { Top, Current, Next };
    // First record (in the current order) from the given start for which the
    // condition holds; eof and found() false when none does.
    bool locate(const Expr& cond, From from = From::Top);
    // Compiles an expression with this area's fields as the bare names.
    Expr compile(std::string_view text);
    // After every move of this area, `child` seeks the value of key_expr (evaluated
    // here) on its controlling index (or goes to that record number when it has none).
    void set_relation(WorkArea& child, std::string_view key_expr);
    void clear_relations();

    // --- fields
    int field_index(std::string_view name) const { return table_->field_index(name); }
    int field(std::string_view name) const { return table_->field_at(name); }
    std::string_view raw(int fi) const { return table_->raw(fi); }
    std::string str(int fi) const { return table_->str(fi); }
    Decimal num(int fi) const { return table_->num(fi); }
    Date date(int fi) const { return table_->date(fi); }
    bool logical(int fi) const { return table_->logical(fi); }
    Value value(int fi) const { return table_->value(fi); }
    std::string_view raw(std::string_view name) const { return raw(field(name)); }
    std::string str(std::string_view name) const { return str(field(name)); }
    Decimal num(std::string_view name) const { return num(field(name)); }
    Date date(std::string_view name) const { return date(field(name)); }
    bool logical(std::string_view name) const { return logical(field(name)); }
    Value value(std::string_view name) const { return value(field(name)); }

    void put(int fi, std::string_view v);
    void put(int fi, const char* v) { put(fi, std::string_view(v)); }
    void put(int fi, const std::string& v) { put(fi, std::string_view(v)); }
    void put(int fi, Decimal v);
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>, int> = 0>
    void put(int fi, I v) {
        put(fi, Decimal::from_int(static_cast<std::int64_t>(v)));
    }
    void put(int fi, double v) = delete;  // money is exact: pass a Decimal
    void put(int fi, Date v);
    void put(int fi, bool v);
    void put(int fi, const Value& v);
    template <class T>
    void put(std::string_view name, const T& v) {
        put(field(name), v);
    }

    // --- changes
    bool try_lock_record();
    void lock_record();
    void unlock_record();
    void unlock_all();
    // Appends a blank record, current and locked.
    std::uint32_t append_blank();
    void delete_record();
    void recall();
    // Writes the current record and its index keys.
    void flush();

    // --- whole-table operations (exclusive use)
    // Each writes the new table and every attached index aside and swaps them into
    // place under one intent record: a run killed anywhere leaves the old table and
    // indexes or the new ones.
    void pack(const Progress& progress = {});
    void zap();
    struct IndexSpec {
        std::string path;  // ".NTX" added when there is no extension
        std::string key;
        std::string cond;
        bool unique = false;
        bool descending = false;
    };
    // A pack that builds these indexes (their files replaced) instead of the attached
    // ones; they become the area's indexes, the first one controlling. `starting` is
    // told before each index is built (its position in `indexes`); `maintenance` is
    // what the user runs again should the swap be left unfinished; `budget` is all the
    // memory the build holds (the caller's share when several tables are rebuilt at
    // once, each on a thread of its own with a workspace of its own).
    void pack_with(const std::vector<IndexSpec>& indexes, const std::string& maintenance,
                   const std::function<void(std::size_t)>& starting = {}, const Progress& progress = {},
                   std::size_t budget = kBuildBytes);
    // The memory of one build of a table's indexes: record chunks, key blocks, sorting
    // memory and write buffers.
    static constexpr std::size_t kBuildBytes = std::size_t{96} << 20;
    // Appends the rows of another table (by field name or by position; text cut or
    // padded, types converted). Exclusive use rewrites the table and rebuilds the
    // indexes; shared use appends row by row. Returns the number of rows added.
    std::uint32_t append_from(const std::string& source, bool by_position = false);
    std::string copy_structure(const std::string& to_path) const { return table_->copy_structure(to_path); }
    // Builds the files paths[i] of specs[i] over the table as this process sees it (the
    // running transaction's changes included), within about `budget` bytes of memory
    // (a pass over the table for every few indexes); the area's own indexes are
    // left as they are.
    void build_indexes(const std::vector<std::string>& paths, const std::vector<IndexSpec>& specs,
                       std::size_t budget);

private:
    friend class Workspace;
    WorkArea(Workspace& ws, int number, std::string alias, std::unique_ptr<Table> table);

    struct Index {
        std::unique_ptr<NtxIndex> ntx;
        std::string path;
        Expr key;
        Expr cond;
        int key_len = 0;
        int key_dec = 0;
        bool unique = false;
        std::vector<char> deps;  // fields of this area the key or condition reads
        bool snapped = false;
        std::string old_key;
        bool old_in = false;
    };

    void tx_finished(bool rolled_back) override;
    void tx_enlist();
    bool hide() const;
    bool visible() const { return !(hide() && table_->deleted()); }
    void before_change(int fi);
    void commit();
    void write_pending();
    void drop_change(bool was_new);
    void set_eof();
    void after_move();
    std::string key_of(Index& ix);
    bool in_index(Index& ix);
    Expr compile_for(std::string_view text, std::vector<char>* deps);
    void attach(std::unique_ptr<NtxIndex> ntx, const std::string& path);
    // An index's compiled key and condition and the header of its file.
    struct KeyPlan {
        Expr key, cond;
        int len = 0, dec = 0;
        NtxHeader h;
    };
    KeyPlan key_plan(const std::string& key, const std::string& cond, bool unique, bool descending);
    void build(const std::string& path, const std::string& key, const std::string& cond, bool unique,
               bool descending, const Progress& progress, std::size_t run_bytes = NtxBuilder::kRunBytes,
               std::size_t write_bytes = NtxBuilder::kWriteBytes);
    // Builds the files paths[i] of specs[i] in one pass over the table: each record read
    // once, the keys of each index sorted and written on a thread of their own within
    // one memory budget (kBuildBytes) that covers everything the build holds: record
    // chunks, key blocks, sorting memory and write buffers. `starting(i)` comes as index
    // i begins (the first before the pass, the others as their files are done),
    // `progress` per record.
    void build_set(const std::vector<std::string>& paths, const std::vector<IndexSpec>& specs,
                   const std::function<void(std::size_t)>& starting, const Progress& progress,
                   std::size_t budget = kBuildBytes);
    std::vector<IndexSpec> attached_specs() const;
    // Writes the new table aside (write(aside path)), builds `indexes` aside over it,
    // then swaps all of them in under one intent record and reattaches the indexes.
    void replace_aside(const std::function<void(const std::string&)>& write, const std::vector<IndexSpec>& indexes,
                       const std::string& maintenance, const std::function<void(std::size_t)>& starting,
                       const Progress& progress, std::size_t budget = kBuildBytes);
    bool sync_cursor();
    // Moves within the controlling index from its cursor to the next visible record.
    bool settle_index(bool forward);
    bool settle_records(std::uint32_t r, bool forward);

    Workspace& ws_;
    int number_;
    std::string alias_;
    std::unique_ptr<Table> table_;
    std::vector<std::unique_ptr<Index>> indexes_;
    int order_ = 0;
    std::uint32_t recno_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    bool found_ = false;
    bool cursor_ok_ = false;
    bool pending_new_ = false;
    bool keys_snapped_ = false;  // some index holds an old key to replace at the commit
    // An append made outside any transaction is one of its own up to the record's first
    // commit (its values and keys), so that a table never holds a blank row or a row its
    // indexes lack.
    std::unique_ptr<Transaction> append_tx_;
    struct Relation {
        WorkArea* child;
        Expr key;
    };
    std::vector<Relation> relations_;
    int relation_depth_ = 0;
};

// Puts an area's order back when it goes: a helper that seeks in an order of its own
// leaves its caller's order as it found it.
// Switching the order writes the pending record: its failure is thrown as usual, but
// not while another exception is already on its way out.
class KeepOrder {
public:
    explicit KeepOrder(WorkArea& a) : a_(a), order_(a.order()), unwinding_(std::uncaught_exceptions()) {}
    ~KeepOrder() noexcept(false) {
        if (std::uncaught_exceptions() == unwinding_) {
            a_.set_order(order_);
            return;
        }
        try {
            a_.set_order(order_);
        } catch (...) {
        }
    }
    KeepOrder(const KeepOrder&) = delete;
    KeepOrder& operator=(const KeepOrder&) = delete;

private:
    WorkArea& a_;
    int order_;
    int unwinding_;
};

class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Opens a table into the lowest free area and selects it. The alias defaults to
    // the file name; an alias already in use is Error(Usage).
    WorkArea& use(const std::string& path, std::string_view alias = {}, bool exclusive = false);
    WorkArea& select(std::string_view alias);
    WorkArea& select(int number);
    WorkArea* find(std::string_view alias);
    WorkArea* current() { return current_; }
    // The area of that alias; Error(Usage) when none.
    WorkArea& area(std::string_view alias);
    void close(std::string_view alias);
    void close_all();
    // Writes every area's pending record and index keys (before a transaction commits).
    void flush_all();

    // Deleted records hidden from navigation (on by default, for the whole run).
    bool hide_deleted() const { return hide_deleted_; }
    void set_hide_deleted(bool on) { hide_deleted_ = on; }

    // Compiles an expression over the open areas: bare names and FIELD->name are
    // fields of `base` (the current area when null), alias->name those of that area.
    Expr compile(std::string_view text, WorkArea* base = nullptr, std::vector<char>* deps = nullptr);

private:
    void close_area(std::size_t i);
    std::vector<std::unique_ptr<WorkArea>> areas_;
    WorkArea* current_ = nullptr;
    bool hide_deleted_ = true;
};

// Gives the workspace's former selection back when it goes; the second form selects
// the area meanwhile (for the routines that act on the selected area).
class KeepSelection {
public:
    explicit KeepSelection(Workspace& w) : w_(w), before_(w.current() ? w.current()->number() : 0) {}
    explicit KeepSelection(WorkArea& a) : KeepSelection(a.workspace()) { w_.select(a.number()); }
    ~KeepSelection() {
        if (before_ == 0) return;
        try {
            w_.select(before_);
        } catch (...) {  // the former area was closed meanwhile
        }
    }
    KeepSelection(const KeepSelection&) = delete;
    KeepSelection& operator=(const KeepSelection&) = delete;

private:
    Workspace& w_;
    int before_;  // area number; 0 when none was selected
};

}  // namespace storage
