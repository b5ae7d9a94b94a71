// The storage engine against SQLite on a generated PIUTANG ledger (one million rows by
// default): the build of PIUTANG1, a full scan summing DEBET - KREDIT, a walk in PIUTANG1
// order (on a warm and on a cold file cache), random prefix seeks on PIUTANG1 and
// appends with all eight indexes open. Both sides hold the same
// rows on the same disk; the figures and the peak resident memory of each phase are
// printed in a table at the end.
//
//   storage_bench [--rows=N] [--appends=N] [--seeks=N] [--dir=PATH] [--keep] [--reuse]
//                 [--sqlite-cache-kib=N] [benchmark flags]
// SQLite runs with its default page cache (2 MiB) unless --sqlite-cache-kib gives
// another size (our index files keep up to 2 MiB of pages each).
// --keep leaves the files in --dir; --reuse (with --dir) runs on the tables an earlier
// --keep run left there when they still hold --rows rows (the appends grow them: use
// --benchmark_filter to leave the appends out of such runs).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "piutang_gen.h"
#include "storage/dbf.h"
#include "storage/decimal.h"
#include "storage/journal.h"
#include "storage/workarea.h"

namespace fs = std::filesystem;
using namespace piutang_bench;
using storage::Decimal;
using storage::Table;
using storage::WorkArea;
using storage::Workspace;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    long rows = 1000000;
    long appends = 100000;
    long synced_appends = 1000;  // appends whose commit syncs to disk (each side)
    long seeks = 100000;
    std::string dir;
    bool keep = false;
    bool reuse = false;  // keep the tables of an earlier run in --dir when they have --rows rows
    long sqlite_cache_kib = 0;  // 0: SQLite's default page cache
} opt;

std::string g_dir, g_dbf, g_db;
std::unique_ptr<Generator> g_gen;  // state after the table's rows: the appends go on from here

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// ---- memory ------------------------------------------------------------------------
// The peak resident size is reset before each phase (Linux: "5" to clear_refs), so
// ru_maxrss afterwards is that phase's own peak.
bool reset_peak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return static_cast<bool>(f);
}
long peak_kb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
long rss_kb() {
    std::ifstream f("/proc/self/statm");
    long size = 0, res = 0;
    f >> size >> res;
    return res * (sysconf(_SC_PAGESIZE) / 1024);
}

// ---- SQLite helpers ------------------------------------------------------------------
sqlite3* g_sql = nullptr;

void sql_exec(const std::string& s) {
    char* err = nullptr;
    if (sqlite3_exec(g_sql, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string e = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error("sqlite: " + e + " in " + s);
    }
}

struct Stmt {
    sqlite3_stmt* s = nullptr;
    explicit Stmt(const std::string& text) {
        if (sqlite3_prepare_v2(g_sql, text.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(g_sql) + " in " + text);
    }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};

std::string sql_text(const std::string& q) {
    Stmt st(q);
    std::string out;
    while (sqlite3_step(st.s) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st.s); ++i) {
            const unsigned char* t = sqlite3_column_text(st.s, i);
            if (i) out += " | ";
            out += t ? reinterpret_cast<const char*>(t) : "";
        }
        out += "; ";
    }
    if (!out.empty()) out.resize(out.size() - 2);
    return out;
}

const char* kInsert =
    "INSERT INTO piutang VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22)";

void bind_text(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
}
void bind_date(sqlite3_stmt* s, int i, Date d, std::string& buf) {
    buf = d.empty() ? std::string() : d.dtos();
    sqlite3_bind_text(s, i, buf.data(), static_cast<int>(buf.size()), SQLITE_TRANSIENT);
}

void sql_insert(sqlite3_stmt* s, const Row& r) {
    std::string b;
    bind_text(s, 1, r.relasi);
    bind_text(s, 2, r.tipe);
    bind_date(s, 3, r.tanggal, b);
    bind_text(s, 4, r.nota);
    bind_text(s, 5, r.sales);
    bind_text(s, 6, r.kdcb);
    bind_text(s, 7, r.tt);
    bind_text(s, 8, r.ktr);
    sqlite3_bind_int64(s, 9, r.debet);
    sqlite3_bind_int64(s, 10, r.kredit);
    bind_date(s, 11, r.tempo, b);
    bind_text(s, 12, r.nomor);
    bind_date(s, 13, r.giro, b);
    bind_date(s, 14, r.cecking, b);
    bind_text(s, 15, r.code_id);
    bind_text(s, 16, r.op);
    bind_text(s, 17, r.form);
    bind_text(s, 18, r.pajak);
    bind_text(s, 19, r.urut);
    bind_text(s, 20, r.jurnal);
    bind_date(s, 21, r.tg_jurnal, b);
    bind_text(s, 22, r.account);
    if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(std::string("sqlite insert: ") + sqlite3_errmsg(g_sql));
    sqlite3_reset(s);
}

// ---- results -------------------------------------------------------------------------
// Each side of a comparison keeps its best time per operation over its runs (the
// runs of the two sides alternate, so a busy machine slows both alike) and its peak
// resident memory (reset before each run, so it is that run's own peak).
struct Result {
    double best = -1;  // seconds per operation, best run
    double sum = 0;    // seconds per operation, summed over the runs
    int runs = 0;
    long peak = 0;     // KiB
};
std::map<std::string, Result> g_res;

// Times one run of `ops` operations on one side.
template <class F>
double run_side(const std::string& name, long ops, F&& f) {
    malloc_trim(0);
    reset_peak();
    auto t0 = Clock::now();
    f();
    double s = seconds(t0, Clock::now());
    Result& r = g_res[name];
    double per = s / static_cast<double>(ops);
    r.best = r.best < 0 ? per : std::min(r.best, per);
    r.sum += per;
    ++r.runs;
    r.peak = std::max(r.peak, peak_kb());
    return s;
}

// One benchmark iteration = one run of each side; its time is the pair's.
void counters(benchmark::State& st, const char* a, const char* b) {
    st.counters["best_ours_ms"] = g_res[a].best * 1e3;
    st.counters["best_sqlite_ms"] = g_res[b].best * 1e3;
    st.counters["ratio"] = g_res[a].best / g_res[b].best;
}

// ---- setup -----------------------------------------------------------------------------
// True when --reuse finds the tables of an earlier run with the wanted row count
// (the generator then only runs through the rows to reach the same state).
bool reuse_tables() {
    if (!opt.reuse || !fs::exists(g_db)) return false;
    g_dbf = storage::find_case_insensitive(g_dir + "/PIUTANG.DBF");
    if (!fs::exists(g_dbf)) return false;
    for (const IndexDef& ix : piutang_indexes())
        if (!fs::exists(g_dir + "/" + ix.file + ".NTX")) return false;
    if (Table::open(g_dbf, false)->known_count() != static_cast<std::uint32_t>(opt.rows)) return false;
    if (sqlite3_open(g_db.c_str(), &g_sql) != SQLITE_OK) throw std::runtime_error("sqlite open");
    if (sql_text("SELECT COUNT(*) FROM piutang") != std::to_string(opt.rows) ||
        sql_text("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'") != "8") {
        sqlite3_close(g_sql);
        g_sql = nullptr;
        return false;
    }
    sql_exec("PRAGMA journal_mode=WAL");
    sql_exec("PRAGMA synchronous=NORMAL");
    if (opt.sqlite_cache_kib > 0) sql_exec("PRAGMA cache_size=-" + std::to_string(opt.sqlite_cache_kib));
    g_gen = std::make_unique<Generator>(opt.rows);
    Row r;
    for (long i = 0; i < opt.rows; ++i) g_gen->next(r);
    std::printf("Reusing the tables in %s\n", g_dir.c_str());
    return true;
}

void describe() {
    std::uintmax_t ntx = 0;
    for (const IndexDef& ix : piutang_indexes()) ntx += fs::file_size(g_dir + "/" + ix.file + ".NTX");
    std::printf("  sizes: PIUTANG.DBF %.0f MiB + .NTX %.0f MiB; SQLite file %.0f MiB\n",
                static_cast<double>(fs::file_size(g_dbf)) / 1048576.0, static_cast<double>(ntx) / 1048576.0,
                static_cast<double>(fs::file_size(g_db)) / 1048576.0);
    std::printf("SQLite %s: journal_mode=%s synchronous=%s (1 = NORMAL) page_size=%s cache_size=%s (negative: KiB)\n",
                sqlite3_libversion(), sql_text("PRAGMA journal_mode").c_str(), sql_text("PRAGMA synchronous").c_str(),
                sql_text("PRAGMA page_size").c_str(), sql_text("PRAGMA cache_size").c_str());
    std::fflush(stdout);
}

void setup() {
    g_dir = opt.dir.empty() ? (fs::temp_directory_path() / ("piutang_bench." + std::to_string(::getpid()))).string()
                            : opt.dir;
    fs::create_directories(g_dir);
    g_db = g_dir + "/piutang.sqlite";
    if (reuse_tables()) {
        describe();
        return;
    }
    for (const char* ext : {"", "-wal", "-shm"}) fs::remove(g_db + ext);

    std::printf("Directory: %s (both sides; the OS file cache is warm after the load)\n", g_dir.c_str());
    std::printf("Generating %ld rows...\n", opt.rows);
    std::fflush(stdout);
    auto t0 = Clock::now();

    g_dbf = Table::create(g_dir + "/PIUTANG", piutang_fields());
    if (sqlite3_open(g_db.c_str(), &g_sql) != SQLITE_OK) throw std::runtime_error("sqlite open");
    sql_exec("PRAGMA journal_mode=WAL");
    sql_exec("PRAGMA synchronous=NORMAL");
    if (opt.sqlite_cache_kib > 0) sql_exec("PRAGMA cache_size=-" + std::to_string(opt.sqlite_cache_kib));
    std::string cols;
    for (const FieldDef& f : piutang_fields()) {
        if (!cols.empty()) cols += ", ";
        cols += f.name + (f.type == 'N' ? " INTEGER" : " TEXT");
    }
    sql_exec("CREATE TABLE piutang (" + cols + ")");

    g_gen = std::make_unique<Generator>(opt.rows);
    {
        auto t = Table::open(g_dbf, true);
        Stmt ins(kInsert);
        storage::Batch batch;  // as SQLite's one transaction below
        sql_exec("BEGIN");
        Row r;
        for (long i = 0; i < opt.rows; ++i) {
            g_gen->next(r);
            t->append_blank();
            put_row(*t, r);
            sql_insert(ins.s, r);
        }
        sql_exec("COMMIT");
        t->write();
    }
    auto t1 = Clock::now();
    std::printf("  rows written to both in %.1f s (%ld invoices)\n", seconds(t0, t1), g_gen->invoices());

    {
        Workspace ws;
        WorkArea& a = ws.use(g_dbf, "PIUTANG", true);
        for (const IndexDef& ix : piutang_indexes()) a.create_index(g_dir + "/" + ix.file, ix.key);
    }
    auto t2 = Clock::now();
    std::printf("  our eight .ntx built in %.1f s\n", seconds(t1, t2));
    for (const IndexDef& ix : piutang_indexes())
        sql_exec(std::string("CREATE INDEX ") + ix.file + " ON piutang (" + ix.columns + ")");
    sql_exec("PRAGMA wal_checkpoint(TRUNCATE)");
    auto t3 = Clock::now();
    std::printf("  SQLite's eight indexes built in %.1f s\n", seconds(t2, t3));
    describe();
}

// Opens the ledger the way the program does: shared, all eight indexes attached.
WorkArea& open_ledger(Workspace& ws) {
    WorkArea& a = ws.use(g_dbf, "PIUTANG", false);
    for (const IndexDef& ix : piutang_indexes()) a.set_index(g_dir + "/" + ix.file);
    a.set_order(1);
    return a;
}

// ---- phases ------------------------------------------------------------------------------
// The paired phases run ours and SQLite's alternately, once each per iteration.

void BM_Build(benchmark::State& st) {
    Workspace ws;
    WorkArea& a = ws.use(g_dbf, "PIUTANG", false);
    for (auto _ : st) {
        run_side("build.ours", 1, [&] { a.create_index(g_dir + "/PIUTANG1", "RELASI+NOTA+dtos(Tanggal)"); });
        sql_exec("DROP INDEX IF EXISTS PIUTANG1");
        sql_exec("PRAGMA wal_checkpoint(TRUNCATE)");
        run_side("build.sqlite", 1, [&] { sql_exec("CREATE INDEX PIUTANG1 ON piutang (RELASI, NOTA, TANGGAL)"); });
    }
    counters(st, "build.ours", "build.sqlite");
}

Decimal g_sum_ours;
std::int64_t g_sum_sql = 0;
bool g_sums_ok = true;

// Full scan in record order summing DEBET - KREDIT: ours row by row through the work
// area (exact decimals), SQLite's with SUM over the integer cents.
void BM_Scan(benchmark::State& st) {
    Workspace ws;
    WorkArea& a = open_ledger(ws);
    a.set_order(0);
    const int fd = a.field("DEBET"), fk = a.field("KREDIT");
    Stmt q("SELECT SUM(DEBET - KREDIT) FROM piutang");
    for (auto _ : st) {
        run_side("scan.ours", 1, [&] {
            Decimal sum(0, 2);
            for (a.go_top(); !a.eof(); a.skip(1)) sum += a.num(fd) - a.num(fk);
            g_sum_ours = sum;
        });
        run_side("scan.sqlite", 1, [&] {
            if (sqlite3_step(q.s) != SQLITE_ROW) throw std::runtime_error("sum");
            g_sum_sql = sqlite3_column_int64(q.s, 0);
            sqlite3_reset(q.s);
        });
        g_sums_ok = g_sums_ok && g_sum_ours.units() == g_sum_sql;
    }
    counters(st, "scan.ours", "scan.sqlite");
}

// The walk reports make: every row in PIUTANG1 order, summing as it goes.
void BM_Walk(benchmark::State& st) {
    Workspace ws;
    WorkArea& a = open_ledger(ws);
    const int fd = a.field("DEBET"), fk = a.field("KREDIT");
    Stmt q("SELECT DEBET, KREDIT FROM piutang INDEXED BY PIUTANG1 ORDER BY RELASI, NOTA, TANGGAL");
    for (auto _ : st) {
        Decimal sum(0, 2);
        run_side("walk.ours", 1, [&] {
            for (a.go_top(); !a.eof(); a.skip(1)) sum += a.num(fd) - a.num(fk);
        });
        std::int64_t ssum = 0;
        run_side("walk.sqlite", 1, [&] {
            while (sqlite3_step(q.s) == SQLITE_ROW) ssum += sqlite3_column_int64(q.s, 0) - sqlite3_column_int64(q.s, 1);
            sqlite3_reset(q.s);
        });
        g_sums_ok = g_sums_ok && sum.units() == g_sum_ours.units() && ssum == g_sum_sql;
    }
    counters(st, "walk.ours", "walk.sqlite");
}

// Drops a file's pages from the system's file cache (written back first).
void drop_cache(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("open " + path);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The same walk with a cold file cache: before each run that side's files leave the
// system's cache (ours: the table and PIUTANG1; SQLite: its database), and ours opens
// afresh (no index pages kept from an earlier run), so the rows come from the disk.
void BM_WalkCold(benchmark::State& st) {
    Stmt q("SELECT DEBET, KREDIT FROM piutang INDEXED BY PIUTANG1 ORDER BY RELASI, NOTA, TANGGAL");
    for (auto _ : st) {
        Decimal sum(0, 2);
        {
            Workspace ws;
            WorkArea& a = open_ledger(ws);
            const int fd = a.field("DEBET"), fk = a.field("KREDIT");
            drop_cache(g_dbf);
            drop_cache(g_dir + "/PIUTANG1.NTX");
            run_side("walk_cold.ours", 1, [&] {
                for (a.go_top(); !a.eof(); a.skip(1)) sum += a.num(fd) - a.num(fk);
            });
        }
        std::int64_t ssum = 0;
        drop_cache(g_db);
        run_side("walk_cold.sqlite", 1, [&] {
            while (sqlite3_step(q.s) == SQLITE_ROW) ssum += sqlite3_column_int64(q.s, 0) - sqlite3_column_int64(q.s, 1);
            sqlite3_reset(q.s);
        });
        g_sums_ok = g_sums_ok && sum.units() == g_sum_ours.units() && ssum == g_sum_sql;
    }
    counters(st, "walk_cold.ours", "walk_cold.sqlite");
}

// Seek keys: RELASI + NOTA of random existing invoices (same list for both sides).
struct SeekKey {
    std::string relasi, nota, key;
};
std::vector<SeekKey> seek_keys() {
    std::mt19937_64 rng(77);
    std::vector<SeekKey> v;
    v.reserve(static_cast<std::size_t>(opt.seeks));
    const long n = g_gen->invoices();
    for (long i = 0; i < opt.seeks; ++i) {
        long inv = static_cast<long>(rng() % static_cast<std::uint64_t>(n));
        std::uint32_t c = g_gen->customer_of(inv);
        SeekKey k{g_gen->relasi(c), g_gen->nota(inv, c), {}};
        k.key = k.relasi;
        k.key.resize(9, ' ');
        k.key += k.nota;
        k.key.resize(29, ' ');
        v.push_back(std::move(k));
    }
    return v;
}
std::int64_t g_seek_sum_ours = 0, g_seek_sum_sql = 0;
long g_seek_missed = 0;

// Prefix seeks of RELASI + NOTA on PIUTANG1, reading DEBET of the row found.
void BM_Seek(benchmark::State& st) {
    auto keys = seek_keys();
    Workspace ws;
    WorkArea& a = open_ledger(ws);
    const int fd = a.field("DEBET");
    Stmt q("SELECT DEBET FROM piutang INDEXED BY PIUTANG1 WHERE RELASI = ?1 AND NOTA = ?2 "
           "ORDER BY RELASI, NOTA, TANGGAL LIMIT 1");
    for (auto _ : st) {
        std::int64_t sum = 0;
        run_side("seek.ours", opt.seeks, [&] {
            for (const SeekKey& k : keys) {
                if (a.seek(k.key)) sum += a.num(fd).units();
                else ++g_seek_missed;
            }
        });
        g_seek_sum_ours = sum;
        sum = 0;
        run_side("seek.sqlite", opt.seeks, [&] {
            for (const SeekKey& k : keys) {
                bind_text(q.s, 1, k.relasi);
                bind_text(q.s, 2, k.nota);
                if (sqlite3_step(q.s) == SQLITE_ROW) sum += sqlite3_column_int64(q.s, 0);
                else ++g_seek_missed;
                sqlite3_reset(q.s);
            }
        });
        g_seek_sum_sql = sum;
    }
    counters(st, "seek.ours", "seek.sqlite");
}

// Appends go on from the generator's state after the table's rows; each side gets the
// same rows from its own copy of the generator. These run once: the tables grow.
void BM_AppendOurs(benchmark::State& st) {
    Generator gen = *g_gen;
    Workspace ws;
    WorkArea& a = open_ledger(ws);
    Row r;
    for (auto _ : st) {
        run_side("append.ours", opt.appends, [&] {
            storage::Batch batch;  // the rows of a load, not one transaction each
            for (long i = 0; i < opt.appends; ++i) {
                gen.next(r);
                a.append_blank();
                put_row(a, r);
                a.unlock_record();
            }
        });
    }
}

// Each append its own transaction (record, header and index pages journaled first);
// with durable, the journal and the data files are synced at every commit.
void append_journal(benchmark::State& st, const char* name, bool durable, long n) {
    Generator gen = *g_gen;
    Workspace ws;
    WorkArea& a = open_ledger(ws);
    Row r;
    storage::set_durable(durable);
    for (auto _ : st) {
        run_side(name, n, [&] {
            for (long i = 0; i < n; ++i) {
                gen.next(r);
                storage::Transaction tx;
                a.append_blank();
                put_row(a, r);
                a.unlock_record();
                ws.flush_all();
                tx.commit();
            }
        });
    }
    storage::set_durable(true);
}
void BM_AppendJournal(benchmark::State& st) { append_journal(st, "append.ours_journal", false, opt.appends); }
void BM_AppendJournalSync(benchmark::State& st) {
    append_journal(st, "append.ours_journal_fsync", true, opt.synced_appends);
}

void sqlite_append(benchmark::State& st, const char* name, long batch, long n = opt.appends) {
    Generator gen = *g_gen;
    Stmt ins(kInsert);
    Row r;
    for (auto _ : st) {
        run_side(name, n, [&] {
            for (long i = 0; i < n; ++i) {
                gen.next(r);
                if (batch > 1 && i % batch == 0) sql_exec("BEGIN");
                sql_insert(ins.s, r);
                if (batch > 1 && (i + 1) % batch == 0) sql_exec("COMMIT");
            }
            if (batch > 1 && n % batch != 0) sql_exec("COMMIT");
        });
    }
}
void BM_AppendSqliteRow(benchmark::State& st) { sqlite_append(st, "append.sqlite_row", 1); }
void BM_AppendSqliteBatch(benchmark::State& st) { sqlite_append(st, "append.sqlite_1000", 1000); }
void BM_AppendSqliteFull(benchmark::State& st) {
    sql_exec("PRAGMA synchronous=FULL");
    sqlite_append(st, "append.sqlite_full", 1, opt.synced_appends);
    sql_exec("PRAGMA synchronous=NORMAL");
}

// ---- report ----------------------------------------------------------------------------------

std::string fmt_time(double s) {
    char b[32];
    if (s < 0) return "-";
    if (s >= 1) std::snprintf(b, sizeof b, "%.2f s", s);
    else if (s >= 1e-3) std::snprintf(b, sizeof b, "%.1f ms", s * 1e3);
    else std::snprintf(b, sizeof b, "%.2f us", s * 1e6);
    return b;
}
std::string fmt_mib(long kb) {
    char b[32];
    std::snprintf(b, sizeof b, "%.0f MiB", static_cast<double>(kb) / 1024.0);
    return b;
}

void report() {
    auto get = [](const std::string& k) { auto it = g_res.find(k); return it == g_res.end() ? Result{} : it->second; };
    struct Line {
        const char* label;
        const char* ours;
        const char* sql;
        const char* goal;
    };
    const Line lines[] = {
        {"build PIUTANG1 (per build)", "build.ours", "build.sqlite", "<= 1.5"},
        {"full scan SUM(DEBET-KREDIT)", "scan.ours", "scan.sqlite", "<= 1"},
        {"walk in PIUTANG1 order, summing", "walk.ours", "walk.sqlite", "<= 1"},
        {"the same walk, cold file cache", "walk_cold.ours", "walk_cold.sqlite", ""},
        {"seek RELASI+NOTA on PIUTANG1 (per seek)", "seek.ours", "seek.sqlite", "<= 1"},
        {"append, 8 indexes (per row) vs autocommit", "append.ours", "append.sqlite_row", ""},
        {"append, 8 indexes (per row) vs 1000/txn", "append.ours", "append.sqlite_1000", ""},
        {"append, journal, no fsync vs sync NORMAL", "append.ours_journal", "append.sqlite_row", ""},
        {"append, journal + fsync vs sync FULL", "append.ours_journal_fsync", "append.sqlite_full", ""},
    };
    std::printf("\n%ld rows. Times per operation: best run (mean of the runs in brackets); the runs of the two\n"
                "sides alternate. Ratio = ours / SQLite on the best runs (below 1: ours faster).\n"
                "Peak RSS: the whole process's peak during that side's runs (reset before each run).\n",
                opt.rows);
    std::printf("%-42s %21s %21s %6s %6s %9s %9s\n", "operation", "ours", "SQLite", "ratio", "goal", "peak ours",
                "peak SQL");
    for (const Line& l : lines) {
        Result o = get(l.ours), s = get(l.sql);
        char ratio[16] = "-";
        if (o.best > 0 && s.best > 0) std::snprintf(ratio, sizeof ratio, "%.2f", o.best / s.best);
        auto both = [](const Result& r) {
            if (r.runs == 0) return std::string("-");
            if (r.runs == 1) return fmt_time(r.best);
            return fmt_time(r.best) + " (" + fmt_time(r.sum / r.runs) + ")";
        };
        std::printf("%-42s %21s %21s %6s %6s %9s %9s\n", l.label, both(o).c_str(), both(s).c_str(), ratio, l.goal,
                    o.peak ? fmt_mib(o.peak).c_str() : "-", s.peak ? fmt_mib(s.peak).c_str() : "-");
    }
    std::printf("\nChecks: sums of DEBET - KREDIT ours %s, SQLite %" PRId64 " cents, the walks the same (%s);\n"
                "  seeks: %ld missed, sums of DEBET found %" PRId64 " / %" PRId64 " (%s)\n",
                g_sum_ours.to_string().c_str(), g_sum_sql, g_sums_ok ? "equal" : "DIFFERENT", g_seek_missed,
                g_seek_sum_ours, g_seek_sum_sql, g_seek_sum_ours == g_seek_sum_sql ? "equal" : "DIFFERENT");
    std::printf("Appends: ours one append + unlock per row (written, not fsynced); SQLite autocommit per row\n"
                "  (WAL with synchronous=NORMAL: no fsync per commit either), then 1000 rows per transaction\n"
                "  on the grown table. With the journal: one transaction per row, the journal and\n"
                "  the files synced at each commit (fsync) or not; SQLite autocommit with synchronous\n"
                "  NORMAL or FULL (%ld rows for the synced pair).\n",
                opt.synced_appends);
    std::printf("Process RSS now: %s\n", fmt_mib(rss_kb()).c_str());
}

bool take_flag(const char* arg, const char* name, std::string& out) {
    std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) == 0 && arg[n] == '=') {
        out = arg + n + 1;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string v;
        if (take_flag(argv[i], "--rows", v)) opt.rows = std::stol(v);
        else if (take_flag(argv[i], "--appends", v)) opt.appends = std::stol(v);
        else if (take_flag(argv[i], "--seeks", v)) opt.seeks = std::stol(v);
        else if (take_flag(argv[i], "--synced-appends", v)) opt.synced_appends = std::stol(v);
        else if (take_flag(argv[i], "--dir", v)) opt.dir = v;
        else if (take_flag(argv[i], "--sqlite-cache-kib", v)) opt.sqlite_cache_kib = std::stol(v);
        else if (std::strcmp(argv[i], "--keep") == 0) opt.keep = true;
        else if (std::strcmp(argv[i], "--reuse") == 0) opt.reuse = opt.keep = true;
        else rest.push_back(argv[i]);
    }
    int rc = static_cast<int>(rest.size());
    benchmark::Initialize(&rc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(rc, rest.data())) return 1;

    try {
        setup();
        std::printf("Seek plan: %s\n", sql_text("EXPLAIN QUERY PLAN SELECT DEBET FROM piutang INDEXED BY PIUTANG1 WHERE "
                                               "RELASI = 'x' AND NOTA = 'y' ORDER BY RELASI, NOTA, TANGGAL LIMIT 1")
                                          .c_str());
        std::fflush(stdout);
        auto reg = [](const char* name, void (*fn)(benchmark::State&), long iters) {
            benchmark::RegisterBenchmark(name, fn)->Iterations(iters)->UseRealTime()->Unit(benchmark::kMillisecond);
        };
        reg("build_PIUTANG1/pair", BM_Build, 3);
        reg("full_scan_sum/pair", BM_Scan, 7);
        reg("walk_PIUTANG1_order/pair", BM_Walk, 2);
        reg("walk_PIUTANG1_order_cold/pair", BM_WalkCold, 2);
        reg("seek_PIUTANG1/pair", BM_Seek, 3);
        reg("append_8_indexes/ours", BM_AppendOurs, 1);
        reg("append/sqlite_autocommit", BM_AppendSqliteRow, 1);
        reg("append/sqlite_1000_per_txn", BM_AppendSqliteBatch, 1);
        reg("append_journal/ours", BM_AppendJournal, 1);
        reg("append_journal_fsync/ours", BM_AppendJournalSync, 1);
        reg("append/sqlite_synchronous_full", BM_AppendSqliteFull, 1);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        report();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "storage_bench: %s\n", e.what());
        return 1;
    }
    sqlite3_close(g_sql);
    if (!opt.keep && opt.dir.empty()) fs::remove_all(g_dir);
    return 0;
}
