/*
 * Talks to the SQL server that holds the bank statement lines in t_bank. It covers the connection
 * settings, the query for a day's open credits, reading one line, and marking or unmarking a line
 * with an instrument's number. Text is UTF-8 on the server side and CP437 here, and is converted
 * at every parameter and result. A claim begins a transaction and marks the line; commit ends it.
 * When the outcome of the commit is unknown, commit reconnects and reads the line to decide
 * whether the mark holds, and marks the line again if the mark was lost. SqlResultSource and
 * pick_bank_line show a result in a browse and return the URUTAN of the picked line.
 */
#include "giro/bank_statements.h"

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "os/cp437.h"
#include "screen/alert.h"
#include "screen/screen.h"
#include "shell/messages.h"
#include "data/text.h"
#include "sql/sql.h"

#ifndef PIUTANG_BANK_HOST
// Each connection setting can be given at build time; these defines apply when none is given.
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

// The database name is left at the default of BankServer.
BankServer builtin_server() {
    BankServer s;
    s.host = PIUTANG_BANK_HOST;
    s.port = static_cast<unsigned>(PIUTANG_BANK_PORT);
    s.socket = PIUTANG_BANK_SOCKET;
    // The socket of a server on this machine may move with its directory: named at start.
    if (const char* e = std::getenv("PIUTANG_BANK_SOCKET"); e && *e) s.socket = e;
    s.user = PIUTANG_BANK_USER;
    s.password = PIUTANG_BANK_PASSWORD;
    return s;
}

// One settings object serves the whole process and is built from the compiled values on first use.
// set_bank_server and reset_bank_server replace it, and connect reads it on every call.
BankServer& server_settings() {
    static BankServer s = builtin_server();
    return s;
}

// The alert takes ";" as a line break: a server text keeps its own.
std::string alert_text(std::string s) {
    std::replace(s.begin(), s.end(), ';', ',');
    return s;
}

// Two kinds of line are offered. The first is unmarked non-zero credits of the account on the day
// that have no journal yet. The second is lines marked for use on that day, with no use journal
// yet, whose rekening has the given account as its holding account. Rows are ordered by amount,
// then URUTAN.
constexpr const char* kOpenCredits =
    "SELECT a.akun,a.tanggal,a.kredit,a.descrip1,a.bank,a.norek,a.nomor_gr,a.urutan,a.tanggal_pakai "
    "FROM t_bank a LEFT JOIN m_rekening r ON a.bank=r.bank AND a.norek=r.norek "
    "WHERE (a.akun=? AND a.tanggal=? AND a.kredit<>0 AND a.nomor_gr IS NULL AND a.no_jurnal IS NULL) "
    "OR (a.pakai='Y' AND a.no_jurnal_pakai IS NULL AND a.tanggal_pakai=? AND r.akun_tampungan=?) "
    "ORDER BY a.kredit, a.urutan";

// The column order here is the one read_line reads by position, from 0 to 11.
constexpr const char* kReadLine =
    "SELECT a.akun,a.tanggal,a.kredit,a.descrip1,a.bank,a.norek,a.nomor_gr,a.tampungan,a.pakai,"
    "a.tanggal_pakai,a.urutan,b.kode FROM t_bank a LEFT JOIN m_rekening b ON a.akun=b.akun WHERE a.urutan=?";

// The WHERE clause lets the mark take only while the line is still free, so exactly one affected
// row means this workstation got the line.
constexpr const char* kMarkHolding =
    "UPDATE t_bank SET no_jurnal_pakai=? WHERE urutan=? AND pakai='Y' AND no_jurnal_pakai IS NULL";
constexpr const char* kMarkOrdinary =
    "UPDATE t_bank SET nomor_gr=? WHERE urutan=? AND nomor_gr IS NULL AND no_jurnal IS NULL";
// The number has to match as well, so a line that someone else has marked since is left alone.
constexpr const char* kUnmarkHolding = "UPDATE t_bank SET no_jurnal_pakai=NULL WHERE urutan=? AND no_jurnal_pakai=?";
constexpr const char* kUnmarkOrdinary = "UPDATE t_bank SET nomor_gr=NULL WHERE urutan=? AND nomor_gr=?";

// "yyyy-mm-dd" as the server gives a date.
storage::Date parse_sql_date(const std::optional<std::string>& v) {
    // Text shorter than ten characters, text that is not three numbers, or an impossible date all
    // give the empty date.
    if (!v || v->size() < 10) return {};
    int y = 0, m = 0, d = 0;
    if (std::sscanf(v->c_str(), "%d-%d-%d", &y, &m, &d) != 3) return {};
    return storage::Date::from_ymd(y, m, d).value_or(storage::Date{});
}

// The statement's values as the server takes them: text in UTF-8.
std::vector<sql::Param> server_params(const std::vector<SqlParam>& params) {
    std::vector<sql::Param> v;
    v.reserve(params.size());
    for (const SqlParam& p : params)
        v.push_back(p.kind == SqlParam::Kind::Integer ? sql::Param::num(p.integer)
                                                      : sql::Param::str(os::cp437_to_utf8(p.text, false)));
    return v;
}

}  // namespace

const BankServer& bank_server() { return server_settings(); }
void set_bank_server(BankServer s) { server_settings() = std::move(s); }
void reset_bank_server() { server_settings() = builtin_server(); }

std::string sql_date(storage::Date d) {
    // An empty date gives the fixed text above. Any other date is written as zero-padded
    // year-month-day, the form that parse_sql_date reads back.
    if (d.empty()) return "1900/01/01";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return buf;
}

std::string open_credits_sql() { return kOpenCredits; }

std::vector<SqlParam> open_credits_params(std::string_view account, storage::Date day) {
    const std::string date = sql_date(day);
    // The parameter order follows the placeholders: account and day for the unmarked credits, then
    // day and holding account for the marked lines.
    return {SqlParam::str(std::string(account)), SqlParam::str(date), SqlParam::str(date),
            SqlParam::str(std::string(account))};
}

// in_transaction stops run from reconnecting and rerunning a statement in the middle of a
// transaction. The claim fields are what commit checks when it cannot tell whether its commit
// arrived.
struct BankDb::Impl {
    sql::Connection c;
    sql::Options options;
    bool in_transaction = false;
    // The last claim, for the commit's check.
    std::int64_t urutan = 0;
    bool pakai = false;
    std::string nomor;
};

BankDb::BankDb() : impl_(std::make_unique<Impl>()) {}
BankDb::~BankDb() = default;

std::unique_ptr<BankDb> BankDb::connect() {
    const BankServer& s = bank_server();
    std::unique_ptr<BankDb> db(new BankDb());
    sql::Options o;
    o.host = s.host;
    o.port = s.port;
    o.socket = s.socket;
    o.user = s.user;
    o.password = s.password;
    o.database = s.database;
    // The options are kept so that reopen can connect the same way.
    o.charset = "utf8mb4";
    o.connect_timeout = 5;
    db->impl_->options = o;
    // On failure the alert shows kServerError, then, after a ';' that the alert shows as a line
    // break, the host with its socket or port. Null is returned.
    if (!db->impl_->c.open(o)) {
        // The server it tried on a second line, for whoever has to look into it.
        std::string where = "Server : ";
        where += s.host.empty() ? std::string_view("localhost") : std::string_view(s.host);
        if (!s.socket.empty()) where.append(" (socket ").append(s.socket).append(")");
        else if (s.port != 0) where.append(":").append(std::to_string(s.port));
        std::string text(kServerError);
        text.append(";").append(alert_text(where));
        screen::alert(text);
        return nullptr;
    }
    return db;
}

void BankDb::fail(bool show) {
    // fail always leaves error_ non-empty, so the error text alone tells a caller that something
    // failed.
    if (error_.empty()) error_ = "?";
    if (show) screen::alert(alert_text(error_));
}

bool BankDb::reopen() { return impl_->c.open(impl_->options); }

// A statement; outside a transaction a lost connection is opened again once and the
// statement run again.
std::optional<sql::Result> BankDb::run(std::string_view sql, const std::vector<SqlParam>& params) {
    // A retry happens only for a lost connection outside a transaction. If the reconnect fails,
    // the first statement's error is kept.
    std::optional<sql::Result> res = impl_->c.run(sql, server_params(params));
    if (!res && impl_->c.connection_lost() && !impl_->in_transaction) {
        const std::string first = impl_->c.error();
        if (!reopen()) {
            error_ = os::utf8_to_cp437(first);
            return std::nullopt;
        }
        res = impl_->c.run(sql, server_params(params));
    }
    if (!res) error_ = os::utf8_to_cp437(impl_->c.error());
    return res;
}

std::optional<SqlResult> BankDb::query(std::string_view sql, const std::vector<SqlParam>& params) {
    // Cleared first, so an old message never goes with a success.
    error_.clear();
    std::optional<sql::Result> res = run(sql, params);
    if (!res) {
        fail(true);
        return std::nullopt;
    }
    SqlResult r;
    // Column names and non-null values are converted to CP437, and nulls stay null.
    for (const std::string& c : res->columns) r.columns.push_back(os::utf8_to_cp437(c));
    r.rows.reserve(res->rows.size());
    for (sql::Row& row : res->rows) {
        for (auto& v : row)
            if (v) v = os::utf8_to_cp437(*v);
        r.rows.push_back(std::move(row));
    }
    return r;
}

std::int64_t BankDb::execute(std::string_view sql, const std::vector<SqlParam>& params) {
    error_.clear();
    std::optional<sql::Result> res = run(sql, params);
    if (!res) {
        fail(true);
        return -1;
    }
    // Returns -1 after the alert on failure; otherwise it returns the number of rows changed.
    return static_cast<std::int64_t>(res->affected);
}

std::optional<SqlResult> BankDb::open_credits(std::string_view account, storage::Date day) {
    return query(kOpenCredits, open_credits_params(account, day));
}

std::optional<BankLine> BankDb::read_line(std::int64_t urutan) {
    std::optional<SqlResult> r = query(kReadLine, {SqlParam::num(urutan)});
    // A missing row and a failed query both give nullopt; only the failure shows an alert.
    if (!r || r->rows.empty()) return std::nullopt;
    const auto& row = r->rows.front();
    // Missing or null cells read as empty text.
    auto text = [&](std::size_t i) { return i < row.size() && row[i] ? *row[i] : std::string(); };
    BankLine l;
    l.akun = text(0);
    l.tanggal = parse_sql_date(row[1]);
    // An amount that cannot be parsed reads as zero with two decimals.
    l.kredit = storage::Decimal::parse(text(2)).value_or(storage::Decimal(0, 2));
    l.descrip1 = text(3);
    l.bank = text(4);
    l.norek = text(5);
    // nomor_gr stays optional, so null can be told apart from an empty number.
    l.nomor_gr = row[6];
    l.tampungan = text(7);
    l.pakai = text(8);
    l.tanggal_pakai = parse_sql_date(row[9]);
    l.urutan = std::strtoll(text(10).c_str(), nullptr, 10);
    l.kode = text(11);
    return l;
}

BankDb::Claim BankDb::claim(std::int64_t urutan, bool pakai, std::string_view nomor) {
    // The claim is stored first so that commit can check it later. The begin and the mark are
    // tried up to twice: a lost connection on the first attempt reopens and starts again. Claimed
    // leaves the transaction open for commit or rollback.
    impl_->urutan = urutan;
    impl_->pakai = pakai;
    impl_->nomor = std::string(nomor);
    // A transaction that dies with its connection changed nothing: it is tried once more
    // on a new connection.
    std::int64_t n = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        error_.clear();
        if (!impl_->c.begin()) {
            error_ = os::utf8_to_cp437(impl_->c.error());
            if (attempt == 0 && impl_->c.connection_lost() && reopen()) continue;
            fail(true);
            return Claim::Failed;
        }
        impl_->in_transaction = true;
        const std::optional<sql::Result> res = impl_->c.run(
            pakai ? kMarkHolding : kMarkOrdinary, server_params({SqlParam::str(std::string(nomor)), SqlParam::num(urutan)}));
        if (res) {
            n = static_cast<std::int64_t>(res->affected);
            break;
        }
        error_ = os::utf8_to_cp437(impl_->c.error());
        const bool lost = impl_->c.connection_lost();
        impl_->in_transaction = false;
        if (attempt == 0 && lost && reopen()) continue;
        // After a lost connection there is nothing on the server to roll back.
        if (!lost) impl_->c.rollback();
        fail(true);
        return Claim::Failed;
    }
    if (n < 0) {
        rollback();
        return Claim::Failed;
    }
    // Zero rows means the line was already marked or journaled, so the claim is rolled back and
    // Taken is returned. For example, when two workstations claim URUTAN 7, the second finds
    // nomor_gr set and changes no row.
    if (n != 1) {
        rollback();
        screen::alert(kLineTaken);
        return Claim::Taken;
    }
    return Claim::Claimed;
}

BankDb::Commit BankDb::commit() {
    error_.clear();
    // The transaction counts as ended whatever the commit returns.
    impl_->in_transaction = false;
    if (impl_->c.commit()) return Commit::Marked;
    error_ = os::utf8_to_cp437(impl_->c.error());
    if (error_.empty()) error_ = "?";
    // Whether the commit reached the server is not known: the line itself says. A
    // server that is coming back gets a few seconds.
    const std::string why = error_;
    bool open = false;
    // At most three reopen tries, with a second's wait after each failure.
    for (int attempt = 0; attempt < 3 && !(open = reopen()); ++attempt)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!open) {
        error_ = why;
        return Commit::NotMarked;
    }
    const std::string column = impl_->pakai ? "no_jurnal_pakai" : "nomor_gr";
    const std::optional<sql::Result> r =
        impl_->c.run("SELECT " + column + " FROM t_bank WHERE urutan=?", {sql::Param::num(impl_->urutan)});
    // Without a row or a column the line cannot be checked. The result is NotMarked with the
    // commit's error, or with the read's error when the read itself failed.
    if (!r || r->rows.empty() || r->rows[0].empty()) {
        error_ = r ? why : os::utf8_to_cp437(impl_->c.error());
        return Commit::NotMarked;
    }
    const std::optional<std::string>& mark = r->rows[0][0];
    const std::string nomor_utf8 = os::cp437_to_utf8(impl_->nomor, false);
    // Trailing spaces are ignored on both sides, so the number padded to 20 characters here
    // matches an unpadded value on the server.
    if (mark && data::rtrim(*mark) == data::rtrim(nomor_utf8)) return Commit::Marked;
    // A different number on the line means someone else took it.
    if (mark) {
        error_ = std::string(kLineTaken);
        return Commit::NotMarked;
    }
    // A null mark means the commit did not land, so the mark is made again with a single
    // statement; exactly one changed row gives MarkedAgain.
    const std::optional<sql::Result> u =
        impl_->c.run(impl_->pakai ? kMarkHolding : kMarkOrdinary,
                     server_params({SqlParam::str(impl_->nomor), SqlParam::num(impl_->urutan)}));
    if (u && u->affected == 1) return Commit::MarkedAgain;
    error_ = u ? std::string(kLineTaken) : os::utf8_to_cp437(impl_->c.error());
    return Commit::NotMarked;
}

bool BankDb::unmark(std::int64_t urutan, bool pakai, std::string_view nomor) {
    error_.clear();
    // Only whether the statement ran is reported: an unmark that changes no row, because the
    // number is no longer on the line, still counts as done.
    return run(pakai ? kUnmarkHolding : kUnmarkOrdinary, {SqlParam::num(urutan), SqlParam::str(std::string(nomor))})
        .has_value();
}

void BankDb::rollback() {
    impl_->in_transaction = false;
    impl_->c.rollback();
}

// ---- browse of a result set ------------------------------------------------------

long SqlResultSource::skip(long n) {
    // An empty result never moves. pos_ is first brought back inside the rows, since a failed seek
    // leaves it past the end, and is then moved by n within 0 and last. The rows actually moved
    // are returned; for example, with 5 rows, pos_ 3 and n = 4, it goes to 4 and returns 1.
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
        // A null or missing first column compares as empty text.
        const std::string c = v.empty() || !v[0] ? std::string() : *v[0];
        if (c.compare(0, key.size(), key) == 0) {
            pos_ = i;
            return true;
        }
    }
    // The second pass runs only when no row begins with the key; it positions on a row but still
    // returns false.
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
    // When nothing is found, the position goes past the last row.
    pos_ = static_cast<long>(r_.rows.size());
    return false;
}

std::string SqlResultSource::cell(int col) const {
    // Past the end, a column out of range and a null cell all give empty text.
    if (eof()) return {};
    const auto& row = r_.rows[static_cast<std::size_t>(pos_)];
    if (col < 0 || col >= static_cast<int>(row.size()) || !row[static_cast<std::size_t>(col)]) return {};
    return *row[static_cast<std::size_t>(col)];
}

std::int64_t pick_bank_line(const SqlResult& r) {
    auto& s = screen::scr();
    // The screen area and colour are saved before the shadow and restored after the browse,
    // whether or not a row was picked.
    const screen::Region under = s.save(12, 1, 22, 79);
    const std::string colour = s.colour();
    shell::SHADOW(12, 1, 21, 77, "W/b");

    std::vector<screen::BrowseColumn> cols;
    for (std::size_t c = 0; c < r.columns.size(); ++c) {
        // Each column is as wide as its longest name or value, kept between 1 and 40 characters.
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
        // The browse is synced before the source's current row is read.
        b.sync();
        if (!src.eof()) {
            // Column 7 is URUTAN in the column order of kOpenCredits. strtoll gives 0 for empty
            // text, so 0 also stands for no pick.
            const std::string v = src.cell(7);
            picked = std::strtoll(v.c_str(), nullptr, 10);
        }
    }
    s.restore(under);
    s.set_colour(colour);
    return picked;
}

}  // namespace giro
