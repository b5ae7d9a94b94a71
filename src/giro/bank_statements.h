#pragma once
// The bank-statement database on the SQL server: the connection, the list of open
// credits of a bank account on a day with its browse, the picked line, and the mark
// written back into the line when the instrument is saved.
//
// Every statement is prepared and takes its values as bound parameters. Text goes to
// the server as UTF-8 and comes back as code page 437.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/browse.h"
#include "storage/date.h"
#include "storage/decimal.h"

namespace sql {
struct Result;
}

namespace giro {

// Messages.
inline constexpr std::string_view kServerError = "server error";
inline constexpr std::string_view kLineTaken = "Data bank ini sudah dipakai, pilih data bank yang lain";
inline constexpr std::string_view kLineNotMarked = "Data bank belum ditandai dengan nomor ini";
inline constexpr std::string_view kLineMarkedAfterLoss =
    "Hubungan ke server terputus saat menyimpan;Data bank sudah ditandai dengan nomor ini";

// Where the server is. The program's values are fixed at build time, except the socket:
// the environment variable PIUTANG_BANK_SOCKET, when set at start, names it instead.
// Tests point the connection at a server of their own.
struct BankServer {
    std::string host;
    unsigned port = 0;
    std::string socket;  // empty: the client's default
    std::string user;
    std::string password;
    std::string database = "bt_bank";
};
// The settings in force (the built-in ones unless a test replaced them).
const BankServer& bank_server();
// Replaces the settings (tests); reset_bank_server() brings the built-in ones back.
void set_bank_server(BankServer s);
void reset_bank_server();

// A result set: column names and rows of values (nullopt for NULL), text in CP437.
struct SqlResult {
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

// A value bound to a "?" of a statement.
struct SqlParam {
    enum class Kind { Text, Integer } kind = Kind::Text;
    std::string text;        // CP437
    std::int64_t integer = 0;
    static SqlParam str(std::string s) { SqlParam p; p.text = std::move(s); return p; }
    static SqlParam num(std::int64_t v) { SqlParam p; p.kind = Kind::Integer; p.integer = v; return p; }
};

// The line read back after a pick.
struct BankLine {
    std::int64_t urutan = 0;
    std::string akun;
    storage::Date tanggal;
    storage::Decimal kredit{0, 2};
    std::string descrip1, bank, norek;
    std::optional<std::string> nomor_gr;
    std::string tampungan, pakai;
    storage::Date tanggal_pakai;
    std::string kode;
};

// The text of a date in the statements: "yyyy-mm-dd"; an empty date "1900/01/01".
std::string sql_date(storage::Date d);

// The open credits statement and its parameters for an account and a day: ordinary
// lines of the account on the day (credit not 0, no instrument, no journal) and the
// released holding-account lines used on the day whose bank account holds them under
// this account, in ascending order of the credit. The eighth column is `urutan`.
std::string open_credits_sql();
std::vector<SqlParam> open_credits_params(std::string_view account, storage::Date day);

// One connection to the bank-statement database, for one run of the entry form. A
// connection the server dropped while the form was open is opened again once, before a
// statement outside a transaction fails with the server's text.
class BankDb {
public:
    // Connects with the settings in force and selects the database. On failure shows
    // the alert "server error" and returns null.
    static std::unique_ptr<BankDb> connect();
    ~BankDb();
    BankDb(const BankDb&) = delete;
    BankDb& operator=(const BankDb&) = delete;

    // Runs a statement that gives rows. On a server error the alert shows the server's
    // text and the result is nullopt.
    std::optional<SqlResult> query(std::string_view sql, const std::vector<SqlParam>& params = {});
    // Runs a statement that changes rows; the number of rows changed, or -1 after the
    // alert with the server's text.
    std::int64_t execute(std::string_view sql, const std::vector<SqlParam>& params = {});

    // The open credits of the account on the day (see open_credits_sql).
    std::optional<SqlResult> open_credits(std::string_view account, storage::Date day);
    // Reads the picked line with its bank account's company code. A server error is shown
    // with its text; whatever was read is still given (nullopt when nothing was).
    std::optional<BankLine> read_line(std::int64_t urutan);

    // The write-back, in two steps around the save of the instrument. claim() starts a
    // transaction and marks the line with the instrument's number (`no_jurnal_pakai`
    // for a released holding-account line, `pakai` "Y"; else `nomor_gr`) only while that
    // mark is still empty (an ordinary line also without a journal). Exactly one row must
    // change: otherwise the transaction is rolled back and the alert says the line is
    // taken (Taken) or shows the server's text (Failed). After Claimed the caller saves
    // the instrument and then calls commit(), or rollback() when the save failed.
    enum class Claim { Claimed, Taken, Failed };
    Claim claim(std::int64_t urutan, bool pakai, std::string_view nomor);
    // Commits the mark of the last claim. When the commit fails its outcome is not
    // known: the line is read again on a fresh connection. Marked: the line carries the
    // number. MarkedAgain: the mark was lost with the connection and has been written
    // again (only where it was still empty). NotMarked: the line does not carry the
    // number (taken meanwhile, or the server cannot be reached); last_error() says why.
    // Nothing is shown: the caller decides what happens to the instrument.
    enum class Commit { Marked, MarkedAgain, NotMarked };
    Commit commit();
    void rollback();
    // Takes an instrument's mark off a line again where the line still carries that
    // number (on its own, outside any claim). False after a server error (last_error();
    // nothing is shown).
    bool unmark(std::int64_t urutan, bool pakai, std::string_view nomor);

    // The text of the last server error (empty when the last statement went well).
    const std::string& last_error() const { return error_; }

private:
    BankDb();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
    void fail(bool show);
    std::optional<sql::Result> run(std::string_view sql, const std::vector<SqlParam>& params);
    bool reopen();
};

// The browse of a result set: rows and columns of the result, headings the column names.
class SqlResultSource : public screen::BrowseSource {
public:
    explicit SqlResultSource(const SqlResult& r) : r_(r) {}
    void go_top() override { pos_ = 0; }
    void go_bottom() override { pos_ = r_.rows.empty() ? 0 : static_cast<long>(r_.rows.size()) - 1; }
    long skip(long n) override;
    bool seek(std::string_view key, bool soft) override;
    bool eof() const override { return pos_ < 0 || pos_ >= static_cast<long>(r_.rows.size()); }
    std::string cell(int col) const override;
    std::uint64_t bookmark() const override { return static_cast<std::uint64_t>(pos_); }
    void go_to(std::uint64_t b) override { pos_ = static_cast<long>(b); }
    long position() const { return pos_; }

private:
    const SqlResult& r_;
    long pos_ = 0;
};

// Shows the result in a browse at rows 12 to 21, columns 1 to 77, framed in "W/b";
// Enter gives the row's eighth column as a number, Esc (or Enter on no row) 0. The
// screen under it is put back.
std::int64_t pick_bank_line(const SqlResult& r);

}  // namespace giro
