#pragma once
// Reading workbooks: .xlsx (a zip of XML parts) and the older .xls. The kind is
// told from the file's content, not its name. Rows and columns count from 1.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "storage/date.h"

namespace sheet {

struct Cell {
    enum class Type { Empty, Text, Number, Boolean, Date, Error };
    Type type = Type::Empty;
    std::string text;    // Text (CP437; may be empty: a cell holding an empty text), Error ("#N/A")
    double number = 0;   // Number; Boolean 0 or 1; Date: the serial number (fraction = time of day)
    storage::Date date;  // Date
    bool formula = false;  // the cell holds a formula; without a stored result it stays Empty
    char32_t foreign = 0;  // Text: the first character CP437 has none for (shown in `text` as "?")

    bool empty() const { return type == Type::Empty; }
    // A formula whose result the workbook does not hold (never calculated, or saved by
    // a program that does not calculate): a value that cannot be read, not an empty cell.
    bool unread_formula() const { return formula && type == Type::Empty; }
};

class Sheet {
public:
    const std::string& name() const { return name_; }
    // The cell at (row, col); an Empty cell where the sheet has none.
    const Cell& cell(int row, int col) const;
    int rows() const { return rows_; }  // the last row and column holding a cell
    int cols() const { return cols_; }

    // Filled by the readers.
    void set_name(std::string name) { name_ = std::move(name); }
    void set(int row, int col, Cell cell);
    void clear();

private:
    std::string name_;
    std::unordered_map<std::uint64_t, Cell> cells_;
    int rows_ = 0;
    int cols_ = 0;
};

// Bounds of reading a workbook: the inflated size of a sheet part and of the shared
// strings (read as a stream, never held whole), and of the small parts (relationships,
// the workbook, the styles), which are parsed whole. A part that inflates beyond its
// bound is refused ("... terlalu besar ...") instead of filling the memory.
inline constexpr std::uint64_t kMaxSheetBytes = 256ull << 20;
inline constexpr std::uint64_t kMaxStringsBytes = 64ull << 20;
inline constexpr std::uint64_t kMaxSmallPartBytes = 16ull << 20;

// The cells of one row as a sheet holds them: (column from 1, cell), columns ascending.
using RowCells = std::vector<std::pair<int, Cell>>;

class Book {
public:
    Book();
    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    // Refused with message(): a missing file ("<path> tidak ketemu"), a file
    // that is no workbook, an unreadable one.
    bool open(const std::string& path);
    const std::string& message() const { return message_; }

    const std::vector<std::string>& sheet_names() const { return names_; }  // CP437
    int active_sheet() const { return active_ + 1; }  // from 1; the first for .xls

    bool read(Sheet& out);  // the active sheet
    bool read(int index, Sheet& out);
    bool read(const std::string& name, Sheet& out);  // names compare case-insensitively
    // The rows of a sheet one by one, in ascending row order, each with its cells of
    // columns 1..max_cols (rows without such cells are not given); `row` returns false to
    // stop reading (not a failure). Memory stays bounded whatever the sheet's size.
    bool read_rows(int index, int max_cols, const std::function<bool(int row, const RowCells& cells)>& row);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::string path_;
    std::string message_;
    std::vector<std::string> names_;
    int active_ = 0;
};

// Date of a spreadsheet serial number: 1 is 01-01-1900; the serial 60 is the spreadsheet's
// 29-02-1900, a day that never was, and from 61 (01-03-1900) on 30-12-1899 is day 0. The
// 1904 system counts from 01-01-1904 (serial 0). Empty for a serial below 1 (below 0 in
// the 1904 system), for 60 and past 31-12-9999.
storage::Date date_from_serial(double serial, bool date1904 = false);

}  // namespace sheet
