#pragma once
// Document counters kept in SETUP: a counter row holds the highest number saved under
// its key ("NOTT" + branch, "NOBT" / "NOCS" + branch, "NTDB" + branch, ...). A number
// is a prefix of a few characters followed by a fixed count of digits.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace storage {
class File;
class Table;
class WorkArea;
}  // namespace storage

namespace data {

// Held while a counter row of SETUP is looked for and appended, so that two
// workstations never append the same counter twice.
class CounterCreateLock {
public:
    explicit CounterCreateLock(storage::WorkArea& setup_area);
    ~CounterCreateLock();
    CounterCreateLock(const CounterCreateLock&) = delete;
    CounterCreateLock& operator=(const CounterCreateLock&) = delete;

private:
    storage::File& file_;
};


struct NumberShape {
    int prefix = 0;  // characters before the digits
    int digits = 0;  // digits of the sequence
};
inline constexpr NumberShape kReceiptNumber{1, 6};   // "NOTT", "NOTG": "A000123"
inline constexpr NumberShape kCashNumber{0, 12};     // "NO" + "BT"/"CS": "000000000042"
inline constexpr NumberShape kJournalNumber{2, 5};   // "NTDB": "DB00042"
inline constexpr NumberShape kRequestNumber{3, 4};   // "DPOT": "DPA0042"
inline constexpr NumberShape kVoucherNumber{3, 7};   // "DBPT", "MBPT"
inline constexpr NumberShape kDeductionNumber{4, 7}; // "POT_"

// Counter keys of a branch (the code padded to 6): "NOTT" + code, "NO" + kind + code.
std::string receipt_counter_key(std::string_view branch);
std::string cash_counter_key(std::string_view kind, std::string_view branch);

// The number after `stored`: its prefix followed by its digits read as a number plus one,
// with leading zeros. nullopt when the digits would run past their last value (the
// counter is used up: numbers are never handed out twice).
std::optional<std::string> NEXT_NUMBER(std::string_view stored, NumberShape shape);
// The first number of a counter that has no row: zeros and a final 1 ("0000001").
std::string FIRST_NUMBER(NumberShape shape);
// The number offered for a new document from the counter's stored value (nullopt: no
// row): FIRST_NUMBER without a value, else NEXT_NUMBER. nullopt when used up.
std::optional<std::string> OFFER_NUMBER(const std::optional<std::string>& stored, NumberShape shape);
// True when `a` comes after `b`: prefixes compared as text, then the digits as numbers
// (as text for well-formed numbers, and right for counters whose zeros were not kept).
bool NUMBER_ABOVE(std::string_view a, std::string_view b, NumberShape shape);

// True when `number` is the one offered for a new document (and not blank). Such a
// number stays a new document even when another workstation saved it meanwhile: the
// form does not open the other's document, and the save moves on to the next free one.
bool IS_OFFERED(std::string_view number, std::string_view offered);

// The message of a counter that is used up.
std::string counter_full_message(std::string_view key);
// The message of a document saved under another number than the one offered.
std::string number_moved_message(std::string_view offered, std::string_view used);

// Takes a number for a new document at its save, in the SETUP area (alias "Setup", open
// with its index; the caller's selected area is kept). Under the counter row's record
// lock: when the offered number still lies above the stored one (and `in_use` does not
// know it) it is taken; otherwise the next free number after the stored one is taken,
// and row 24 says which number the document gets. The row is raised to the number taken
// (appended when missing). Returns the number the document must be saved under; nullopt
// when the counter is used up (with a message) or the row could not be written.
// A number the clerk typed (`typed`, instead of the one the counter offered) that
// `in_use` does not know is kept as typed even below the counter, which is raised only
// when the number lies above it.
// With a hold, the counter row stays locked until the hold ends: a caller that keeps it
// until its document is written makes a second workstation taking a number of the same
// counter wait, and then find the number in use.
class NumberHold;
std::optional<std::string> TAKE_NUMBER(std::string_view key, std::string_view offered, NumberShape shape,
                                       const std::function<bool(const std::string&)>& in_use = {},
                                       bool typed = false, NumberHold* hold = nullptr);

// The lock of a counter row kept past TAKE_NUMBER; released when the hold ends.
class NumberHold {
public:
    NumberHold() = default;
    ~NumberHold() { release(); }
    NumberHold(const NumberHold&) = delete;
    NumberHold& operator=(const NumberHold&) = delete;
    void release();

private:
    friend std::optional<std::string> TAKE_NUMBER(std::string_view, std::string_view, NumberShape,
                                                  const std::function<bool(const std::string&)>&, bool, NumberHold*);
    storage::Table* table_ = nullptr;
    std::uint32_t recno_ = 0;
};

}  // namespace data
