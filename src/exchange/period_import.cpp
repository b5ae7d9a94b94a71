#include "exchange/period_import.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "books/areas.h"
#include "books/ledger.h"
#include "os/files.h"
#include "os/paths.h"
#include "reports/kernel/picture.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/journal.h"

namespace exchange {

using namespace books;

namespace {

using data::trim;
using storage::Decimal;
using storage::WorkArea;

// The received files and the keys of the indexes the import builds on them. "Ekp03"
// is indexed on its whole group key, so that rows of one receipt and invoice always
// form one group whatever their order in the file.
struct Received {
    const char* name;
    const char* key;
};
constexpr Received kReceived[] = {
    {"Ekp01", "KDCB+TT+Nota+form"}, {"Ekp02", "Form+Nomor+KdCb+TT"}, {"Ekp03", "KdCb+TT+Nota"},
    {"Ekp04", "KdCb+TT"},           {"Ekp05", "KdCb+TT"},            {"Ekp061", "nomor"},
    {"Ekp062", "nomor"},            {"Ekp07", "nomor"},              {"Ekp08", "nomor"},
    {"Ekp09", "nomor"},             {"Ekp10", "nomor"},              {"Ekp11", "nomor"},
};
constexpr const char* kCheckKey = "KDCB+TT+Nota";

// The local path of a file of the folder (any case), or the name in capitals there.
std::string local_file(std::string_view folder, std::string_view name) {
    const std::string dir = os::resolve_nocase(os::to_local(folder));
    if (auto p = os::find_nocase(dir, name)) return *p;
    return (std::filesystem::path(dir) / data::upper(name)).string();
}

// Opens a live table shared with all its index files; `order` selects the controlling
// one. Its area, or null (reported).
WorkArea* open_live(std::string_view table, int order = 1) {
    books::TableLayout desc{std::string(table), {}, books::index_defs(table)};
    return books::open_area(desc, order);
}

// Makes the live rows of the key (found on the controlling index, which begins with
// the expression) exactly the rows given: the n-th live row rewritten by the n-th row,
// live rows beyond deleted, rows beyond appended. With `show_deleted` deleted live rows
// are reused (recalled) and a surplus deleted row stays deleted.
bool replace_key(WorkArea& live, std::string_view key_expr, std::string key, const std::vector<RowImage>& rows,
                 bool show_deleted, MergeCounts& c) {
    storage::Workspace& w = live.workspace();
    const bool hide = w.hide_deleted();
    w.set_hide_deleted(show_deleted ? false : hide);
    struct Restore {
        storage::Workspace& w;
        bool hide;
        ~Restore() { w.set_hide_deleted(hide); }
    } restore{w, hide};
    storage::Expr k = live.compile(key_expr);
    key.resize(static_cast<std::size_t>(std::max(0, k.width())), ' ');
    return replace_group(live, k, key, rows, c);
}

// Overwrites the live row of the key with the row, or appends it when there is none.
bool upsert_one(WorkArea& live, std::string_view key_expr, std::string key, const RowImage& row, MergeCounts& c) {
    storage::Expr k = live.compile(key_expr);
    key.resize(static_cast<std::size_t>(std::max(0, k.width())), ' ');
    if (live.seek(key)) {
        if (!data::LOCK_REC(live)) return false;
        copy_row(row, live);
        live.flush();
        live.unlock_record();
        ++c.rewritten;
        return true;
    }
    if (!append_row(row, live)) return false;
    ++c.appended;
    return true;
}

// The rows of an indexed area whose key (`key_expr`) equals `key`.
std::vector<RowImage> rows_of(WorkArea& a, std::string_view key_expr, std::string key) {
    storage::Expr k = a.compile(key_expr);
    key.resize(static_cast<std::size_t>(std::max(0, k.width())), ' ');
    std::vector<RowImage> out;
    if (a.seek(key))
        for (; !a.eof() && k.eval_key() == key; a.skip()) out.push_back(take_row(a));
    return out;
}

std::string amount(Decimal v, std::string_view pic) { return reports::figure(v, pic); }

// A row line of the check and of the import's screen list.
std::string row_line(int n, WorkArea& a, bool with_name) {
    std::string s = reports::figure(Decimal::from_int(n), "9999") + " " + a.date("TANGGAL").dmy() + " " +
                    amount(a.num("KREDIT"), "999,999,999.99") + " " + data::pad(a.str("KTR"), 10) + " " +
                    std::string(a.raw("SALES")) + " " + std::string(a.raw("TIPE")) + " " +
                    data::pad(a.str("NOMOR"), 15) + " " + std::string(a.raw("RELASI"));
    if (with_name) s += " " + shell::CNM(a.raw("RELASI")).substr(0, 20);
    return s;
}

// How step 9 finds the head office's rows of the ledger.
class LedgerRows {
public:
    virtual ~LedgerRows() = default;
    // Whether a visible row of the ledger's key NOTA+FORM begins with `nota_piutp`.
    virtual bool kept_here(const std::string& nota_piutp) = 0;
    // The visible rows of the key KDCB+TT+NOTA+FORM, in their key order.
    virtual std::vector<std::uint32_t> held(const std::string& key) = 0;
    // After a group's rows went in: records from `first` on were appended.
    virtual void appended(std::uint32_t) {}
};

// Through the area's own indexes, which every change keeps current.
class IndexedLedger final : public LedgerRows {
public:
    explicit IndexedLedger(WorkArea& piut) : piut_(piut), key_(piut.compile("KDCB+TT+NOTA+FORM")) {}
    bool kept_here(const std::string& nota_piutp) override {
        piut_.set_order(books::PIUTANG3);
        return piut_.seek(nota_piutp);
    }
    std::vector<std::uint32_t> held(const std::string& key) override {
        piut_.set_order(books::PIUTANG8);
        std::vector<std::uint32_t> recs;
        if (piut_.seek(key))
            for (; !piut_.eof() && key_.eval_key() == key; piut_.skip()) recs.push_back(piut_.recno());
        return recs;
    }

private:
    WorkArea& piut_;
    storage::Expr key_;
};

// The ledger held alone, its indexes left as they were before the import (they are
// built anew at its end): they find the rows that were there, whose keys of those two
// orders the merge never changes; the rows this import appended are of keys no later
// group has, except the "PIUTP" rows, which are kept aside by their key.
class BulkLedger final : public LedgerRows {
public:
    BulkLedger(WorkArea& piut, const std::string& by_nota, const std::string& by_key)
        : piut_(piut), by_nota_(storage::NtxIndex::open(by_nota)), by_key_(storage::NtxIndex::open(by_key)),
          nota_form_(piut.compile("NOTA+FORM")) {}
    bool kept_here(const std::string& nota_piutp) override {
        if (auto it = kept_new_.lower_bound(nota_piutp);
            it != kept_new_.end() && it->compare(0, nota_piutp.size(), nota_piutp) == 0)
            return true;
        return !visible(*by_nota_, nota_piutp, true).empty();
    }
    std::vector<std::uint32_t> held(const std::string& key) override { return visible(*by_key_, key, false); }
    void appended(std::uint32_t first) override {
        for (std::uint32_t r = first; r <= piut_.reccount(); ++r) {
            piut_.go_to(r);
            if (piut_.raw("FORM").substr(0, books::kPiutP.size()) == books::kPiutP)
                kept_new_.insert(nota_form_.eval_key());
        }
    }
    // Lets go of the old indexes before new ones take their place.
    void close() {
        by_nota_.reset();
        by_key_.reset();
    }

private:
    // The visible rows of the entries beginning with `prefix` (only the first when `one`).
    std::vector<std::uint32_t> visible(storage::NtxIndex& ix, const std::string& prefix, bool one) {
        std::vector<std::uint32_t> recs;
        const bool hide = piut_.workspace().hide_deleted();
        if (!ix.seek(prefix, false)) return recs;
        for (; !ix.eof() && ix.current().key.compare(0, prefix.size(), prefix) == 0; ix.next()) {
            const std::uint32_t r = ix.current().recno;
            piut_.go_to(r);
            if (hide && piut_.deleted()) continue;
            recs.push_back(r);
            if (one) break;
        }
        return recs;
    }
    WorkArea& piut_;
    std::unique_ptr<storage::NtxIndex> by_nota_, by_key_;
    storage::Expr nota_form_;
    std::set<std::string> kept_new_;
};

// Step 9: the branch's payment rows into the ledger, group by group.
bool merge_piutang(WorkArea& in, WorkArea& piut, LedgerRows& ledger, ImportCounts& c) {
    const std::string key_expr = "KDCB+TT+NOTA+FORM";
    storage::Expr in_key = in.compile(key_expr);
    const storage::Expr live_key = piut.compile(key_expr);
    const std::size_t live_width = static_cast<std::size_t>(std::max(0, live_key.width()));
    const int fnota = in.field("NOTA"), fsales = in.field("SALES");
    auto& s = screen::scr();
    for (in.go_top(); !in.eof();) {
        const std::string key = in_key.eval_key();
        const std::string head = "Cabang : " + std::string(in.raw("KDCB")) + ", No. TT : " +
                                 std::string(in.raw("TT")) + ", Nomor Invoice : " + std::string(in.raw("NOTA"));
        // Invoices kept here as "PIUTP" take nothing from the branch (the invoice is
        // part of the group's key).
        const bool kept_here = ledger.kept_here(std::string(in.raw(fnota)) + std::string(books::kPiutP));
        std::vector<RowImage> taken;
        std::vector<std::string> shown;
        Decimal in_sum(0, 2), live_sum(0, 2);
        for (int n = 1; !in.eof() && in_key.eval_key() == key; in.skip(), ++n) {
            shown.push_back(row_line(n, in, false));
            in_sum += in.num("KREDIT");
            if (kept_here) {
                ++c.piutang_refused;
                continue;
            }
            RowImage r = take_row(in);
            if (trim(r.raw[static_cast<std::size_t>(fsales)]).empty()) {
                const std::string nota(in.raw(fnota));
                r.raw[static_cast<std::size_t>(fsales)] = data::pad(nota.size() > 7 ? nota.substr(7, 2) : "", 4);
            }
            taken.push_back(std::move(r));
        }
        std::vector<std::string> held;
        std::string lk = key;
        lk.resize(live_width, ' ');
        const std::vector<std::uint32_t> recs = ledger.held(lk);
        for (std::size_t i = 0; i < recs.size(); ++i) {
            piut.go_to(recs[i]);
            held.push_back(row_line(static_cast<int>(i + 1), piut, false));
            live_sum += piut.num("KREDIT");
        }
        // Both lists on the screen, without waiting: as many lines as rows 1 to 23 hold.
        const std::string rule(80, '=');
        std::vector<std::string> lines = {head, rule, std::string(kImportListHeading), rule, "Data baru dari perwakilan"};
        lines.insert(lines.end(), shown.begin(), shown.end());
        lines.push_back("     Jumlah   " + amount(in_sum, "9,999,999,999.99"));
        lines.push_back("");
        lines.push_back("Data lama yg telah ditransfer");
        lines.insert(lines.end(), held.begin(), held.end());
        lines.push_back("     Jumlah   " + amount(live_sum, "9,999,999,999.99"));
        for (int r = 1; r <= 23; ++r) {
            const std::size_t i = static_cast<std::size_t>(r - 1);
            s.put(r, 0, data::pad(i < lines.size() ? lines[i] : std::string(), 80));
        }
        s.refresh();
        const std::uint32_t first_new = piut.reccount() + 1;
        if (!replace_records(piut, recs, taken, c.piutang)) return false;
        if (taken.size() > recs.size()) ledger.appended(first_new);
    }
    return true;
}

LedgerMerge g_ledger_merge = LedgerMerge::Auto;

// The ledger's path and its index files, in their order.
struct LedgerFiles {
    std::string table;
    std::vector<std::string> indexes;
};
std::optional<LedgerFiles> ledger_files() {
    LedgerFiles f;
    const auto t = data::find_table_file("PIUTANG");
    if (!t) return std::nullopt;
    f.table = *t;
    for (const auto& ix : books::index_defs("PIUTANG")) {
        const auto p = data::find_table_file(ix.file, ".ntx");
        if (!p) return std::nullopt;
        f.indexes.push_back(*p);
    }
    return f;
}

// A large merge takes the ledger alone, without its indexes (opened under the alias
// "PIUTANG"): when the received rows are many, at least a quarter of the ledger's, and
// nobody else has the ledger open. Its use lock is then held to the end of the
// transaction whatever closes it. Its area, or null when the merge goes row by row.
WorkArea* open_ledger_alone(const LedgerFiles& f, std::uint32_t incoming) {
    if (g_ledger_merge == LedgerMerge::RowByRow || (g_ledger_merge == LedgerMerge::Auto && incoming < kBulkImportRows))
        return nullptr;
    try {
        if (g_ledger_merge == LedgerMerge::Auto &&
            std::uint64_t{incoming} * 4 < storage::Table::open(f.table, false)->refresh_count())
            return nullptr;
        WorkArea& a = data::ws().use(f.table, "PIUTANG", true);
        storage::tx_keep_open(a.table().file().dup());
        return &a;
    } catch (const storage::Error& e) {
        if (e.kind() == storage::ErrorKind::Sharing) return nullptr;
        throw;
    }
}

// The ledger's indexes built anew beside it from the table as merged, each then put in
// place of the old one under the running transaction.
void rebuild_ledger_indexes(WorkArea& piut, const LedgerFiles& f) {
    std::vector<std::string> aside;
    std::vector<WorkArea::IndexSpec> specs;
    for (const auto& p : f.indexes) {
        const auto ix = storage::NtxIndex::open(p);
        const storage::NtxHeader& h = ix->header();
        specs.push_back({p, h.key_expr, h.for_expr, h.unique, h.descending});
        aside.push_back(p + "." + std::to_string(::getpid()) + ".tmp");
    }
    struct Remove {
        const std::vector<std::string>& files;
        ~Remove() {
            std::error_code ec;
            for (const auto& a : files) std::filesystem::remove(a, ec);
        }
    } remove{aside};
    shell::WARNING("PIUTANG : index dibuat ulang");
    // The merged rows go out first: the builds get the memory they held.
    storage::tx_write_out();
    piut.build_indexes(aside, specs, kBulkSortBytes);
    for (std::size_t i = 0; i < aside.size(); ++i) storage::adopt_index(aside[i], f.indexes[i]);
}

bool run_ledger_step(WorkArea& in, WorkArea& piut, ImportCounts& c, const std::optional<LedgerFiles>& bulk) {
    if (!bulk) {
        IndexedLedger ledger(piut);
        return merge_piutang(in, piut, ledger, c);
    }
    BulkLedger ledger(piut, bulk->indexes[books::PIUTANG3 - 1], bulk->indexes[books::PIUTANG8 - 1]);
    if (!merge_piutang(in, piut, ledger, c)) return false;
    piut.flush();
    ledger.close();
    rebuild_ledger_indexes(piut, *bulk);
    return true;
}

bool run_import(std::string_view folder, ImportCounts& c) {
    WorkArea *giro_pi = nullptr, *giro_rl = nullptr, *tt_tn = nullptr, *giro = nullptr, *tt_hdr = nullptr,
             *tt_dtl = nullptr, *pott_hdr = nullptr, *pott_dtl = nullptr, *pott_bpt = nullptr;
    const bool opened = (giro_pi = open_live("GIRO_PI")) && (giro_rl = open_live("GIRO_RL")) &&
                        (tt_tn = open_live("TT_TN", books::TT_TN1)) && (giro = open_live("GIRO", 1)) &&
                        (tt_hdr = open_live("TT_HDR", books::TT_HDR1)) && (tt_dtl = open_live("TT_DTL", books::TT_DTL1)) &&
                        (pott_hdr = open_live("POTT_HDR")) && (pott_dtl = open_live("POTT_DTL")) &&
                        (pott_bpt = open_live("POTT_BPT"));
    if (!opened) return false;
    // The received files shared, except the free-cash files, which stay exclusive; held
    // in the order of kReceived.
    std::vector<WorkArea*> received;
    for (const auto& r : kReceived) {
        const std::string n = r.name;
        WorkArea* a = open_exchange_area(folder, n, n == "Ekp061" || n == "Ekp062", period_layout(n), true, {},
                                         period_layout_narrow(n));
        if (!a) return false;
        received.push_back(a);
    }
    auto in = [&](std::string_view n) -> WorkArea& {
        for (std::size_t i = 0; i < received.size(); ++i)
            if (kReceived[i].name == n) return *received[i];
        throw std::logic_error("no received file " + std::string(n));
    };
    std::optional<LedgerFiles> bulk = ledger_files();
    WorkArea* piut = bulk ? open_ledger_alone(*bulk, in("Ekp01").reccount()) : nullptr;
    if (!piut) bulk.reset();
    if (!bulk && !(piut = open_live("PIUTANG", books::PIUTANG8))) return false;

    bool ok = merge_group_replace(in("Ekp02"), *giro, "FORM+NOMOR+KDCB+TT", false, &c.giro) &&
              merge_group_replace(in("Ekp07"), *giro_pi, "NOMOR", false, &c.giro_pi) &&
              merge_group_replace(in("Ekp08"), *giro_rl, "NOMOR", false, &c.giro_rl) &&
              merge_group_replace(in("Ekp03"), *tt_tn, "KDCB+TT+NOTA", false, &c.tt_tn) &&
              merge_upsert(in("Ekp04"), *tt_hdr, "KDCB+TT", &c.tt_hdr) &&
              merge_group_replace(in("Ekp05"), *tt_dtl, "KDCB+TT", false, &c.tt_dtl);
    if (!ok) return false;

    try {
        // Deduction requests: each header, then its lines replace those of its number.
        WorkArea& h = in("Ekp09");
        WorkArea& l = in("Ekp10");
        for (h.go_top(); !h.eof(); h.skip()) {
            const std::string nomor(h.raw("NOMOR"));
            shell::WARNING("POTT_HDR : " + nomor);
            if (!upsert_one(*pott_hdr, "NOMOR", nomor, take_row(h), c.pott_hdr)) return false;
            const auto lines = rows_of(l, "NOMOR", nomor);
            if (!replace_key(*pott_dtl, "NOMOR", nomor, lines, false, c.pott_dtl)) return false;
        }
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Gagal menggabung POTT_HDR", e));
        return false;
    }
    if (!merge_upsert(in("Ekp11"), *pott_bpt, "NOMOR", &c.pott_bpt)) return false;

    try {
        if (!run_ledger_step(in("Ekp01"), *piut, c, bulk)) return false;
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Gagal menggabung PIUTANG", e));
        return false;
    }

    // Free-cash requests after everything else is closed.
    data::close_all();
    WorkArea *freech1 = nullptr, *freech2 = nullptr, *e062 = nullptr, *e061 = nullptr;
    if (!(freech1 = open_live("FREECH1")) || !(freech2 = open_live("FREECH2"))) return false;
    if (!(e062 = open_exchange_area(folder, "Ekp062", true, period_layout("Ekp062"))) ||
        !(e061 = open_exchange_area(folder, "Ekp061", true, period_layout("Ekp061"))))
        return false;
    try {
        WorkArea& h = *e061;
        WorkArea& l = *e062;
        for (h.go_top(); !h.eof(); h.skip()) {
            const std::string nomor(h.raw("NOMOR"));
            const auto lines = rows_of(l, "NOMOR", nomor);
            if (!upsert_one(*freech1, "NOMOR", nomor, take_row(h), c.freech1)) return false;
            if (!replace_key(*freech2, "NOMOR", nomor, lines, true, c.freech2)) return false;
        }
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Gagal menggabung FREECH1", e));
        return false;
    }
    return true;
}

// What each received file's rows must hold: the fields of its key and the date the
// export found it by; the branch of a receipt; one row per key where the merge upserts.
const RowRule& row_rule(std::string_view name) {
    static const std::vector<std::pair<std::string, RowRule>> rules = {
        {"Ekp01", {{"KDCB", "TT", "NOTA", "FORM", "TANGGAL"}, "KDCB", true, false}},
        {"Ekp02", {{"FORM", "NOMOR", "TG_TERIMA"}, "KDCB", false, false}},
        {"Ekp03", {{"KDCB", "TT", "NOTA", "TANGGAL"}, "KDCB", true, false}},
        {"Ekp04", {{"KDCB", "TT", "TANGGAL"}, "KDCB", true, true}},
        {"Ekp05", {{"KDCB", "TT"}, "KDCB", true, false}},
        {"Ekp061", {{"NOMOR", "TANGGAL"}, "", false, true}},
        {"Ekp062", {{"NOMOR"}, "", false, false}},
        {"Ekp07", {{"NOMOR"}, "", false, false}},
        {"Ekp08", {{"NOMOR"}, "", false, false}},
        {"Ekp09", {{"NOMOR", "TANGGAL"}, "KDCB", false, true}},
        {"Ekp10", {{"NOMOR"}, "", false, false}},
        {"Ekp11", {{"NOMOR", "TANGGAL"}, "KDCB", false, true}},
    };
    for (const auto& [n, r] : rules)
        if (n == name) return r;
    static const RowRule none;
    return none;
}

// The first fault of a list and how many more there are, as row 24 shows it.
void refuse(std::string first, std::size_t bad) {
    if (bad > 1) first += " (dan " + std::to_string(bad - 1) + " baris lain)";
    shell::PESAN(data::fit_row(first + ", impor dibatalkan"));
}

// Every received table's header agrees with its size; false (reported) when one does not.
bool received_sizes_ok(std::string_view folder, bool ledger_only) {
    for (const auto& r : kReceived) {
        if (ledger_only && std::string_view(r.name) != "Ekp01") continue;
        if (std::string f = size_fault(folder, r.name); !f.empty()) {
            shell::PESAN(data::fit_row(f + ", impor dibatalkan"));
            return false;
        }
    }
    return true;
}

// Opens each received file in turn (its layout checked; with its index when `indexed`)
// and asks `faults` for its faulty rows (the first one's message when none was found
// yet, and their number); any fault refuses the import, naming the first and counting
// the others. False then, or when a file cannot be opened.
bool received_ok(std::string_view folder, bool indexed,
                 const std::function<std::vector<std::string>(WorkArea&, const std::string&, std::size_t,
                                                              std::size_t*)>& faults) {
    std::vector<std::string> first;
    std::size_t bad = 0;
    for (const auto& r : kReceived) {
        const std::string name = r.name;
        WorkArea* a = open_exchange_area(folder, name, false, period_layout(name), indexed, "RECEIVED",
                                         period_layout_narrow(name));
        if (!a) {
            data::close_all();
            return false;
        }
        std::size_t n = 0;
        auto found = faults(*a, name, first.empty() ? 1 : 0, &n);
        data::ws().close("RECEIVED");
        if (first.empty()) first = std::move(found);
        bad += n;
    }
    if (bad == 0) return true;
    refuse(first.front(), bad);
    return false;
}

// Every received file is read through before anything is merged: a date that is no real
// day ("20260231", "2026013 ", "ABCDEFGH", NULs) refuses the import.
bool received_dates_ok(std::string_view folder) {
    return received_ok(folder, false, [](WorkArea& a, const std::string& name, std::size_t limit, std::size_t* n) {
        return date_faults(a, name, limit, n);
    });
}

// With their indexes built, the received files' rows are read in the order the merge
// takes them: a blank key, a branch that is none of ours, a key twice where one row per
// key goes in, or a row doubled refuses the import.
bool received_rows_ok(std::string_view folder) {
    if (!data::OPEN_SETUP()) return false;
    const std::vector<std::string> branches = known_branches();
    data::close_all();
    return received_ok(folder, true, [&](WorkArea& a, const std::string& name, std::size_t limit, std::size_t* n) {
        return row_faults(a, name, row_rule(name), branches, limit, n);
    });
}

// The folder form of both entries; false on Esc or an empty folder.
bool ask_folder(std::string& folder) {
    if (!data::OPEN_SETUP()) return false;
    const std::optional<std::string> stored = data::SETUP_RAW(kDirImport);
    data::close_all();
    folder = data::pad(stored ? stored->substr(0, std::min<std::size_t>(35, stored->size())) : "", 35);
    shell::ISHADOW(10, 20, 13, 60, "w/b", true);
    auto& s = screen::scr();
    const screen::Attr at = screen::parse_colour("w/b").standard();
    s.put(11, 21, kImpTitle, at);
    s.put(12, 21, "  Dir :", at);
    screen::Form f("Gr+/b,Gr+/r");
    f.text(12, 29, folder, "@S30");
    const screen::ReadResult r = f.read();
    folder = trim(f.field(0).str());
    return !r.escaped && !folder.empty();
}

}  // namespace

std::string missing_export(std::string_view folder) {
    if (!os::exists(local_file(folder, "Ekp01.dbf"))) return "Data " + std::string(folder) + "\\Ekp01.dbf, " + "tidak ada";
    if (!period_set_complete(folder))
        return "Eksport di " + std::string(folder) + " tidak lengkap (" + std::string(kPeriodDoneFile) +
               " tidak ada), ulangi Persiapan Eksport Data di cabang";
    return {};
}

bool build_received_indexes(std::string_view folder, bool for_check) {
    for (const auto& r : kReceived) {
        const std::string name = r.name;
        if (for_check && name != "Ekp01") continue;
        const std::string key = for_check ? kCheckKey : r.key;
        WorkArea* received = open_exchange_area(folder, name, true, period_layout(name), false, "RECEIVED",
                                                period_layout_narrow(name));
        if (!received) {
            data::close_all();
            return false;
        }
        try {
            WorkArea& a = *received;
            const std::string path = local_file(folder, name + ".ntx");
            a.create_index(path, key, {}, false, [&](std::uint32_t done, std::uint32_t total) {
                shell::WARNING(name + " : " + std::to_string(done) + "/" + std::to_string(total));
            });
            data::ws().close("RECEIVED");
        } catch (const std::exception& e) {
            shell::PESAN(data::fault_message("Index " + name + " tidak dapat dibuat", e));
            data::close_all();
            return false;
        }
    }
    return true;
}

void set_ledger_merge(LedgerMerge how) { g_ledger_merge = how; }

bool import_branch_data(std::string_view folder_text, ImportCounts* counts) {
    const std::string folder = trim(folder_text);
    if (std::string m = missing_export(folder); !m.empty()) {
        shell::PESAN(m);
        return false;
    }
    if (!received_sizes_ok(folder, false)) return false;
    try {
        if (!received_dates_ok(folder)) return false;
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Impor gagal", e));
        data::close_all();
        return false;
    }
    if (!build_received_indexes(folder, false)) return false;
    try {
        if (!received_rows_ok(folder)) return false;
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Impor gagal", e));
        data::close_all();
        return false;
    }
    ImportCounts c;
    bool ok = false;
    try {
        // The branch's data goes in whole or not at all.
        storage::Transaction tx;
        if (run_import(folder, c)) {
            data::ws().flush_all();
            tx.commit();
            ok = true;  // a commit that failed was rolled back: nothing went in
        }
    } catch (const std::exception& e) {
        shell::SHOW_AFTER_SAVE(false, data::fault_message("Impor gagal", e));
    }
    shell::SHOW_AFTER_SAVE(ok);  // what the import had to say while it held its locks
    data::close_all();
    if (counts) *counts = c;
    return ok;
}

std::vector<std::vector<std::string>> check_branch_data(std::string_view folder_text, bool* ok_out) {
    const std::string folder = trim(folder_text);
    std::vector<std::vector<std::string>> pages;
    bool ok = false;
    auto done = [&] {
        data::close_all();
        if (ok_out) *ok_out = ok;
        return pages;
    };
    if (std::string m = missing_export(folder); !m.empty()) {
        shell::PESAN(m);
        return done();
    }
    if (!received_sizes_ok(folder, true) || !build_received_indexes(folder, true)) return done();
    if (!data::OPEN_SETUP()) return done();
    const std::vector<std::string> branches = known_branches();
    data::close_all();
    // RELASI is open for the customer names the rows show.
    WorkArea *received = nullptr, *ledger = nullptr;
    if (!(books::open_table("RELASI", {"RELASI"}, 0)) ||
        !(received = open_exchange_area(folder, "Ekp01", false, period_layout("Ekp01"), true, {},
                                        period_layout_narrow("Ekp01"))) ||
        !(ledger = open_live("PIUTANG", books::PIUTANG3)))
        return done();

    const std::string rule(95, '=');
    // A new page before a group or a line once the page holds more than 51 lines.
    auto page_for = [&]() -> std::vector<std::string>& {
        if (pages.empty() || static_cast<int>(pages.back().size()) > kCheckPageLines) {
            pages.push_back({rule, "No.  Tanggal            Jumlah Keterangan Sls Tp Nomor Giro      Relasi    NAMA",
                             rule});
        }
        return pages.back();
    };
    auto put = [&](std::string line) { page_for().push_back(std::move(line)); };

    try {
        WorkArea& in = *received;
        WorkArea& piut = *ledger;
        // Rows the import refuses come first: a date that is no real day, a blank key, a
        // branch that is none of ours, a row doubled.
        auto faults = date_faults(in, "Ekp01", SIZE_MAX);
        for (auto& f : row_faults(in, "Ekp01", row_rule("Ekp01"), branches, SIZE_MAX)) faults.push_back(std::move(f));
        if (!faults.empty()) {
            page_for();
            for (const auto& f : faults) put(f);
            put("");
        }
        storage::Expr in_key = in.compile(kCheckKey);
        static const char* const kFields[] = {"RELASI", "TIPE",  "TANGGAL", "NOTA",   "SALES",   "KDCB",
                                              "TT",     "KTR",   "DEBET",   "KREDIT", "TEMPO",   "NOMOR",
                                              "GIRO",   "CODE_ID", "FORM",  "PAJAK"};
        static const char* const kLabels[][2] = {
            {" Relasi Cabang : ", " --> Relasi Pusat : "}, {"   Tipe Cabang : ", " -->   Tipe Pusat : "},
            {"Tanggal Cabang : ", " --> Tanggal Pusat : "}, {"No Nota Cabang : ", " --> No Nota Pusat : "},
            {"  Sales Cabang : ", " -->   Sales Pusat : "}, {"        Cabang : ", " -->         Pusat : "},
            {"     TT Cabang : ", " -->      TT Pusat : "}, {"    Ket Cabang : ", " -->     Ket Pusat : "},
            {"  Debet Cabang : ", " -->   Debet Pusat : "}, {" Kredit Cabang : ", " -->  Kredit Pusat : "},
            {"  Tempo Cabang : ", " -->   Tempo Pusat : "}, {"No Giro Cabang : ", " --> No Giro Pusat : "},
            {"Tg Giro Cabang : ", " --> Tg Giro Pusat : "}, {"   Kode Perush : ", " -->   Kode Perush : "},
            {"   Form Cabang : ", " -->    Form Pusat : "}, {"F Pajak Cabang : ", " --> F Pajak Pusat : "},
        };
        auto text_of = [](WorkArea& a, const char* f) {
            const storage::Value v = a.value(f);
            switch (v.type) {
            case storage::Type::Date: return v.d.dmy();
            case storage::Type::Num: return amount(v.n, "9999999999.99");
            default: return std::string(a.raw(f));
            }
        };

        for (in.go_top(); !in.eof();) {
            const std::string key = in_key.eval_key();
            const std::string kdcb(in.raw("KDCB")), tt(in.raw("TT")), nota(in.raw("NOTA"));
            std::vector<std::uint32_t> branch, office;
            Decimal bsum(0, 2), osum(0, 2);
            for (; !in.eof() && in_key.eval_key() == key; in.skip()) {
                branch.push_back(in.recno());
                bsum += in.num("KREDIT");
            }
            piut.set_order(books::PIUTANG8);
            storage::Expr pk = piut.compile(kCheckKey);
            if (piut.seek(key))
                for (; !piut.eof() && pk.eval_key() == key; piut.skip()) {
                    office.push_back(piut.recno());
                    osum += piut.num("KREDIT");
                }
            piut.set_order(books::PIUTANG3);
            const bool never = !piut.seek(nota);

            if (bsum != osum || branch.size() != office.size()) {
                page_for();
                put("Cabang : " + kdcb + ", No. TT : " + tt + ", Nomor Invoice : " + trim(nota) +
                    (never ? " Belum ditransfer" : ""));
                put("Data dari perwakilan");
                int n = 0;
                for (auto r : branch) {
                    in.go_to(r);
                    put(row_line(++n, in, true));
                }
                put("     Jumlah   " + amount(bsum, "9,999,999,999.99"));
                put(office.empty() ? "Data belum ditransfer" : "Data sudah ditransfer");
                n = 0;
                for (auto r : office) {
                    piut.go_to(r);
                    put(row_line(++n, piut, true));
                }
                put(osum.is_zero() ? "" : "     Jumlah   " + amount(osum, "9,999,999,999.99"));
                put("");
            } else {
                for (std::size_t i = 0; i < branch.size(); ++i) {
                    in.go_to(branch[i]);
                    piut.go_to(office[i]);
                    std::vector<std::string> diffs;
                    for (std::size_t f = 0; f < std::size(kFields); ++f) {
                        const std::string a = text_of(in, kFields[f]), b = text_of(piut, kFields[f]);
                        if (trim(a) != trim(b))
                            diffs.push_back(std::string(kLabels[f][0]) + a + kLabels[f][1] + b);
                    }
                    if (diffs.empty()) continue;
                    page_for();
                    put("Cabang : " + kdcb + ", No. TT : " + tt + ", No Inv : " + trim(nota) + " Beda pada :");
                    for (auto& d : diffs) put(d);
                    put("");
                }
            }
            // Back to the row after the group.
            if (!branch.empty()) {
                in.go_to(branch.back());
                in.skip();
            }
        }
        ok = true;
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Ceck impor gagal", e));
    }
    return done();
}

namespace {

// Asks for the branch's export folder and, when it holds the export and the clerk agrees
// to the question, runs `work` on it (the screen as it was before the folder box is
// given to `work`); the tables are closed and the screen put back after.
void with_export_folder(std::string_view question,
                        const std::function<void(const std::string&, const screen::SavedScreen&)>& work) {
    const screen::SavedScreen saved;
    std::string folder;
    if (ask_folder(folder)) {
        if (std::string m = missing_export(folder); !m.empty()) {
            shell::PESAN(m);
        } else if (shell::TANYA(question)) {
            work(folder, saved);
        }
    }
    data::close_all();
}

}  // namespace

void SIMP() {
    with_export_folder(kSimpQuestion, [](const std::string& folder, const screen::SavedScreen& saved) {
        bool ok = false;
        const auto pages = check_branch_data(folder, &ok);
        if (!ok) return;
        // The folder box goes before the message or the report's dialogs, which open over
        // its rows.
        saved.show();
        if (pages.empty()) {
            shell::PESAN(kCheckNothing);
            return;
        }
        shell::TextReport rep;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            if (p) rep.page_break();
            for (const auto& l : pages[p]) rep.line(l);
        }
        rep.LAPORAN(kCheckWidth, kCheckTitle, 1, 3);
    });
}

void IMP() {
    with_export_folder(kImpQuestion, [](const std::string& folder, const screen::SavedScreen&) { import_branch_data(folder); });
}

}  // namespace exchange
