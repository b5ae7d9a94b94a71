#pragma once
// A client of an SQL server (MariaDB): one connection, statements prepared with "?"
// placeholders and their values bound, never spliced into the text; result rows as
// text with NULL told apart; affected-row counts; transactions. Every failure leaves
// the server's (or the client library's) text in error().
//
// Text is passed through as bytes; the connection's character set says what they are.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/decimal.h"

namespace sql {

struct Options {
    std::string host = "localhost";
    unsigned port = 0;        // 0: the default
    std::string socket;       // empty: the client's default
    std::string user;
    std::string password;
    std::string database;     // empty: none selected
    std::string charset = "utf8mb4";
    unsigned connect_timeout = 5;  // seconds
};

// A value bound to a "?" of a statement.
struct Param {
    enum class Kind { Null, Text, Integer, Decimal } kind = Kind::Null;
    std::string text;  // Text; Decimal as "-1234.50"
    std::int64_t integer = 0;

    static Param null() { return {}; }
    static Param str(std::string s) {
        Param p;
        p.kind = Kind::Text;
        p.text = std::move(s);
        return p;
    }
    static Param num(std::int64_t v) {
        Param p;
        p.kind = Kind::Integer;
        p.integer = v;
        return p;
    }
    static Param dec(storage::Decimal d) {
        Param p;
        p.kind = Kind::Decimal;
        p.text = d.to_string();
        return p;
    }
};

// A row: one value per column, nullopt for NULL. Every value comes as its text
// (numbers "12.50", dates "2024-03-15").
using Row = std::vector<std::optional<std::string>>;

struct Result {
    std::vector<std::string> columns;  // empty for a statement that gives no rows
    std::vector<Row> rows;
    std::uint64_t affected = 0;        // rows changed by a statement that gives no rows
};

// How error() begins for a connection that is gone, for a server that cannot be reached
// and for a connection never opened; the client's own words follow in brackets.
inline constexpr const char* kConnectionLost = "Hubungan ke server terputus";
inline constexpr const char* kServerUnreachable = "Server tidak bisa dihubungi";
inline constexpr const char* kNotConnected = "Tidak terhubung ke server";

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects (closing any earlier connection); false with the reason in error().
    bool open(const Options& o);
    bool is_open() const;
    void close();

    // Prepares the statement, binds one value per "?", runs it and reads all its rows.
    // nullopt on failure, with the text in error().
    std::optional<Result> run(std::string_view statement, const std::vector<Param>& params = {});

    bool begin();
    bool commit();
    bool rollback();

    // The text of the last failure; empty after a call that went well.
    const std::string& error() const { return error_; }
    // True when the last failure was the connection itself: the server went away, the
    // connection was lost or killed, or there was none.
    bool connection_lost() const { return lost_; }

private:
    void take_error(unsigned code, const char* text);
    // Clears the last failure; false (a lost connection) when there is no connection.
    bool ready();
    // True for a client call's result of 0; otherwise takes the connection's error.
    bool succeeded(int rc);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
    bool lost_ = false;
};

}  // namespace sql
