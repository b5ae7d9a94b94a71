#include "shell/setup.h"

#include "shell/counters.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "os/host.h"
#include "os/paths.h"
#include "screen/alert.h"
#include "shell/messages.h"
#include "shell/reindex.h"
#include "shell/run_state.h"
#include "shell/table_access.h"
#include "shell/calendar_words.h"
#include "shell/text.h"
#include "storage/workarea.h"
#include "storage/journal.h"
#include "storage/replace.h"

namespace shell {

namespace {

std::string g_workstation;  // empty: the host name

// Part of a text by 1-based position and length; what lies beyond the text is empty.
std::string_view sub(std::string_view s, std::size_t pos1, std::size_t len) {
    if (pos1 - 1 >= s.size()) return {};
    return s.substr(pos1 - 1, len);
}

// The number at the start of a text (a count of days or minutes, a margin); 0 when
// there is none.
double val(std::string_view s) { return leading_number(s).to_double(); }

// A number as STR(n, 2): right-aligned in two columns, "**" when it does not fit.
std::string str2(double v) {
    long n = static_cast<long>(v < 0 ? v - 0.5 : v + 0.5);
    std::string s = std::to_string(n);
    if (s.size() > 2) return "**";
    return std::string(2 - s.size(), ' ') + s;
}

storage::Date ctod(std::string_view s) {
    auto d = storage::Date::parse_dmy(s);
    return d ? *d : storage::Date{};
}

// The SETUP area with the caller's selection to put back afterwards.
class SetupArea {
public:
    SetupArea() : keep_(ws()), area_(ws().find(kSetupAlias)) {}
    storage::WorkArea* get() { return area_; }

private:
    storage::KeepSelection keep_;
    storage::WorkArea* area_;
};

std::string exact_key(std::string_view key) {
    std::string k(key.substr(0, std::min<std::size_t>(key.size(), kSetupKeyWidth)));
    return pad_min(k, kSetupKeyWidth);
}

}  // namespace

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
    ws().select(a->number());
    try {
        if (a->seek(exact_key(key))) {
            if (!LOCK_REC(*a)) return false;
        } else {
            if (!APP_REC(*a)) return false;
            a->put("SETUP", std::string(key));
        }
        a->put("KET", std::string(value));
        a->unlock_record();
    } catch (const std::exception& e) {
        PESAN(fault_message("Gagal menyimpan setup", e));
        return false;
    }
    return true;
}

bool SETUP_COUNTER(std::string_view key, std::string_view number, NumberShape shape) {
    SetupArea sa;
    storage::WorkArea* a = sa.get();
    if (!a) return false;
    ws().select(a->number());
    try {
        // The create lock only while the row is missing (as TAKE_NUMBER takes it).
        if (!a->seek(exact_key(key))) {
            CounterCreateLock create(*a);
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
        if (stored.empty() || NUMBER_ABOVE(number, stored, shape)) a->put("KET", std::string(number));
        a->unlock_record();
    } catch (const std::exception& e) {
        PESAN(fault_message("Gagal menyimpan setup", e));
        return false;
    }
    return true;
}

std::string WORKSTATION() { return g_workstation.empty() ? os::workstation_name() : g_workstation; }

void set_workstation_name(std::string name) { g_workstation = std::move(name); }

std::string margin_key() { return kMarginPrefix + WORKSTATION().substr(0, 9); }

Budget parse_budget(std::string_view b) {
    Budget r;
    r.limit = ctod(sub(b, 1, 10));
    r.process = ctod(sub(b, 11, 10));
    r.hari_batas = std::string(sub(b, 24, 2));
    r.hari_cetak = std::string(sub(b, 27, 2));
    r.batas_tt = b.size() >= 2 ? std::string(b.substr(b.size() - 2)) : std::string(b);
    return r;
}

std::string format_budget(storage::Date limit, storage::Date process, std::string_view hari_batas,
                          std::string_view hari_cetak, std::string_view batas_tt) {
    return limit.dmy() + process.dmy() + "   " + str2(val(hari_batas)) + " " + str2(val(hari_cetak)) + "     " +
           str2(val(batas_tt));
}

storage::Date today() {
    os::DateTime n = os::now();
    auto d = storage::Date::from_ymd(n.year, n.month, n.day);
    return d ? *d : storage::Date{};
}

bool CARISAVER() {
    RunState& s = g();
    auto saver = SETUP_RAW("SAVER");
    s.CSAVER = saver ? trim(*saver) : std::string("PEGAWAI");
    auto menit = SETUP_RAW("MENIT");
    s.NMENIT = menit ? val(*menit) : 1;
    return true;
}

bool OPEN_SETUP() { return BUKAFILE(kSetupFile, false, 5, kSetupAlias) && SETINDEX(kSetupFile); }

namespace {

bool load_setup() {
    RunState& s = g();
    // Settings.
    s.SEARCHPATH.clear();
    s.TABLEPATH = s.DRVDATA;
    // Leftovers of runs that died here (or on another workstation) go before anyone reads.
    if (!trim(s.DRVDATA).empty()) storage::remove_stale_temporaries(os::resolve_nocase(trim(s.DRVDATA)));
    if (!OPEN_SETUP()) {
        close_all();
        return false;
    }
    for (int i = 1; i <= 13; ++i) s.STP[static_cast<std::size_t>(i)] = std::string(static_cast<std::size_t>(kStpWidth[i]), ' ');
    s.STP14 = storage::Date{};
    for (const auto& [key, value] : SETUP_FAMILY(kSetSlotPrefix)) {
        std::string k = trim(key);
        int slot = static_cast<int>(val(k.size() >= 2 ? std::string_view(k).substr(k.size() - 2) : std::string_view(k)));
        if (slot < 1 || slot > 13) continue;
        s.STP[static_cast<std::size_t>(slot)] = pad_min(trim(value), kStpWidth[slot]);
    }
    s.STP14 = today();
    for (const auto& row : SETUP_FAMILY(kDirPrefix)) s.SEARCHPATH += ";" + trim(row.second);

    s.NLEFTMARGIN = s.NRIGHTMARGIN = s.NTOPMARGIN = s.NBOTTOMMARGIN = 0;
    s.NBARISLAND = 45;
    s.NBARISPORT = 70;
    if (auto m = SETUP_RAW(exact_key(margin_key()))) {
        s.NLEFTMARGIN = val(sub(*m, 1, 5));
        s.NRIGHTMARGIN = val(sub(*m, 6, 5));
        s.NTOPMARGIN = val(sub(*m, 11, 5));
        s.NBOTTOMMARGIN = val(sub(*m, 16, 5));
        s.NBARISLAND = static_cast<int>(val(sub(*m, 21, 2)));
        s.NBARISPORT = static_cast<int>(val(sub(*m, 23, 2)));
    }
    s.STP[13] = s.DRVDATA + s.STP[13];
    // The master data and the program's own directory too (the data one was done above).
    remove_leftovers();
    CARISAVER();
    // Saves sync the journal and the data to disk (power-loss safety) unless the
    // settings say "T"; every workstation reads the same row.
    {
        const std::string v = trim(SETUP_RAW(kDurableKey).value_or(""));
        storage::set_durable(v.empty() || (v[0] != 'T' && v[0] != 't'));
    }
    s.TABLEPATH = s.DRVDATA + ";" + trim(s.STP[13]) + ";" + s.SEARCHPATH;

    // Process period.
    if (!BUKAFILE(kLogsetupFile, false, 5) || !SETINDEX(kLogsetupFile)) {
        close_all();
        return false;
    }
    storage::WorkArea& log = *ws().current();
    log.go_top();
    while (!log.eof() && !log.logical("DEFAULT")) log.skip(1);
    const bool found = !log.eof();
    Budget b;
    if (found) b = parse_budget(log.str("BUDGET"));
    s.ZTGLBATAS = b.limit;
    s.ZTGPROSES = b.process;
    s.ZHARIBATAS = b.hari_batas;
    s.ZHARICETAK = b.hari_cetak;
    s.ZBATASTT = b.batas_tt;
    if (!found || s.ZTGPROSES.empty()) {
        screen::alert("Tanggal proses kosong..................");
        close_all();
        return false;
    }
    if (s.ZTGLBATAS < today()) {
        if (LOCK_REC(log)) {
            try {
                log.put("BUDGET", format_budget(today(), s.ZTGPROSES, s.ZHARIBATAS, s.ZHARICETAK, s.ZBATASTT));
                log.unlock_record();
            } catch (const std::exception& e) {
                PESAN(fault_message("LOGSETUP", e));
            }
        }
    }
    Budget again = parse_budget(log.str("BUDGET"));
    s.ZHARIBATAS = again.hari_batas;
    s.ZHARICETAK = again.hari_cetak;
    s.ZBATASTT = again.batas_tt;
    close_all();
    return true;
}

}  // namespace

bool LOADSETUP() {
    try {
        return load_setup();
    } catch (const std::exception& e) {
        PESAN(fault_message("Setup tidak dapat dibaca", e));
        close_all();
        return false;
    }
}

bool ISITGLPROSES(storage::Date& d) {
    d = AKHIRBULAN(g().ZTGLBATAS);
    return true;
}

}  // namespace shell
