/*
 * Connects to the bank server's MySQL database and reads and marks bank lines for giro entry.
 * Connection settings live in one process-wide BankServer, which starts from the build-time macros
 * and can be replaced or reset. BankDb::connect opens the connection. query and execute prepare
 * one statement each, binding integer or text parameters and converting text between CP437 and
 * UTF-8 in both directions. A failure stores the server's message in error_ and shows it. claim
 * opens a server transaction that the caller must end with commit or rollback. SqlResultSource
 * lets a query result be browsed, and pick_bank_line uses it to return the chosen line's urutan.
 */
#include "giro/girosql.h"

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/cp437.h"
#include "screen/alert.h"
#include "screen/screen.h"
#include "shell/gc.h"

#ifndef PIUTANG_BANK_HOST
// The connection macros take these values only when the build does not define them. A port of 0
// and an empty socket leave the client library's own defaults in place.
#define PIUTANG_BANK_HOST "localhost"
#endif
#ifndef PIUTANG_BANK_PORT
#define PIUTANG_BANK_PORT 0
#endif
#ifndef PIUTANG_BANK_SOCKET
#define PIUTANG_BANK_SOCKET ""
#endif
#ifndef PIUTANG_BANK_USER
#define PIUTANG_BANK_USER "ptg"
#endif
#ifndef PIUTANG_BANK_PASSWORD
#define PIUTANG_BANK_PASSWORD "ptg123"
#endif

namespace giro {

namespace {

BankServer builtin_server() {
    BankServer s;
    s.host = PIUTANG_BANK_HOST;
    s.port = static_cast<unsigned>(PIUTANG_BANK_PORT);
    s.socket = PIUTANG_BANK_SOCKET;
    s.user = PIUTANG_BANK_USER;
    s.password = PIUTANG_BANK_PASSWORD;
    return s;
}

// The static is built on first use. set_bank_server and reset_bank_server assign to this same
// object, so a reference from bank_server() sees later changes.
BankServer& server_settings() {
    static BankServer s = builtin_server();
    return s;
}

// The alert takes ";" as a line break: a server text keeps its own.
std::string alert_text(std::string s) {
    // For example, a server message "a;b" is shown as "a,b" on one line.
    std::replace(s.begin(), s.end(), ';', ',');
    return s;
}

// The four placeholders are the account, the day, the day again and the account again, in the
// order open_credits_params builds them. The eighth column (index 7) is urutan, which
// pick_bank_line reads.
constexpr const char* kOpenCredits =
    "SELECT a.akun,a.tanggal,a.kredit,a.descrip1,a.bank,a.norek,a.nomor_gr,a.urutan,a.tanggal_pakai "
    "FROM t_bank a LEFT JOIN m_rekening r ON a.bank=r.bank AND a.norek=r.norek "
    "WHERE (a.akun=? AND a.tanggal=? AND a.kredit<>0 AND a.nomor_gr IS NULL AND a.no_jurnal IS NULL) "
    "OR (a.pakai='Y' AND a.no_jurnal_pakai IS NULL AND a.tanggal_pakai=? AND r.akun_tampungan=?) "
    "ORDER BY a.kredit, a.urutan";

// The column positions here are the indexes read_line reads, from akun at 0 to kode at 11.
constexpr const char* kReadLine =
    "SELECT a.akun,a.tanggal,a.kredit,a.descrip1,a.bank,a.norek,a.nomor_gr,a.tampungan,a.pakai,"
    "a.tanggal_pakai,a.urutan,b.kode FROM t_bank a LEFT JOIN m_rekening b ON a.akun=b.akun WHERE a.urutan=?";

// The IS NULL conditions make the update match nothing once the line is marked, so an affected-row
// count other than 1 is how claim detects a line already taken.
constexpr const char* kMarkHolding =
    "UPDATE t_bank SET no_jurnal_pakai=? WHERE urutan=? AND pakai='Y' AND no_jurnal_pakai IS NULL";
constexpr const char* kMarkOrdinary =
    "UPDATE t_bank SET nomor_gr=? WHERE urutan=? AND nomor_gr IS NULL AND no_jurnal IS NULL";

// "yyyy-mm-dd" as the server gives a date.
storage::Date parse_sql_date(const std::optional<std::string>& v) {
    if (!v || v->size() < 10) return {};
    int y = 0, m = 0, d = 0;
    if (std::sscanf(v->c_str(), "%d-%d-%d", &y, &m, &d) != 3) return {};
    return storage::Date::from_ymd(y, m, d).value_or(storage::Date{});
}

// A prepared statement, closed when it goes.
struct Stmt {
    // mysql_stmt_init can return null, so the destructor closes only a real handle. Copying is
    // deleted so the handle is closed once.
    MYSQL_STMT* st = nullptr;
    explicit Stmt(MYSQL* m) : st(mysql_stmt_init(m)) {}
    ~Stmt() {
        if (st) mysql_stmt_close(st);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};

}  // namespace

const BankServer& bank_server() { return server_settings(); }
void set_bank_server(BankServer s) { server_settings() = std::move(s); }
void reset_bank_server() { server_settings() = builtin_server(); }

// An empty date gives the fixed fallback text. Any other date gives zero-padded year-month-day
// with dashes.
std::string sql_date(storage::Date d) {
    if (d.empty()) return "1900/01/01";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return buf;
}

std::string open_credits_sql() { return kOpenCredits; }

std::vector<SqlParam> open_credits_params(std::string_view account, storage::Date day) {
    const std::string date = sql_date(day);
    return {SqlParam::str(std::string(account)), SqlParam::str(date), SqlParam::str(date),
            SqlParam::str(std::string(account))};
}

// Owns the connection handle. BankDb's defaulted destructor is defined after Impl is complete, so
// destroying a BankDb closes the connection.
struct BankDb::Impl {
    MYSQL* m = nullptr;
    ~Impl() {
        if (m) mysql_close(m);
    }
};

BankDb::BankDb() : impl_(std::make_unique<Impl>()) {}
BankDb::~BankDb() = default;

// Any failure in init, connect or database selection shows kServerError and returns nullptr, and
// the partly built BankDb then closes its handle. The connect timeout is 5 seconds, and the
// utf8mb4 character set is why text is converted to and from CP437.
std::unique_ptr<BankDb> BankDb::connect() {
    const BankServer& s = bank_server();
    std::unique_ptr<BankDb> db(new BankDb());
    db->impl_->m = mysql_init(nullptr);
    MYSQL* m = db->impl_->m;
    bool ok = m != nullptr;
    if (ok) {
        unsigned int timeout = 5;
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        ok = mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), nullptr, s.port,
                                s.socket.empty() ? nullptr : s.socket.c_str(), 0) != nullptr;
    }
    if (ok) ok = mysql_select_db(m, s.database.c_str()) == 0;
    if (!ok) {
        screen::alert(kServerError);
        return nullptr;
    }
    return db;
}

void BankDb::fail(bool show) {
    // The server may leave its message empty, so "?" keeps error_ non-empty for callers that test
    // it.
    if (error_.empty()) error_ = "?";
    if (show) screen::alert(alert_text(error_));
}

std::optional<SqlResult> BankDb::query(std::string_view sql, const std::vector<SqlParam>& params) {
    // Returns nullopt after showing the error on any failure. A statement without a result set
    // gives an empty SqlResult with no columns.
    error_.clear();
    MYSQL* m = impl_->m;
    Stmt s(m);
    auto stmt_error = [&](MYSQL_STMT* st) {
        error_ = os::utf8_to_cp437(st ? mysql_stmt_error(st) : mysql_error(m));
        fail(true);
        return std::nullopt;
    };
    if (!s.st) return stmt_error(nullptr);
    if (mysql_stmt_prepare(s.st, sql.data(), static_cast<unsigned long>(sql.size())) != 0) return stmt_error(s.st);

    // Parameters.
    std::vector<std::string> texts(params.size());
    std::vector<unsigned long> lengths(params.size());
    std::vector<long long> ints(params.size());
    std::vector<MYSQL_BIND> in(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        MYSQL_BIND& b = in[i];
        std::memset(&b, 0, sizeof b);
        if (params[i].kind == SqlParam::Kind::Integer) {
            ints[i] = params[i].integer;
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &ints[i];
        } else {
            texts[i] = os::cp437_to_utf8(params[i].text, false);
            lengths[i] = static_cast<unsigned long>(texts[i].size());
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = texts[i].data();
            b.buffer_length = lengths[i];
            b.length = &lengths[i];
        }
    }
    if (!in.empty() && mysql_stmt_bind_param(s.st, in.data()) != 0) return stmt_error(s.st);
    my_bool update_max = 1;
    // This makes store_result fill in each column's max_length, so the buffers below fit the
    // widest stored value.
    mysql_stmt_attr_set(s.st, STMT_ATTR_UPDATE_MAX_LENGTH, &update_max);
    if (mysql_stmt_execute(s.st) != 0) return stmt_error(s.st);

    SqlResult r;
    MYSQL_RES* meta = mysql_stmt_result_metadata(s.st);
    if (!meta) return r;  // no result set
    if (mysql_stmt_store_result(s.st) != 0) {
        mysql_free_result(meta);
        return stmt_error(s.st);
    }
    const unsigned n = mysql_num_fields(meta);
    MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    std::vector<std::vector<char>> bufs(n);
    std::vector<unsigned long> out_len(n);
    std::vector<my_bool> is_null(n), err(n);
    std::vector<MYSQL_BIND> out(n);
    for (unsigned i = 0; i < n; ++i) {
        r.columns.push_back(os::utf8_to_cp437(fields[i].name));
        // Each buffer is the largest of max_length, the declared length and 64, plus one, capped
        // at 1 MiB. For example, a column with max_length 10 and length 30 gets 65 bytes.
        const unsigned long size = std::max<unsigned long>({fields[i].max_length, fields[i].length, 64}) + 1;
        bufs[i].assign(std::min<unsigned long>(size, 1u << 20), '\0');
        MYSQL_BIND& b = out[i];
        std::memset(&b, 0, sizeof b);
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = bufs[i].data();
        b.buffer_length = static_cast<unsigned long>(bufs[i].size());
        b.length = &out_len[i];
        b.is_null = &is_null[i];
        b.error = &err[i];
    }
    mysql_free_result(meta);
    if (mysql_stmt_bind_result(s.st, out.data()) != 0) return stmt_error(s.st);
    for (;;) {
        const int rc = mysql_stmt_fetch(s.st);
        if (rc == MYSQL_NO_DATA) break;
        if (rc == 1) return stmt_error(s.st);
        std::vector<std::optional<std::string>> row(n);
        for (unsigned i = 0; i < n; ++i) {
            if (is_null[i]) continue;
            // A value longer than its buffer reports its full length in out_len and is fetched
            // again whole. NULL cells stay nullopt.
            if (out_len[i] > out[i].buffer_length) {
                // Wider than the buffer: fetch the whole value.
                std::vector<char> big(out_len[i] + 1);
                MYSQL_BIND b;
                std::memset(&b, 0, sizeof b);
                unsigned long len = 0;
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = big.data();
                b.buffer_length = static_cast<unsigned long>(big.size());
                b.length = &len;
                mysql_stmt_fetch_column(s.st, &b, i, 0);
                row[i] = os::utf8_to_cp437(std::string_view(big.data(), std::min<unsigned long>(len, big.size())));
            } else {
                row[i] = os::utf8_to_cp437(std::string_view(bufs[i].data(), out_len[i]));
            }
        }
        r.rows.push_back(std::move(row));
    }
    return r;
}

// Binds parameters the same way as query and returns the affected-row count, or -1 after showing
// the error.
std::int64_t BankDb::execute(std::string_view sql, const std::vector<SqlParam>& params) {
    error_.clear();
    MYSQL* m = impl_->m;
    Stmt s(m);
    auto stmt_error = [&](MYSQL_STMT* st) -> std::int64_t {
        error_ = os::utf8_to_cp437(st ? mysql_stmt_error(st) : mysql_error(m));
        fail(true);
        return -1;
    };
    if (!s.st) return stmt_error(nullptr);
    if (mysql_stmt_prepare(s.st, sql.data(), static_cast<unsigned long>(sql.size())) != 0) return stmt_error(s.st);
    std::vector<std::string> texts(params.size());
    std::vector<unsigned long> lengths(params.size());
    std::vector<long long> ints(params.size());
    std::vector<MYSQL_BIND> in(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        MYSQL_BIND& b = in[i];
        std::memset(&b, 0, sizeof b);
        if (params[i].kind == SqlParam::Kind::Integer) {
            ints[i] = params[i].integer;
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &ints[i];
        } else {
            texts[i] = os::cp437_to_utf8(params[i].text, false);
            lengths[i] = static_cast<unsigned long>(texts[i].size());
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = texts[i].data();
            b.buffer_length = lengths[i];
            b.length = &lengths[i];
        }
    }
    if (!in.empty() && mysql_stmt_bind_param(s.st, in.data()) != 0) return stmt_error(s.st);
    if (mysql_stmt_execute(s.st) != 0) return stmt_error(s.st);
    return static_cast<std::int64_t>(mysql_stmt_affected_rows(s.st));
}

std::optional<SqlResult> BankDb::open_credits(std::string_view account, storage::Date day) {
    return query(kOpenCredits, open_credits_params(account, day));
}

std::optional<BankLine> BankDb::read_line(std::int64_t urutan) {
    // No row, or a failed query, gives nullopt. nomor_gr keeps NULL apart from empty text, an
    // unparseable kredit becomes 0 with 2 decimals, and an empty urutan becomes 0.
    std::optional<SqlResult> r = query(kReadLine, {SqlParam::num(urutan)});
    if (!r || r->rows.empty()) return std::nullopt;
    const auto& row = r->rows.front();
    auto text = [&](std::size_t i) { return i < row.size() && row[i] ? *row[i] : std::string(); };
    BankLine l;
    l.akun = text(0);
    l.tanggal = parse_sql_date(row[1]);
    l.kredit = storage::Decimal::parse(text(2)).value_or(storage::Decimal(0, 2));
    l.descrip1 = text(3);
    l.bank = text(4);
    l.norek = text(5);
    l.nomor_gr = row[6];
    l.tampungan = text(7);
    l.pakai = text(8);
    l.tanggal_pakai = parse_sql_date(row[9]);
    l.urutan = std::strtoll(text(10).c_str(), nullptr, 10);
    l.kode = text(11);
    return l;
}

// On Claimed the server transaction is still open, and the caller must end it with commit() or
// rollback(). pakai picks the holding-account update over the ordinary one, and the parameters go
// in nomor, urutan order to match each statement's placeholders.
BankDb::Claim BankDb::claim(std::int64_t urutan, bool pakai, std::string_view nomor) {
    error_.clear();
    MYSQL* m = impl_->m;
    const std::string_view start = "START TRANSACTION";
    if (mysql_real_query(m, start.data(), static_cast<unsigned long>(start.size())) != 0) {
        error_ = os::utf8_to_cp437(mysql_error(m));
        fail(true);
        return Claim::Failed;
    }
    const std::int64_t n =
        execute(pakai ? kMarkHolding : kMarkOrdinary, {SqlParam::str(std::string(nomor)), SqlParam::num(urutan)});
    if (n < 0) {
        rollback();
        return Claim::Failed;
    }
    if (n != 1) {
        rollback();
        screen::alert(kLineTaken);
        return Claim::Taken;
    }
    return Claim::Claimed;
}

bool BankDb::commit() {
    error_.clear();
    if (mysql_commit(impl_->m) != 0) {
        error_ = os::utf8_to_cp437(mysql_error(impl_->m));
        if (error_.empty()) error_ = "?";
        // Only the server text passes through alert_text. The ";" added here puts kLineNotMarked
        // on its own line of the alert.
        screen::alert(alert_text(error_) + ";" + std::string(kLineNotMarked));
        return false;
    }
    return true;
}

void BankDb::rollback() { mysql_rollback(impl_->m); }

// ---- browse of a result set ------------------------------------------------------

long SqlResultSource::skip(long n) {
    // pos_ is first clamped into range, because a failed seek leaves it one past the end. With 3
    // rows at position 1, skip(5) lands on 2 and returns 1. From past the end, skip(-5) starts at
    // 2, lands on 0 and returns -2.
    if (r_.rows.empty()) return 0;
    const long last = static_cast<long>(r_.rows.size()) - 1;
    if (pos_ > last) pos_ = last;
    if (pos_ < 0) pos_ = 0;
    const long to = std::clamp(pos_ + n, 0L, last);
    const long moved = to - pos_;
    pos_ = to;
    return moved;
}

bool SqlResultSource::seek(std::string_view key, bool soft) {
    // Rows stay in the statement's order: the first row whose first column begins with
    // the key (soft: the first at or above it).
    for (long i = 0; i < static_cast<long>(r_.rows.size()); ++i) {
        const auto& v = r_.rows[static_cast<std::size_t>(i)];
        const std::string c = v.empty() || !v[0] ? std::string() : *v[0];
        if (c.compare(0, key.size(), key) == 0) {
            pos_ = i;
            return true;
        }
    }
    // The rows are not sorted by the key, so a soft seek stops at the first row, in statement
    // order, whose first column compares at or above the key, while still reporting not found.
    if (soft) {
        for (long i = 0; i < static_cast<long>(r_.rows.size()); ++i) {
            const auto& v = r_.rows[static_cast<std::size_t>(i)];
            const std::string c = v.empty() || !v[0] ? std::string() : *v[0];
            if (std::string_view(c) >= key) {
                pos_ = i;
                return false;
            }
        }
    }
    // When nothing is found, pos_ is placed past the end, which is what eof() reports.
    pos_ = static_cast<long>(r_.rows.size());
    return false;
}

// Gives empty text past the end, for a column out of range, or for a NULL cell.
std::string SqlResultSource::cell(int col) const {
    if (eof()) return {};
    const auto& row = r_.rows[static_cast<std::size_t>(pos_)];
    if (col < 0 || col >= static_cast<int>(row.size()) || !row[static_cast<std::size_t>(col)]) return {};
    return *row[static_cast<std::size_t>(col)];
}

std::int64_t pick_bank_line(const SqlResult& r) {
    auto& s = screen::scr();
    // The area under the window and the current colour are saved here and restored before any
    // return.
    const screen::Region under = s.save(12, 1, 22, 79);
    const std::string colour = s.colour();
    shell::SHADOW(12, 1, 21, 77, "W/b");

    std::vector<screen::BrowseColumn> cols;
    for (std::size_t c = 0; c < r.columns.size(); ++c) {
        // Each column is as wide as its header or its longest cell, kept within 1 to 40. For
        // example, a header "kredit" with a cell "1500000.00" gets width 10.
        int w = static_cast<int>(r.columns[c].size());
        for (const auto& row : r.rows)
            if (c < row.size() && row[c]) w = std::max(w, static_cast<int>(row[c]->size()));
        cols.push_back({r.columns[c], std::clamp(w, 1, 40)});
    }
    SqlResultSource src(r);
    screen::Browse b(13, 2, 20, 76, std::move(cols), src, "W/b");
    const screen::Browse::Result res = b.run();

    std::int64_t picked = 0;
    if (res.picked) {
        // sync moves src to the row the browse shows as current. Column 7 is urutan in
        // kOpenCredits, and 0 means nothing was picked.
        b.sync();
        if (!src.eof()) {
            const std::string v = src.cell(7);
            picked = std::strtoll(v.c_str(), nullptr, 10);
        }
    }
    s.restore(under);
    s.set_colour(colour);
    return picked;
}

}  // namespace giro
