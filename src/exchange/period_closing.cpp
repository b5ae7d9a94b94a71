#include "exchange/period_closing.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "books/areas.h"
#include "books/exchange_files.h"
#include "books/ledger.h"
#include "books/setting_keys.h"
#include "os/files.h"
#include "os/paths.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "shell/calendar_words.h"
#include "data/text.h"
#include "storage/file.h"
#include "storage/journal.h"
#include "storage/replace.h"

namespace exchange {

using namespace books;

namespace {

namespace fs = std::filesystem;
using data::trim;
using data::upper;
using storage::Date;
using storage::Decimal;

Decimal zero() { return Decimal(0, 2); }
Decimal abs_of(Decimal d) { return d < zero() ? -d : d; }

void report(std::string_view head, const std::exception& e) { shell::PESAN(data::fault_message(head, e)); }

// The existing file of that name in the directory (any case), or the name in capitals.
std::string target_path(const std::string& dir, std::string_view name) {
    if (auto p = os::find_nocase(dir, name)) return *p;
    return (fs::path(dir) / upper(name)).string();
}

// A fresh directory for tables built aside; removed again when it goes.
class Staging {
public:
    explicit Staging(std::string dir) : dir_(std::move(dir)) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_);
        storage::set_private_directory(dir_);  // ours alone until the swap: written without a journal
    }
    ~Staging() {
        if (kept_) return;
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Its files are named by an intent record now: they stay until it is finished.
    void keep() { kept_ = true; }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const std::string& dir() const { return dir_; }
    std::string path(std::string_view name) const { return (fs::path(dir_) / upper(name)).string(); }

private:
    std::string dir_;
    bool kept_ = false;
};

// Builds the index files of a table built aside, with the keys the index table holds.
void build_indexes(storage::WorkArea& a, const Staging& st, std::string_view table) {
    for (const auto& ix : books::index_defs(table)) a.create_index(st.path(ix.file + ".NTX"), ix.key);
}

// Names a table built aside (and its index files) to take the live one's place.
void put_in_place(storage::Replacement& swap, const Staging& st, const std::string& master, std::string_view table) {
    swap.rename(st.path(std::string(table) + ".DBF"), target_path(master, std::string(table) + ".DBF"));
    for (const auto& ix : books::index_defs(table)) {
        const std::string name = upper(ix.file) + ".NTX";
        swap.rename(st.path(name), target_path(master, name));
    }
}

}  // namespace

// ---- Monthly closing -------------------------------------------------------------

std::optional<Date> next_process_date(Date process, Date today) {
    if (process.empty()) return std::nullopt;
    const Date next = process.add_days(1);
    if (next > today) return std::nullopt;
    return shell::AKHIRBULAN(next);
}

bool close_month(Date new_process) {
    const std::string alias = "LOGSETUP_TTB";
    storage::WorkArea* logsetup = books::open_unindexed_area(data::kLogsetupFile, books::Access::Shared, alias);
    if (!logsetup) return false;
    auto& w = data::ws();
    bool ok = false;
    try {
        storage::WorkArea& a = *logsetup;
        const int fdef = a.field("DEFAULT"), fbud = a.field("BUDGET");
        for (a.go_top(); !a.eof(); a.skip())
            if (a.logical(fdef)) break;
        if (a.eof()) {
            shell::PESAN("Periode proses aktif tidak ditemukan di LOGSETUP");
        } else if (data::LOCK_REC(a)) {
            const data::Budget b = data::parse_budget(a.raw(fbud));
            a.put(fbud, data::format_budget(b.limit, new_process, b.hari_batas, b.hari_cetak, b.batas_tt));
            a.flush();
            a.unlock_record();
            data::g().ZTGPROSES = new_process;
            ok = true;
        }
    } catch (const std::exception& e) {
        report("LOGSETUP tidak dapat ditulis", e);
    }
    try {
        w.close(alias);
    } catch (const std::exception& e) {
        if (ok) report("LOGSETUP tidak dapat ditulis", e);
        ok = false;
    }
    return ok;
}

namespace {

// The login of a closing routine (code "T"); the screen is cleared when it is refused.
bool closing_login(std::string_view level) {
    if (shell::LOGIN_THEN_CLOSE("T", level)) return true;
    screen::scr().clear();
    return false;
}

}  // namespace

void TTB() {
    auto& s = screen::scr();
    if (!closing_login("5")) return;
    const screen::SavedScreen saved;
    const Date process = data::g().ZTGPROSES;
    const Date next = process.add_days(1);
    shell::ISHADOW(9, 5, 18, 75, "gr+/b", true);
    const screen::Attr at = screen::parse_colour("gr+/b").standard();
    s.put(10, 6, "                     TUTUP BUKU PERIODE BULANAN                  ", at);
    s.put(11, 6, "                              PIUTANG                            ", at);
    s.put(13, 6,
          "  Tutup buku harus dilakukan agar transaksi bulan : " + shell::CBULAN(next) + " " +
              std::to_string(next.year()),
          at);
    s.put(14, 6,
          "  bisa diinput, koreksi bulan : " + shell::CBULAN(process) + " " + std::to_string(process.year()) +
              " dan sebelumnya sudah",
          at);
    s.put(15, 6, "  tidak bisa dilakukan.", at);
    if (const auto np = next_process_date(process, data::today())) {
        if (shell::TANYA(kTtbQuestion)) close_month(*np);
    } else {
        shell::PESAN("Bulan " + shell::CBULAN(next) + " " + std::to_string(next.year()) +
                     " belum mulai, tutup buku baru bisa tanggal " + next.dmy());
    }
}

// ---- Year-end purge --------------------------------------------------------------

const std::vector<std::string>& purge_tables() {
    static const std::vector<std::string> t = {"PIUTANG", "GIRO",    "TAGIHAN", "TT_HDR",
                                               "TT_DTL",  "CR_DOC1", "CR_DOC2", "CR_DOC4"};
    return t;
}

std::string master_dir() { return os::resolve_nocase(os::to_local(trim(data::g().STP[13]))); }

std::string backup_dir(Date cutoff) {
    return data::g().DRVDATA + std::to_string(cutoff.add_days(-1).year());
}

namespace {

// One invoice or giro number met in the walk: its first row in key + FORM order, the
// balance of its rows counted up to the date bound and whether it has rows after it.
struct Run {
    std::string first_form;
    std::uint32_t first_rec = 0;
    Decimal balance = zero();
    bool before = false;
    bool later = false;
};

// Walks the live area in record order (deleted rows left out) and groups the rows by
// the key field: first row (lowest FORM, then lowest record), the balance of the rows
// `counted` takes by their date, and whether any row is left out by it; `amount` gives
// a row's share of the balance.
std::map<std::string, Run> runs_of(storage::WorkArea& a, std::string_view key_field,
                                   const std::function<bool(Date)>& counted,
                                   const std::function<Decimal(storage::WorkArea&)>& amount) {
    std::map<std::string, Run> runs;
    const int fk = a.field(key_field), fform = a.field("FORM"), fdate = a.field("TANGGAL");
    for (a.go_top(); !a.eof(); a.skip()) {
        if (a.deleted()) continue;
        Run& r = runs[std::string(a.raw(fk))];
        const std::string form(a.raw(fform));
        if (r.first_rec == 0 || form < r.first_form) {
            r.first_form = form;
            r.first_rec = a.recno();
        }
        if (counted(a.date(fdate))) {
            r.balance += amount(a);
            r.before = true;
        } else {
            r.later = true;
        }
    }
    return runs;
}

// How a balance goes forward: nothing, as a debit or as a credit.
enum class Carry { None, Debit, Credit };

// The carry rule of the closing and of the opening balances. A balance goes forward
// when its whole-number part is above zero; settled, overpaid and balances below 1
// vanish, except that a credit of a number that still has later rows is carried, or
// those rows would count again at their full amount. An invoice whose first row is
// "PIUTP" is not carried.
Carry carry_of(const Run& r, bool invoice) {
    if (!r.before) return Carry::None;
    if (invoice && r.first_form == books::kPiutP) return Carry::None;
    if (r.balance.int_part() > 0) return Carry::Debit;
    if (r.balance < zero() && r.later) return Carry::Credit;
    return Carry::None;
}

// Appends a blank row to the new table and copies the named fields of the live area's
// current row into it.
void append_from(storage::WorkArea& live, storage::WorkArea& out, const std::vector<std::string_view>& fields) {
    out.append_blank();
    for (auto f : fields) out.put(out.field(f), live.value(live.field(f)));
}

// Appends every live row (record order, deleted rows left out) that `keep` accepts;
// counts kept and dropped rows.
void copy_kept(storage::WorkArea& live, storage::WorkArea& out, const std::function<bool(storage::WorkArea&)>& keep,
               PurgeCounts& c) {
    for (live.go_top(); !live.eof(); live.skip()) {
        if (live.deleted()) continue;
        shell::WARNING(live.alias() + " : " + std::to_string(live.recno()));
        if (!keep(live)) {
            ++c.rows_dropped;
            continue;
        }
        out.append_blank();
        copy_row(live, out);
        out.flush();
        ++c.rows_kept;
    }
}

// The live tables the closing rewrites, held exclusive, by their names in purge_tables().
using LiveTables = std::map<std::string, storage::WorkArea*>;

bool open_live_exclusive(const std::string& master, LiveTables& live) {
    for (const auto& t : purge_tables())
        if (!(live[t] = books::open_unindexed_area(t, books::Access::Exclusive, t, master))) return false;
    return true;
}

// Builds every new table aside in the staging directory.
void build_new_tables(const LiveTables& tables, Date cutoff, const Staging& st, PurgeCounts& c) {
    auto live_of = [&](const std::string& t) -> storage::WorkArea& { return *tables.at(t); };
    storage::Workspace out;
    auto make = [&](const std::string& t) -> storage::WorkArea& {
        const std::string path = live_of(t).copy_structure(st.path(t + ".DBF"));
        return out.use(path, t, true);
    };
    const std::string ktr = "TTP-BUKU " + cutoff.add_days(-1).dmy();
    const Date today = data::today();

    // Ledger: one balance row per invoice first, then the rows on or after the cut-off.
    {
        storage::WorkArea& live = live_of("PIUTANG");
        storage::WorkArea& o = make("PIUTANG");
        const int fd = live.field("DEBET"), fk = live.field("KREDIT"), ft = live.field("TANGGAL");
        const auto runs = runs_of(
            live, "NOTA", [&](Date d) { return d < cutoff; },
            [&](storage::WorkArea& a) { return a.num(fd) - a.num(fk); });
        for (const auto& [nota, r] : runs) {
            if (carry_of(r, true) == Carry::None) continue;
            live.go_to(r.first_rec);
            shell::WARNING("PIUTANG : " + trim(nota));
            append_from(live, o, {"RELASI", "TIPE", "TANGGAL", "NOTA", "SALES", "KDCB", "TEMPO", "CODE_ID", "FORM"});
            o.put("KTR", ktr);
            o.put("DEBET", r.balance > zero() ? r.balance : zero());
            o.put("KREDIT", r.balance < zero() ? -r.balance : zero());
            o.put("CECKING", today);
            o.flush();
            ++c.invoices_carried;
        }
        copy_kept(live, o, [&](storage::WorkArea& a) { return a.date(ft) >= cutoff; }, c);
        build_indexes(o, st, "PIUTANG");
    }

    // Giro register: one balance row per instrument number, then the rows kept.
    {
        storage::WorkArea& live = live_of("GIRO");
        storage::WorkArea& o = make("GIRO");
        const int fd = live.field("DEBET"), fk = live.field("KREDIT"), ft = live.field("TANGGAL");
        const auto runs = runs_of(
            live, "NOMOR", [&](Date d) { return d < cutoff; },
            [&](storage::WorkArea& a) { return a.num(fd) - abs_of(a.num(fk)); });
        for (const auto& [nomor, r] : runs) {
            if (carry_of(r, false) == Carry::None) continue;
            live.go_to(r.first_rec);
            shell::WARNING("GIRO : " + trim(nomor));
            // The balance keeps the first row's kind, so that receipts still take it.
            append_from(live, o,
                        {"FORM", "NOMOR", "KDCB", "RELASI", "ACCOUNT", "TANGGAL", "TG_TERIMA", "KET", "AUDIT",
                         "CODE_ID", "OPERATOR", "REALISASI", "JURNAL", "TG_JURNAL"});
            o.put("DEBET", r.balance > zero() ? r.balance : zero());
            o.put("KREDIT", r.balance < zero() ? -r.balance : zero());
            o.flush();
            ++c.giros_carried;
        }
        copy_kept(live, o, [&](storage::WorkArea& a) { return a.date(ft) >= cutoff; }, c);
        build_indexes(o, st, "GIRO");
    }

    // Tables kept by their own date.
    auto by_date = [&](const std::string& t, std::string_view date_field) {
        storage::WorkArea& live = live_of(t);
        storage::WorkArea& o = make(t);
        const int fdate = live.field(date_field);
        copy_kept(live, o, [&](storage::WorkArea& a) { return a.date(fdate) >= cutoff; }, c);
        build_indexes(o, st, t);
    };
    // Headers kept by date, each with its lines (same key); lines of other headers go.
    auto with_lines = [&](const std::string& head, const std::string& lines, std::string_view key_expr) {
        storage::WorkArea& h = live_of(head);
        storage::WorkArea& l = live_of(lines);
        std::set<std::string> kept;
        {
            const int fdate = h.field("TANGGAL");
            storage::Expr k = h.compile(key_expr);
            storage::WorkArea& o = make(head);
            copy_kept(h, o, [&](storage::WorkArea& a) {
                if (a.date(fdate) < cutoff) return false;
                kept.insert(k.eval_key());
                return true;
            }, c);
            build_indexes(o, st, head);
        }
        storage::Expr k = l.compile(key_expr);
        storage::WorkArea& o = make(lines);
        copy_kept(l, o, [&](storage::WorkArea&) { return kept.count(k.eval_key()) > 0; }, c);
        build_indexes(o, st, lines);
    };
    by_date("TAGIHAN", "TG_TAGIH");
    with_lines("TT_HDR", "TT_DTL", "KDCB+TT");
    with_lines("CR_DOC1", "CR_DOC2", "INVOICE");
    by_date("CR_DOC4", "TANGGAL");
    out.close_all();
}

}  // namespace

bool year_end_purge(Date cutoff, PurgeCounts* counts) {
    const std::string master = master_dir();
    const std::string master_orig = trim(data::g().STP[13]);
    if (master_orig.empty() || !os::is_directory(master)) {
        shell::PESAN("Direktori data master tidak ditemukan");
        return false;
    }

    // Every table the closing rewrites is held first, so that the backup and the purged
    // data are the same data; without the backup nothing is purged.
    LiveTables live;
    if (!open_live_exclusive(master_orig, live)) {
        data::close_all();
        return false;
    }
    std::vector<std::string> files;
    for (const char* pat : {"*.dbf", "*.ntx"})
        for (const auto& e : os::list_dir(master, pat)) files.push_back(e.name);
    const std::string backup = backup_dir(cutoff);
    if (!os::is_directory(os::to_local(backup))) {
        if (os::Status s = os::make_dirs(os::to_local(backup)); !s) {
            data::close_all();
            shell::PESAN(data::fit_row("Direktori " + backup + " tidak dapat dibuat: " + s.message));
            return false;
        }
    }
    if (!data::COPYDATA(master, os::to_local(backup), files, "Y")) {
        data::close_all();
        return false;
    }
    PurgeCounts c;
    bool ok = false;
    std::size_t placed = 0;
    try {
        Staging st((fs::path(master) / "TTPBUKU.TMP").string());
        build_new_tables(live, cutoff, st, c);
        // Everything is written: the new tables take the place of the old ones while
        // these are still held exclusive, all of them under one intent record (an
        // interrupted swap is finished by the next program that opens a table here).
        storage::Replacement swap(master, "TUTUP BUKU TAHUNAN");
        for (const auto& t : purge_tables()) put_in_place(swap, st, master, t);
        if (auto memadm = os::find_nocase(master, "MEMADM1.DBF")) swap.remove(*memadm);
        st.keep();
        placed = 1;
        swap.run();
        std::error_code ec;
        fs::remove_all(st.dir(), ec);
        ok = true;
    } catch (const std::exception& e) {
        if (placed == 0)
            report("Tutup buku gagal, data tidak berubah", e);
        else
            report("Tutup buku terhenti, data lama ada di " + backup, e);
    }
    data::close_all();
    if (!ok) return false;
    shell::WARNING("");
    if (counts) *counts = c;
    return true;
}

void TUTUP() {
    auto& s = screen::scr();
    if (!closing_login("8")) return;
    const screen::SavedScreen saved;
    s.clear();
    const screen::Attr at = screen::parse_colour(s.colour()).standard();
    s.put(3, 20, std::string(kTutupTitle), at);
    s.put(5, 10, "   Data yang dihapus sebelum Tanggal", at);
    s.put(6, 10, "         Isi Tanggal :", at);
    const Date start = data::g().STP14.empty() ? data::today() : data::g().STP14;
    Date cutoff = *Date::from_ymd(start.year() - 2, 1, 1);
    screen::Form f;
    f.date(6, 33, cutoff);
    const screen::ReadResult r = f.read();
    cutoff = f.field(0).date();
    if (!r.escaped && !cutoff.empty()) {
        const std::string backup = backup_dir(cutoff);
        const int b = screen::alert("Proses Hapus Data sebelum tanggal : " + cutoff.dmy() +
                                        "; data sebelumnya akan dibakup kedirektory : " + backup,
                                    {"Prose", "Batal"});
        if (b == 1) year_end_purge(cutoff);
    }
}

// ---- Opening balances ------------------------------------------------------------

std::vector<storage::FieldDef> so_piut_fields() {
    return {{"RELASI", 'C', 9, 0}, {"KDCB", 'C', 6, 0}, {"SALES", 'C', 4, 0}, {"TIPE", 'C', 2, 0},
            {"SALDO", 'N', 16, 2}};
}

bool build_opening_balances(Date cutoff) {
    const std::string master = master_dir();
    if (!os::is_directory(master)) {
        shell::PESAN("Direktori data master tidak ditemukan");
        return false;
    }
    storage::WorkArea* piutang = books::open_area(books::piutang_layout(), books::PIUTANG3);
    if (!piutang) return false;
    bool ok = false;
    try {
        // Balances per customer, branch, salesman and type, from each invoice's first row.
        storage::WorkArea& p = *piutang;
        const int fd = p.field("DEBET"), fk = p.field("KREDIT");
        const auto runs = runs_of(
            p, "NOTA", [&](Date d) { return d <= cutoff; },
            [&](storage::WorkArea& a) { return a.num(fd) - a.num(fk); });
        std::map<std::string, Decimal> saldo;
        for (const auto& [nota, r] : runs) {
            if (carry_of(r, true) == Carry::None) continue;
            p.go_to(r.first_rec);
            const std::string key = std::string(p.raw("RELASI")) + std::string(p.raw("KDCB")) +
                                    std::string(p.raw("SALES")) + std::string(p.raw("TIPE"));
            auto [it, fresh] = saldo.try_emplace(key, zero());
            it->second += r.balance;
        }
        data::close_all();

        // The new table aside, then in place with its index.
        Staging st((fs::path(master) / "SOPIUT.TMP").string());
        {
            storage::Workspace w;
            storage::WorkArea& o = w.use(storage::Table::create(st.path(std::string(kSoPiutFile) + ".DBF"),
                                                                so_piut_fields()),
                                         "SO_PIUT", true);
            for (const auto& [key, value] : saldo) {
                o.append_blank();
                o.put("RELASI", key.substr(0, 9));
                o.put("KDCB", key.substr(9, 6));
                o.put("SALES", key.substr(15, 4));
                o.put("TIPE", key.substr(19, 2));
                o.put("SALDO", value);
                o.flush();
            }
            o.create_index(st.path(std::string(kSoPiutIndex) + ".NTX"), kSoPiutKey);
            w.close_all();
        }
        // The old table is held exclusive while it is replaced: no report is reading it.
        const std::string old_table = target_path(master, std::string(kSoPiutFile) + ".DBF");
        if (os::exists(old_table) &&
            !books::open_unindexed(kSoPiutFile, books::Access::Exclusive, "SO_PIUT_OLD", trim(data::g().STP[13]))) {
            data::close_all();
            return false;
        }
        // The table and its index go together.
        storage::Replacement swap(master, "TUTUP BUKU TAHUNAN");
        swap.rename(st.path(std::string(kSoPiutFile) + ".DBF"), old_table);
        swap.rename(st.path(std::string(kSoPiutIndex) + ".NTX"),
                    target_path(master, std::string(kSoPiutIndex) + ".NTX"));
        st.keep();
        swap.run();
        std::error_code ec;
        fs::remove_all(st.dir(), ec);
        ok = true;
    } catch (const std::exception& e) {
        report("Saldo awal gagal dibuat", e);
    }
    data::close_all();
    if (!ok) return false;
    if (!data::OPEN_SETUP()) return false;
    ok = data::SETUP_PUT(books::kPosSaldo, cutoff.dmy());
    data::close_all();
    return ok;
}

void CSALDO() {
    auto& s = screen::scr();
    if (!closing_login("5")) return;
    const screen::SavedScreen saved;
    shell::ISHADOW(10, 22, 13, 56, "W+/b", true);
    const screen::Attr at = screen::parse_colour("W+/b").standard();
    s.put(11, 23, "   CREATE SALDO AWAL PERIODE   ", at);
    s.put(12, 23, "  per Tanggal : ..........     ", at);
    screen::Form f("Gr+/b,W/r");
    f.date(12, 39, data::today().add_days(-40));
    f.read();
    const Date cutoff = f.field(0).date();
    if (shell::TANYA(kTtbQuestion) && !cutoff.empty()) build_opening_balances(cutoff);
}

}  // namespace exchange
