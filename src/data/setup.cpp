/*
 * Reads and writes the key/value rows of SETUP through its "Setup" area, packs and unpacks the
 * LOGSETUP period text, and holds the workstation name override. The readers and writers look the
 * area up afresh on each call and return their empty result when it is not open. The writers lock
 * or append the row before putting values and release it after, catching std::exception and
 * telling its message. The counter writer compares before replacing, so a stored counter only
 * rises.
 */
#include "data/setup.h"

#include "data/counters.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "data/frame.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"
#include "os/host.h"
#include "os/paths.h"
#include "storage/workarea.h"

namespace data {

namespace {

// An empty name makes WORKSTATION fall back to the host name on each call.
std::string g_workstation;  // empty: the host name

// A number as STR(n, 2): right-aligned in two columns, "**" when it does not fit.
std::string str2(double v) {
    // Rounds half away from zero: 7.5 gives 8, shown " 8"; -0.5 gives -1; 123 and -10 need three
    // characters and give "**".
    long n = static_cast<long>(v < 0 ? v - 0.5 : v + 0.5);
    std::string s = std::to_string(n);
    if (s.size() > 2) return "**";
    return std::string(2 - s.size(), ' ') + s;
}

// A text that does not parse as day-month-year gives the default Date, not an error.
storage::Date ctod(std::string_view s) {
    auto d = storage::Date::parse_dmy(s);
    return d ? *d : storage::Date{};
}

// The SETUP area, when open.
class SetupArea {
public:
    // The area is found by alias at construction; a null pointer means SETUP is not open.
    SetupArea() : area_(ws().find(kSetupAlias)) {}
    storage::WorkArea* get() { return area_; }

private:
    storage::WorkArea* area_;
};

}  // namespace

std::string_view sub(std::string_view s, std::size_t pos1, std::size_t len) {
    // pos1 is 1-based; a pos1 of 0 wraps below zero as unsigned and, like a start past the end,
    // yields empty. Example: sub("abcdef", 3, 2) gives "cd", and substr cuts len at the end.
    if (pos1 - 1 >= s.size()) return {};
    return s.substr(pos1 - 1, len);
}

double val(std::string_view s) { return leading_number(s).to_double(); }

std::string exact_key(std::string_view key) {
    // Longer keys are cut to 10 characters and shorter ones filled with blanks, so "SAVER" becomes
    // "SAVER" and five blanks, matching the fixed-width key for an exact seek.
    std::string k(key.substr(0, std::min<std::size_t>(key.size(), kSetupKeyWidth)));
    return pad_min(k, kSetupKeyWidth);
}

std::vector<storage::FieldDef> setup_fields() {
    return {{"SETUP", 'C', kSetupKeyWidth, 0}, {"KET", 'C', kSetupValueWidth, 0}};
}

std::vector<storage::FieldDef> logsetup_fields() {
    return {{"LOGEDPATH", 'C', 35, 0}, {"LOGEDDATE", 'D', 8, 0}, {"DEFAULT", 'L', 1, 0}, {"BUDGET", 'C', 35, 0}};
}

std::optional<std::string> SETUP_RAW(std::string_view key) {
    SetupArea sa;
    storage::WorkArea* a = sa.get();
    if (!a) return std::nullopt;
    // The key is sought as given, so "SAV" can land on a row keyed "SAVER"; KET comes back
    // untrimmed.
    if (!a->seek(key)) return std::nullopt;
    return a->str("KET");
}

std::string SETUP_VALUE(std::string_view key) {
    auto v = SETUP_RAW(key);
    return v ? trim(*v) : std::string();
}

std::vector<std::pair<std::string, std::string>> SETUP_FAMILY(std::string_view prefix) {
    std::vector<std::pair<std::string, std::string>> out;
    SetupArea sa;
    storage::WorkArea* a = sa.get();
    if (!a) return out;
    // The seek's result is not checked: every row read is tested against the prefix, and the walk
    // stops at the first that does not match.
    a->seek(prefix);
    while (!a->eof()) {
        std::string k = a->str("SETUP");
        if (k.compare(0, prefix.size(), prefix) != 0) break;
        out.emplace_back(k, a->str("KET"));
        a->skip(1);
    }
    return out;
}

bool SETUP_PUT(std::string_view key, std::string_view value) {
    SetupArea sa;
    storage::WorkArea* a = sa.get();
    if (!a) return false;
    try {
        // Sought by the padded exact key, so a shorter key cannot land on a longer key's row.
        if (a->seek(exact_key(key))) {
            if (!LOCK_REC(*a)) return false;
        } else {
            if (!APP_REC(*a)) return false;
            a->put("SETUP", std::string(key));
        }
        a->put("KET", std::string(value));
        a->unlock_record();
    } catch (const std::exception& e) {
        tell(fault_message("Gagal menyimpan setup", e));
        return false;
    }
    return true;
}

bool SETUP_COUNTER(std::string_view key, std::string_view number, NumberShape shape) {
    SetupArea sa;
    storage::WorkArea* a = sa.get();
    if (!a) return false;
    try {
        // The create lock only while the row is missing (as TAKE_NUMBER takes it).
        if (!a->seek(exact_key(key))) {
            CounterCreateLock create(*a);
            // The seek is repeated under the create lock: another workstation may have appended
            // the row after the first seek, and appending again would make a second row for the
            // key.
            if (!a->seek(exact_key(key))) {
                if (!APP_REC(*a)) return false;
                a->put("SETUP", std::string(key));
                a->put("KET", std::string(number));
                a->unlock_record();
                return true;
            }
        }
        if (!LOCK_REC(*a)) return false;  // the row is read again under its lock
        const std::string stored = trim(a->str("KET"));
        // An empty stored value is always replaced; otherwise an equal or lower number leaves the
        // row as it is and still returns true.
        if (stored.empty() || NUMBER_ABOVE(number, stored, shape)) a->put("KET", std::string(number));
        a->unlock_record();
    } catch (const std::exception& e) {
        tell(fault_message("Gagal menyimpan setup", e));
        return false;
    }
    return true;
}

std::string WORKSTATION() { return g_workstation.empty() ? os::workstation_name() : g_workstation; }

void set_workstation_name(std::string name) { g_workstation = std::move(name); }

// Example: for workstation "KASIR-PC-0123" the key is the margin prefix and "KASIR-PC-"; shorter
// names are kept whole.
std::string margin_key() { return kMarginPrefix + WORKSTATION().substr(0, 9); }

Budget parse_budget(std::string_view b) {
    Budget r;
    r.limit = ctod(sub(b, 1, 10));
    r.process = ctod(sub(b, 11, 10));
    r.hari_batas = std::string(sub(b, 24, 2));
    r.hari_cetak = std::string(sub(b, 27, 2));
    // The last two characters whatever the length: for the full 35-character text these are
    // positions 34-35, and a value under two characters is taken whole.
    r.batas_tt = b.size() >= 2 ? std::string(b.substr(b.size() - 2)) : std::string(b);
    return r;
}

std::string format_budget(storage::Date limit, storage::Date process, std::string_view hari_batas,
                          std::string_view hari_cetak, std::string_view batas_tt) {
    // The fixed blank runs put the day fields at 24-25, 27-28 and 34-35 when each dmy() gives ten
    // characters; hari_batas "7" becomes " 7".
    return limit.dmy() + process.dmy() + "   " + str2(val(hari_batas)) + " " + str2(val(hari_cetak)) + "     " +
           str2(val(batas_tt));
}

storage::Date today() {
    os::DateTime n = os::now();
    auto d = storage::Date::from_ymd(n.year, n.month, n.day);
    // A clock date that is not a valid date gives the default Date.
    return d ? *d : storage::Date{};
}

bool CARISAVER() {
    RunState& s = g();
    auto saver = SETUP_RAW("SAVER");
    // Missing rows give "PEGAWAI" and 1; the result is always true.
    s.CSAVER = saver ? trim(*saver) : std::string("PEGAWAI");
    auto menit = SETUP_RAW("MENIT");
    s.NMENIT = menit ? val(*menit) : 1;
    return true;
}

// The index is attached only after the open succeeded; SETINDEX by name works on the area BUKAFILE
// left current.
bool OPEN_SETUP() { return BUKAFILE(kSetupFile, false, 5, kSetupAlias) && SETINDEX(kSetupFile); }

}  // namespace data
