/*
 * Wraps the MariaDB client library behind Connection, which owns one MYSQL handle through Impl.
 * open makes the handle, and run prepares a statement, binds the Param values, executes it and
 * copies every result value out as text. Each public call starts with ready(), which clears the
 * last error, so error() and connection_lost() always describe only the most recent call. Failures
 * go through take_error, which marks the lost-connection codes. Every statement handle is a Stmt,
 * so it is closed on every return path.
 */
#include "sql/sql.h"

#include <mysql.h>

#include <algorithm>
#include <cstring>

namespace sql {

namespace {

// A prepared statement, closed when it goes.
struct Stmt {
    // Null when mysql_stmt_init fails; run checks this before any other call.
    MYSQL_STMT* st = nullptr;
    explicit Stmt(MYSQL* m) : st(mysql_stmt_init(m)) {}
    ~Stmt() {
        if (st) mysql_stmt_close(st);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};

// Zeroing leaves length, is_null and error as null pointers and every flag off, so only the fields
// set afterwards matter.
MYSQL_BIND blank_bind() {
    MYSQL_BIND b;
    std::memset(&b, 0, sizeof b);
    return b;
}

}  // namespace

struct Connection::Impl {
    MYSQL* m = nullptr;
    ~Impl() {
        if (m) mysql_close(m);
    }
};

Connection::Connection() : impl_(std::make_unique<Impl>()) {}
Connection::~Connection() = default;

bool Connection::is_open() const { return impl_->m != nullptr; }

// Takes a null or empty text as "?". lost_ is decided by the code alone, so a later call through
// ready() resets it.
void Connection::take_error(unsigned code, const char* text) {
    error_ = text && *text ? text : "?";
    // The client's codes for a connection that is gone (2006 gone away, 2013 lost during
    // a query, 2055 lost while reading) and the server's for a killed connection.
    lost_ = code == 2006 || code == 2013 || code == 2055 || code == 1927 || code == 1053;
    if (lost_) error_ = std::string(kConnectionLost) + " (" + error_ + ")";
}

// Nulling the handle makes is_open() false and makes ready() fail, so no later call uses a closed
// handle.
void Connection::close() {
    if (impl_->m) mysql_close(impl_->m);
    impl_->m = nullptr;
}

// Any earlier connection is closed first, so a failed open leaves the Connection closed rather
// than still on the old server.
bool Connection::open(const Options& o) {
    close();
    error_.clear();
    lost_ = false;
    MYSQL* m = mysql_init(nullptr);
    if (!m) {
        error_ = "out of memory";
        return false;
    }
    // Copied because mysql_options reads the timeout through a pointer to unsigned int.
    unsigned int timeout = o.connect_timeout;
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    if (!o.charset.empty()) mysql_options(m, MYSQL_SET_CHARSET_NAME, o.charset.c_str());
    if (!mysql_real_connect(m, o.host.c_str(), o.user.c_str(), o.password.c_str(),
                            o.database.empty() ? nullptr : o.database.c_str(), o.port,
                            o.socket.empty() ? nullptr : o.socket.c_str(), 0)) {
        // 2002/2003: no server on the socket or host, 2005: an unknown host.
        const unsigned code = mysql_errno(m);
        const bool unreachable = code == 2002 || code == 2003 || code == 2005;
        // On failure the new handle is closed here and impl_->m stays null from close() above.
        error_ = unreachable ? std::string(kServerUnreachable) + " (" + mysql_error(m) + ")" : std::string(mysql_error(m));
        mysql_close(m);
        return false;
    }
    impl_->m = m;
    return true;
}

// Having no handle is reported as a lost connection, so callers can treat it like a dropped one.
bool Connection::ready() {
    error_.clear();
    lost_ = false;
    if (impl_->m) return true;
    error_ = std::string(kNotConnected) + " (not connected)";
    lost_ = true;
    return false;
}

bool Connection::succeeded(int rc) {
    if (rc == 0) return true;
    take_error(mysql_errno(impl_->m), mysql_error(impl_->m));
    return false;
}

std::optional<Result> Connection::run(std::string_view statement, const std::vector<Param>& params) {
    if (!ready()) return std::nullopt;
    MYSQL* m = impl_->m;
    Stmt s(m);
    // Uses the statement's own error when a statement handle exists, and the connection's
    // otherwise (mysql_stmt_init failed).
    auto failed = [&](MYSQL_STMT* st) -> std::optional<Result> {
        if (st)
            take_error(mysql_stmt_errno(st), mysql_stmt_error(st));
        else
            take_error(mysql_errno(m), mysql_error(m));
        return std::nullopt;
    };
    if (!s.st) return failed(nullptr);
    if (mysql_stmt_prepare(s.st, statement.data(), static_cast<unsigned long>(statement.size())) != 0)
        return failed(s.st);
    // A count mismatch sets error_ directly, so lost_ stays false from ready().
    if (mysql_stmt_param_count(s.st) != params.size()) {
        error_ = "statement takes " + std::to_string(mysql_stmt_param_count(s.st)) + " values, given " +
                 std::to_string(params.size());
        return std::nullopt;
    }

    // Values.
    std::vector<unsigned long> lengths(params.size());
    // Sized once before binding and never resized, so the addresses stored in the binds stay valid
    // through execute.
    std::vector<long long> ints(params.size());
    std::vector<MYSQL_BIND> in(params.size(), blank_bind());
    for (std::size_t i = 0; i < params.size(); ++i) {
        MYSQL_BIND& b = in[i];
        const Param& p = params[i];
        switch (p.kind) {
            case Param::Kind::Null:
                b.buffer_type = MYSQL_TYPE_NULL;
                break;
            case Param::Kind::Integer:
                ints[i] = p.integer;
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &ints[i];
                break;
            case Param::Kind::Text:
            case Param::Kind::Decimal:
                lengths[i] = static_cast<unsigned long>(p.text.size());
                b.buffer_type = p.kind == Param::Kind::Text ? MYSQL_TYPE_STRING : MYSQL_TYPE_NEWDECIMAL;
                b.buffer = const_cast<char*>(p.text.data());
                b.buffer_length = lengths[i];
                b.length = &lengths[i];
                break;
        }
    }
    // With no "?" there is nothing to bind.
    if (!in.empty() && mysql_stmt_bind_param(s.st, in.data()) != 0) return failed(s.st);
    // Makes store_result fill each field's max_length, which the output buffers are sized from
    // below.
    my_bool update_max = 1;
    mysql_stmt_attr_set(s.st, STMT_ATTR_UPDATE_MAX_LENGTH, &update_max);
    if (mysql_stmt_execute(s.st) != 0) return failed(s.st);

    Result r;
    MYSQL_RES* meta = mysql_stmt_result_metadata(s.st);
    // A statement such as an UPDATE gives no metadata; only its affected-row count is returned,
    // with columns and rows empty.
    if (!meta) {  // no result set
        r.affected = static_cast<std::uint64_t>(mysql_stmt_affected_rows(s.st));
        return r;
    }
    // Reads the whole result to the client; max_length is only known after this.
    if (mysql_stmt_store_result(s.st) != 0) {
        mysql_free_result(meta);
        return failed(s.st);
    }
    const unsigned n = mysql_num_fields(meta);
    MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    std::vector<std::vector<char>> bufs(n);
    std::vector<unsigned long> out_len(n);
    std::vector<my_bool> is_null(n), err(n);
    std::vector<MYSQL_BIND> out(n, blank_bind());
    for (unsigned i = 0; i < n; ++i) {
        r.columns.emplace_back(fields[i].name, fields[i].name_length);
        // The widest stored value, the declared length or 64, plus one, capped at 1 MiB. Example:
        // declared length 20, longest value 12 bytes gives 65 bytes. A value past the cap is read
        // again below.
        const unsigned long size = std::max<unsigned long>({fields[i].max_length, fields[i].length, 64}) + 1;
        bufs[i].assign(std::min<unsigned long>(size, 1u << 20), '\0');
        MYSQL_BIND& b = out[i];
        // Every type is fetched as text, which is how Row carries numbers and dates.
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = bufs[i].data();
        b.buffer_length = static_cast<unsigned long>(bufs[i].size());
        b.length = &out_len[i];
        b.is_null = &is_null[i];
        b.error = &err[i];
    }
    mysql_free_result(meta);
    if (mysql_stmt_bind_result(s.st, out.data()) != 0) return failed(s.st);
    for (;;) {
        const int rc = mysql_stmt_fetch(s.st);
        if (rc == MYSQL_NO_DATA) break;
        // A truncation result is not 1 and falls through; the truncated columns are handled per
        // value below.
        if (rc == 1) return failed(s.st);
        Row row(n);
        for (unsigned i = 0; i < n; ++i) {
            // Row(n) starts with every value as nullopt, so a NULL column is simply skipped.
            if (is_null[i]) continue;
            // out_len holds the value's full length even when only buffer_length bytes were
            // copied.
            if (out_len[i] > out[i].buffer_length) {
                // Wider than the buffer: fetch the whole value.
                std::string big(out_len[i], '\0');
                unsigned long len = 0;
                MYSQL_BIND b = blank_bind();
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = big.data();
                b.buffer_length = static_cast<unsigned long>(big.size());
                b.length = &len;
                // Reads column i again from offset 0 into a buffer of the full length.
                if (mysql_stmt_fetch_column(s.st, &b, i, 0) != 0) return failed(s.st);
                big.resize(std::min<unsigned long>(len, big.size()));
                row[i] = std::move(big);
            } else {
                row[i] = std::string(bufs[i].data(), out_len[i]);
            }
        }
        r.rows.push_back(std::move(row));
    }
    return r;
}

bool Connection::begin() {
    constexpr std::string_view start = "START TRANSACTION";
    // Sent as a plain query, with no statement handle.
    return ready() && succeeded(mysql_real_query(impl_->m, start.data(), static_cast<unsigned long>(start.size())));
}

bool Connection::commit() { return ready() && succeeded(mysql_commit(impl_->m)); }

bool Connection::rollback() { return ready() && succeeded(mysql_rollback(impl_->m)); }

}  // namespace sql
