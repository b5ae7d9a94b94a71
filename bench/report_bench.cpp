// Report benchmark: the customer ledger report, the aging reports, the receipts journal,
// the payment-age list and recap, the open-invoice list, the settlement, due-class,
// movement, receivable and receipt recaps (per type, per salesman, per receipt line),
// the realisation per salesman, reward and penalty, the giro use and clearing lists, the
// sales-and-payments recap, the net turnover per salesman, the incentive base, the
// active customers, the movements per salesman and the monthly recap per group, over
// generated ledgers of 50,000 and 500,000 invoices (the year's lists to their real page
// files or workbooks), each beside the SQLite query that computes the same figures over
// the same rows (loaded into indexed in-memory tables beforehand). Prints the times, the
// report/SQLite and report/bare-pass ratios, each report's output floor (its pages
// written and erased again through the kernel's own page writer) and its
// report/(bare pass + output floor) ratio, the ten highest of those, each report's peak
// resident memory and the large/small growth, and checks that the figures agree.
//
//   report_bench [--small N] [--large N] [--huge N] [--dir DIR] [--verbose 1] [--floor 0]
//                [--only SUBSTR[,SUBSTR...]]
//
// --huge N adds a run of every report over N invoices;
// --floor 0 leaves out the output floors (shown as 0), which take long over many pages;
// --only runs just the families whose names contain one of the parts (without the aging
// and the quarter's ledger cards).
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datagen.h"
#include "generated_set.h"
#include "reports/giro/cleared_giros.h"
#include "reports/giro/giro_use.h"
#include "reports/giro/received_giros.h"
#include "books/ledger.h"
#include "reports/due/payment_age.h"
#include "reports/due/open_invoices.h"
#include "reports/due/due_classes.h"
#include "reports/due/invoice_balances.h"
#include "reports/receipts/receipt_listings.h"
#include "reports/receipts/settlement_recap.h"
#include "reports/due/aging.h"
#include "reports/kernel/kernel.h"
#include "reports/due/monthly_recap.h"
#include "reports/ledger/customer_recaps.h"
#include "reports/ledger/ledger_by_date.h"
#include "reports/ledger/payment_delay_evaluation.h"
#include "reports/ledger/payment_punctuality.h"
#include "reports/ledger/receipts_journal.h"
#include "reports/ledger/ledger_cards.h"
#include "reports/receipts/receipt_realisation.h"
#include "reports/receipts/receipt_recaps.h"
#include "reports/sales/active_customers.h"
#include "reports/sales/incentive_base.h"
#include "reports/sales/net_turnover.h"
#include "reports/sales/receivable_payment_recap.h"
#include "reports/sales/salesman_recaps.h"
#include "screen/virtual.h"
#include "sheet/reader.h"
#include "sheet/workbook.h"
#include "os/paths.h"
#include "data/setup.h"
#include "shell/report_dir.h"
#include "data/run_state.h"
#include "data/table_access.h"

namespace fs = std::filesystem;
using storage::Date;
using storage::Decimal;

namespace {

// Timed builds per report and SQLite queries, the best counting, the same number for
// both at every size, so that the growth from one size to the next and the ratio to
// SQLite compare like with like.
int runs = 3;
int sql_runs = 3;
// Whether the output floors are measured.
bool floors = true;
// --only: the families to run, by parts of their names (all when empty).
std::vector<std::string> only;

bool wanted(std::string_view family) {
    if (only.empty()) return true;
    for (const auto& part : only)
        if (family.find(part) != std::string_view::npos) return true;
    return false;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

volatile unsigned cooled = 0;

// Walks a buffer twice the size of the largest processor cache there is, so that a run
// finds none of the rows the run before it read still cached. (A cache of hundreds of MB
// holds the whole smaller data set between runs but never the larger one: the growth
// from one to the other would then measure the cache.)
void cool_caches() {
    static std::size_t bytes = [] {
        std::size_t most = 0;
        for (int i = 0; i < 8; ++i) {
            std::ifstream in("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i) + "/size");
            std::string v;
            if (!(in >> v) || v.empty()) continue;
            std::size_t n = std::strtoull(v.c_str(), nullptr, 10);
            if (v.back() == 'K') n <<= 10;
            else if (v.back() == 'M') n <<= 20;
            most = std::max(most, n);
        }
        return std::max<std::size_t>(2 * most, std::size_t(64) << 20);
    }();
    static std::vector<unsigned char> buf(bytes, 1);
    unsigned sum = 0;
    for (std::size_t i = 0; i < buf.size(); i += 64) sum += buf[i]++;
    cooled = sum;
}

// The best time of n runs, each until its page files are erased (the kernel erases them
// on a thread of its own, after the report). Each starts once those files are synced,
// so that no run shares the work directory or the disk with the files of the one before,
// and with the processor caches cooled.
template <class F>
double best_of(int n, F&& f) {
    double best = 1e100;
    for (int i = 0; i < n; ++i) {
        shell::wait_for_erased_pages();
        ::sync();  // the file system's own work for those files done too
        cool_caches();
        auto t0 = std::chrono::steady_clock::now();
        f();
        // A report's work files erased are part of its time (SQLite's side has none).
        shell::wait_for_erased_pages();
        best = std::min(best, seconds_since(t0));
    }
    return best;
}

// A line of /proc/self/status in kB ("VmRSS:", "VmHWM:"); 0 when not there.
long status_kb(std::string_view key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

// The best time of n builds, and in `peak_mb` the most resident memory one of them took
// above what the process held before it (freed heap returned first, the peak mark reset
// before each build).
template <class F>
double measured(double& peak_mb, int n, F&& f) {
    double best = 1e100;
    peak_mb = 0;
    for (int i = 0; i < n; ++i) {
        shell::wait_for_erased_pages();
        malloc_trim(0);
        const long base = status_kb("VmRSS:");
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        best = std::min(best, best_of(1, f));
        peak_mb = std::max(peak_mb, static_cast<double>(std::max(0L, status_kb("VmHWM:") - base)) / 1024.0);
    }
    return best;
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The ledger copied into SQLite (amounts in cents), indexed like PIUTANG1 and PIUTANG2.
sqlite3* load_sqlite(const std::string& data) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    check(sqlite3_exec(db,
                       "CREATE TABLE piutang(relasi TEXT, tipe TEXT, tanggal TEXT, nota TEXT, sales TEXT,"
                       " debet INTEGER, kredit INTEGER, code_id TEXT, form TEXT, kdcb TEXT, tt TEXT, ktr TEXT,"
                       " cecking TEXT, nomor TEXT, tempo TEXT, giro TEXT);",
                       nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO piutang VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    storage::Workspace w;
    storage::WorkArea& a = w.use(data + "/PIUTANG.DBF", "P");
    const int f[] = {a.field("RELASI"), a.field("TIPE"), a.field("TANGGAL"), a.field("NOTA"), a.field("SALES")};
    const int f_db = a.field("DEBET"), f_cr = a.field("KREDIT"), f_cid = a.field("CODE_ID"), f_form = a.field("FORM");
    const int more[] = {a.field("KDCB"), a.field("TT"),    a.field("KTR"), a.field("CECKING"),
                        a.field("NOMOR"), a.field("TEMPO"), a.field("GIRO")};
    for (a.go_top(); !a.eof(); a.skip(1)) {
        for (int i = 0; i < 5; ++i) {
            std::string_view v = a.raw(f[i]);
            sqlite3_bind_text(ins, i + 1, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(ins, 6, a.num(f_db).rescaled(2).units());
        sqlite3_bind_int64(ins, 7, a.num(f_cr).rescaled(2).units());
        std::string_view cid = a.raw(f_cid), form = a.raw(f_form);
        sqlite3_bind_text(ins, 8, cid.data(), static_cast<int>(cid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 9, form.data(), static_cast<int>(form.size()), SQLITE_TRANSIENT);
        for (int i = 0; i < 7; ++i) {
            std::string_view v = a.raw(more[i]);
            sqlite3_bind_text(ins, 10 + i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    check(sqlite3_exec(db,
                       "CREATE INDEX p1 ON piutang(relasi, nota, tanggal);"
                       "CREATE INDEX p2 ON piutang(relasi, tanggal);"
                       "CREATE INDEX p3 ON piutang(nota, form);"
                       "CREATE INDEX p4 ON piutang(kdcb, tt, form);"
                       "CREATE INDEX p6 ON piutang(tanggal);"
                       "CREATE INDEX p7 ON piutang(cecking);"
                       "ANALYZE;",
                       nullptr, nullptr, nullptr),
          db, "index");
    return db;
}

// Copies the named character/date fields of a table into a new SQLite table of the
// same (lower-case) names, raw text.
void copy_table(sqlite3* db, const std::string& file, const std::string& table, const std::vector<std::string>& fields) {
    std::string create = "CREATE TABLE " + table + "(", insert = "INSERT INTO " + table + " VALUES(";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string lower = fields[i];
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        create += (i ? ", " : "") + lower + " TEXT";
        insert += i ? ",?" : "?";
    }
    check(sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr), db, "create copy");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &ins, nullptr), db, "insert copy");
    storage::Workspace w;
    storage::WorkArea& a = w.use(file, "T");
    std::vector<int> f;
    for (const auto& name : fields) f.push_back(a.field(name));
    for (a.go_top(); !a.eof(); a.skip(1)) {
        for (std::size_t i = 0; i < f.size(); ++i) {
            std::string_view v = a.raw(f[i]);
            sqlite3_bind_text(ins, static_cast<int>(i + 1), v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The payment codes' classes (from the open SETUP table), as a SQL user would keep them
// beside the ledger.
void load_paycodes(sqlite3* db) {
    check(sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS paycode(code TEXT PRIMARY KEY, digit TEXT)", nullptr, nullptr,
                       nullptr),
          db, "paycode");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO paycode VALUES(?, ?)", -1, &ins, nullptr);
    for (const auto& [key, value] : data::SETUP_FAMILY(data::kPayCodePrefix)) {
        std::string code = key.substr(1, 2);
        code.resize(2, ' ');
        const std::string digit = value.empty() || value[0] == ' ' ? "7" : value.substr(0, 1);
        sqlite3_bind_text(ins, 1, code.data(), 2, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, digit.data(), 1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
}

// Aging per customer: nine sums in cents.
using Aging = std::map<std::string, std::array<long long, 9>>;

Aging sqlite_aging(sqlite3* db, const std::string& cut) {
    // The invoice's head values come from its earliest row (SQLite takes the bare
    // columns of a MIN() aggregate from that row).
    const char* sql =
        "WITH inv AS ("
        "  SELECT relasi, nota, MIN(tanggal) AS tgl, tipe, sales,"
        "    SUM(CASE WHEN tanggal <= ?1 AND form IN ('PIUT+','PIUT-','PIUT0') THEN debet - kredit ELSE 0 END) AS bal"
        "  FROM piutang GROUP BY relasi, nota),"
        " aged AS ("
        "  SELECT relasi, bal, CASE"
        "    WHEN tipe LIKE 'B%' THEN 0 WHEN tipe LIKE 'C%' THEN 1 WHEN tipe LIKE 'KS%' THEN 2"
        "    ELSE (SELECT CASE WHEN age <= 30 THEN 3 WHEN age <= 60 THEN 4 WHEN age <= 90 THEN 5"
        "                      WHEN age <= 120 THEN 6 ELSE 7 END"
        "          FROM (SELECT CAST(julianday(substr(?1,1,4)||'-'||substr(?1,5,2)||'-'||substr(?1,7,2))"
        "                 - julianday(substr(tgl,1,4)||'-'||substr(tgl,5,2)||'-'||substr(tgl,7,2)) AS INTEGER) AS age))"
        "    END AS col"
        "  FROM inv WHERE bal / 100 <> 0)"
        " SELECT relasi,"
        "  SUM(CASE WHEN col=0 THEN bal ELSE 0 END), SUM(CASE WHEN col=1 THEN bal ELSE 0 END),"
        "  SUM(CASE WHEN col=2 THEN bal ELSE 0 END), SUM(CASE WHEN col=3 THEN bal ELSE 0 END),"
        "  SUM(CASE WHEN col=4 THEN bal ELSE 0 END), SUM(CASE WHEN col=5 THEN bal ELSE 0 END),"
        "  SUM(CASE WHEN col=6 THEN bal ELSE 0 END), SUM(CASE WHEN col=7 THEN bal ELSE 0 END), SUM(bal)"
        " FROM aged GROUP BY relasi HAVING SUM(bal) <> 0 ORDER BY relasi";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare aging");
    sqlite3_bind_text(st, 1, cut.data(), static_cast<int>(cut.size()), SQLITE_TRANSIENT);
    Aging out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto& row = out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))];
        for (int i = 0; i < 9; ++i) row[static_cast<std::size_t>(i)] = sqlite3_column_int64(st, i + 1);
    }
    check(rc, db, "aging");
    sqlite3_finalize(st);
    return out;
}

// Ledger card per customer: opening, period debit, period credit, closing (cents).
using Cards = std::map<std::string, std::array<long long, 4>>;

Cards sqlite_cards(sqlite3* db, const std::string& from, const std::string& to) {
    // A row counts by its kind; a period row of another kind only makes the block appear.
    const char* sql =
        "SELECT relasi,"
        "  SUM(CASE WHEN tanggal < ?1 AND sel THEN debet - kredit ELSE 0 END),"
        "  SUM(CASE WHEN tanggal >= ?1 AND sel THEN debet ELSE 0 END),"
        "  SUM(CASE WHEN tanggal >= ?1 AND sel THEN kredit ELSE 0 END),"
        "  SUM(CASE WHEN sel THEN debet - kredit ELSE 0 END)"
        " FROM (SELECT relasi, tanggal, debet, kredit, form IN ('PIUT+','PIUT-','PIUT0') AS sel FROM piutang"
        "       WHERE tanggal <= ?2)"
        " WHERE sel OR tanggal >= ?1"
        " GROUP BY relasi HAVING MAX(tanggal >= ?1) OR MAX(sel) ORDER BY relasi";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare cards");
    sqlite3_bind_text(st, 1, from.data(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, to.data(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
    Cards out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto& row = out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))];
        for (int i = 0; i < 4; ++i) row[static_cast<std::size_t>(i)] = sqlite3_column_int64(st, i + 1);
    }
    check(rc, db, "cards");
    sqlite3_finalize(st);
    return out;
}

// Receipt lines of a period (PL3): lines, receipts and their sum (cents). By TT date or
// by input date.
struct Receipts {
    long long lines = 0, receipts = 0, sum = 0;
};

Receipts sqlite_receipts(sqlite3* db, const std::string& from, const std::string& to, bool by_input) {
    const std::string sql = std::string("SELECT COUNT(*), COUNT(DISTINCT kdcb || tt), COALESCE(SUM(kredit), 0) FROM piutang"
                                        " WHERE ") +
                            (by_input ? "cecking" : "tanggal") +
                            " BETWEEN ?1 AND ?2 AND kredit <> 0 AND form IN ('PIUT+','PIUT-','PIUT0')";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare receipts");
    sqlite3_bind_text(st, 1, from.data(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, to.data(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
    Receipts r;
    check(sqlite3_step(st), db, "receipts");
    r.lines = sqlite3_column_int64(st, 0);
    r.receipts = sqlite3_column_int64(st, 1);
    r.sum = sqlite3_column_int64(st, 2);
    sqlite3_finalize(st);
    return r;
}

// Cash and giro payments of a period with their age from the invoice's delivery row
// (KPIUMUR): lines, and for the aged ones the amount and amount x days (cents).
struct Kpi {
    long long lines = 0, amount = 0, weight = 0;
};

// The cash and giro payments of a period with the date of their invoice's delivery row
// (its first "PIUT+" row; NULL when none) and their age in days from it.
constexpr const char* kKpiPayments =
    "WITH pay0 AS ("
    "  SELECT p.relasi, p.kredit AS amount, p.tanggal AS paid,"
    "    (SELECT x.tanggal FROM piutang x WHERE x.nota = p.nota AND x.form = 'PIUT+' ORDER BY x.rowid LIMIT 1) AS d"
    "  FROM piutang p WHERE p.tanggal BETWEEN ?1 AND ?2 AND p.form IN ('PIUT-','PIUT0')"
    "    AND substr(p.ktr, 1, 1) IN ('C', 'B')),"
    " pay AS (SELECT *, CAST(julianday(substr(paid,1,4)||'-'||substr(paid,5,2)||'-'||substr(paid,7,2))"
    "    - julianday(substr(d,1,4)||'-'||substr(d,5,2)||'-'||substr(d,7,2)) AS INTEGER) AS age FROM pay0)";

Kpi sqlite_kpi(sqlite3* db, const std::string& from, const std::string& to) {
    const std::string sql = std::string(kKpiPayments) +
                            " SELECT COUNT(*), COALESCE(SUM(CASE WHEN d IS NOT NULL THEN amount END), 0),"
                            "  COALESCE(SUM(CASE WHEN d IS NOT NULL THEN amount * age END), 0) FROM pay";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare kpi");
    sqlite3_bind_text(st, 1, from.data(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, to.data(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
    Kpi k;
    check(sqlite3_step(st), db, "kpi");
    k.lines = sqlite3_column_int64(st, 0);
    k.amount = sqlite3_column_int64(st, 1);
    k.weight = sqlite3_column_int64(st, 2);
    sqlite3_finalize(st);
    return k;
}

// One report family's times: the report with its real page output, the SQLite query,
// and the bare pass over the rows it reads.
struct Family {
    std::string name;
    double ours = 0, sql = 0, bare = 0, peak = 0, floor = 0;
};

struct Run {
    long invoices = 0, rows = 0, customers = 0;
    double pl1 = 0, sql_cards = 0, umur = 0, umrr = 0, sql_aging = 0, scan = 0;
    double pl1_peak = 0, umur_peak = 0, umrr_peak = 0;
    std::vector<Family> families;
    int mismatches = 0;
};

// The output floor of a report: its pages (from the checking run's recording) written
// again through the kernel's own writer (text page files, or the line-buffer engine's
// page tables) to the report work directory and erased as the kernel erases them, so
// that the floor is what the output really costs; a workbook counts as one file of its
// rows' text, written with one write and erased.
double output_floor(const std::string& name, const reports::RecordingSink& s) {
    const bool table = name.find("page tables") != std::string::npos || name.find("line-buffer") != std::string::npos;
    const bool book = name.find("workbook") != std::string::npos;
    if (!book)
        return best_of(runs, [&] {
            std::unique_ptr<reports::Sink> out;
            if (table) out = std::make_unique<reports::TableSink>();
            else out = std::make_unique<reports::TextSink>();
            for (const auto& page : s.recorded()) {
                for (std::size_t i = 0; i < page.lines.size(); ++i) out->line(page.lines[i], page.detek[i]);
                out->page_break();
            }
        });
    std::size_t size = 0;
    for (const auto& page : s.recorded())
        for (const auto& l : page.lines) size += l.size() + 2;
    const std::string path = os::to_local(data::report_dir()) + "/FLOOR1.txt";
    const std::string bytes(size, 'x');
    return best_of(runs, [&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return;
        if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror(path.c_str());
        ::close(fd);
        ::unlink(path.c_str());
    });
}

// A measured report joins the run with the output floor of its pages (from the checking
// run's recording); its line is printed at once (a huge run takes long).
void add(Run& r, Family f, const reports::RecordingSink& s) {
    f.floor = floors ? output_floor(f.name, s) : 0;
    std::printf("  %-40s %8.3f s   SQLite %8.3f s   bare %8.3f s   floor %8.3f s   peak %6.1f MB\n", f.name.c_str(), f.ours,
                f.sql, f.bare, f.floor, f.peak);
    r.families.push_back(f);
}

long long cents(std::string_view s) {
    long long v = 0;
    bool neg = false;
    for (char c : s) {
        if (c == '-') neg = true;
        else if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    }
    return neg ? -v : v;
}

int reported = 0;
void mismatch(Run& r, const std::string& what) {
    ++r.mismatches;
    if (++reported <= 5) std::fprintf(stderr, "differs: %s\n", what.c_str());
}

// How many places a line's columns stand right of where its heading puts them: its
// leading number printed wider than the `places` digits of its picture (a figure past
// its picture is printed whole and the line grows).
std::size_t number_overflow(const std::string& line, std::size_t places) {
    std::size_t at = 0;
    while (at < line.size() && line[at] == ' ') ++at;
    std::size_t end = at;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    return end > at && end > places ? end - places : 0;
}

long long rounded_units(long long c) { return c >= 0 ? (c + 50) / 100 : -((-c + 50) / 100); }

// The figures of a line after `marker`, blank-separated, each in cents whatever its
// picture's decimals (a figure without decimals is whole rupiahs).
std::vector<long long> figures_after(const std::string& line, std::string_view marker) {
    std::vector<long long> out;
    std::size_t at = line.find(marker);
    if (at == std::string::npos) return out;
    at += marker.size();
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        if (end > at) {
            std::string_view tok(line.data() + at, end - at);
            long long v = cents(tok);
            std::size_t dot = tok.find('.');
            int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(tok.size() - dot - 1);
            for (int i = decimals; i < 2; ++i) v *= 10;
            out.push_back(v);
        }
        at = end;
    }
    return out;
}

// One query's single row of integers.
std::vector<long long> sqlite_row(sqlite3* db, const char* sql, const std::vector<std::string>& args) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
    for (std::size_t i = 0; i < args.size(); ++i)
        sqlite3_bind_text(st, static_cast<int>(i + 1), args[i].data(), static_cast<int>(args[i].size()), SQLITE_TRANSIENT);
    std::vector<long long> out;
    check(sqlite3_step(st), db, sql);
    for (int i = 0; i < sqlite3_column_count(st); ++i) out.push_back(sqlite3_column_int64(st, i));
    sqlite3_finalize(st);
    return out;
}

std::string joined(const std::vector<long long>& v) {
    std::string s;
    for (long long x : v) s += std::to_string(x) + " ";
    return s;
}

bool verbose = false;

void compare(Run& r, const std::string& what, const std::vector<long long>& got, const std::vector<long long>& want) {
    if (verbose) std::printf("  %s: %s\n", what.c_str(), joined(got).c_str());
    if (got != want) mismatch(r, what + ": report " + joined(got) + "/ SQLite " + joined(want));
}

bool dated(const std::string& line) {
    return line.size() > 10 && line[2] == '-' && line[5] == '-' && line[0] >= '0' && line[0] <= '9';
}

// The bare pass the ledger reports are measured against: every row's debit summed in
// record order.
double bare_ledger_pass(const char* alias = "PIUTANG") {
    books::LedgerRow l(data::ws().area(alias));
    Decimal sum;
    return best_of(runs, [&] { reports::scan_rows(l, [&](books::LedgerRow& row) { sum += row.debet(); }); });
}

// A report's dated lines counted, then the first `figures` figures of its total line.
std::vector<long long> dated_lines_and_total(const std::vector<std::string>& lines, std::string_view marker,
                                             std::size_t figures) {
    std::vector<long long> got{0};
    std::vector<long long> total;
    for (const auto& line : lines) {
        if (dated(line)) ++got[0];
        else if (line.find(marker) != std::string::npos) total = figures_after(line, marker);
    }
    total.resize(figures);
    got.insert(got.end(), total.begin(), total.end());
    return got;
}


// The receipts of each invoice of a period by class (PL7 and PL7O). A receipt row is
// "cash" when paid in its invoice's month, or when the invoice is older than the period,
// falls due after it and is paid in its last month.
constexpr const char* kPl7Invoices =
    "WITH h AS (SELECT relasi, nota, MIN(tanggal) AS ht, tempo AS hd FROM piutang GROUP BY relasi, nota),"
    " r AS (SELECT p.relasi, p.nota, p.debet, p.kredit, p.tanggal, substr(p.ktr, 1, 1) AS k, h.ht,"
    "   trim(p.tt) <> '' AS rc, substr(h.ht, 1, 6) = substr(p.tanggal, 1, 6) AS sm,"
    "   (substr(h.ht, 1, 6) = substr(p.tanggal, 1, 6)"
    "    OR (h.ht < ?1 AND h.hd > ?2 AND substr(p.tanggal, 1, 6) = substr(?2, 1, 6))) AS tn"
    "  FROM piutang p JOIN h ON h.relasi = p.relasi AND h.nota = p.nota"
    "  WHERE p.tanggal BETWEEN ?1 AND ?2 AND p.form IN ('PIUT+','PIUT-','PIUT0')),"
    " i AS (SELECT relasi,"
    "   SUM(CASE WHEN rc AND NOT tn THEN kredit ELSE 0 END) AS a0,"
    "   SUM(CASE WHEN rc AND NOT tn AND k = 'B' THEN kredit ELSE 0 END) AS a1,"
    "   SUM(CASE WHEN rc AND NOT tn AND k = 'C' THEN kredit ELSE 0 END) AS a2,"
    "   SUM(CASE WHEN rc AND NOT tn AND k = 'R' THEN kredit ELSE 0 END) AS a3,"
    "   SUM(CASE WHEN rc AND NOT tn AND k = 'D' THEN kredit ELSE 0 END) AS a4,"
    "   SUM(CASE WHEN rc AND tn THEN kredit ELSE 0 END) AS a5,"
    "   SUM(CASE WHEN rc AND tn AND k = 'B' THEN kredit ELSE 0 END) AS a6,"
    "   SUM(CASE WHEN rc AND tn AND k = 'C' THEN kredit ELSE 0 END) AS a7,"
    "   SUM(CASE WHEN rc AND tn AND k = 'R' THEN kredit ELSE 0 END) AS a8,"
    "   SUM(CASE WHEN rc AND tn AND k = 'D' THEN kredit ELSE 0 END) AS a9,"
    "   SUM(debet) - SUM(CASE WHEN rc AND sm THEN kredit ELSE 0 END) AS a11,"
    "   substr(MAX(ht), 1, 6) = substr(MAX(CASE WHEN rc THEN tanggal END), 1, 6) AS pc"
    "  FROM r GROUP BY relasi, nota)";
constexpr const char* kPl7Sums =
    " SELECT COALESCE(SUM(a0),0), COALESCE(SUM(a1),0), COALESCE(SUM(a2),0), COALESCE(SUM(a3),0),"
    "  COALESCE(SUM(a4),0), COALESCE(SUM(a5),0), COALESCE(SUM(a6),0), COALESCE(SUM(a7),0), COALESCE(SUM(a8),0),"
    "  COALESCE(SUM(a9),0), COALESCE(SUM(CASE WHEN pc THEN a6 + a7 ELSE 0 END),0), COALESCE(SUM(a11),0)";

// Giro and cash receipts spread over the month the paid invoice fell due (PL7T per
// invoice, PL7I per receipt line): `c` holds per invoice or line the target base, the
// amount received in hundredths of a cent (the weighted shares are exact), the head
// (date, due date, type: its first row), whether it is consignment or return, whether
// it counts as cash; ?1 and ?2 are the period, ?3 to ?6 its months.
constexpr const char* kPl7tInvoices =
    "WITH h AS (SELECT relasi, nota, MIN(tanggal) AS ht, tempo AS hd, tipe AS hp FROM piutang GROUP BY relasi, nota),"
    " i AS (SELECT relasi, nota,"
    "   SUM(CASE WHEN cnt AND tanggal <= ?2 THEN CASE WHEN tanggal < ?1 THEN debet - kredit ELSE debet END"
    "       ELSE 0 END) AS base,"
    "   SUM(CASE WHEN cnt AND tanggal BETWEEN ?1 AND ?2 AND trim(tt) <> '' AND substr(ktr, 1, 1) IN ('B', 'C')"
    "       THEN kredit ELSE 0 END) * 100 AS rec,"
    "   MAX(CASE WHEN cnt AND tanggal BETWEEN ?1 AND ?2 AND trim(tt) <> '' THEN tanggal END) AS rd"
    "  FROM (SELECT *, form IN ('PIUT+','PIUT-','PIUT0') AS cnt FROM piutang) GROUP BY relasi, nota),"
    " c AS (SELECT i.base, i.rec, h.ht, h.hd, h.hp, substr(h.hp, 1, 1) AS t0, substr(h.hd, 1, 6) AS dm,"
    "   (substr(h.hp, 1, 2) = 'KS' OR substr(h.hp, 1, 1) = 'R' OR trim(h.hd) = '') AS kons,"
    "   ((i.rd IS NOT NULL AND substr(i.rd, 1, 6) = substr(h.ht, 1, 6)) OR h.hd > ?2) AS tun"
    "  FROM i JOIN h ON h.relasi = i.relasi AND h.nota = i.nota)";
// The receipt lines of PL7I with the head of their invoice (its first "PIUT+" row).
constexpr const char* kPl7iLines =
    "WITH r AS (SELECT p.kredit * 100 AS rec, p.tanggal AS rd,"
    "   (SELECT x.rowid FROM piutang x WHERE x.nota = p.nota AND x.form = 'PIUT+' ORDER BY x.rowid LIMIT 1) AS hid"
    "  FROM piutang p WHERE p.tanggal BETWEEN ?1 AND ?2 AND p.form IN ('PIUT-','PIUT0') AND trim(p.tt) <> ''"
    "   AND substr(p.ktr, 1, 1) IN ('B', 'C')),"
    " c AS (SELECT 0 AS base, r.rec, h.tanggal AS ht, h.tempo AS hd, h.tipe AS hp, substr(h.tipe, 1, 1) AS t0,"
    "   substr(h.tempo, 1, 6) AS dm, (substr(h.tipe, 1, 1) IN ('K', 'R') OR trim(h.tempo) = '') AS kons,"
    "   (substr(r.rd, 1, 6) = substr(h.tanggal, 1, 6) OR h.tempo > ?2) AS tun"
    "  FROM r JOIN piutang h ON h.rowid = r.hid)";
// The sums of PL7T's and PL7I's total row over `c`: target, received, incentive, cash,
// consignment, the four months with their weighted shares, and older.
constexpr const char* kRealSums =
    ", k AS (SELECT rec,"
    "   CASE WHEN t0 IN ('B', 'C') THEN 0 WHEN trim(hd) = '' OR substr(hp, 1, 2) = 'KS' OR t0 = 'R' THEN base * 35"
    "        WHEN ht < ?1 AND hd <= ?2 THEN base * 100 ELSE 0 END AS target,"
    "   CASE WHEN kons THEN rec ELSE 0 END AS kr,"
    "   CASE WHEN NOT kons AND tun THEN rec ELSE 0 END AS tu,"
    "   CASE WHEN NOT kons AND NOT tun AND dm = ?3 THEN rec ELSE 0 END AS m0,"
    "   CASE WHEN NOT kons AND NOT tun AND dm = ?4 THEN rec ELSE 0 END AS m1,"
    "   CASE WHEN NOT kons AND NOT tun AND dm = ?5 THEN rec ELSE 0 END AS m2,"
    "   CASE WHEN NOT kons AND NOT tun AND dm = ?6 THEN rec ELSE 0 END AS m3,"
    "   CASE WHEN NOT kons AND NOT tun AND dm NOT IN (?3, ?4, ?5, ?6) THEN rec ELSE 0 END AS ol FROM c)"
    " SELECT COALESCE(SUM(target),0), COALESCE(SUM(rec),0),"
    "  COALESCE(SUM(kr + tu + m0 + m1 * 75 / 100 + m2 / 2 + m3 / 4),0), COALESCE(SUM(tu),0), COALESCE(SUM(kr),0),"
    "  COALESCE(SUM(m0),0), COALESCE(SUM(m1),0), COALESCE(SUM(m1 * 75 / 100),0), COALESCE(SUM(m2),0),"
    "  COALESCE(SUM(m2 / 2),0), COALESCE(SUM(m3),0), COALESCE(SUM(m3 / 4),0), COALESCE(SUM(ol),0) FROM k";

// Figures `from` to `to` from cents to the printed unit (100: rupiahs, 100000:
// thousands), rounded half away from zero, as figures_after reads them (a printed whole
// number n as n x 100).
void round_to(std::vector<long long>& v, long long unit, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    for (std::size_t i = from; i < v.size() && i < to; ++i)
        v[i] = (v[i] >= 0 ? (v[i] + unit / 2) / unit : -((-v[i] + unit / 2) / unit)) * 100;
}

// The first `n` figures after `marker` on the last line holding it.
std::vector<long long> last_total(const std::vector<std::string>& lines, std::string_view marker, std::size_t n) {
    std::vector<long long> total;
    for (const auto& line : lines)
        if (line.find(marker) != std::string::npos) total = figures_after(line, marker);
    total.resize(n);
    return total;
}

// The period and its four months (YYYYMM) for kRealSums.
std::vector<std::string> real_args(const std::string& from, const std::string& to, Date end) {
    std::vector<std::string> args{from, to};
    const auto months = reports::receipts::real_months(end);
    for (int i = 0; i < 4; ++i) args.push_back(months[static_cast<std::size_t>(i)].dtos().substr(0, 6));
    return args;
}

// A workbook report as a Case's build: `fill` writes the book, saved in `dir`; when the
// sink records (the checking run), each row of each sheet comes back as a line
// "SHEET|cell|cell|..." with numbers in cents.
std::function<void(reports::Sink&)> workbook_build(const std::string& dir,
                                                   std::function<void(sheet::Workbook&)> fill) {
    return [dir, fill](reports::Sink& s) {
        sheet::Workbook wb(dir, "bench");
        fill(wb);
        if (!wb.save()) {
            std::fprintf(stderr, "workbook: %s\n", wb.message().c_str());
            std::exit(1);
        }
        if (!dynamic_cast<reports::RecordingSink*>(&s)) return;
        sheet::Book book;
        if (!book.open(wb.path())) {
            std::fprintf(stderr, "workbook: %s\n", book.message().c_str());
            std::exit(1);
        }
        for (const std::string& name : book.sheet_names()) {
            sheet::Sheet sh;
            book.read(name, sh);
            for (int r = 1; r <= sh.rows(); ++r) {
                std::string line = name;
                for (int c = 1; c <= sh.cols(); ++c) {
                    const sheet::Cell& cell = sh.cell(r, c);
                    line += '|';
                    line += cell.type == sheet::Cell::Type::Number ? std::to_string(std::llround(cell.number * 100))
                                                                   : cell.text;
                }
                s.line(line);
            }
        }
    };
}

// A line of workbook_build: the sheet's name, then the cells from column 1.
std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (std::size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1)
        cells.push_back(line.substr(at, bar - at));
    cells.push_back(line.substr(at));
    return cells;
}

// The cells of the first row of a sheet (from workbook_build's lines) whose column
// `col` (from 1) holds `text`; empty when none.
std::vector<std::string> sheet_row(const std::vector<std::string>& lines, std::string_view sheet, std::size_t col,
                                   std::string_view text) {
    for (const auto& line : lines) {
        std::vector<std::string> cells = cells_of(line);
        if (cells[0] == sheet && col < cells.size() && cells[col] == text) return cells;
    }
    return {};
}

long long cell_cents(const std::vector<std::string>& cells, std::size_t col) {
    return col < cells.size() ? std::atoll(cells[col].c_str()) : 0;
}

// One report beside SQLite: `build` writes it to a sink (timed to page files, then
// once recorded), `figures` reads the checked figures from the recorded lines; SQLite's
// row of `sql` over `args`, put into printed units by `printed`, must equal them. The
// report's tables are open; they are closed after.
struct Case {
    std::string name, what, sql;
    std::vector<std::string> args;
    std::function<void(reports::Sink&)> build;
    std::function<std::vector<long long>(const std::vector<std::string>&)> figures;
    std::function<void(std::vector<long long>&)> printed = [](std::vector<long long>&) {};
    std::function<double()> bare = [] { return bare_ledger_pass(); };
};

void measure(Run& r, sqlite3* db, const Case& c) {
    Family f{c.name};
    f.ours = measured(f.peak, runs, [&] {
        reports::TextSink s;
        c.build(s);
    });
    std::vector<long long> want;
    f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, c.sql.c_str(), c.args); });
    c.printed(want);
    f.bare = c.bare();
    reports::RecordingSink s;
    c.build(s);
    compare(r, c.what, c.figures(s.all_lines()), want);
    add(r, f, s);
    data::close_all();
}

// The cards' opening lines checked against SQLite's figures, card by card.
template <class Lines>
void check_cards(Run& r, const Lines& lines, const Cards& cards, const std::string& what) {
    std::string code;
    std::size_t blocks = 0;
    for (const auto& line : lines) {
        if (line.rfind("# RELASI : ", 0) == 0) code = line.substr(11, 9);
        if (line.size() == 114 && line.rfind(std::string(29, ' ') + "Saldo Awal  :", 0) == 0) {
            ++blocks;
            auto it = cards.find(code);
            if (it == cards.end()) {
                mismatch(r, what + " not in SQLite: " + code);
                continue;
            }
            for (int i = 0; i < 4; ++i)
                if (cents(line.substr(42 + 18 * static_cast<std::size_t>(i), 18)) != it->second[static_cast<std::size_t>(i)])
                    mismatch(r, what + " of " + code + ": " + line);
        }
    }
    if (blocks != cards.size())
        mismatch(r, what + "s " + std::to_string(blocks) + ", SQLite " + std::to_string(cards.size()));
}

// The giro use and clearing lists (LBG1, LGR) over the register, at every size.
void giro_families(Run& r, sqlite3* db, Date year_from, Date today) {
    const std::string yf = year_from.dtos(), yt = today.dtos();
    // The giros used on the year's receipts (LBG1).
    if (wanted("LBG1")) {
        reports::giro::UseParams p;
        p.period.from = year_from;
        p.period.to = today;
        const std::optional<reports::giro::GiroTables> t = reports::giro::lbg1_open(false);
        if (!t) std::exit(1);
        Family f{"LBG1 giros used on receipts (page files)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::giro::lbg1_text(*t, p, s);
        });
        const char* sql =
            "SELECT COUNT(*), COALESCE(SUM(CAST(ROUND(CAST(trim(kredit) AS REAL) * 100) AS INTEGER)), 0) FROM giro"
            " WHERE form = 'GIRO-' AND tanggal BETWEEN ?1 AND ?2";
        std::vector<long long> want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, sql, {yf, yt}); });
        want.erase(want.begin());  // the rows are not counted on the page
        storage::WorkArea& a = *t->giros;
        const int f_kredit = a.field("KREDIT");
        Decimal sum;
        f.bare = best_of(runs, [&] {
            const int order = a.order();
            a.set_order(0);
            for (a.go_top(); !a.eof(); a.skip(1)) sum += a.num(f_kredit);
            a.set_order(order);
        });
        reports::RecordingSink s;
        reports::giro::lbg1_text(*t, p, s);
        std::vector<long long> got;
        for (const auto& line : s.all_lines())
            if (line.find("** T O T A L **") != std::string::npos) got = figures_after(line, "** T O T A L **");
        compare(r, "LBG1 total", got, want);
        add(r, f, s);
        data::close_all();
    }

    // The giros cleared in the year, and those due in it not cleared by its end (LGR).
    for (bool cleared : {true, false}) {
        if (!wanted("LGR")) break;
        reports::giro::ClearParams p;
        p.cleared = cleared;
        p.period.from = year_from;
        p.period.to = today;
        const std::optional<reports::giro::GiroTables> t = reports::giro::lgr_open();
        if (!t) std::exit(1);
        Family f{cleared ? "LGR cleared giros (page files)" : "LGR uncleared giros (page files)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::giro::lgr_text(*t, p, s);
        });
        const std::string sql =
            std::string("SELECT COUNT(*), COALESCE(SUM(CAST(ROUND(CAST(trim(debet) AS REAL) * 100) AS INTEGER)), 0)"
                        " FROM giro WHERE form = 'GIRO+' AND substr(ket, 1, 7) <> 'VOUCHER'"
                        " AND substr(jurnal, 1, 6) <> 'KOSONG' AND trim(tanggal) <> '' AND ") +
            (cleared ? "tanggal > '20071231' AND tg_jurnal BETWEEN ?1 AND ?2"
                     : "(trim(tg_jurnal) = '' OR tg_jurnal > ?2) AND tanggal BETWEEN ?1 AND ?2");
        std::vector<long long> want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, sql.c_str(), {yf, yt}); });
        storage::WorkArea& a = *t->giros;
        const int f_debet = a.field("DEBET");
        Decimal sum;
        f.bare = best_of(runs, [&] {
            const int order = a.order();
            a.set_order(0);
            for (a.go_top(); !a.eof(); a.skip(1)) sum += a.num(f_debet);
            a.set_order(order);
        });
        reports::RecordingSink s;
        reports::giro::lgr_text(*t, p, s);
        std::vector<long long> got{0};
        std::vector<long long> total;
        for (const auto& line : s.all_lines()) {
            // Numbered lines ("*****" past the number's picture).
            if (line.size() > 40 && (std::isdigit(static_cast<unsigned char>(line[3])) || line[3] == '*') &&
                (line[0] == ' ' || line[0] == '*' || std::isdigit(static_cast<unsigned char>(line[0]))))
                ++got[0];
            else if (line.find("JUMLAH    ") != std::string::npos) total = figures_after(line, "JUMLAH    ");
        }
        total.resize(1);
        got.push_back(total[0]);
        compare(r, cleared ? "LGR cleared giros, amount" : "LGR uncleared giros, amount", got, want);
        add(r, f, s);
        data::close_all();
    }
}

Run run(const std::string& root, long invoices, Date today) {
    Run r;
    // The areas of the reports measured, as their openers give them.
    reports::LedgerTables lt;
    reports::ledger::Pl3Tables p3t;
    reports::due::KpiTables kt;
    reports::due::DueRecapTables dt;
    reports::sales::TurnoverTables tt;
    reports::sales::InsentifTables it;
    reports::receipts::LttTables lttt;
    r.invoices = invoices;
    const std::string dir = bench_data::generated_set(root, invoices, today);
    const std::string data = dir + "/" + datagen::kMasterDir;
    data::reset_state();
    data::reset_workspace();
    data::g().DRVDATA = data + "/";
    data::g().TABLEPATH = data + ";" + dir;

    sqlite3* db = load_sqlite(data);
    copy_table(db, data + "/RELASI.DBF", "relasi", {"RELASI"});
    copy_table(db, data + "/GIRO.DBF", "giro",
               {"FORM", "NOMOR", "KDCB", "TT", "TANGGAL", "DEBET", "KREDIT", "TG_JURNAL", "KET", "JURNAL", "RELASI"});
    copy_table(db, dir + "/SETUP.DBF", "setup", {"SETUP"});
    copy_table(db, data + "/SALES.DBF", "sales", {"SALES"});
    copy_table(db, data + "/OTL_GRP.DBF", "otl_grp", {"KODE"});
    copy_table(db, data + "/OTL_MBR.DBF", "otl_mbr", {"KODE", "MEMBER"});
    if (fs::exists(data + "/TITIPAN.DBF")) copy_table(db, data + "/TITIPAN.DBF", "titipan", {"RELASI", "DEBET", "KREDIT"});
    check(sqlite3_exec(db, "CREATE INDEX s1 ON setup(substr(setup, 1, 10)); CREATE UNIQUE INDEX r1 ON relasi(relasi); CREATE INDEX g1 ON giro(form, nomor, kdcb, tt);"
                       " CREATE INDEX g6 ON giro(form, tanggal); CREATE INDEX g8 ON giro(form, tg_jurnal); ANALYZE;",
                       nullptr, nullptr, nullptr),
          db, "index copies");
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*), COUNT(DISTINCT relasi) FROM piutang", -1, &st, nullptr);
        sqlite3_step(st);
        r.rows = static_cast<long>(sqlite3_column_int64(st, 0));
        r.customers = static_cast<long>(sqlite3_column_int64(st, 1));
        sqlite3_finalize(st);
    }

    // The aging and the quarter's ledger cards (left out when only some families run).
    if (only.empty()) {
        // Aging as of the generator's today.
        reports::due::UmurParams up;
        up.cutoff = today;
        up.lines = 50;
        if (!reports::due::umur_open(lt)) std::exit(1);
        {
            // The bare pass over the ledger in record order, for comparison.
            books::LedgerRow l(data::ws().area("PIUTANG"));
            Decimal sum;
            r.scan = best_of(3, [&] { reports::scan_rows(l, [&](books::LedgerRow& row) { sum += row.debet(); }); });
        }
        r.umur = measured(r.umur_peak, 3, [&] {
            reports::RecordingSink s(false);
            reports::due::umur_text(lt, up, s);
        });
        r.umrr = measured(r.umrr_peak, 3, [&] {
            reports::RecordingSink s(false);
            reports::due::umrr_text(lt, up, s);
        });
        Aging aging;
        r.sql_aging = best_of(3, [&] { aging = sqlite_aging(db, today.dtos()); });
        {
            // The recap's customer lines against SQLite's sums (whole rupiahs as printed).
            reports::RecordingSink s;
            reports::due::umrr_text(lt, up, s);
            std::size_t lines = 0;
            for (const auto& l : s.all_lines()) {
                // Numbered lines: "9999 ", a wider number printed whole (the line grows).
                const std::size_t o = number_overflow(l, 4);
                if (l.size() != 196 + o || !std::isdigit(static_cast<unsigned char>(l[3 + o])) || l[4 + o] != ' ') continue;
                ++lines;
                auto it = aging.find(l.substr(5 + o, 9));
                if (it == aging.end()) {
                    mismatch(r, "recap line not in SQLite: " + l.substr(0, 60));
                    continue;
                }
                std::size_t at = 61 + o;
                for (int i = 0; i < 9; ++i) {
                    std::size_t w = i == 0 ? 14 : i == 8 ? 16 : 15;
                    if (cents(l.substr(at, w)) != rounded_units(it->second[static_cast<std::size_t>(i)]))
                        mismatch(r, "aging column " + std::to_string(i) + ": " + l);
                    at += w;
                }
            }
            if (lines != aging.size())
                mismatch(r, "recap lines " + std::to_string(lines) + ", SQLite " + std::to_string(aging.size()));
        }
        data::close_all();

        // Ledger cards over the last three months.
        reports::ledger::Pl1Params pp;
        pp.period.from = today.add_days(-90);
        pp.period.to = today;
        if (!reports::ledger::pl1_open(lt, false)) std::exit(1);
        r.pl1 = measured(r.pl1_peak, 3, [&] {
            reports::RecordingSink s(false);
            reports::ledger::pl1_text(lt, pp, s);
        });
        Cards cards;
        r.sql_cards = best_of(3, [&] { cards = sqlite_cards(db, pp.period.from.dtos(), pp.period.to.dtos()); });
        {
            reports::RecordingSink s;
            reports::ledger::pl1_text(lt, pp, s);
            check_cards(r, s.all_lines(), cards, "card");
        }
        data::close_all();
    }

    const Date year_from = *Date::from_ymd(today.year(), 1, 1);
    const std::string yf = year_from.dtos(), yt = today.dtos();

    // The ledger cards of all customers over the year, to text pages.
    if (wanted("PL1")) {
        reports::ledger::Pl1Params py;
        py.period.from = year_from;
        py.period.to = today;
        if (!reports::ledger::pl1_open(lt, false)) std::exit(1);
        Family f{"PL1 year, all customers (page files)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::ledger::pl1_text(lt, py, s);
        });
        Cards yc;
        f.sql = best_of(sql_runs, [&] { yc = sqlite_cards(db, yf, yt); });
        f.bare = bare_ledger_pass();
        reports::RecordingSink s;
        reports::ledger::pl1_text(lt, py, s);
        check_cards(r, s.all_lines(), yc, "year card");
        add(r, f, s);
        data::close_all();
    }

    // The receipts journal over the year, by TT date and by input date.
    if (!reports::ledger::pl3_open(p3t)) std::exit(1);
    for (bool by_input : {false, true}) {
        if (!wanted("PL3")) break;
        reports::ledger::Pl3Params p3;
        p3.period.from = year_from;
        p3.period.to = today;
        p3.by_input = by_input;
        Family f{by_input ? "PL3 year by input date (page files)" : "PL3 year by TT date (page files)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::ledger::pl3_text(p3t, p3, s);
        });
        Receipts want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_receipts(db, yf, yt, by_input); });
        books::LedgerRow l(data::ws().area("PIUTANG"));
        long long n = 0;
        f.bare = best_of(runs, [&] {
            reports::scan_rows(l, [&](books::LedgerRow& row) { n += !row.kredit().is_zero(); });
        });
        reports::RecordingSink s;
        reports::ledger::pl3_text(p3t, p3, s);
        Receipts got;
        for (const auto& line : s.all_lines()) {
            // The receipt number ("9999 ") pushes the line right past 9999.
            const std::size_t o = number_overflow(line, 4);
            if (line.find("** sub total TT **") != std::string::npos) ++got.receipts;
            else if (line.size() > 92 + o && line[7 + o] == '-' && line[10 + o] == '-' && line[5 + o] >= '0' &&
                     line[5 + o] <= '9') {
                ++got.lines;
                got.sum += cents(line.substr(73 + o, 19));
            }
        }
        if (got.lines != want.lines || got.receipts != want.receipts || got.sum != want.sum)
            mismatch(r, std::string(by_input ? "PL3 by input" : "PL3") + ": lines " + std::to_string(got.lines) + "/" +
                            std::to_string(want.lines) + ", receipts " + std::to_string(got.receipts) + "/" +
                            std::to_string(want.receipts) + ", sum " + std::to_string(got.sum) + "/" +
                            std::to_string(want.sum));
        add(r, f, s);
    }
    data::close_all();

    // What is still owed at the year's end, one line per open invoice.
    if (wanted("PL12")) {
        reports::due::Pl12Params p;
        p.date = today;
        if (!reports::due::pl12_open(lt)) std::exit(1);
        Family f{"PL12 open invoices (page files)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::due::pl12_text(lt, p, s);
        });
        const char* sql =
            "WITH inv AS (SELECT SUM(debet) AS d,"
            "  SUM(CASE WHEN substr(ktr, 1, 1) <> 'R' THEN kredit ELSE 0 END) AS b,"
            "  SUM(CASE WHEN substr(ktr, 1, 1) = 'R' THEN kredit ELSE 0 END) AS r, SUM(debet - kredit) AS s"
            "  FROM piutang WHERE tanggal <= ?1 AND form IN ('PIUT+','PIUT-','PIUT0') GROUP BY relasi, nota)"
            " SELECT COUNT(*), COALESCE(SUM(d), 0), COALESCE(SUM(b), 0), COALESCE(SUM(r), 0), COALESCE(SUM(s), 0)"
            " FROM inv WHERE s / 100 <> 0";
        std::vector<long long> want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, sql, {yt}); });
        f.bare = bare_ledger_pass();
        reports::RecordingSink s;
        reports::due::pl12_text(lt, p, s);
        const std::vector<long long> got = dated_lines_and_total(s.all_lines(), "** T O T A L **", 4);
        compare(r, "PL12 invoices, debit, paid, returned, balance", got, want);
        add(r, f, s);
        data::close_all();
    }

    // Reports writing their pages straight from an index walk over the year: the debit
    // rows by date (PL2), the receipts per customer (LTT), the balances per invoice
    // (PL121) and the giros received by date (LBG2). Their figures are checked by their
    // own tests; SQLite here only counts the rows they read.
    struct Streamed {
        const char* name;
        std::function<bool()> open;
        std::function<void(reports::Sink&)> build;
        const char* sql;
        const char* alias;
    };
    reports::ledger::Pl2Params pl2;
    pl2.period.from = year_from;
    pl2.period.to = today;
    reports::receipts::LttParams ltt;
    ltt.period.from = year_from;
    ltt.period.to = today;
    reports::due::Pl121Params pl121;
    pl121.date = today;
    reports::giro::ReceiptParams lbg2;
    lbg2.period.from = year_from;
    lbg2.period.to = today;
    lbg2.printed = "";
    std::optional<reports::giro::GiroTables> lbg2t;
    const Streamed streamed[] = {
        {"PL2 year debit rows by date (page files)", [&] { return reports::ledger::pl2_open(lt); },
         [&](reports::Sink& s) { reports::ledger::pl2_text(lt, pl2, s); },
         "SELECT COUNT(*) FROM piutang WHERE tanggal BETWEEN ?1 AND ?2 AND debet <> 0", "PIUTANG"},
        {"LTT year receipts per customer (page files)", [&] { return reports::receipts::ltt_open(lttt); },
         [&](reports::Sink& s) { reports::receipts::ltt_text(lttt, ltt, s); },
         "SELECT COUNT(*) FROM piutang WHERE tanggal BETWEEN ?1 AND ?2 AND kredit <> 0", "PIUTANG"},
        {"PL121 invoice balances (page files)", [&] { return reports::due::pl121_open(lt); },
         [&](reports::Sink& s) { reports::due::pl121_text(lt, pl121, s); },
         "SELECT COUNT(*) FROM piutang WHERE tanggal <= ?2 AND ?1 <> ''", "PIUTANG"},
        {"LBG2 giros received by date (page files)",
         [&] { return (lbg2t = reports::giro::lbg2_open(false)).has_value(); },
         [&](reports::Sink& s) { reports::giro::lbg2_text(*lbg2t, lbg2, s); },
         "SELECT COUNT(*) FROM giro WHERE tanggal BETWEEN ?1 AND ?2", "GIRO"},
    };
    for (const Streamed& c : streamed) {
        if (!wanted(c.name)) continue;
        if (!c.open()) std::exit(1);
        Family f{c.name};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            c.build(s);
        });
        f.sql = best_of(sql_runs, [&] { sqlite_row(db, c.sql, {yf, yt}); });
        storage::WorkArea& a = data::ws().area(c.alias);
        const int f_tanggal = a.field("TANGGAL");
        std::size_t seen = 0;
        f.bare = best_of(runs, [&] {
            const int order = a.order();
            a.set_order(0);
            for (a.go_top(); !a.eof(); a.skip(1)) seen += a.raw(f_tanggal).size();
            a.set_order(order);
        });
        reports::RecordingSink s;
        c.build(s);
        if (s.pages() == 0) mismatch(r, std::string(c.name) + ": no page");
        add(r, f, s);
        data::close_all();
    }

    // The due-class recap per customer (MNK) as of the year's end.
    if (wanted("MNK")) {
        reports::due::DueRecapParams p;
        p.d1 = p.d2 = p.d3 = today;
        if (!reports::due::due_recap_open(dt, reports::due::DueRecap::MNK)) std::exit(1);
        Family f{"MNK due recap (page files)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::due::due_recap_text(dt, reports::due::DueRecap::MNK, p, s);
        });
        // Dates are YYYYMMDD text; the class of an invoice comes from its first row's
        // date and due date. Printed columns: cash due last year, due last year, cash due
        // to date, due to date, not yet due.
        const char* sql =
            "WITH inv AS (SELECT relasi, MIN(tanggal) AS tgl, tempo,"
            "   SUM(CASE WHEN form IN ('PIUT+','PIUT-','PIUT0') AND tanggal <= ?1 THEN debet ELSE 0 END)"
            "   - SUM(CASE WHEN form IN ('PIUT+','PIUT-','PIUT0') AND tanggal <= ?3 THEN kredit ELSE 0 END) AS b"
            "  FROM piutang GROUP BY relasi, nota),"
            " t AS (SELECT relasi, b, tgl, tempo, CAST("
            "   julianday(substr(tempo,1,4)||'-'||substr(tempo,5,2)||'-'||substr(tempo,7,2))"
            "   - julianday(substr(tgl,1,4)||'-'||substr(tgl,5,2)||'-'||substr(tgl,7,2)) AS INTEGER) AS term FROM inv),"
            " c AS (SELECT relasi, b, CASE"
            "   WHEN substr(tempo,1,4) < substr(?2,1,4) THEN CASE WHEN term < 15 THEN 0 ELSE 1 END"
            "   WHEN substr(tgl,1,6) = substr(?1,1,6) AND term >= 30 AND tempo <= ?2 THEN 3"
            "   WHEN tgl < ?1 AND substr(tgl,1,6) <> substr(?1,1,6) AND tempo <= ?2 THEN CASE WHEN term >= 30 THEN 3 ELSE 2 END"
            "   ELSE 4 END AS col FROM t),"
            " cu AS (SELECT relasi, SUM(CASE WHEN col=0 THEN b ELSE 0 END) AS c0, SUM(CASE WHEN col=1 THEN b ELSE 0 END) AS c1,"
            "   SUM(CASE WHEN col=2 THEN b ELSE 0 END) AS c2, SUM(CASE WHEN col=3 THEN b ELSE 0 END) AS c3,"
            "   SUM(CASE WHEN col=4 THEN b ELSE 0 END) AS c4, SUM(b) AS tot"
            "  FROM c WHERE NOT (col = 4 AND b < 0) GROUP BY relasi)"
            " SELECT COUNT(*), COALESCE(SUM(c0),0), COALESCE(SUM(c1),0), COALESCE(SUM(c2),0), COALESCE(SUM(c3),0),"
            "  COALESCE(SUM(c4),0), COALESCE(SUM(tot),0) FROM cu WHERE tot / 100 <> 0";
        std::vector<long long> want;
        const std::string d = today.dtos();
        f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, sql, {d, d, d}); });
        for (std::size_t i = 1; i < want.size(); ++i) want[i] = rounded_units(want[i]) * 100;  // printed in rupiahs
        f.bare = bare_ledger_pass();
        reports::RecordingSink s;
        reports::due::due_recap_text(dt, reports::due::DueRecap::MNK, p, s);
        std::vector<long long> got{0};
        std::vector<long long> total;
        const auto lines = s.all_lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (line.rfind("pl13", 0) == 0) {
                if (i + 1 < lines.size()) total = figures_after(lines[i + 1], "");
                ++i;
            } else if (line.size() == 136 && line[0] != ' ' && line[0] != '-' && line[0] != '=' && line.back() >= '0' &&
                       line.back() <= '9') {
                ++got[0];
            }
        }
        total.resize(6);
        got.insert(got.end(), total.begin(), total.end());
        compare(r, "MNK customers, due classes, total", got, want);
        add(r, f, s);
        data::close_all();
    }

    // The year's movements per customer (PL5).
    if (wanted("PL5")) {
        reports::ledger::Pl5Params p;
        p.period.from = year_from;
        p.period.to = today;
        if (!reports::ledger::pl5_open(lt)) std::exit(1);
        Family f{"PL5 movements recap (page files)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::ledger::pl5_text(lt, p, s);
        });
        const char* sql =
            "WITH cu AS (SELECT relasi,"
            "   SUM(CASE WHEN NOT bad AND tanggal < ?1 THEN debet - kredit ELSE 0 END) AS o,"
            "   SUM(CASE WHEN NOT bad AND tanggal >= ?1 THEN debet ELSE 0 END) AS sa,"
            "   SUM(CASE WHEN NOT bad AND tanggal >= ?1 THEN kredit ELSE 0 END) AS pa,"
            "   SUM(CASE WHEN NOT bad THEN debet - kredit ELSE 0 END) AS cl,"
            "   SUM(CASE WHEN bad THEN debet - kredit ELSE 0 END) AS bd"
            "  FROM (SELECT relasi, tanggal, debet, kredit, substr(tipe, 1, 1) = 'B' AS bad FROM piutang"
            "        WHERE tanggal <= ?2 AND form IN ('PIUT+','PIUT-','PIUT0'))"
            "  GROUP BY relasi)"
            " SELECT COUNT(*), COALESCE(SUM(o),0), COALESCE(SUM(sa),0), COALESCE(SUM(pa),0), COALESCE(SUM(cl),0),"
            "  COALESCE(SUM(bd),0) FROM cu WHERE o <> 0 OR sa <> 0 OR pa <> 0 OR cl <> 0 OR bd <> 0";
        std::vector<long long> want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, sql, {yf, yt}); });
        for (std::size_t i = 1; i < want.size(); ++i) want[i] = rounded_units(want[i]) * 100;  // printed in rupiahs
        f.bare = bare_ledger_pass();
        reports::RecordingSink s;
        reports::ledger::pl5_text(lt, p, s);
        std::vector<long long> got{0};
        std::vector<long long> total;
        for (const auto& line : s.all_lines()) {
            if (line.find("** T O T A L **") != std::string::npos) total = figures_after(line, "** T O T A L **");
            else if (!line.empty() && line[0] != ' ' && line.rfind("pl5", 0) != 0 && line.rfind("REKAP", 0) != 0 &&
                     line.back() >= '0' && line.back() <= '9')
                ++got[0];
        }
        total.resize(5);
        got.insert(got.end(), total.begin(), total.end());
        compare(r, "PL5 customers, opening, sales, payments, closing, bad debts", got, want);
        add(r, f, s);
        data::close_all();
    }

    // The payment-age list over the year, to the line-buffer engine's page tables.
    if (wanted("KPIUMUR")) {
        reports::due::KpiParams pk;
        pk.period.from = year_from;
        pk.period.to = today;
        if (!reports::due::kpi_open(kt, false)) std::exit(1);
        Family f{"KPIUMUR year (page tables)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TableSink s;
            reports::due::kpiumur_lines(kt, pk, s);
        });
        Kpi want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_kpi(db, yf, yt); });
        books::LedgerRow l(data::ws().area("PIUTK"));
        long long n = 0;
        f.bare = best_of(runs, [&] { reports::scan_rows(l, [&](books::LedgerRow& row) { n += !row.kredit().is_zero(); }); });
        reports::RecordingSink s;
        reports::due::kpiumur_lines(kt, pk, s);
        Kpi got;
        for (const auto& line : s.all_lines()) {
            // The line number ("9999 ") pushes the line right past 9999.
            const std::size_t o = number_overflow(line, 4);
            if (line.size() < 138 + o || line[88 + o] != '-' || line[91 + o] != '-') continue;
            ++got.lines;
            if (line[75 + o] == ' ') continue;  // no delivery row: no age
            got.amount += cents(line.substr(96 + o, 18));
            got.weight += cents(line.substr(119 + o, 19));
        }
        if (got.lines != want.lines || got.amount != want.amount || got.weight != want.weight)
            mismatch(r, "KPIUMUR: lines " + std::to_string(got.lines) + "/" + std::to_string(want.lines) + ", amount " +
                            std::to_string(got.amount) + "/" + std::to_string(want.amount) + ", weight " +
                            std::to_string(got.weight) + "/" + std::to_string(want.weight));
        add(r, f, s);
        data::close_all();
    }
    // The payment-age recap per customer, salesman, group and branch (RKPIUMUR): the
    // customers, and the TOTAL rows' amounts and weights (rupiah-days) of the customer,
    // salesman and branch sheets.
    if (wanted("RKPIUMUR")) {
        reports::due::KpiParams p;
        p.period.from = year_from;
        p.period.to = today;
        if (!reports::due::kpi_open(kt, true)) std::exit(1);
        measure(r, db,
                {.name = "RKPIUMUR payment-age recap (workbook)",
                 .what = "RKPIUMUR customers, amount and weight per sheet",
                 .sql = std::string(kKpiPayments) +
                        ", a AS (SELECT relasi, amount, amount * age AS w FROM pay WHERE d IS NOT NULL)"
                        " SELECT COUNT(DISTINCT relasi), COALESCE(SUM(amount),0), COALESCE(SUM(w),0),"
                        "  COALESCE(SUM(amount),0), COALESCE(SUM(w),0), COALESCE(SUM(amount),0), COALESCE(SUM(w),0) FROM a",
                 .args = {yf, yt},
                 .build = workbook_build(dir, [&](sheet::Workbook& wb) { reports::due::rkpiumur_book(kt, p, wb); }),
                 .figures =
                     [](const auto& lines) {
                         std::vector<long long> got{0};
                         for (const auto& line : lines)
                             got[0] += line.rfind("RELASI|", 0) == 0 && std::isdigit(static_cast<unsigned char>(line[7]));
                         for (const char* sheet : {"RELASI", "SALES", "CABANG"}) {
                             const auto total = sheet_row(lines, sheet, 3, "TOTAL");
                             got.push_back(cell_cents(total, 4));
                             got.push_back(rounded_units(cell_cents(total, 5)) * 100);
                         }
                         return got;
                     },
                 .printed =
                     [](std::vector<long long>& v) {
                         for (std::size_t i = 2; i < v.size(); i += 2) v[i] = rounded_units(v[i]) * 100;
                     },
                 .bare = [] { return bare_ledger_pass("PIUTK"); }});
    }

    // The customers with a ledger movement in the last month, with their balances
    // (RLAKTIF): how many, and the sum of the balances.
    if (wanted("RLAKTIF")) {
        const Date from = today.add_days(-30);
        if (!reports::sales::rlaktif_open(lt)) std::exit(1);
        measure(r, db,
                {.name = "RLAKTIF active customers (workbook)",
                 .what = "RLAKTIF customers, balances",
                 .sql = "WITH m AS (SELECT relasi, SUM(debet - kredit) AS saldo, MAX(tanggal) AS last FROM piutang"
                        "  WHERE form IN ('PIUT+','PIUT-','PIUT0') GROUP BY relasi)"
                        " SELECT COUNT(*), COALESCE(SUM(saldo),0) FROM m WHERE trim(last) <> '' AND last >= ?1"
                        "  AND trim(relasi) <> '' AND rtrim(relasi) IN (SELECT rtrim(relasi) FROM relasi)",
                 .args = {from.dtos()},
                 .build = workbook_build(dir, [&](sheet::Workbook& wb) { reports::sales::rlaktif_sheet(lt, from, wb); }),
                 .figures =
                     [](const auto& lines) {
                         std::vector<long long> got{0, 0};
                         for (const auto& line : lines) {
                             const auto cells = cells_of(line);
                             if (cells.size() <= 19 || cells[1] == "RELASI" || cells[19].empty()) continue;
                             ++got[0];
                             got[1] += std::atoll(cells[19].c_str());
                         }
                         return got;
                     }});
    }

    giro_families(r, db, year_from, today);

    // The settlement recap of the year per customer, credits by payment class.
    if (wanted("PL14")) {
        reports::receipts::Pl14Params p;
        p.period.from = year_from;
        p.period.to = today;
        if (!reports::receipts::pl14_open(lt)) std::exit(1);
        load_paycodes(db);
        Family f{"PL14 settlement recap (line-buffer pages)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TableSink s;
            reports::receipts::pl14_text(lt, p, s);
        });
        const char* sql =
            "WITH c AS (SELECT relasi,"
            "  SUM(CASE WHEN tanggal < ?1 THEN debet - kredit ELSE 0 END) AS o,"
            "  SUM(CASE WHEN tanggal >= ?1 THEN debet ELSE 0 END) AS sa,"
            "  SUM(CASE WHEN tanggal >= ?1 AND col = '3' THEN kredit ELSE 0 END) AS re,"
            "  SUM(CASE WHEN tanggal >= ?1 AND col = '4' THEN kredit ELSE 0 END) AS po,"
            "  SUM(CASE WHEN tanggal >= ?1 AND col = '5' THEN kredit ELSE 0 END) AS bi,"
            "  SUM(CASE WHEN tanggal >= ?1 AND col = '6' THEN kredit ELSE 0 END) AS pp,"
            "  SUM(CASE WHEN tanggal >= ?1 AND col NOT IN ('1','2','3','4','5','6') THEN kredit ELSE 0 END) AS fs,"
            "  SUM(CASE WHEN tanggal >= ?1 AND col = '1' THEN kredit ELSE 0 END) AS bg,"
            "  SUM(CASE WHEN tanggal >= ?1 AND col = '2' THEN kredit ELSE 0 END) AS ca,"
            "  SUM(debet - kredit) AS cl"
            "  FROM (SELECT p.relasi, p.tanggal, p.debet, p.kredit, COALESCE(k.digit, '7') AS col"
            "        FROM piutang p LEFT JOIN paycode k ON k.code = substr(p.ktr, 1, 2)"
            "        WHERE p.tanggal <= ?2 AND p.form IN ('PIUT+','PIUT-','PIUT0'))"
            "  GROUP BY relasi)"
            " SELECT COALESCE(SUM(o <> 0 OR sa <> 0 OR re <> 0 OR po <> 0 OR bi <> 0 OR pp <> 0 OR fs <> 0 OR bg <> 0"
            "  OR ca <> 0), 0), COALESCE(SUM(o), 0), COALESCE(SUM(sa), 0), COALESCE(SUM(re), 0), COALESCE(SUM(po), 0),"
            "  COALESCE(SUM(bi), 0), COALESCE(SUM(pp), 0), COALESCE(SUM(fs), 0), COALESCE(SUM(bg), 0),"
            "  COALESCE(SUM(ca), 0), COALESCE(SUM(cl), 0) FROM c";
        std::vector<long long> want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, sql, {yf, yt}); });
        f.bare = bare_ledger_pass();
        reports::RecordingSink s;
        reports::receipts::pl14_text(lt, p, s);
        std::vector<long long> got{0};
        std::vector<long long> total;
        for (const auto& line : s.all_lines()) {
            const std::size_t o = number_overflow(line, 4);  // "9999" then ". "
            if (line.size() > 6 + o && line[4 + o] == '.' && line[5 + o] == ' ' && line[3 + o] != 'O') ++got[0];
            else if (line.find("** T O T A L **") != std::string::npos) total = figures_after(line, "** T O T A L **");
        }
        total.resize(10);
        got.insert(got.end(), total.begin(), total.end());
        compare(r, "PL14 customers, opening, sales, credits by class, closing", got, want);
        add(r, f, s);
        data::close_all();
    }

    // The year's receipts by type of receivable (PL7): credit and cash receipts by
    // class, cash sales and what the period sold not yet paid.
    if (wanted("PL7")) {
        reports::receipts::Pl7Params p;
        p.period.from = year_from;
        p.period.to = today;
        if (!reports::receipts::pl7_open(lt, false, false)) std::exit(1);
        Family f{"PL7 receipts by type (page files)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::receipts::pl7_text(lt, p, s);
        });
        const std::string sql = std::string(kPl7Invoices) + kPl7Sums + " FROM i";
        std::vector<long long> want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, sql.c_str(), {yf, yt}); });
        for (long long& v : want) v = rounded_units(v) * 100;  // printed in rupiahs
        f.bare = bare_ledger_pass();
        reports::RecordingSink s;
        reports::receipts::pl7_text(lt, p, s);
        std::vector<long long> got;
        for (const auto& line : s.all_lines())
            if (line.rfind("pl7 ", 0) == 0) got = figures_after(line, "pl7");
        compare(r, "PL7 credit and cash receipts by class, cash sales, not yet paid", got, want);
        add(r, f, s);
        data::close_all();
    }

    // The year's giro and cash receipts per salesman spread over the month the invoice
    // fell due, with the target and the weighted incentive (PL7T): the total row.
    if (wanted("PL7T")) {
        reports::receipts::RealParams p;
        p.period.from = year_from;
        p.period.to = today;
        if (!reports::receipts::pl7t_open(lt)) std::exit(1);
        Family f{"PL7T realisation per salesman"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::receipts::pl7t_text(lt, p, s);
        });
        const std::string sql = std::string(kPl7tInvoices) + kRealSums;
        const std::vector<std::string> args = real_args(yf, yt, today);
        std::vector<long long> want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, sql.c_str(), args); });
        for (long long& v : want) v = (v >= 0 ? (v + 5000) / 10000 : -((-v + 5000) / 10000)) * 100;  // rupiahs
        f.bare = bare_ledger_pass();
        reports::RecordingSink s;
        reports::receipts::pl7t_text(lt, p, s);
        std::vector<long long> got;
        for (const auto& line : s.all_lines())
            if (line.find("** J U M L A H **") != std::string::npos) got = figures_after(line, "** J U M L A H **");
        compare(r, "PL7T target, received, incentive, cash, consignment, by due month", got, want);
        add(r, f, s);
        data::close_all();
    }

    // Reward and penalty of the year's giro and cash payments by their lateness.
    if (wanted("PENALTY")) {
        reports::ledger::PenaltyParams p;
        p.period.from = year_from;
        p.period.to = today;
        if (!reports::ledger::penalty_open(lt)) std::exit(1);
        Family f{"PENALTY year (page files)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::ledger::penalty_text(lt, p, s);
        });
        // A payment row counts after a delivery row of its invoice in the period; its
        // date is the received giro's, else the row's own giro date; days from the
        // invoice's due date (its first row's).
        const char* sql =
            "WITH r AS (SELECT p.relasi, p.nota, p.form, p.debet, p.kredit, substr(p.ktr, 1, 1) AS k, p.giro, p.nomor,"
            "   SUM(CASE WHEN p.form = 'PIUT+' THEN p.debet ELSE 0 END) OVER (PARTITION BY p.relasi, p.nota"
            "     ORDER BY p.tanggal, p.rowid ROWS UNBOUNDED PRECEDING) AS inv"
            "  FROM piutang p WHERE p.tanggal BETWEEN ?1 AND ?2 AND p.relasi IN (SELECT relasi FROM relasi)),"
            " d AS (SELECT r.form, r.debet, r.kredit, r.k, r.inv,"
            "   (SELECT x.tempo FROM piutang x WHERE x.relasi = r.relasi AND x.nota = r.nota"
            "    ORDER BY x.tanggal, x.rowid LIMIT 1) AS hd,"
            "   CASE WHEN trim(r.nomor) <> '' AND EXISTS (SELECT 1 FROM giro g WHERE g.form = 'GIRO+' AND g.nomor = r.nomor)"
            "     THEN (SELECT g.tanggal FROM giro g WHERE g.form = 'GIRO+' AND g.nomor = r.nomor"
            "           ORDER BY g.kdcb, g.tt, g.rowid LIMIT 1)"
            "     ELSE r.giro END AS paid"
            "  FROM r),"
            " e AS (SELECT form, debet, kredit, k, inv, CASE WHEN trim(paid) <> '' AND trim(hd) <> '' THEN CAST("
            "   julianday(substr(paid,1,4)||'-'||substr(paid,5,2)||'-'||substr(paid,7,2))"
            "   - julianday(substr(hd,1,4)||'-'||substr(hd,5,2)||'-'||substr(hd,7,2)) AS INTEGER) ELSE 0 END AS days FROM d)"
            " SELECT COALESCE(SUM(CASE WHEN form = 'PIUT+' THEN debet ELSE 0 END), 0),"
            "  COALESCE(SUM(CASE WHEN form <> 'PIUT+' AND inv <> 0 AND k IN ('B','C') THEN kredit ELSE 0 END), 0),"
            "  COALESCE(SUM(CASE WHEN form <> 'PIUT+' AND inv <> 0 AND k IN ('B','C') AND days > 0 THEN kredit * days"
            "   ELSE 0 END), 0),"
            "  COALESCE(SUM(CASE WHEN form <> 'PIUT+' AND inv <> 0 AND k IN ('B','C') AND days <= 0 THEN kredit"
            "   ELSE 0 END), 0)"
            " FROM e";
        std::vector<long long> want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, sql, {yf, yt}); });
        auto div_round = [](long long v, long long d) { return v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d); };
        // Penalty: 2% a month of 30 days; reward: half a percent (cents, then rupiahs).
        want = {rounded_units(want[0]) * 100, rounded_units(want[1]) * 100,
                rounded_units(div_round(want[2], 1500)) * 100, rounded_units(div_round(want[3], 200)) * 100};
        f.bare = bare_ledger_pass();
        reports::RecordingSink s;
        reports::ledger::penalty_text(lt, p, s);
        std::vector<long long> got;
        for (const auto& line : s.all_lines())
            if (line.find("** T O T A L **") != std::string::npos) got = figures_after(line, "** T O T A L **");
        compare(r, "PENALTY debit, giro and cash paid, penalty, reward", got, want);
        add(r, f, s);
        data::close_all();
    }

    // The year's sales set against their payments, deductions and returns (HP3B).
    if (wanted("HP3B")) {
        reports::sales::Hp3bParams p;
        p.period.from = year_from;
        p.period.to = p.cutoff = today;
        if (!reports::sales::hp3b_open(lt)) std::exit(1);
        Family f{"HP3B sales and payments (page files)"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::sales::hp3b_text(lt, p, s);
        });
        // Kinds whose FORM and five blanks begin a SETUP key are left out; credits count
        // from the invoice's date on; an invoice of the period with a due date is listed
        // when it has a debit.
        const char* sql =
            "WITH i AS (SELECT relasi, nota, MIN(tanggal) AS ht, tempo AS hd FROM piutang GROUP BY relasi, nota),"
            " r AS (SELECT p.relasi, p.nota, p.debet, p.kredit, p.tanggal, substr(p.ktr, 1, 1) AS k FROM piutang p"
            "  WHERE p.tanggal BETWEEN ?1 AND ?2"
            "   AND NOT EXISTS (SELECT 1 FROM setup s WHERE substr(s.setup, 1, 10) = p.form || '     ')),"
            " s AS (SELECT SUM(r.debet) AS s0,"
            "   SUM(CASE WHEN r.tanggal >= i.ht AND k IN ('B', 'C') THEN r.kredit ELSE 0 END) AS s1,"
            "   SUM(CASE WHEN r.tanggal >= i.ht AND k = 'D' THEN r.kredit ELSE 0 END) AS s2,"
            "   SUM(CASE WHEN r.tanggal >= i.ht AND k = 'R' THEN r.kredit ELSE 0 END) AS s3,"
            "   SUM(CASE WHEN r.tanggal >= i.ht THEN r.debet - r.kredit ELSE 0 END) AS s4"
            "  FROM r JOIN i ON i.relasi = r.relasi AND i.nota = r.nota"
            "  WHERE i.ht BETWEEN ?1 AND ?2 AND trim(i.hd) <> '' GROUP BY r.relasi, r.nota HAVING SUM(r.debet) <> 0)"
            " SELECT COUNT(*), COALESCE(SUM(s0),0), COALESCE(SUM(s1),0), COALESCE(SUM(s2),0), COALESCE(SUM(s3),0),"
            "  COALESCE(SUM(s4),0) FROM s";
        std::vector<long long> want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, sql, {yf, yt}); });
        f.bare = bare_ledger_pass();
        reports::RecordingSink s;
        reports::sales::hp3b_text(lt, p, s);
        const std::vector<long long> got = dated_lines_and_total(s.all_lines(), "** T O T A L **", 5);
        compare(r, "HP3B invoices, sales, paid, deducted, returned, balance", got, want);
        add(r, f, s);
        data::close_all();
    }

    // The year's net turnover per salesman from the ledger (OSZCAB, no branch sets, the
    // "DP" deductions as PPN).
    if (wanted("OSZCAB")) {
        reports::sales::OszcabParams p;
        p.period.from = year_from;
        p.period.to = today;
        p.tax_option = false;
        if (!reports::open_areas({{&tt.salesmen, "Sales", {"Sales"}},
                                  {nullptr, "Setup", {"Setup"}},
                                  {nullptr, "General", {"General"}}}) ||
            !(tt.ledger = reports::open_ledger(books::PIUTANG6)))
            std::exit(1);
        Family f{"OSZCAB net turnover per salesman"};
        f.ours = measured(f.peak, runs, [&] {
            reports::TextSink s;
            reports::sales::oszcab_text(p, *reports::sales::oszcab_rows(tt, p), s);
        });
        const char* sql =
            "WITH d AS (SELECT rtrim(sales) AS sales, CASE WHEN form = 'PIUT+' THEN debet ELSE 0 END AS br,"
            "   CASE WHEN form IN ('PIUT-', 'PIUT0') AND trim(tt) <> '' THEN substr(ktr, 1, 2) END AS code, kredit"
            "  FROM piutang WHERE tanggal BETWEEN ?1 AND ?2),"
            " s AS (SELECT SUM(br) AS br,"
            "   SUM(CASE WHEN code = 'DB' THEN kredit ELSE 0 END) AS d0, SUM(CASE WHEN code = 'DE' THEN kredit ELSE 0 END) AS d1,"
            "   SUM(CASE WHEN code = 'DF' THEN kredit ELSE 0 END) AS d2, SUM(CASE WHEN code = 'DG' THEN kredit ELSE 0 END) AS d3,"
            "   SUM(CASE WHEN code = 'DH' THEN kredit ELSE 0 END) AS d4, SUM(CASE WHEN code = 'DK' THEN kredit ELSE 0 END) AS d5,"
            "   SUM(CASE WHEN code = 'DR' THEN kredit ELSE 0 END) AS d6, SUM(CASE WHEN code = 'DU' THEN kredit ELSE 0 END) AS d7,"
            "   SUM(CASE WHEN code = 'DV' THEN kredit ELSE 0 END) AS d8, SUM(CASE WHEN code = 'DC' THEN kredit ELSE 0 END) AS d9,"
            "   SUM(CASE WHEN code = 'DT' THEN kredit ELSE 0 END) AS d10, SUM(CASE WHEN code = 'DP' THEN kredit ELSE 0 END) AS pp,"
            "   SUM(CASE WHEN code IN ('DB','DE','DF','DG','DH','DK','DR','DU','DV','DC','DT','DP') THEN kredit ELSE 0 END)"
            "     AS pot"
            "  FROM d GROUP BY sales)"
            " SELECT COALESCE(SUM(br),0), COALESCE(SUM(d0),0), COALESCE(SUM(d1),0), COALESCE(SUM(d2),0),"
            "  COALESCE(SUM(d3),0), COALESCE(SUM(d4),0), COALESCE(SUM(d5),0), COALESCE(SUM(d6),0), COALESCE(SUM(d7),0),"
            "  COALESCE(SUM(d8),0), COALESCE(SUM(d9),0), COALESCE(SUM(d10),0), COALESCE(SUM(pp),0), COALESCE(SUM(pot),0),"
            "  COALESCE(SUM(br - pot),0) FROM s WHERE br - pot <> 0";
        std::vector<long long> want;
        f.sql = best_of(sql_runs, [&] { want = sqlite_row(db, sql, {yf, yt}); });
        for (long long& v : want) v = (v >= 0 ? (v + 50000) / 100000 : -((-v + 50000) / 100000)) * 100;  // thousands
        f.bare = bare_ledger_pass();
        reports::RecordingSink s;
        reports::sales::oszcab_text(p, *reports::sales::oszcab_rows(tt, p), s);
        std::vector<long long> got, all;
        for (const auto& line : s.all_lines())
            if (line.find("** JUMLAH **") != std::string::npos) all = figures_after(line, "** JUMLAH **");
        all.resize(18);
        got.push_back(all[1]);
        got.insert(got.end(), all.begin() + 3, all.begin() + 17);
        compare(r, "OSZCAB gross, deductions by class, PPN, deductions, net (thousands)", got, want);
        add(r, f, s);
        data::close_all();
    }

    // The year's receipts per salesman of the invoice (PL7O): the sums of PL7, and the
    // customers with credit and with cash receipts.
    if (wanted("PL7O")) {
        reports::receipts::Pl7Params p;
        p.period.from = year_from;
        p.period.to = today;
        if (!reports::receipts::pl7_open(lt, true, false)) std::exit(1);
        measure(r, db,
                {.name = "PL7O receipts per salesman (page files)",
                 .what = "PL7O receipts by class, cash sales, not yet paid, customers with credit and cash receipts",
                 .sql = std::string(kPl7Invoices) + kPl7Sums +
                        ", COUNT(DISTINCT CASE WHEN a0 <> 0 THEN relasi END),"
                        " COUNT(DISTINCT CASE WHEN a5 <> 0 THEN relasi END) FROM i",
                 .args = {yf, yt},
                 .build = [&](reports::Sink& s) { reports::receipts::pl7o_text(lt, p, s); },
                 .figures = [](const auto& lines) { return last_total(lines, "* J U M L A H *", 14); },
                 .printed =
                     [](std::vector<long long>& v) {
                         round_to(v, 100, 0, 12);
                         round_to(v, 1, 12);  // counts
                     }});
    }

    // The year's giro and cash receipt lines per salesman spread over the month their
    // invoice fell due (PL7I): the total row without the target.
    if (wanted("PL7I")) {
        reports::receipts::RealParams p;
        p.period.from = year_from;
        p.period.to = today;
        if (!reports::receipts::pl7i_open(lt)) std::exit(1);
        measure(r, db,
                {.name = "PL7I realisation per receipt line",
                 .what = "PL7I received, incentive, cash, consignment, by due month",
                 .sql = std::string(kPl7iLines) + kRealSums,
                 .args = real_args(yf, yt, today),
                 .build = [&](reports::Sink& s) { reports::receipts::pl7i_text(lt, p, s); },
                 .figures = [](const auto& lines) { return last_total(lines, "** J U M L A H **", 12); },
                 .printed =
                     [](std::vector<long long>& v) {
                         v.erase(v.begin());  // no target
                         round_to(v, 10000);  // from hundredths of a cent
                     },
                 .bare = [] { return bare_ledger_pass("target"); }});
    }

    // The incentive base per salesman of the own branch over half a year (NRDPIO, sales
    // tables read too): the ledger's figures, costs and the "DO" amount, the money
    // collected by class and the returns by kind.
    if (wanted("NRDPIO")) {
        reports::sales::InsentifParams p;
        p.period.from = *Date::from_ymd(today.year(), 7, 1);  // the older invoices collected in another class
        p.period.to = today;
        const std::string half = p.period.from.dtos();
        if (!reports::sales::insentif_open(it, "")) std::exit(1);
        load_paycodes(db);
        // The invoice's class from its date (its last "PIUT+" row's, else its first
        // row's) and due date; the "DO" amount is its last "DO" row's of the period.
        const char* sql =
            "WITH h AS (SELECT relasi, nota, MIN(tanggal) AS ht, tempo AS hd, sales AS hs FROM piutang"
            "  GROUP BY relasi, nota),"
            " lp AS (SELECT relasi, nota, MAX(tanggal) AS lp FROM piutang WHERE form = 'PIUT+' GROUP BY relasi, nota),"
            " r AS (SELECT p.relasi, p.nota, p.kredit, substr(p.ktr, 1, 2) AS code, k.digit FROM piutang p"
            "  LEFT JOIN paycode k ON k.code = substr(p.ktr, 1, 2)"
            "  WHERE p.form IN ('PIUT+','PIUT-','PIUT0') AND p.tanggal BETWEEN ?1 AND ?2),"
            " i AS (SELECT relasi, nota,"
            "   SUM(CASE WHEN substr(code, 1, 1) = 'D' AND code NOT IN ('DP', 'DO') AND digit IS NOT NULL"
            "       AND digit <> '4' THEN kredit ELSE 0 END) AS costs,"
            "   MAX(code = 'DO') AS has_do,"
            "   SUM(CASE WHEN code IN ('BS', 'BL', 'BT') OR substr(code, 1, 1) = 'C' THEN kredit ELSE 0 END) AS money,"
            "   SUM(CASE WHEN code = 'RA' THEN kredit ELSE 0 END) AS r0, SUM(CASE WHEN code = 'RC' THEN kredit ELSE 0 END) AS r1,"
            "   SUM(CASE WHEN code = 'RK' THEN kredit ELSE 0 END) AS r2, SUM(CASE WHEN code = 'RP' THEN kredit ELSE 0 END) AS r3,"
            "   SUM(CASE WHEN code = 'RT' THEN kredit ELSE 0 END) AS r4"
            "  FROM r GROUP BY relasi, nota),"
            " c AS (SELECT i.*, CASE WHEN NOT has_do THEN 0 ELSE (SELECT x.kredit FROM piutang x"
            "     WHERE x.relasi = i.relasi AND x.nota = i.nota AND substr(x.ktr, 1, 2) = 'DO'"
            "     AND x.form IN ('PIUT+','PIUT-','PIUT0') AND x.tanggal BETWEEN ?1 AND ?2"
            "     ORDER BY x.tanggal DESC, x.rowid DESC LIMIT 1) END AS dobb,"
            "   CASE WHEN COALESCE(lp.lp, h.ht) >= ?1 THEN 2 WHEN trim(h.hd) = '' OR h.hd <= ?2 THEN 1 ELSE 3 END AS cls"
            "  FROM i JOIN h ON h.relasi = i.relasi AND h.nota = i.nota"
            "  LEFT JOIN lp ON lp.relasi = i.relasi AND lp.nota = i.nota"
            "  WHERE h.hs IN (SELECT sales FROM sales))"
            " SELECT COALESCE(SUM(costs),0), COALESCE(SUM(dobb),0), COALESCE(SUM(CASE WHEN cls = 1 THEN money END),0),"
            "  COALESCE(SUM(CASE WHEN cls = 2 THEN money END),0), COALESCE(SUM(CASE WHEN cls = 3 THEN money END),0),"
            "  COALESCE(SUM(r0),0), COALESCE(SUM(r1),0), COALESCE(SUM(r2),0), COALESCE(SUM(r3),0), COALESCE(SUM(r4),0)"
            " FROM c";
        measure(r, db,
                {.name = "NRDPIO incentive base (page files)",
                 .what = "NRDPIO costs, DO amount, money collected by class, returns by kind",
                 .sql = sql,
                 .args = {half, yt},
                 .build =
                     [&](reports::Sink& s) {
                         std::vector<reports::sales::InsentifRow> rows = reports::sales::insentif_build(it, p);
                         reports::sales::insentif_derive(rows);
                         reports::sales::insentif_text(p, rows, s);
                     },
                 .figures =
                     [](const auto& lines) {
                         std::vector<std::vector<long long>> totals;  // the five tables' total rows
                         for (const auto& line : lines)
                             if (line.find("-= JUMLAH =-") != std::string::npos)
                                 totals.push_back(figures_after(line, "-= JUMLAH =-"));
                         totals.resize(5);
                         for (auto& t : totals) t.resize(6);
                         return std::vector<long long>{totals[2][2], totals[2][3], totals[3][0], totals[3][1],
                                                       totals[3][2], totals[4][0], totals[4][1], totals[4][2],
                                                       totals[4][3], totals[4][4]};
                     },
                 .printed = [](std::vector<long long>& v) { round_to(v, 100); }});
    }

    // The last month's movements per salesman of the invoice (RHP3S): opening, sales,
    // receipts and closing, outright and consignment, and the doubtful balance. (A year's
    // sales of 200,000 invoices, 2,024,402,116,000.00, pass the picture's eleven digits.)
    if (wanted("RHP3S")) {
        reports::sales::SalesRecapParams p;
        p.period.from = *Date::from_ymd(today.year(), today.month(), 1);
        p.period.to = today;
        lt = reports::LedgerTables{};
        if (!reports::open_areas({{&lt.customers, "Relasi", {"Relasi"}},
                                  {nullptr, "Setup", {"Setup"}},
                                  {&lt.salesmen, "Sales", {"Sales"}}}) ||
            !(lt.ledger = reports::open_ledger(books::PIUTANG1)))
            std::exit(1);
        // A row is consignment by its own type or its invoice's missing due date; doubtful
        // by its own type. A salesman is listed with an opening or outright sales.
        const char* sql =
            "WITH h AS (SELECT relasi, nota, MIN(tanggal) AS ht, tempo AS hd, sales AS hs FROM piutang"
            "  GROUP BY relasi, nota),"
            " r AS (SELECT rtrim(h.hs) AS s, p.debet AS d, p.kredit AS k, p.tanggal AS t,"
            "   substr(p.tipe, 1, 1) = 'B' AS bad, (substr(p.tipe, 1, 2) = 'KS' OR trim(h.hd) = '') AS ks"
            "  FROM piutang p JOIN h ON h.relasi = p.relasi AND h.nota = p.nota"
            "  WHERE p.form IN ('PIUT+','PIUT-','PIUT0') AND rtrim(h.hs) IN (SELECT rtrim(sales) FROM sales)),"
            " s AS (SELECT s,"
            "   SUM(CASE WHEN NOT bad AND NOT ks AND (trim(t) = '' OR t < ?1) THEN d - k ELSE 0 END) AS o0,"
            "   SUM(CASE WHEN NOT bad AND ks AND (trim(t) = '' OR t < ?1) THEN d - k ELSE 0 END) AS o1,"
            "   SUM(CASE WHEN NOT bad AND NOT ks AND t BETWEEN ?1 AND ?2 THEN d ELSE 0 END) AS s0,"
            "   SUM(CASE WHEN NOT bad AND ks AND t BETWEEN ?1 AND ?2 THEN d ELSE 0 END) AS s1,"
            "   SUM(CASE WHEN NOT bad AND NOT ks AND t BETWEEN ?1 AND ?2 THEN k ELSE 0 END) AS k0,"
            "   SUM(CASE WHEN NOT bad AND ks AND t BETWEEN ?1 AND ?2 THEN k ELSE 0 END) AS k1,"
            "   SUM(CASE WHEN NOT bad AND NOT ks AND (trim(t) = '' OR t <= ?2) THEN d - k ELSE 0 END) AS c0,"
            "   SUM(CASE WHEN NOT bad AND ks AND (trim(t) = '' OR t <= ?2) THEN d - k ELSE 0 END) AS c1,"
            "   SUM(CASE WHEN bad THEN d - k ELSE 0 END) AS b"
            "  FROM r GROUP BY s HAVING o0 + o1 + s0 <> 0)"
            " SELECT COALESCE(SUM(o0),0), COALESCE(SUM(o1),0), COALESCE(SUM(o0 + o1),0), COALESCE(SUM(s0),0),"
            "  COALESCE(SUM(s1),0), COALESCE(SUM(s0 + s1),0), COALESCE(SUM(k0),0), COALESCE(SUM(k1),0),"
            "  COALESCE(SUM(k0 + k1),0), COALESCE(SUM(c0),0), COALESCE(SUM(c1),0), COALESCE(SUM(c0 + c1),0),"
            "  COALESCE(SUM(b),0) FROM s";
        measure(r, db,
                {.name = "RHP3S movements per salesman (page files)",
                 .what = "RHP3S opening, sales, receipts, closing (outright, consignment, sum), doubtful",
                 .sql = sql,
                 .args = {p.period.from.dtos(), yt},
                 .build = [&](reports::Sink& s) { reports::sales::rhp3s_text(p, reports::sales::rhp3s_rows(lt, p), s); },
                 .figures =
                     [](const auto& lines) {
                         // A figure of 12 digits is printed whole past its picture's eleven,
                         // the picture's leading blank kept: read blank-separated, not by
                         // column.
                         return last_total(lines, "** T O T A L **", 13);
                     }});
    }

    // The monthly receivable recap per customer and outlet group as of the year's end
    // (RBLN): the total row.
    if (wanted("RBLN")) {
        reports::due::RblnParams p;
        p.date = today;
        lt = reports::LedgerTables{};
        if (!reports::open_areas({{&lt.customers, "Relasi", {"Relasi"}},
                                  {nullptr, "Setup", {"Setup"}},
                                  {nullptr, "General", {"General"}},
                                  {&lt.groups, "otl_grp", {"otl_grp"}},
                                  {&lt.members, "otl_mbr", {"otl_mbr", "otl_mbr2"}}}) ||
            !(lt.ledger = reports::open_ledger(books::PIUTANG1)))
            std::exit(1);
        // ?1 the month's first day, ?2 its last, ?3 the date. Invoices of the ordinary
        // kinds with a due date count; a customer once (in a listed group or in none),
        // when its whole rupiahs of due, this month's due and receipts are not zero.
        const char* sql =
            "WITH h AS (SELECT relasi, nota, MIN(tanggal) AS ht, tempo AS hd, tipe AS hp FROM piutang"
            "  GROUP BY relasi, nota),"
            " i AS (SELECT p.relasi, h.hd,"
            "   SUM(CASE WHEN trim(p.tanggal) = '' OR p.tanggal < ?1 THEN p.debet - p.kredit ELSE 0 END) AS o,"
            "   SUM(CASE WHEN p.tanggal BETWEEN ?1 AND ?3 THEN p.kredit ELSE 0 END) AS g,"
            "   SUM(CASE WHEN p.tanggal BETWEEN ?1 AND ?3 AND trim(h.ht) <> '' AND h.ht < ?1 AND h.hd <= ?2"
            "       THEN p.kredit ELSE 0 END) AS e"
            "  FROM piutang p JOIN h ON h.relasi = p.relasi AND h.nota = p.nota"
            "  WHERE p.form IN ('PIUT+','PIUT-','PIUT0') AND substr(h.hp, 1, 1) NOT IN ('B', 'C', 'R')"
            "   AND trim(h.hd) <> '' GROUP BY p.relasi, p.nota),"
            " c AS (SELECT relasi, SUM(CASE WHEN hd < ?1 THEN o ELSE 0 END) AS a,"
            "   SUM(CASE WHEN hd BETWEEN ?1 AND ?2 THEN o ELSE 0 END) AS b, SUM(e) AS e, SUM(g) - SUM(e) AS f, SUM(g) AS g"
            "  FROM i GROUP BY relasi)"
            " SELECT COALESCE(SUM(a),0), COALESCE(SUM(b),0), COALESCE(SUM(a + b),0), COALESCE(SUM(a + b - e),0),"
            "  COALESCE(SUM(e),0), COALESCE(SUM(f),0), COALESCE(SUM(g),0) FROM c"
            " WHERE (a + b + e + f) / 100 <> 0 AND (rtrim(relasi) NOT IN (SELECT rtrim(member) FROM otl_mbr)"
            "  OR rtrim(relasi) IN (SELECT rtrim(m.member) FROM otl_mbr m JOIN otl_grp g ON rtrim(g.kode) = rtrim(m.kode)))";
        const Date m0 = *Date::from_ymd(today.year(), today.month(), 1);
        const Date m1 = *Date::from_ymd(today.year(), today.month(), storage::days_in_month(today.year(), today.month()));
        measure(r, db,
                {.name = "RBLN monthly recap per customer and group (page files)",
                 .what = "RBLN due to last month, this month, to date, shortfall, receipts",
                 .sql = sql,
                 .args = {m0.dtos(), m1.dtos(), yt},
                 .build = [&](reports::Sink& s) { reports::due::rbln_text(lt, p, s); },
                 .figures =
                     [](const auto& lines) {
                         auto v = lines.empty() ? std::vector<long long>{} : figures_after(lines.back(), "");
                         v.resize(7);
                         return v;
                     },
                 .printed = [](std::vector<long long>& v) { round_to(v, 100); }});
    }

    // The receivable recap per customer in thousands by type family and due date, less
    // deposits (PL4), as of the year's end.
    if (wanted("PL4")) {
        reports::ledger::Pl4Params p;
        p.sales_cut = p.due_cut = p.pay_cut = today;
        if (!reports::ledger::pl4_open(lt)) std::exit(1);
        // The invoice's head is its first row; the eleven buckets: last year, due and not
        // due (cash below 15 days' term), then the type families.
        const char* sql =
            "WITH inv AS (SELECT relasi, MIN(tanggal) AS tgl, tipe, tempo,"
            "   SUM(CASE WHEN form IN ('PIUT+','PIUT-','PIUT0') AND tanggal <= ?1 THEN debet - kredit ELSE 0 END) AS b"
            "  FROM piutang GROUP BY relasi, nota),"
            " c AS (SELECT relasi, b, CASE"
            "   WHEN substr(tipe,1,1) = 'J' THEN 10 WHEN substr(tipe,1,1) = 'B' THEN 11"
            "   WHEN substr(tipe,1,1) = 'C' THEN 12 WHEN substr(tipe,1,1) = 'R' THEN 7"
            "   WHEN substr(tipe,1,1) = 'T' THEN 6 WHEN substr(tipe,1,2) = 'KS' OR trim(tempo) = '' THEN 8"
            "   ELSE (SELECT CASE WHEN substr(tempo,1,4) < substr(?1,1,4) THEN CASE WHEN term < 15 THEN 0 ELSE 1 END"
            "                     WHEN tempo <= ?1 THEN CASE WHEN term < 15 THEN 2 ELSE 3 END ELSE 4 END"
            "         FROM (SELECT CAST(julianday(substr(tempo,1,4)||'-'||substr(tempo,5,2)||'-'||substr(tempo,7,2))"
            "           - julianday(substr(tgl,1,4)||'-'||substr(tgl,5,2)||'-'||substr(tgl,7,2)) AS INTEGER) AS term))"
            "   END AS col FROM inv WHERE tgl <= ?1),"
            " cu AS (SELECT relasi, SUM(CASE WHEN col=0 THEN b ELSE 0 END) AS c0, SUM(CASE WHEN col=1 THEN b ELSE 0 END) AS c1,"
            "   SUM(CASE WHEN col=2 THEN b ELSE 0 END) AS c2, SUM(CASE WHEN col=3 THEN b ELSE 0 END) AS c3,"
            "   SUM(CASE WHEN col=4 THEN b ELSE 0 END) AS c4, SUM(CASE WHEN col=6 THEN b ELSE 0 END) AS c6,"
            "   SUM(CASE WHEN col=7 THEN b ELSE 0 END) AS c7, SUM(CASE WHEN col=8 THEN b ELSE 0 END) AS c8,"
            "   SUM(CASE WHEN col=10 THEN b ELSE 0 END) AS c10, SUM(CASE WHEN col=11 THEN b ELSE 0 END) AS c11,"
            "   SUM(CASE WHEN col=12 THEN b ELSE 0 END) AS c12, SUM(b) AS e"
            "  FROM c GROUP BY relasi HAVING SUM(b) / 100000 <> 0),"
            " d AS (SELECT cu.*, COALESCE((SELECT SUM(CAST(ROUND(CAST(trim(t.kredit) AS REAL) * 100) AS INTEGER)"
            "   - CAST(ROUND(CAST(trim(t.debet) AS REAL) * 100) AS INTEGER)) FROM titipan t"
            "   WHERE rtrim(t.relasi) = rtrim(cu.relasi)), 0) AS dep FROM cu)"
            " SELECT COALESCE(SUM(c0),0), COALESCE(SUM(c1),0), COALESCE(SUM(c2),0), COALESCE(SUM(c3),0),"
            "  COALESCE(SUM(c4),0), COALESCE(SUM(c0 + c1 + c2 + c3 + c4),0), COALESCE(SUM(c6),0), COALESCE(SUM(c7),0),"
            "  COALESCE(SUM(c8),0), COALESCE(SUM(e - dep),0), COALESCE(SUM(c10),0), COALESCE(SUM(c11),0),"
            "  COALESCE(SUM(c12),0), COALESCE(SUM(dep),0) FROM d";
        measure(r, db,
                {.name = "PL4 receivable recap (page files)",
                 .what = "PL4 due classes, total, tab, returnable, consignment, balance, families, deposits (thousands)",
                 .sql = sql,
                 .args = {yt},
                 .build = [&](reports::Sink& s) { reports::ledger::pl4_text(lt, p, s); },
                 .figures = [](const auto& lines) { return last_total(lines, "** T O T A L **", 14); },
                 .printed = [](std::vector<long long>& v) { round_to(v, 100000); }});
    }

    sqlite3_close(db);
    return r;
}

void print(const Run& r) {
    std::printf("\n%ld invoices, %ld ledger rows, %ld customers (peak: resident memory a build takes, MB)\n", r.invoices,
                r.rows, r.customers);
    std::printf("  PL1  (ledger cards, all customers) %8.3f s   SQLite %8.3f s   report/SQLite %.2f   peak %6.1f\n", r.pl1,
                r.sql_cards, r.pl1 / r.sql_cards, r.pl1_peak);
    std::printf("  UMUR (aging detail)                %8.3f s   SQLite %8.3f s   report/SQLite %.2f   peak %6.1f\n", r.umur,
                r.sql_aging, r.umur / r.sql_aging, r.umur_peak);
    std::printf("  UMRR (aging recap)                 %8.3f s   SQLite %8.3f s   report/SQLite %.2f   peak %6.1f\n", r.umrr,
                r.sql_aging, r.umrr / r.sql_aging, r.umrr_peak);
    std::printf("  bare pass over the ledger rows     %8.3f s\n", r.scan);
    for (const Family& f : r.families)
        std::printf("  %-40s %8.3f s   SQLite %8.3f s   bare %8.3f s   floor %8.3f s   report/SQLite %.2f   report/bare %.2f"
                    "   report/(bare+floor) %.2f   peak %6.1f\n",
                    f.name.c_str(), f.ours, f.sql, f.bare, f.floor, f.ours / f.sql, f.ours / f.bare,
                    f.ours / (f.bare + f.floor), f.peak);
    std::printf("  figures differing from SQLite: %d\n", r.mismatches);
    // The reports furthest above their bare pass and output floor.
    std::vector<const Family*> v;
    for (const Family& f : r.families) v.push_back(&f);
    std::sort(v.begin(), v.end(), [](const Family* a, const Family* b) {
        return a->ours / (a->bare + a->floor) > b->ours / (b->bare + b->floor);
    });
    std::printf("  highest report/(bare pass + output floor):\n");
    for (std::size_t i = 0; i < v.size() && i < 10; ++i)
        std::printf("    %2zu. %-40s %.2f\n", i + 1, v[i]->name.c_str(), v[i]->ours / (v[i]->bare + v[i]->floor));
}

// Each report's time and peak of `to` over `from` (families matched by name).
void growth(const Run& from, const Run& to) {
    const double rows = static_cast<double>(to.rows) / static_cast<double>(from.rows);
    std::printf("\n%ld -> %ld invoices: rows %.1fx, bare pass %.1fx (goal: time at most %.1fx)\n", from.invoices,
                to.invoices, rows, to.scan / from.scan, rows * 1.1);
    // Beside each report the growth of its own bare pass, measured alike.
    const auto line = [](const std::string& name, double t0, double t1, double b0, double b1, double p0, double p1) {
        std::printf("  %-40s time %5.1fx   bare %5.1fx   peak %6.1f -> %6.1f MB\n", name.c_str(), t1 / t0, b1 / b0, p0,
                    p1);
    };
    if (from.pl1 > 0 && to.pl1 > 0) {  // left out of a run of only some families
        line("PL1 (quarter)", from.pl1, to.pl1, from.scan, to.scan, from.pl1_peak, to.pl1_peak);
        line("UMUR", from.umur, to.umur, from.scan, to.scan, from.umur_peak, to.umur_peak);
        line("UMRR", from.umrr, to.umrr, from.scan, to.scan, from.umrr_peak, to.umrr_peak);
    }
    for (const Family& a : from.families)
        for (const Family& b : to.families)
            if (a.name == b.name) line(a.name, a.ours, b.ours, a.bare, b.bare, a.peak, b.peak);
}

}  // namespace

int main(int argc, char** argv) {
    long small = 50000, large = 500000, huge = 0;
    std::string root = (fs::temp_directory_path() / "piutang_report_bench").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--small") small = std::atol(argv[i + 1]);
        else if (a == "--large") large = std::atol(argv[i + 1]);
        else if (a == "--huge") huge = std::atol(argv[i + 1]);
        else if (a == "--dir") root = argv[i + 1];
        else if (a == "--verbose") verbose = std::string(argv[i + 1]) == "1";
        else if (a == "--floor") floors = std::string(argv[i + 1]) != "0";
        else if (a == "--only")
            for (std::string_view rest = argv[i + 1]; !rest.empty();) {
                const std::size_t comma = std::min(rest.find(','), rest.size());
                if (comma > 0) only.emplace_back(rest.substr(0, comma));
                rest.remove_prefix(std::min(comma + 1, rest.size()));
            }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    cool_caches();  // its buffer taken before any report's memory is measured
    fs::create_directories(root);
    screen::VirtualScreen vs;  // the reports show their progress on row 24
    const Date today = *Date::from_ymd(2024, 12, 31);
    // A size of 0 is left out.
    Run s, l;
    if (small > 0) print(s = run(root, small, today));
    if (large > 0) print(l = run(root, large, today));
    if (small > 0 && large > 0) growth(s, l);
    int mismatches = s.mismatches + l.mismatches;
    if (huge > 0) {
        Run h = run(root, huge, today);
        print(h);
        if (large > 0) growth(l, h);
        mismatches += h.mismatches;
    }
    return mismatches == 0 ? 0 : 1;
}
