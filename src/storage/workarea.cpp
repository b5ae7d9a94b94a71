#include "storage/workarea.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <tuple>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "storage/error.h"
#include "storage/replace.h"

#include <unistd.h>

namespace storage {

namespace {

std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

bool ieq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

Type field_type(char t) {
    switch (t) {
    case 'N':
    case 'F':
        return Type::Num;
    case 'D':
        return Type::Date;
    case 'L':
        return Type::Logical;
    default:
        return Type::Char;
    }
}

// Exactly `len` bytes: cut or padded with blanks.
std::string fit(std::string s, int len) {
    s.resize(static_cast<std::size_t>(len), ' ');
    return s;
}

}  // namespace

// =================================================================================
// Workspace

Workspace::Workspace() = default;

Workspace::~Workspace() {
    try {
        close_all();
    } catch (...) {
    }
}

WorkArea& Workspace::use(const std::string& path, std::string_view alias, bool exclusive) {
    auto table = Table::open(path, exclusive);
    std::string a = alias.empty() ? table->name() : upper(alias);
    if (find(a)) throw Error(ErrorKind::Usage, "Alias sudah dipakai: " + a);
    std::size_t slot = 0;
    while (slot < areas_.size() && areas_[slot]) ++slot;
    if (slot == areas_.size()) areas_.emplace_back();
    areas_[slot].reset(new WorkArea(*this, static_cast<int>(slot) + 1, a, std::move(table)));
    current_ = areas_[slot].get();
    current_->go_top();
    return *current_;
}

WorkArea* Workspace::find(std::string_view alias) {
    for (auto& a : areas_)
        if (a && ieq(a->alias(), alias)) return a.get();
    return nullptr;
}

WorkArea& Workspace::area(std::string_view alias) {
    WorkArea* a = find(alias);
    if (!a) throw Error(ErrorKind::Usage, "Alias tidak ada: " + upper(alias));
    return *a;
}

WorkArea& Workspace::select(std::string_view alias) {
    current_ = &area(alias);
    return *current_;
}

WorkArea& Workspace::select(int number) {
    if (number < 1 || static_cast<std::size_t>(number) > areas_.size() || !areas_[static_cast<std::size_t>(number - 1)])
        throw Error(ErrorKind::Usage, "Area " + std::to_string(number) + " tidak dipakai");
    current_ = areas_[static_cast<std::size_t>(number - 1)].get();
    return *current_;
}

void Workspace::close_area(std::size_t i) {
    WorkArea* a = areas_[i].get();
    if (!a) return;
    for (auto& other : areas_) {
        if (!other) continue;
        auto& rel = other->relations_;
        rel.erase(std::remove_if(rel.begin(), rel.end(), [a](const WorkArea::Relation& r) { return r.child == a; }), rel.end());
    }
    std::unique_ptr<WorkArea> gone = std::move(areas_[i]);
    if (current_ == a) current_ = nullptr;
    gone.reset();  // unlocks and closes (the caller committed)
}

void Workspace::close(std::string_view alias) {
    for (std::size_t i = 0; i < areas_.size(); ++i)
        if (areas_[i] && ieq(areas_[i]->alias(), alias)) {
            areas_[i]->commit();
            close_area(i);
            return;
        }
}

void Workspace::flush_all() {
    for (auto& a : areas_)
        if (a) a->commit();
}

void Workspace::close_all() {
    std::exception_ptr first;
    for (std::size_t i = 0; i < areas_.size(); ++i) {
        if (!areas_[i]) continue;
        try {
            areas_[i]->commit();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
        close_area(i);
    }
    areas_.clear();
    current_ = nullptr;
    if (first) std::rethrow_exception(first);
}

Expr Workspace::compile(std::string_view text, WorkArea* base, std::vector<char>* deps) {
    if (!base) base = current_;
    Resolver r = [this, base, deps](std::string_view alias, std::string_view name) -> std::optional<FieldBinding> {
        WorkArea* a = base;
        if (!alias.empty() && !ieq(alias, "FIELD") && !ieq(alias, "_FIELD")) a = find(alias);
        if (!a) return std::nullopt;
        int fi = a->field_index(name);
        if (fi < 0) return std::nullopt;
        const FieldDef& f = a->table().fields()[static_cast<std::size_t>(fi)];
        if (deps && a == base) (*deps)[static_cast<std::size_t>(fi)] = 1;
        FieldBinding b;
        b.type = field_type(f.type);
        b.length = f.length;
        b.decimals = f.decimals;
        const Table* t = &a->table();
        b.get = [t, fi]() { return t->value(fi); };
        return b;
    };
    return Expr::compile(text, r);
}

// =================================================================================
// WorkArea: basics

WorkArea::WorkArea(Workspace& ws, int number, std::string alias, std::unique_ptr<Table> table)
    : ws_(ws), number_(number), alias_(std::move(alias)), table_(std::move(table)) {}

WorkArea::~WorkArea() {
    try {
        commit();
    } catch (...) {
    }
    tx_leave(this);
}

// A change inside a transaction: the area (and its table, first) hear of its end, so
// that a rollback also drops what was waiting to be written.
void WorkArea::tx_enlist() {
    if (!in_transaction()) return;
    tx_join(table_.get());
    tx_join(this);
}

void WorkArea::tx_finished(bool rolled_back) {
    if (!rolled_back) return;
    pending_new_ = false;
    keys_snapped_ = false;
    for (auto& ix : indexes_) ix->snapped = false;
    cursor_ok_ = false;
    if (!eof_ && (recno_ == 0 || recno_ > table_->known_count())) set_eof();
}

bool WorkArea::hide() const { return ws_.hide_deleted(); }

std::uint32_t WorkArea::reccount() { return table_->refresh_count(); }

Expr WorkArea::compile(std::string_view text) { return ws_.compile(text, this); }

Expr WorkArea::compile_for(std::string_view text, std::vector<char>* deps) { return ws_.compile(text, this, deps); }

std::string WorkArea::key_of(Index& ix) { return fit(key_text(ix.key.eval(), ix.key_len, ix.key_dec), ix.key_len); }

bool WorkArea::in_index(Index& ix) { return ix.cond.empty() || ix.cond.eval_bool(); }

// =================================================================================
// Changes and index maintenance

void WorkArea::before_change(int fi) {
    if (eof_ || recno_ == 0) throw Error(ErrorKind::Usage, "Tidak ada record aktif di " + alias_);
    tx_enlist();
    if (pending_new_) return;
    // A change without the record lock (shared use): start from the record as it is
    // on disk now, so that the keys erased are the ones the indexes hold.
    if (!table_->dirty() && !table_->is_locked(recno_)) table_->read(recno_);
    for (auto& p : indexes_) {
        Index& ix = *p;
        if (ix.snapped || !ix.deps[static_cast<std::size_t>(fi)]) continue;
        ix.old_key = key_of(ix);
        ix.old_in = in_index(ix);
        ix.snapped = true;
        keys_snapped_ = true;
    }
}

void WorkArea::commit() {
    if (!append_tx_) {
        const bool pending = table_ && !eof_ && recno_ != 0 && (table_->dirty() || pending_new_ || keys_snapped_);
        if (!pending) return;
        if (in_transaction()) return write_pending();
        // A change of its own: when it fails, it is undone and dropped (the failure was
        // reported; it is never written later).
        const bool was_new = pending_new_;
        try {
            atomically([this] { write_pending(); });
        } catch (...) {
            drop_change(was_new);
            throw;
        }
        return;
    }
    std::unique_ptr<Transaction> tx = std::move(append_tx_);
    try {
        write_pending();
        ws_.flush_all();  // the other areas' rows changed meanwhile are part of it
        tx->commit();
    } catch (...) {
        tx.reset();  // rolled back: the new record is gone
        drop_change(false);
        throw;
    }
}

// After a change that failed and was rolled back: the buffer shows the record as it is
// on file again, no key change is pending, and a record gone with the rollback leaves
// the area at the end.
void WorkArea::drop_change(bool was_new) {
    const std::uint32_t r = recno_;
    for (auto& ix : indexes_) ix->snapped = false;
    keys_snapped_ = false;
    pending_new_ = false;
    try {
        if (table_->read(r)) {
            pending_new_ = was_new;  // written by an earlier commit but still in no index
            return;
        }
    } catch (...) {
        table_->blank();
    }
    set_eof();
    cursor_ok_ = false;
}

void WorkArea::write_pending() {
    if (!table_ || eof_ || recno_ == 0) return;
    table_->write();
    if (pending_new_) {
        // A new record is in no index yet: every key is to be inserted.
        pending_new_ = false;
        for (auto& p : indexes_) {
            p->snapped = true;
            p->old_in = false;
            p->old_key.clear();
        }
        keys_snapped_ = true;
    }
    if (!keys_snapped_) return;
    // The indexes to change are locked together, with one look at the directory.
    std::vector<std::string> keys(indexes_.size());
    std::vector<char> ins(indexes_.size(), 0);
    std::vector<NtxIndex*> changing;
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
        Index& ix = *indexes_[i];
        if (!ix.snapped) continue;
        keys[i] = key_of(ix);
        ins[i] = in_index(ix);
        if (keys[i] != ix.old_key || (ins[i] != 0) != ix.old_in) changing.push_back(ix.ntx.get());
    }
    NtxIndex::hold_for_transaction(changing);
    // An index is marked done only once its change went through, so a failed write
    // is completed by the next commit.
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
        Index& ix = *indexes_[i];
        if (!ix.snapped) continue;
        const std::string& k = keys[i];
        const bool in = ins[i] != 0;
        if (k != ix.old_key || in != ix.old_in) {
            if (static_cast<int>(i) + 1 == order_) cursor_ok_ = false;
            if (ix.old_in) ix.ntx->erase(ix.old_key, recno_);
            ix.old_in = false;
            if (in) ix.ntx->insert(k, recno_);
        }
        ix.snapped = false;
    }
    keys_snapped_ = false;
}

void WorkArea::flush() { commit(); }

void WorkArea::put(int fi, std::string_view v) {
    before_change(fi);
    table_->put(fi, v);
}
void WorkArea::put(int fi, Decimal v) {
    before_change(fi);
    table_->put(fi, v);
}
void WorkArea::put(int fi, Date v) {
    before_change(fi);
    table_->put(fi, v);
}
void WorkArea::put(int fi, bool v) {
    before_change(fi);
    table_->put(fi, v);
}
void WorkArea::put(int fi, const Value& v) {
    before_change(fi);
    table_->put(fi, v);
}

void WorkArea::delete_record() {
    if (eof_ || recno_ == 0) return;
    table_->set_deleted(true);
    commit();
}

void WorkArea::recall() {
    if (eof_ || recno_ == 0) return;
    table_->set_deleted(false);
    commit();
}

bool WorkArea::try_lock_record() {
    if (eof_ || recno_ == 0) return false;
    if (!table_->try_lock_record(recno_)) return false;
    if (!table_->dirty() && !pending_new_) table_->read(recno_);
    return true;
}

void WorkArea::lock_record() {
    if (eof_ || recno_ == 0) return;
    table_->lock_record(recno_);
    if (!table_->dirty() && !pending_new_) table_->read(recno_);
}

void WorkArea::unlock_record() {
    commit();
    if (recno_ != 0) table_->unlock_record(recno_);
}

void WorkArea::unlock_all() {
    commit();
    table_->unlock_all();
}

std::uint32_t WorkArea::append_blank() {
    commit();
    std::unique_ptr<Transaction> own;
    if (!in_transaction()) own = std::make_unique<Transaction>();
    std::uint32_t r = table_->append_blank();
    append_tx_ = std::move(own);
    tx_enlist();
    if (append_tx_ && indexes_.empty()) {
        // The blank record reaches the file now (uncounted, through the journal), so that
        // a full disk is told at the append; its values and count follow in one commit.
        // (With indexes the keys' pages would need a second journal sync at the commit.)
        try {
            tx_write_out(table_->file(), table_->data_offset(r));
        } catch (...) {
            append_tx_.reset();
            throw;
        }
    }
    recno_ = r;
    eof_ = bof_ = false;
    found_ = false;
    cursor_ok_ = false;
    pending_new_ = !indexes_.empty();
    for (auto& ix : indexes_) ix->snapped = false;
    after_move();
    return r;
}

// =================================================================================
// Indexes

void WorkArea::attach(std::unique_ptr<NtxIndex> ntx, const std::string& path) {
    auto ix = std::make_unique<Index>();
    const NtxHeader& h = ntx->header();
    ix->deps.assign(static_cast<std::size_t>(table_->field_count()), 0);
    ix->key = compile_for(h.key_expr, &ix->deps);
    if (!h.for_expr.empty()) ix->cond = compile_for(h.for_expr, &ix->deps);
    ix->key_len = h.key_length;
    ix->key_dec = h.key_decimals;
    ix->unique = h.unique;
    ix->path = path;
    ix->ntx = std::move(ntx);
    indexes_.push_back(std::move(ix));
}

int WorkArea::set_index(const std::string& path_in, bool to_top) {
    commit();
    auto ntx = NtxIndex::open(with_extension(path_in, ".ntx"));
    const std::string path = ntx->path();
    attach(std::move(ntx), path);
    if (order_ == 0) order_ = 1;
    cursor_ok_ = false;
    if (to_top) go_top();
    return static_cast<int>(indexes_.size());
}

WorkArea::KeyPlan WorkArea::key_plan(const std::string& key_text_in, const std::string& cond_text, bool unique,
                                     bool descending) {
    KeyPlan p;
    p.key = compile(key_text_in);
    if (!cond_text.empty()) p.cond = compile(cond_text);
    switch (p.key.type()) {
    case Type::Char:
        p.len = p.key.width();
        break;
    case Type::Date:
        p.len = 8;
        break;
    case Type::Logical:
        p.len = 1;
        break;
    case Type::Num:
        p.len = p.key.width();
        p.dec = p.key.decimals();
        break;
    }
    if (p.len <= 0 || p.len > 250)
        throw Error(ErrorKind::Expression, "Panjang kunci indeks tidak sah: " + key_text_in);
    NtxHeader& h = p.h;
    h.signature = 6;
    h.key_expr = key_text_in;
    h.for_expr = cond_text;
    h.key_length = static_cast<std::uint16_t>(p.len);
    h.key_decimals = static_cast<std::uint16_t>(p.dec);
    h.item_size = static_cast<std::uint16_t>(p.len + 8);
    int m = (1024 - 2) / (2 + p.len + 8) - 1;
    if (m % 2) --m;
    h.max_items = static_cast<std::uint16_t>(m);
    h.half_items = static_cast<std::uint16_t>(m / 2);
    h.unique = unique;
    h.descending = descending;
    return p;
}

void WorkArea::build(const std::string& path, const std::string& key_text_in, const std::string& cond_text, bool unique,
                     bool descending, const Progress& progress, std::size_t run_bytes, std::size_t write_bytes) {
    KeyPlan p = key_plan(key_text_in, cond_text, unique, descending);
    // The keys go to the builder as the table is read: its memory stays bounded
    // whatever the table's size.
    NtxBuilder builder(path, p.h, run_bytes, write_bytes);
    std::uint32_t total = table_->refresh_count();
    for (std::uint32_t r = 1; r <= total; ++r) {
        table_->read(r, true);
        if (p.cond.empty() || p.cond.eval_bool()) builder.add(fit(key_text(p.key.eval(), p.len, p.dec), p.len), r);
        if (progress) progress(r, total);
    }
    builder.finish();
}

namespace {

// One index of a build of several: its builder fed on a thread of its own with blocks
// of keys (key bytes and record number, fixed width, at most `block_entries` each),
// which it sorts into runs and finally writes as its file. A block waits at most
// kQueued others; the first failure is kept and the blocks after it only counted off.
class BuildLane {
public:
    // Blocks of one lane at most: those waiting, the one being added and a spare, beside
    // the one each gathering thread is filling.
    static constexpr std::size_t kQueued = 8;
    static constexpr std::size_t kHeld = kQueued + 2;

    BuildLane(const std::string& path, const NtxHeader& h, std::size_t run_bytes, std::size_t write_bytes,
              std::size_t block_entries)
        : builder_(path, h, run_bytes, write_bytes), width_(h.key_length + 4u), block_bytes_(block_entries * width_) {}
    ~BuildLane() { stop(); }
    BuildLane(const BuildLane&) = delete;
    BuildLane& operator=(const BuildLane&) = delete;

    void start() {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the blocks are added as they come.
        }
    }
    std::size_t width() const { return width_; }
    // A block to fill: empty, with room for a whole block (and no more).
    void fresh(std::vector<char>& block) const {
        block.clear();
        block.reserve(block_bytes_);
    }
    // Puts the key of record r (cut or padded to the key length) at the end of `block`,
    // handing the block on once it is full.
    void put_entry(std::vector<char>& block, const std::string& key, std::size_t len, std::uint32_t r) {
        const std::size_t at = block.size();
        block.resize(at + width_, ' ');
        std::memcpy(block.data() + at, key.data(), std::min(key.size(), len));
        std::memcpy(block.data() + at + len, &r, 4);
        if (block.size() + width_ > block_bytes_) put(block);
    }
    // Hands a block on and leaves `block` fresh. Safe from several gathering threads at once.
    void put(std::vector<char>& block) {
        std::unique_lock<std::mutex> lock(m_);
        if (!thread_.joinable()) {
            add(block);
            block.clear();
            return;
        }
        room_.wait(lock, [this] { return blocks_.size() < kQueued; });
        blocks_.push_back(std::move(block));
        block = std::move(spare_);
        cv_.notify_one();
        lock.unlock();
        fresh(block);
    }
    // Sorts what is left and writes the file (on the lane's thread); wait() rethrows
    // a failure.
    void end() {
        if (!thread_.joinable()) {
            finish();
            return;
        }
        std::lock_guard<std::mutex> lock(m_);
        ending_ = true;
        cv_.notify_one();
    }
    void wait() {
        if (thread_.joinable()) thread_.join();
        if (error_) std::rethrow_exception(error_);
    }

private:
    void add(const std::vector<char>& block) {
        if (error_) return;
        try {
            builder_.add_entries(block.data(), block.size() / width_);
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    void finish() {
        if (error_) return;
        try {
            builder_.finish();
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    void run() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            cv_.wait(lock, [this] { return ending_ || !blocks_.empty() || stopping_; });
            if (stopping_) return;
            if (blocks_.empty()) break;  // ending, all added
            std::vector<char> b = std::move(blocks_.front());
            blocks_.pop_front();
            room_.notify_one();
            lock.unlock();
            add(b);
            b.clear();
            lock.lock();
            spare_ = std::move(b);
        }
        lock.unlock();
        finish();
    }
    // Ends the thread without a file when the build is given up.
    void stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_);
            stopping_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    NtxBuilder builder_;
    const std::size_t width_, block_bytes_;
    std::mutex m_;
    std::condition_variable cv_, room_;
    std::deque<std::vector<char>> blocks_;
    std::vector<char> spare_;
    bool ending_ = false, stopping_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace

namespace {

// The keys of a build worked out from copies of the records, on threads of their own:
// each gatherer has its own compiled expressions, reading the record it is given.
// Only for expressions over the table's own fields (another alias's current record
// is not there to be read off the main thread).
struct Gatherer {
    const char* rec = nullptr;
    std::vector<Expr> keys, conds;
    std::vector<std::vector<char>> blocks;
};

Expr compile_over(const Table& t, std::string_view alias_of_table, std::string_view text, const char* const* rec) {
    Resolver r = [&t, alias_of_table, rec](std::string_view alias, std::string_view name) -> std::optional<FieldBinding> {
        if (!alias.empty() && !ieq(alias, "FIELD") && !ieq(alias, "_FIELD") && !ieq(alias, alias_of_table))
            return std::nullopt;
        const int fi = t.field_index(name);
        if (fi < 0) return std::nullopt;
        const FieldDef& f = t.fields()[static_cast<std::size_t>(fi)];
        FieldBinding b;
        b.type = field_type(f.type);
        b.length = f.length;
        b.decimals = f.decimals;
        b.get = [&t, rec, fi]() { return t.value_in(*rec, fi); };
        return b;
    };
    return Expr::compile(text, r);
}

// How one build of several indexes spends its memory budget: the record chunks handed
// to the gathering threads, the key blocks on their way to the lanes, each lane's write
// buffer, and the rest the lanes' sorting memory, shared equally. (The floors matter
// only for a share smaller than a small table's keys would take.)
struct BuildMemory {
    std::size_t chunks = 0;         // record chunks at most, all in use at once
    std::size_t chunk_records = 0;
    std::size_t block_entries = 0;
    std::size_t write_bytes = 0;    // of each lane
    std::size_t run_bytes = 0;      // of each lane

    BuildMemory(std::size_t budget, std::size_t lanes, std::size_t gatherers, std::size_t record_length,
                std::size_t widths) {
        const std::size_t n = std::max<std::size_t>(1, lanes);
        write_bytes = std::clamp<std::size_t>(budget / 8 / n, 4096, NtxBuilder::kWriteBytes);
        std::size_t chunk_bytes = 0;
        if (gatherers > 0) {
            // Each gatherer has one chunk in hand and one waiting.
            chunks = 2 * gatherers;
            chunk_records = std::clamp<std::size_t>(budget / 16 / (chunks * record_length), 16, 4096);
            chunk_bytes = chunks * chunk_records * record_length;
        }
        const std::size_t blocks = BuildLane::kHeld + std::max<std::size_t>(1, gatherers);
        block_entries = std::clamp<std::size_t>(budget / 8 / (blocks * std::max<std::size_t>(1, widths)), 16, 8192);
        const std::size_t block_bytes = blocks * block_entries * widths;
        const std::size_t taken = n * write_bytes + chunk_bytes + block_bytes;
        run_bytes = std::max<std::size_t>(std::size_t{64} << 10, (budget > taken ? budget - taken : 0) / n);
    }
};

}  // namespace

void WorkArea::build_set(const std::vector<std::string>& paths, const std::vector<IndexSpec>& specs,
                         const std::function<void(std::size_t)>& starting, const Progress& progress,
                         std::size_t budget) {
    const std::size_t n = specs.size();
    if (n == 0) return;
    if (n == 1) {
        if (starting) starting(0);
        // Records read one by one: the budget is the sorting memory and the write buffer.
        const std::size_t write_bytes = std::clamp<std::size_t>(budget / 8, 4096, NtxBuilder::kWriteBytes);
        build(paths[0], specs[0].key, specs[0].cond, specs[0].unique, specs[0].descending, progress,
              std::min(budget - std::min(budget, write_bytes), NtxBuilder::kRunBytes), write_bytes);
        return;
    }
    // Every expression is compiled before anything is written.
    std::vector<KeyPlan> plans;
    plans.reserve(n);
    for (const auto& sp : specs) plans.push_back(key_plan(sp.key, sp.cond, sp.unique, sp.descending));
    const std::uint32_t total = table_->refresh_count();
    const std::size_t rl = static_cast<std::size_t>(table_->record_length());

    // Gatherers for a table of some size whose keys read only its own fields; else the
    // keys are worked out here, record by record.
    const unsigned hw = std::thread::hardware_concurrency();
    std::vector<std::unique_ptr<Gatherer>> gatherers;
    if (total >= 16384 && hw > 1) {
        try {
            for (unsigned g = 0; g < std::min(4u, hw / 2 + 1); ++g) {
                auto gt = std::make_unique<Gatherer>();
                for (const auto& p : plans) {
                    gt->keys.push_back(compile_over(*table_, alias_, p.key.text(), &gt->rec));
                    gt->conds.push_back(p.cond.empty() ? Expr() : compile_over(*table_, alias_, p.cond.text(), &gt->rec));
                }
                gt->blocks.resize(n);
                gatherers.push_back(std::move(gt));
            }
        } catch (const Error&) {
            gatherers.clear();  // names another table
        }
    }
    std::size_t widths = 0;
    for (const auto& p : plans) widths += static_cast<std::size_t>(p.h.key_length) + 4;
    const BuildMemory mem(budget, n, gatherers.size(), rl, widths);
    std::vector<std::unique_ptr<BuildLane>> lanes;
    for (std::size_t i = 0; i < n; ++i)
        lanes.push_back(std::make_unique<BuildLane>(paths[i], plans[i].h, mem.run_bytes, mem.write_bytes, mem.block_entries));
    for (auto& l : lanes) l->start();
    if (starting) starting(0);

    if (gatherers.empty()) {
        // One pass over the table: each record read once, each of its keys put in its
        // index's block.
        std::vector<std::vector<char>> blocks(n);
        for (std::size_t i = 0; i < n; ++i) lanes[i]->fresh(blocks[i]);
        for (std::uint32_t r = 1; r <= total; ++r) {
            table_->read(r, true);
            for (std::size_t i = 0; i < n; ++i) {
                KeyPlan& p = plans[i];
                if (!p.cond.empty() && !p.cond.eval_bool()) continue;
                lanes[i]->put_entry(blocks[i], key_text(p.key.eval(), p.len, p.dec), static_cast<std::size_t>(p.len), r);
            }
            if (progress) progress(r, total);
        }
        for (std::size_t i = 0; i < n; ++i)
            if (!blocks[i].empty()) lanes[i]->put(blocks[i]);
    } else {
        // This thread reads the records in chunks and hands them out; the gatherers
        // work out the keys. The first failure by record number is the one reported,
        // as when the keys are worked out in order.
        struct Chunk {
            std::uint32_t first = 0, count = 0;
            std::vector<char> recs;
        };
        std::mutex m;
        std::condition_variable ready, room;
        std::deque<Chunk> queue, spare;
        bool ended = false;
        std::uint32_t failed_at = 0;
        std::exception_ptr failure;
        auto work = [&](Gatherer& gt) {
            std::unique_lock<std::mutex> lock(m);
            for (;;) {
                ready.wait(lock, [&] { return ended || !queue.empty(); });
                if (queue.empty()) break;
                Chunk c = std::move(queue.front());
                queue.pop_front();
                lock.unlock();
                std::uint32_t r = c.first;
                try {
                    for (std::uint32_t j = 0; j < c.count; ++j, ++r) {
                        gt.rec = c.recs.data() + j * rl;
                        for (std::size_t i = 0; i < n; ++i) {
                            if (!gt.conds[i].empty() && !gt.conds[i].eval_bool()) continue;
                            lanes[i]->put_entry(gt.blocks[i], key_text(gt.keys[i].eval(), plans[i].len, plans[i].dec),
                                                static_cast<std::size_t>(plans[i].len), r);
                        }
                    }
                    lock.lock();
                } catch (...) {
                    lock.lock();
                    if (!failure || r < failed_at) {
                        failure = std::current_exception();
                        failed_at = r;
                    }
                }
                spare.push_back(std::move(c));
                room.notify_one();
            }
            lock.unlock();
            try {
                for (std::size_t i = 0; i < n; ++i)
                    if (!gt.blocks[i].empty()) lanes[i]->put(gt.blocks[i]);
            } catch (...) {
                std::lock_guard<std::mutex> g(m);
                if (!failure) failure = std::current_exception();
            }
        };
        std::vector<std::thread> threads;
        auto join_all = [&] {
            {
                std::lock_guard<std::mutex> lock(m);
                ended = true;
            }
            ready.notify_all();
            for (auto& t : threads) t.join();
            threads.clear();
        };
        try {
            for (auto& gt : gatherers) {
                for (std::size_t i = 0; i < n; ++i) lanes[i]->fresh(gt->blocks[i]);
                threads.emplace_back([&work, g = gt.get()] { work(*g); });
            }
            // A chunk is filled only when one of the few there are is free again.
            std::size_t made = 0;
            for (std::uint32_t first = 1; first <= total;) {
                Chunk c;
                {
                    std::unique_lock<std::mutex> lock(m);
                    room.wait(lock, [&] { return failure || !spare.empty() || made < mem.chunks; });
                    if (failure) break;
                    if (!spare.empty()) {
                        c = std::move(spare.front());
                        spare.pop_front();
                    } else {
                        ++made;
                    }
                }
                const std::uint32_t count =
                    std::min<std::uint32_t>(static_cast<std::uint32_t>(mem.chunk_records), total - first + 1);
                c.first = first;
                c.count = count;
                c.recs.resize(static_cast<std::size_t>(c.count) * rl);
                for (std::uint32_t j = 0; j < c.count; ++j) {
                    table_->read(first + j, true);
                    std::memcpy(c.recs.data() + j * rl, table_->buffer().data(), rl);
                }
                first += count;
                {
                    std::lock_guard<std::mutex> lock(m);
                    queue.push_back(std::move(c));
                }
                ready.notify_one();
                if (progress)
                    for (std::uint32_t r = first - count; r < first; ++r) progress(r, total);
            }
        } catch (...) {
            join_all();
            throw;
        }
        join_all();
        if (failure) std::rethrow_exception(failure);
    }
    for (std::size_t i = 0; i < n; ++i) lanes[i]->end();
    // The files are finished side by side; each index's window follows as it is done.
    for (std::size_t i = 0; i < n; ++i) {
        lanes[i]->wait();
        if (i > 0) {
            if (starting) starting(i);
            if (progress) progress(total, total);
        }
    }
}

void WorkArea::build_indexes(const std::vector<std::string>& paths, const std::vector<IndexSpec>& specs,
                             std::size_t budget) {
    commit();
    // Each lane gets about 4 MB of the budget: the indexes are built a few at a time,
    // one pass over the table for each few, so that the runs stay long.
    const std::size_t per_pass = std::max<std::size_t>(1, budget / (std::size_t{4} << 20));
    for (std::size_t at = 0; at < specs.size(); at += per_pass) {
        const std::size_t end = std::min(specs.size(), at + per_pass);
        build_set({paths.begin() + static_cast<std::ptrdiff_t>(at), paths.begin() + static_cast<std::ptrdiff_t>(end)},
                  {specs.begin() + static_cast<std::ptrdiff_t>(at), specs.begin() + static_cast<std::ptrdiff_t>(end)},
                  {}, {}, budget);
#ifdef __GLIBC__
        // The lanes' sorting memory goes back to the system before the next pass.
        ::malloc_trim(0);
#endif
    }
    cursor_ok_ = false;
}

int WorkArea::create_index(const std::string& path_in, std::string_view key, std::string_view for_cond, bool unique,
                           const Progress& progress) {
    commit();
    std::string path = upper_file_name(with_extension(path_in, ".NTX"));
    // Rebuilding an attached index: let go of it first.
    for (std::size_t i = 0; i < indexes_.size(); ++i)
        if (std::filesystem::path(indexes_[i]->path).filename() == std::filesystem::path(path).filename() &&
            std::filesystem::path(indexes_[i]->path).parent_path() == std::filesystem::path(path).parent_path()) {
            indexes_.erase(indexes_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    build(path, std::string(key), std::string(for_cond), unique, false, progress);
    attach(NtxIndex::open(path), path);
    order_ = static_cast<int>(indexes_.size());
    cursor_ok_ = false;
    go_top();
    return order_;
}

void WorkArea::reindex(const Progress& progress) {
    commit();
    for (auto& p : indexes_) {
        std::string path = p->path, key = p->ntx->header().key_expr, cond = p->ntx->header().for_expr;
        bool unique = p->unique, descending = p->ntx->header().descending;
        p->ntx.reset();
        build(path, key, cond, unique, descending, progress);
        p->ntx = NtxIndex::open(path);
        p->snapped = false;
    }
    cursor_ok_ = false;
    go_top();
}

void WorkArea::set_order(int n) {
    if (n < 0 || n > static_cast<int>(indexes_.size()))
        throw Error(ErrorKind::Usage, "Urutan indeks " + std::to_string(n) + " tidak ada di " + alias_);
    commit();
    order_ = n;
    cursor_ok_ = false;
}

NtxIndex& WorkArea::index(int n) {
    if (n < 1 || n > static_cast<int>(indexes_.size()))
        throw Error(ErrorKind::Usage, "Urutan indeks " + std::to_string(n) + " tidak ada di " + alias_);
    return *indexes_[static_cast<std::size_t>(n - 1)]->ntx;
}

const std::string& WorkArea::index_path(int n) const {
    if (n < 1 || n > static_cast<int>(indexes_.size()))
        throw Error(ErrorKind::Usage, "Urutan indeks " + std::to_string(n) + " tidak ada di " + alias_);
    return indexes_[static_cast<std::size_t>(n - 1)]->path;
}

void WorkArea::close_indexes() {
    commit();
    indexes_.clear();
    order_ = 0;
    cursor_ok_ = false;
}

// =================================================================================
// Navigation

void WorkArea::set_eof() {
    table_->blank();
    recno_ = table_->known_count() + 1;
    eof_ = true;
    cursor_ok_ = false;
}

void WorkArea::after_move() {
    if (relations_.empty() || relation_depth_ > 8) return;
    ++relation_depth_;
    try {
        for (auto& rel : relations_) {
            WorkArea& c = *rel.child;
            if (eof_) {  // no record here: none there either
                c.go_to(0);
                c.found_ = false;
                continue;
            }
            Value v = rel.key.eval();
            if (c.order_ == 0) {
                if (v.type == Type::Num) c.go_to(static_cast<std::uint32_t>(std::max<std::int64_t>(0, v.n.int_part())));
                else c.go_to(0);
                c.found_ = !c.eof_;
            } else {
                c.seek(v, false);
            }
        }
    } catch (...) {
        --relation_depth_;
        throw;
    }
    --relation_depth_;
}

bool WorkArea::settle_records(std::uint32_t r, bool forward) {
    for (;;) {
        if (r == 0) return false;
        if (!table_->read(r, forward)) return false;
        if (visible()) {
            recno_ = r;
            eof_ = false;
            return true;
        }
        r = forward ? r + 1 : r - 1;
    }
}

bool WorkArea::settle_index(bool forward) {
    NtxIndex& ntx = *indexes_[static_cast<std::size_t>(order_ - 1)]->ntx;
    for (;;) {
        if (forward ? ntx.eof() : ntx.bof()) return false;
        std::uint32_t r = ntx.current().recno;
        const bool there = table_->read(r);
        // The count was read again for a number past it: the key names no record.
        if (!there)
            throw Error(ErrorKind::Corrupt, "File index rusak: " + ntx.path() + " (kunci menunjuk record " +
                                                std::to_string(r) + ", tabel berisi " +
                                                std::to_string(table_->known_count()) + " record)");
        // A record the disk had to give: the rest of the leaf is asked for at once.
        if (table_->take_waited()) table_->will_need(ntx.leaf_ahead(forward ? 1 : -1));
        if (there && visible()) {
            recno_ = r;
            eof_ = false;
            cursor_ok_ = true;
            return true;
        }
        if (!(forward ? ntx.next() : ntx.prev())) return false;
    }
}

bool WorkArea::sync_cursor() {
    if (cursor_ok_) return true;
    Index& ix = *indexes_[static_cast<std::size_t>(order_ - 1)];
    std::string k = key_of(ix);
    cursor_ok_ = true;
    if (ix.ntx->go_to(k, recno_)) return true;
    // Not in this index (its condition): the cursor goes to where it would be.
    ix.ntx->seek(k, true, recno_);
    return false;
}

void WorkArea::go_top() {
    commit();
    found_ = false;
    bof_ = false;
    bool ok;
    if (order_ == 0) {
        // A pass from the top does not take rows from the previous pass's block.
        table_->forget_read_ahead();
        table_->refresh_count();
        ok = settle_records(1, true);
    } else {
        NtxIndex& ntx = *indexes_[static_cast<std::size_t>(order_ - 1)]->ntx;
        ok = ntx.first() && settle_index(true);
    }
    if (!ok) {
        set_eof();
        bof_ = true;
    }
    after_move();
}

void WorkArea::go_bottom() {
    commit();
    found_ = false;
    bof_ = false;
    bool ok;
    if (order_ == 0) {
        ok = settle_records(table_->refresh_count(), false);
    } else {
        NtxIndex& ntx = *indexes_[static_cast<std::size_t>(order_ - 1)]->ntx;
        ok = ntx.last() && settle_index(false);
    }
    if (!ok) {
        set_eof();
        bof_ = true;
    }
    after_move();
}

void WorkArea::go_to(std::uint32_t r) {
    commit();
    found_ = false;
    bof_ = false;
    cursor_ok_ = false;
    if (r != 0 && table_->read(r)) {
        recno_ = r;
        eof_ = false;
    } else {
        set_eof();
    }
    after_move();
}

void WorkArea::skip(long n) {
    commit();
    found_ = false;
    if (n == 0) {
        if (!eof_) table_->read(recno_);
        after_move();
        return;
    }
    if (eof_) {
        if (n > 0) {
            after_move();
            return;
        }
        go_bottom();
        ++n;
        if (n == 0 || eof_) return;
    }
    bof_ = false;
    if (order_ == 0) {
        while (n != 0) {
            bool fwd = n > 0;
            std::uint32_t start = recno_;
            if (!settle_records(fwd ? recno_ + 1 : recno_ - 1, fwd)) {
                if (fwd) {
                    set_eof();
                } else {
                    if (!settle_records(start, true)) settle_records(1, true);
                    bof_ = true;
                }
                break;
            }
            n += fwd ? -1 : 1;
        }
    } else {
        NtxIndex& ntx = *indexes_[static_cast<std::size_t>(order_ - 1)]->ntx;
        bool on_entry = sync_cursor();
        while (n != 0) {
            bool fwd = n > 0;
            std::uint32_t start = recno_;
            // Off the index, the entry the cursor landed on is already the next one.
            bool step = fwd && !on_entry ? !ntx.eof() : (fwd ? ntx.next() : ntx.prev());
            on_entry = true;
            bool moved = step && settle_index(fwd);
            if (!moved) {
                if (fwd) {
                    set_eof();
                } else {
                    // Stay on the first visible record.
                    cursor_ok_ = false;
                    recno_ = start;
                    if (!(ntx.first() && settle_index(true))) set_eof();
                    bof_ = true;
                }
                break;
            }
            n += fwd ? -1 : 1;
        }
    }
    after_move();
}

bool WorkArea::seek(std::string_view key, bool soft) {
    if (order_ == 0) throw Error(ErrorKind::Usage, "Tidak ada indeks aktif di " + alias_);
    commit();
    bof_ = false;
    Index& ix = *indexes_[static_cast<std::size_t>(order_ - 1)];
    if (key.size() > static_cast<std::size_t>(ix.key_len)) key = key.substr(0, static_cast<std::size_t>(ix.key_len));
    ix.ntx->seek(key, true);
    bool ok = settle_index(true);
    bool hit = ok && std::string_view(ix.ntx->current().key).substr(0, key.size()) == key;
    found_ = hit;
    if (!hit && !(ok && soft)) set_eof();
    after_move();
    return found_;
}

bool WorkArea::seek(const Value& v, bool soft) {
    if (order_ == 0) throw Error(ErrorKind::Usage, "Tidak ada indeks aktif di " + alias_);
    if (v.type == Type::Char) return seek(std::string_view(v.s), soft);
    Index& ix = *indexes_[static_cast<std::size_t>(order_ - 1)];
    return seek(std::string_view(key_text(v, ix.key_len, ix.key_dec)), soft);
}

bool WorkArea::locate(const Expr& cond, From from) {
    if (from == From::Top) go_top();
    else if (from == From::Next) skip(1);
    else commit();
    while (!eof_) {
        if (cond.eval_bool()) {
            found_ = true;
            return true;
        }
        skip(1);
    }
    found_ = false;
    return false;
}

void WorkArea::set_relation(WorkArea& child, std::string_view key_expr) {
    if (&child == this) throw Error(ErrorKind::Usage, "Relasi ke area sendiri: " + alias_);
    relations_.push_back(Relation{&child, compile(key_expr)});
    after_move();
}

void WorkArea::clear_relations() { relations_.clear(); }

// =================================================================================
// Whole-table operations

std::vector<WorkArea::IndexSpec> WorkArea::attached_specs() const {
    std::vector<IndexSpec> v;
    for (const auto& ix : indexes_) {
        const NtxHeader& h = ix->ntx->header();
        v.push_back({ix->path, h.key_expr, h.for_expr, ix->unique, h.descending});
    }
    return v;
}

void WorkArea::replace_aside(const std::function<void(const std::string&)>& write, const std::vector<IndexSpec>& specs,
                             const std::string& maintenance, const std::function<void(std::size_t)>& starting,
                             const Progress& progress, std::size_t budget) {
    commit();
    if (!table_->exclusive())
        throw Error(ErrorKind::Usage, maintenance + " " + table_->name() + " memerlukan pemakaian eksklusif");
    const std::string path = table_->path();
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    const std::string tag = "." + std::to_string(::getpid()) + ".tmp";
    std::vector<std::string> targets;
    for (const auto& sp : specs) targets.push_back(with_extension(sp.path, ".NTX"));
    std::vector<std::string> aside{path + tag};
    std::unique_ptr<Table> old;
    Replacement swap(dir, maintenance);
    // Writing the table and building its indexes touch only this table's files (its
    // reads settle under the lock themselves): other tables' maintenance runs meanwhile.
    std::unique_lock<std::recursive_mutex> shared(shared_state_lock(), std::defer_lock);
    try {
        write(aside[0]);
        swap.rename(aside[0], path);
        // This area reads the new table while its indexes are built, so that their
        // keys see every alias of the workspace; the old file stays open (and used)
        // until the swap is done.
        shared.lock();
        old = Table::open(aside[0], true);
        shared.unlock();
        table_->swap_contents(*old);
        std::vector<std::string> built;
        for (const auto& t : targets) built.push_back(upper_file_name(t + tag));
        aside.insert(aside.end(), built.begin(), built.end());
        build_set(built, specs, starting, progress, budget);
        for (std::size_t i = 0; i < specs.size(); ++i) swap.rename(built[i], targets[i]);
        shared.lock();
        swap.run();
    } catch (...) {
        if (!shared.owns_lock()) shared.lock();
        // Once its intent record is written, the swap is finished by the next open.
        if (!swap.recorded()) {
            if (old) table_->swap_contents(*old);
            old.reset();
            for (const auto& f : aside) {
                std::error_code ec;
                std::filesystem::remove(f, ec);
            }
            cursor_ok_ = false;
            go_top();
        }
        throw;
    }
    table_->file().renamed(path);
    old.reset();
    const int keep = order_;
    indexes_.clear();
    order_ = 0;
    for (const auto& t : targets) attach(NtxIndex::open(t), t);
    if (!indexes_.empty()) order_ = keep >= 1 && keep <= static_cast<int>(indexes_.size()) ? keep : 1;
    cursor_ok_ = false;
    go_top();
}

void WorkArea::pack(const Progress& progress) {
    replace_aside([this](const std::string& aside) { table_->pack(aside); }, attached_specs(), "PACK", {}, progress);
}

void WorkArea::pack_with(const std::vector<IndexSpec>& indexes, const std::string& maintenance,
                         const std::function<void(std::size_t)>& starting, const Progress& progress,
                         std::size_t budget) {
    replace_aside([this](const std::string& aside) { table_->pack(aside); }, indexes, maintenance, starting, progress,
                  budget);
    const std::lock_guard<std::recursive_mutex> shared(shared_state_lock());
    if (!indexes_.empty()) set_order(1);
    go_top();
}

void WorkArea::zap() {
    replace_aside([this](const std::string& aside) { table_->zap(aside); }, attached_specs(), "ZAP", {}, {});
}

std::uint32_t WorkArea::append_from(const std::string& source, bool by_position) {
    commit();
    if (table_->exclusive()) {
        std::uint32_t before = table_->known_count();
        replace_aside([&](const std::string& aside) { table_->append_from(source, by_position, !hide(), aside); },
                      attached_specs(), "APPEND FROM", {}, {});
        return table_->known_count() - before;
    }
    auto src = Table::open(source, false);
    std::vector<int> map(static_cast<std::size_t>(table_->field_count()), -1);
    for (int i = 0; i < table_->field_count(); ++i) {
        if (by_position) map[static_cast<std::size_t>(i)] = i < src->field_count() ? i : -1;
        else map[static_cast<std::size_t>(i)] = src->field_index(table_->fields()[static_cast<std::size_t>(i)].name);
    }
    std::uint32_t total = src->refresh_count(), added = 0;
    Batch batch;
    for (std::uint32_t r = 1; r <= total; ++r) {
        src->read(r, true);
        if (src->deleted() && hide()) continue;
        append_blank();
        if (src->deleted()) table_->set_deleted(true);  // copied with hiding off: stays deleted
        for (int i = 0; i < table_->field_count(); ++i) {
            int s = map[static_cast<std::size_t>(i)];
            if (s >= 0) table_->put_converted(i, src->fields()[static_cast<std::size_t>(s)], src->raw(s));
        }
        unlock_record();
        ++added;
    }
    commit();
    batch.commit();  // a failure is reported, not left to the destructor
    return added;
}

}  // namespace storage
