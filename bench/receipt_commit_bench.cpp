// One receipt save with durability on, beside SQLite doing the same rows in one
// transaction (rollback journal, synchronous FULL): time per save and syncs per save.
//
// The receipt: its header, three lines, three payment rows in the receivables ledger and
// one giro, in the program's own table layouts with every index file each keeps open:
// 24 files in all (TT_HDR + 2, TT_DTL + 3, PIUTANG (22 fields) + 8, GIRO + 7). SQLite
// holds the same four tables and twenty indexes (over the fields of each key) in one
// database file. Syncs are counted on both sides (ours by the storage layer, SQLite's
// through a counting layer over its file system interface). Each side's mean and median
// per save are shown (the median of the four rounds' medians).
//
//   receipt_commit_bench [--saves=N] [--rows=N] [--dir=PATH] [--ours-only]
// --rows: rows already in each table before the saves (default 2000).
// --ours-only: no SQLite side (for profiling ours under strace or perf).
// Over the share's pass-through (scripts/share-bench) it also counts the requests each of
// our saves makes to the file server, and times them with the delay per request asked.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "books/ledger.h"
#include "books/giro_register.h"
#include "share_requests.h"
#include "storage/dbf.h"
#include "storage/journal.h"
#include "storage/workarea.h"

namespace fs = std::filesystem;
using namespace storage;
using Clock = std::chrono::steady_clock;

namespace {

// Saves per side; main turns the asked number into the saves of one round (a quarter of it, at
// least one), so run_ours and run_sqlite each measure this many per call.
long g_saves = 200;
// Filled by share.add_since in run_ours, keyed by request kind; with g_kinds_saves it gives the
// per-save figures printed by main.
std::map<std::string, long> g_kinds;  // requests by kind over every measured save
// Saves added into g_kinds over all rounds, the divisor for the per-save figures by kind.
long g_kinds_saves = 0;
// Rows of receipts 1..g_rows written before the saves; main raises it after each round so the next
// round's receipt numbers continue where the last stopped.
long g_rows = 2000;
// Empty means main makes a temporary directory named after the process id and removes it at the
// end; a given directory is kept.
std::string g_dir;
bool g_ours_only = false;

// ---- a file-system layer over SQLite's that counts xSync ----------------------------
long g_sql_syncs = 0;
// The default file system found at install; every counting method forwards to it.
sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_counting{};
// One method table shared by all counting files, filled on the first successful open.
sqlite3_io_methods g_methods{};
// Set on the first successful open; also marks g_methods as filled.
const sqlite3_io_methods* g_base_methods = nullptr;

// Each file SQLite allocates through the counting layer is one block of szOsFile bytes: this
// struct, then the base layer's own file object right after it. base must come first so SQLite's
// sqlite3_file pointer is also a CountingFile pointer.
struct CountingFile {
    sqlite3_file base;  // our methods
    sqlite3_file* real;  // the real file follows this struct
};

// Valid because SQLite passes every method the same block it gave xOpen.
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f)->real; }

int c_close(sqlite3_file* f) {
    int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
int c_read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int c_write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int c_truncate(sqlite3_file* f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
// Every sync SQLite asks of any of its files, database or journal, counts once, whatever the
// flags.
int c_sync(sqlite3_file* f, int flags) {
    ++g_sql_syncs;
    return real(f)->pMethods->xSync(real(f), flags);
}
int c_size(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int c_lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int c_unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int c_check(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int c_control(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int c_sector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int c_chars(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

// The real file is opened in the space after the struct; base.pMethods stays null unless that open
// succeeded with methods, so SQLite never calls ours on a file that did not open.
int c_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* cf = reinterpret_cast<CountingFile*>(f);
    cf->real = reinterpret_cast<sqlite3_file*>(cf + 1);
    cf->base.pMethods = nullptr;
    int rc = g_base->xOpen(g_base, name, cf->real, flags, out);
    if (rc == SQLITE_OK && cf->real->pMethods) {
        // Each forwarder calls the real file's own pMethods, so filling the table once serves
        // files whose methods differ. iVersion 1 leaves out the shared-memory and mapping methods,
        // which the rollback journal does not need.
        if (!g_base_methods) {
            g_base_methods = cf->real->pMethods;
            g_methods.iVersion = 1;
            g_methods.xClose = c_close;
            g_methods.xRead = c_read;
            g_methods.xWrite = c_write;
            g_methods.xTruncate = c_truncate;
            g_methods.xSync = c_sync;
            g_methods.xFileSize = c_size;
            g_methods.xLock = c_lock;
            g_methods.xUnlock = c_unlock;
            g_methods.xCheckReservedLock = c_check;
            g_methods.xFileControl = c_control;
            g_methods.xSectorSize = c_sector;
            g_methods.xDeviceCharacteristics = c_chars;
        }
        cf->base.pMethods = &g_methods;
    }
    return rc;
}

// With sync_dir set the base layer is asked to sync the directory after removing the file, as for
// the rollback journal deleted at commit; that is counted as one sync.
int c_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    if (sync_dir) ++g_sql_syncs;
    return g_base->xDelete(g_base, name, sync_dir);
}

// Must run before make_sqlite, which opens the database through this layer by name; the 1 also
// makes it the default.
void install_counting_vfs() {
    g_base = sqlite3_vfs_find(nullptr);
    g_counting = *g_base;
    g_counting.iVersion = 1;
    // Room for CountingFile plus the base layer's file object, as laid out in CountingFile.
    g_counting.szOsFile = static_cast<int>(sizeof(CountingFile)) + g_base->szOsFile;
    g_counting.zName = "counting";
    g_counting.pNext = nullptr;
    g_counting.xOpen = c_open;
    g_counting.xDelete = c_delete;
    // Non-capturing lambdas convert to the C function pointers and reach g_base through the
    // global; the other methods stay as copied from the base.
    g_counting.xAccess = [](sqlite3_vfs*, const char* n, int f, int* r) { return g_base->xAccess(g_base, n, f, r); };
    g_counting.xFullPathname = [](sqlite3_vfs*, const char* n, int k, char* o) {
        return g_base->xFullPathname(g_base, n, k, o);
    };
    sqlite3_vfs_register(&g_counting, 1);
}

sqlite3* g_db = nullptr;
// Runs statements that return no rows; on failure it frees SQLite's message and throws with it and
// the statement text, "?" when SQLite gave none.
void sql(const std::string& s) {
    char* err = nullptr;
    if (sqlite3_exec(g_db, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error("sqlite: " + m + " in " + s);
    }
}

// ---- the tables -------------------------------------------------------------------
// The program's own layouts and index files (as the demo generator makes them), and how
// many rows of each one receipt writes.
struct TableDef {
    const books::TableLayout* layout;
    int rows;  // per receipt
    const std::string& name() const { return layout->name; }
    const std::vector<FieldDef>& fields() const { return layout->fields; }
    const std::vector<books::IndexDef>& indexes() const { return layout->indexes; }
};

// Built once on first call; this order is the order run_ours opens its areas, so areas[k] matches
// defs()[k].
const std::vector<TableDef>& defs() {
    static const std::vector<TableDef> d = {
        {&books::tt_hdr_layout(), 1}, {&books::tt_dtl_layout(), 3}, {&books::piutang_layout(), 3}, {&books::giro_layout(), 1}};
    return d;
}

// One data file plus one per index file: a table with two index files counts three.
std::size_t file_count() {
    std::size_t n = 0;
    for (const auto& t : defs()) n += 1 + t.indexes().size();
    return n;
}

// Zero-pads on the left to w digits without ever cutting: num(7, 3) gives "007", num(12345, 3)
// gives "12345".
std::string num(long n, int w) {
    std::string s = std::to_string(n);
    return std::string(static_cast<std::size_t>(std::max(0, w - static_cast<int>(s.size()))), '0') + s;
}

// A letter and a number of w digits.
std::string code(char c, long n, int w) {
    // code('C', 42, 8) gives "C00000042".
    std::string s(1, c);
    s += num(n, w);
    return s;
}

// The value of a field in line l of receipt i: the receipt's own codes where the keys
// use them, something of the field's shape elsewhere.
std::string value_of(const FieldDef& f, long i, int l) {
    // Depends only on the field, i and l, so both sides and every call write the same values for
    // one receipt.
    const std::string& n = f.name;
    if (f.type == 'D') {
        // Receipt 2001's TANGGAL: d 2001, month 1 + 2001 % 12 = 10, day 1 + 2001 % 28 = 14,
        // "20241014"; other dates use d 2012, "20240925". Days stop at 28, so every month is
        // valid.
        long d = i + (n == "TANGGAL" ? 0 : 11);
        return "2024" + num(1 + d % 12, 2) + num(1 + d % 28, 2);
    }
    if (f.type == 'N') return std::to_string(300 + l);
    if (f.type == 'L') return l % 2 ? "T" : "F";
    // Key fields get receipt-derived codes (TT for receipt 2001 is "0002001"); any other character
    // field gets its first letter and up to five digits, fewer when the field is short.
    const std::string v = n == "KDCB"     ? code('0', 1, 1)
                          : n == "TT"     ? num(i, 7)
                          : n == "RELASI" ? code('C', i * 37 % 5000, 8)
                          : n == "NOTA"   ? code('N', (i * 7919 + l * 131) % 1000000, 11)
                          : n == "SALES"  ? code('S', i % 7, 2)
                          : n == "NOMOR"  ? code('G', i * 3 + l, 9)
                          : n == "FORM"   ? code(l == 2 ? 'B' : 'T', l, 1)
                                          : code(n[0], (i * 31 + l) % 100000, std::max(1, std::min(f.length - 1, 5)));
    // A value longer than its field is cut from the right, so no value outgrows its column.
    return v.substr(0, static_cast<std::size_t>(f.length));
}

// The values of receipt i, per table: one row per list.
std::vector<std::vector<std::string>> rows_of(const TableDef& t, long i) {
    // One inner vector per row, its values in layout order, as put_row and the positional binds
    // expect.
    std::vector<std::vector<std::string>> v;
    for (int l = 0; l < t.rows; ++l) {
        std::vector<std::string> r;
        for (const auto& f : t.fields()) r.push_back(value_of(f, i, l));
        v.push_back(std::move(r));
    }
    return v;
}

// The fields a key expression names, in its order (SQLite's index over the same).
std::vector<std::string> key_fields(const TableDef& t, const std::string& key) {
    // Words start with a letter and run over letters, digits and underscores; each is upper-cased
    // and kept once, and only when a field has that name, so a key such as "KDCB+DTOS(TANGGAL)"
    // gives KDCB, TANGGAL.
    std::vector<std::string> out;
    for (std::size_t at = 0; at < key.size();) {
        if (!std::isalpha(static_cast<unsigned char>(key[at]))) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < key.size() && (std::isalnum(static_cast<unsigned char>(key[end])) || key[end] == '_')) ++end;
        std::string word = key.substr(at, end - at);
        for (auto& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const auto& f : t.fields())
            if (f.name == word && std::find(out.begin(), out.end(), word) == out.end()) out.push_back(word);
        at = end;
    }
    return out;
}

// Turns the text back into each field's type: N parsed as a Decimal, D read as yyyymmdd by
// from_dtos, L true for "T", the rest as text; it depends on value_of producing text these parsers
// accept.
void put_row(WorkArea& a, const TableDef& t, const std::vector<std::string>& r) {
    for (std::size_t f = 0; f < t.fields().size(); ++f) {
        const FieldDef& fd = t.fields()[f];
        if (fd.type == 'N') a.put(static_cast<int>(f), *Decimal::parse(r[f]));
        else if (fd.type == 'D') a.put(static_cast<int>(f), *Date::from_dtos(r[f]));
        else if (fd.type == 'L') a.put(static_cast<int>(f), r[f] == "T");
        else a.put(static_cast<int>(f), r[f]);
    }
}

// Loads g_rows receipts per table with durability off (main turns it off first), then builds each
// index file over the filled table.
void make_ours() {
    Workspace ws;
    Batch batch;
    for (const auto& t : defs()) {
        Table::create(g_dir + "/" + t.name(), t.fields());
        WorkArea& a = ws.use(g_dir + "/" + t.name());
        for (long i = 1; i <= g_rows; ++i)
            for (const auto& r : rows_of(t, i)) {
                a.append_blank();
                put_row(a, t, r);
            }
        for (const auto& ix : t.indexes()) a.create_index(g_dir + "/" + ix.file, ix.key);
    }
}

// The same tables in one database file, opened through the counting layer; the load runs in one
// transaction rather than one commit per row.
void make_sqlite() {
    const std::string path = g_dir + "/receipt.sqlite";
    if (sqlite3_open_v2(path.c_str(), &g_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "counting") != SQLITE_OK)
        throw std::runtime_error("sqlite open");
    // The rollback journal is deleted at each commit and synchronous FULL syncs it; these are the
    // settings compared against.
    sql("PRAGMA journal_mode=DELETE");
    sql("PRAGMA synchronous=FULL");
    sql("BEGIN");
    for (const auto& t : defs()) {
        std::string cols;
        // Only numerics get NUMERIC affinity; dates and logicals are TEXT, like the text they are
        // bound as.
        for (const auto& f : t.fields()) cols += (cols.empty() ? "" : ", ") + f.name + (f.type == 'N' ? " NUMERIC" : " TEXT");
        sql("CREATE TABLE " + t.name() + " (" + cols + ")");
        for (const auto& ix : t.indexes()) {
            std::string c;
            // The index covers the fields its key names, in the same order, and is named after our
            // index file.
            for (const auto& f : key_fields(t, ix.key)) c += (c.empty() ? "" : ", ") + f;
            sql("CREATE INDEX " + ix.file + " ON " + t.name() + " (" + c + ")");
        }
    }
    for (const auto& t : defs()) {
        std::string qs;
        for (std::size_t f = 0; f < t.fields().size(); ++f) qs += f ? ", ?" : "?";
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(g_db, ("INSERT INTO " + t.name() + " VALUES (" + qs + ")").c_str(), -1, &s, nullptr);
        for (long i = 1; i <= g_rows; ++i)
            for (const auto& r : rows_of(t, i)) {
                for (std::size_t f = 0; f < r.size(); ++f)
                    sqlite3_bind_text(s, static_cast<int>(f + 1), r[f].c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(s);
                // Reset lets the statement run again; the next row's binds replace these.
                sqlite3_reset(s);
            }
        sqlite3_finalize(s);
    }
    sql("COMMIT");
}

struct Result {
    double mean_ms = 0, median_ms = 0, min_ms = 0;
    double syncs = 0;
    // Like syncs, an average per measured save.
    double requests = 0;  // to the file server, per save (over the share only)
};

// ms is a copy sorted here; with 50 values the median is element 25. Each call gets at least one
// value, since g_saves is at least 1.
Result summarize(std::vector<double> ms, double syncs) {
    std::sort(ms.begin(), ms.end());
    Result r;
    for (double x : ms) r.mean_ms += x;
    r.mean_ms /= static_cast<double>(ms.size());
    r.median_ms = ms[ms.size() / 2];
    r.min_ms = ms.front();
    r.syncs = syncs;
    return r;
}

// Each table is opened with its index files set, the areas kept in defs order; the saves then run
// with durability on.
Result run_ours() {
    Workspace ws;
    std::vector<WorkArea*> areas;
    for (const auto& t : defs()) {
        WorkArea& a = ws.use(g_dir + "/" + t.name());
        for (const auto& ix : t.indexes()) a.set_index(g_dir + "/" + ix.file + ".NTX");
        areas.push_back(&a);
    }
    set_durable(true);
    std::vector<double> ms;
    std::uint64_t syncs = 0;
    // The delay per request is switched on for the saves only and off after them.
    const bench::ShareRequests share(g_dir);
    share.slow(true);
    long requests = 0;
    // g_saves + 1 saves, the first unmeasured; save s writes receipt g_rows + 1 + s.
    for (long s = 0; s <= g_saves; ++s) {
        const long i = g_rows + 1 + s;
        // Counters are read before the clock starts, so reading them adds no time but what happens
        // in between is counted.
        const std::uint64_t s0 = sync_count();
        const long r0 = share.total();
        const std::string k0 = share.kinds();
        const auto t0 = Clock::now();
        Transaction tx;
        for (std::size_t k = 0; k < defs().size(); ++k)
            for (const auto& r : rows_of(defs()[k], i)) {
                areas[k]->append_blank();
                put_row(*areas[k], defs()[k], r);
                // Each appended record is unlocked before the next append.
                areas[k]->unlock_record();
            }
        // Buffered changes of every area are written before commit, inside the transaction.
        ws.flush_all();
        tx.commit();
        const auto t1 = Clock::now();
        // Its time, syncs and requests are left out.
        if (s == 0) continue;  // the first creates the journal
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        syncs += sync_count() - s0;
        requests += share.total() - r0;
        share.add_since(k0, g_kinds);
        ++g_kinds_saves;
    }
    share.slow(false);
    // Exactly g_saves saves were measured (s from 1 to g_saves), so this is syncs per save.
    Result r = summarize(ms, static_cast<double>(syncs) / static_cast<double>(g_saves));
    r.requests = static_cast<double>(requests) / static_cast<double>(g_saves);
    return r;
}

// One insert per table, prepared once and reused; each save is one BEGIN..COMMIT over its eight
// rows.
Result run_sqlite() {
    std::vector<sqlite3_stmt*> ins;
    for (const auto& t : defs()) {
        std::string qs;
        for (std::size_t f = 0; f < t.fields().size(); ++f) qs += f ? ", ?" : "?";
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(g_db, ("INSERT INTO " + t.name() + " VALUES (" + qs + ")").c_str(), -1, &s, nullptr);
        ins.push_back(s);
    }
    std::vector<double> ms;
    long syncs = 0;
    for (long s = 0; s <= g_saves; ++s) {
        const long i = g_rows + 1 + s;
        const long s0 = g_sql_syncs;
        const auto t0 = Clock::now();
        sql("BEGIN");
        for (std::size_t k = 0; k < defs().size(); ++k)
            for (const auto& r : rows_of(defs()[k], i)) {
                for (std::size_t f = 0; f < r.size(); ++f)
                    sqlite3_bind_text(ins[k], static_cast<int>(f + 1), r[f].c_str(), -1, SQLITE_TRANSIENT);
                // A failed insert ends the run with an exception.
                if (sqlite3_step(ins[k]) != SQLITE_DONE) throw std::runtime_error("sqlite insert");
                sqlite3_reset(ins[k]);
            }
        sql("COMMIT");
        const auto t1 = Clock::now();
        if (s == 0) continue;
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // Counted by the counting layer, including the directory sync when the journal is deleted.
        syncs += g_sql_syncs - s0;
    }
    for (auto* s : ins) sqlite3_finalize(s);
    return summarize(ms, static_cast<double>(syncs) / static_cast<double>(g_saves));
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A non-numeric number makes std::stol throw, ending the program.
        if (a.rfind("--saves=", 0) == 0) g_saves = std::stol(a.substr(8));
        else if (a.rfind("--rows=", 0) == 0) g_rows = std::stol(a.substr(7));
        else if (a.rfind("--dir=", 0) == 0) g_dir = a.substr(6);
        else if (a == "--ours-only") g_ours_only = true;
        else {
            std::fprintf(stderr, "usage: receipt_commit_bench [--saves=N] [--rows=N] [--dir=PATH] [--ours-only]\n");
            return 2;
        }
    }
    const bool own_dir = g_dir.empty();
    if (own_dir) g_dir = (fs::temp_directory_path() / ("receipt_bench." + std::to_string(::getpid()))).string();
    fs::create_directories(g_dir);
    // Must run before make_sqlite opens the database through it.
    install_counting_vfs();
    std::printf("Directory: %s; %ld rows per table before, %ld saves each side\n", g_dir.c_str(), g_rows, g_saves);
    // Loading is not durable; run_ours turns durability on.
    set_durable(false);
    make_ours();
    if (!g_ours_only) make_sqlite();
    // Alternate the sides in rounds so that neither gets the quieter disk.
    std::vector<Result> ours, theirs;
    // --saves=200 gives four rounds of 50 measured saves per side, 51 written each.
    const long per = g_saves;
    g_saves = std::max(1L, per / 4);
    for (int round = 0; round < 4; ++round) {
        ours.push_back(run_ours());
        if (!g_ours_only) theirs.push_back(run_sqlite());
        // After a round of 50 saves from 2000 rows, receipts 2001 to 2051 exist and g_rows becomes
        // 2051, so the next round starts at 2052.
        g_rows += g_saves + 1;
    }
    // Rounds have equal save counts, so the mean of means is the overall mean; the median is the
    // median of the four round medians (element 2 once sorted); the minimum is over all rounds.
    auto merge = [](const std::vector<Result>& v) {
        Result r;
        std::vector<double> med;
        for (const auto& x : v) {
            r.mean_ms += x.mean_ms / static_cast<double>(v.size());
            r.syncs += x.syncs / static_cast<double>(v.size());
            r.requests += x.requests / static_cast<double>(v.size());
            med.push_back(x.median_ms);
        }
        std::sort(med.begin(), med.end());
        r.median_ms = med[med.size() / 2];
        r.min_ms = v[0].min_ms;
        for (const auto& x : v) r.min_ms = std::min(r.min_ms, x.min_ms);
        return r;
    };
    // With --ours-only SQLite's figures stay zero.
    const Result o = merge(ours), s = g_ours_only ? Result{} : merge(theirs);
    std::printf("\nOne receipt save, durability on (%ld saves each side)\n", per);
    std::printf("  %-44s %10s %10s %10s %12s\n", "", "mean ms", "median ms", "min ms", "syncs/save");
    const std::string label = "ours (" + std::to_string(file_count()) + " files: journal, data synced at once)";
    std::printf("  %-44s %10.2f %10.2f %10.2f %12.1f\n", label.c_str(), o.mean_ms, o.median_ms, o.min_ms, o.syncs);
    std::printf("  %-44s %10.2f %10.2f %10.2f %12.1f\n", "SQLite (rollback journal, synchronous FULL)", s.mean_ms,
                s.median_ms, s.min_ms, s.syncs);
    std::printf("  ratio ours / SQLite: mean %.2f, median %.2f\n", o.mean_ms / s.mean_ms, o.median_ms / s.median_ms);
    // A second ShareRequests for the report; available only over the share's pass-through.
    const bench::ShareRequests share(g_dir);
    if (share.available())
        std::printf("  ours over the share: %.1f requests to the file server per save, %ld us added to each\n",
                    o.requests, share.delay_us());
    if (share.available()) std::printf("  by kind per save: %s\n", bench::ShareRequests::per_save(g_kinds, g_kinds_saves).c_str());
    // sqlite3_close on a null handle, as after --ours-only, does nothing.
    sqlite3_close(g_db);
    // Only the directory made here is removed.
    if (own_dir) fs::remove_all(g_dir);
    return 0;
}
