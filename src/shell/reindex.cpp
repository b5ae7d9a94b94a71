#include "shell/reindex.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "os/files.h"
#include "os/paths.h"
#include "screen/box.h"
#include "screen/colour.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "data/index_table.h"
#include "shell/login.h"
#include "data/record_kinds.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/error.h"
#include "storage/workarea.h"
#include "storage/replace.h"

namespace shell {

namespace {

using screen::scr;

std::string stem(std::string_view file) {
    auto dot = file.find('.');
    return std::string(file.substr(0, dot));
}

// ---------------------------------------------------------------------------------
// Progress of the index being built.

std::uint32_t g_progress_total = 0;
std::uint32_t g_shown_percent = 0xFFFFFFFF;
std::uint32_t g_shown_cells = 0;

std::string records(std::uint32_t n) {
    return screen::format_number(storage::Decimal::from_int(n), "9,999,999") + " record";
}

void draw_progress(std::uint32_t done, std::uint32_t total) {
    auto& s = scr();
    static const screen::Attr text = screen::parse_attr("gr+/bg");
    static const screen::Attr bar = screen::parse_attr("gr*+/bg");
    // Shares of the record count, never a division by it when it is 0.
    const std::uint32_t shown = std::min(done, total);
    const std::uint64_t percent = total ? (static_cast<std::uint64_t>(shown) * 100 + total / 2) / total : 0;
    const std::uint64_t cells = total ? static_cast<std::uint64_t>(shown) * 50 / total : 0;
    // Written when the percentage or the bar moves, every 4096 records and at the end:
    // formatting the counts for every record of a large table costs more than building
    // its index.
    if (percent == g_shown_percent && cells == g_shown_cells && done != total && done % 4096 != 0) return;
    g_shown_cells = static_cast<std::uint32_t>(cells);
    s.put(11, 38, records(total), text);
    s.put(12, 38, records(done), text);
    std::string p = std::to_string(percent);
    s.put(13, 38, std::string(6, ' ') + std::string(3 - std::min<std::size_t>(3, p.size()), ' ') + p + " %", text);
    if (cells) s.fill(18, 16, 18, 16 + static_cast<int>(cells) - 1, 176, bar);
    if (percent != g_shown_percent) {
        g_shown_percent = static_cast<std::uint32_t>(percent);
        s.refresh();
    }
}

// ---------------------------------------------------------------------------------
// The "Index" screen.

constexpr int kFirstRow = 9;
constexpr int kRowsShown = 12;  // rows 9 to 20

void draw_row(const IndexRow& r, int screen_row, bool current) {
    auto& s = scr();
    static const screen::Attr on = screen::parse_attr("g+/b");
    static const screen::Attr off = screen::parse_attr("w+/b");
    static const screen::Attr mark = screen::parse_attr("b+/g+");
    const screen::Attr a = r.selected ? on : off;
    s.fill(screen_row, 16, screen_row, 63, ' ', a);
    std::string box = "[ ]";
    if (r.selected) box[1] = static_cast<char>(251);
    s.put(screen_row, 16, box, current ? mark : a);
    s.put(screen_row, 20, r.table->file, a);
    s.put(screen_row, 32,
          " " + screen::format_number(storage::Decimal::from_int(static_cast<std::int64_t>(r.size)), "999,999,999") +
              " ",
          a);
    s.put(screen_row, 45, r.date, a);
    s.put(screen_row, 56, r.time, a);
}

void draw_list(const std::vector<IndexRow>& rows, int top, int cur) {
    static const screen::Attr blank = screen::parse_attr("gr/b");
    for (int i = 0; i < kRowsShown; ++i) {
        const int n = top + i;
        if (n < static_cast<int>(rows.size()))
            draw_row(rows[static_cast<std::size_t>(n)], kFirstRow + i, n == cur);
        else
            scr().fill(kFirstRow + i, 16, kFirstRow + i, 63, ' ', blank);
    }
}

// Removes copies of a rebuilt index file whose names differ only in case: they are
// stale, and a lookup in any case could pick them.
void drop_case_twins(const std::string& dir, const std::string& file) {
    for (const auto& e : os::list_dir(dir, file))
        if (e.name != file) os::erase_file(dir + "/" + e.name);
}

// ---------------------------------------------------------------------------------
// Ledger repairs.

const std::vector<std::string> kPiutangIndexes = {"PIUTANG1", "PIUTANG2", "PIUTANG3", "PIUTANG4",
                                                  "PIUTANG5", "PIUTANG6", "PIUTANG7", "PIUTANG8"};
const std::vector<std::string> kGiroIndexes = {"Giro1", "Giro2", "Giro3", "Giro4", "Giro5", "Giro6", "Giro7"};

constexpr std::string_view kRecekAsk = "yakin data akan direceck (Y/T)";
constexpr std::string_view kRecekBusy = ".......sedang proses recek........";
constexpr std::string_view kRecekDone = ".........proses recek selesai........";

// Opens the table shared with the index files attached; the area opened, or null.
storage::WorkArea* open_with(std::string_view table, const std::vector<std::string>& indexes,
                             std::string_view alias = {}) {
    if (!data::BUKAFILE(table, false, 5, alias)) return nullptr;
    // The area just opened, by the alias it was opened under: the one lookup by name here.
    storage::WorkArea* area = data::ws().find(alias.empty() ? table : alias);
    if (!area || (!indexes.empty() && !data::SETINDEX(*area, indexes))) return nullptr;
    return area;
}

// Asks a text on row 24 after the label; empty on Esc.
std::string ask_row24(std::string_view label, int width) {
    auto& s = scr();
    const screen::Region saved = s.save(24, 0, 24, 79);
    const screen::Attr a = s.colour_set().standard();
    s.fill(24, 0, 24, 79, ' ', a);
    s.put(24, 0, label, a);
    screen::Form f;
    f.text(24, static_cast<int>(label.size()), std::string(static_cast<std::size_t>(width), ' '), "@!");
    const screen::ReadResult r = f.read();
    s.restore(saved);
    return r.escaped ? std::string() : f.field(0).str();
}

// Locks the current record, runs the change, unlocks.
template <class F>
bool change(storage::WorkArea& a, F&& f) {
    if (!data::LOCK_REC(a)) return false;
    f();
    a.unlock_record();
    return true;
}

void run_repair(const char* what, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        PESAN(data::fault_message(what, e));
    }
    data::close_all();
}

}  // namespace

// =================================================================================
// The table of tables

const std::vector<IndexedTable>& INDEX_TABLES() {
    static const std::vector<IndexedTable> t = [] {
        std::vector<IndexedTable> v;
        for (const data::index_table::Table& d : data::index_table::kTables) {
            IndexedTable r{std::string(d.name) + ".DBF", d.selected, {}};
            for (const data::index_table::Key& k : d.keys) r.indexes.emplace_back(k.file, k.expr);
            v.push_back(std::move(r));
        }
        return v;
    }();
    return t;
}

std::vector<std::string> data_directories() {
    const data::RunState& st = data::g();
    std::vector<std::string> dirs = {"."};
    if (!data::trim(st.DRVDATA).empty()) dirs.push_back(os::resolve_nocase(data::trim(st.DRVDATA)));
    if (!data::trim(st.STP[13]).empty()) dirs.push_back(os::resolve_nocase(data::trim(st.STP[13])));
    return dirs;
}

int remove_leftovers() {
    std::vector<std::filesystem::path> done;
    int removed = 0;
    for (const auto& d : data_directories()) {
        std::error_code ec;
        const std::filesystem::path c = std::filesystem::weakly_canonical(d, ec);
        if (ec || !std::filesystem::is_directory(c, ec)) continue;
        if (std::find(done.begin(), done.end(), c) != done.end()) continue;
        done.push_back(c);
        removed += storage::remove_stale_temporaries(d);
    }
    return removed;
}

std::vector<IndexRow> INDEX_LIST() {
    std::vector<std::string> dirs = data_directories();
    std::vector<IndexRow> rows;
    for (const auto& t : INDEX_TABLES()) {
        IndexRow r;
        r.table = &t;
        r.selected = t.selected;
        for (const auto& d : dirs) {
            auto hits = os::list_dir(d, t.file);
            if (hits.empty()) continue;
            const os::DirEntry& e = hits.front();
            r.size = e.size;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", e.modified.day, e.modified.month, e.modified.year);
            r.date = buf;
            r.time = e.modified.time();
            r.dir = d;
            break;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

void set_index_progress_total(std::uint32_t total) {
    g_progress_total = total;
    g_shown_percent = 0xFFFFFFFF;
}

void JINDEX(std::string_view index_name) {
    auto& s = scr();
    static const screen::Attr a = screen::parse_attr("b/bg");
    SHADOW(8, 15, 14, 66, "b/bg");
    const std::string title = "File Index: " + std::string(index_name);
    s.put(9, 39 - static_cast<int>(title.size() / 2), title, a);
    s.fill(10, 16, 10, 65, 205, a);
    s.put(11, 20, "Jumlah record : ", a);
    s.put(12, 20, "Proses        : ", a);
    s.put(13, 20, "Persen        : ", a);
    SHADOW(17, 15, 19, 66, "b/bg");
    s.put(17, 17, " 0 % ", a);
    s.put(17, 37, " 50 %", a);
    s.put(17, 58, " 100 %", a);
    draw_progress(0, g_progress_total);
}

bool FINDEX() {
    data::RunState& st = data::g();
    ++st.JC;
    draw_progress(static_cast<std::uint32_t>(st.JC), g_progress_total);
    return true;
}

namespace {

// Why a table was not rebuilt: the cause at the end of the failure's text ("Gagal menulis
// ...: Ruang disk penuh (No space left on device)"), without the system's own words.
std::string failed_because(const std::exception& e) {
    std::string c = e.what();
    const auto colon = c.rfind(": ");
    if (colon != std::string::npos) c = c.substr(colon + 2);
    const auto bracket = c.find(" (");
    if (bracket != std::string::npos && bracket > 0) c = c.substr(0, bracket);
    return c.empty() ? std::string("gagal") : "gagal: " + c;
}

}  // namespace

namespace {

// One table of a rebuild. Its thread notes the progress windows it opens (an index
// position and the record count) and the records done; the main thread draws them.
struct TableRebuild {
    const IndexRow* row = nullptr;
    std::unique_ptr<storage::Workspace> ws;
    storage::WorkArea* area = nullptr;
    std::string failed;  // why it was not rebuilt; empty when it was
    std::size_t budget = 0;  // of memory: its share of kRebuildBytes
    // Under the rebuild's lock: the windows opened so far (with the records done when
    // each but the last was left) and whether the thread is done with the table.
    struct Window {
        std::size_t index = 0;
        std::uint32_t total = 0, left_at = 0;
    };
    std::vector<Window> windows;
    bool finished = false;
    std::atomic<std::uint32_t> done{0};  // in the last window, at every record
    std::size_t drawn = 0;               // the main thread's: windows opened on the screen
};

// Tables rebuilt at once, each on a thread of its own; the small tables follow the
// large ones on the same threads. One memory budget covers the whole rebuild: each
// table's build has a share of it by the table's size, for everything it holds (record
// chunks, key blocks, sorting memory, write buffers), so that the tables side by side
// never hold more than the budget together. Sorting in smaller runs costs little (a
// large table's keys are merged from runs anyway).
constexpr std::size_t kSideBySide = 3;
constexpr std::size_t kRebuildBytes = std::size_t{48} << 20;

class SideBySide {
public:
    explicit SideBySide(std::vector<TableRebuild*> tables) : tables_(std::move(tables)) {}

    // Rebuilds every table, drawing their progress windows here as their threads go.
    void run() {
        order_ = tables_;
        // The largest first: the rebuild then lasts about as long as the largest table.
        std::stable_sort(order_.begin(), order_.end(),
                         [](const TableRebuild* a, const TableRebuild* b) { return a->row->size > b->row->size; });
        const std::size_t n = std::min(kSideBySide, tables_.size());
        std::uintmax_t bytes = 0;
        for (const TableRebuild* t : tables_) bytes += t->row->size;
        for (TableRebuild* t : tables_)
            t->budget = static_cast<std::size_t>(static_cast<double>(kRebuildBytes) * static_cast<double>(t->row->size) /
                                                 static_cast<double>(bytes));
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < n; ++i) {
            try {
                threads.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // the threads there are do the work
            }
        }
        if (threads.empty()) work();
        draw_until_done();
        for (auto& t : threads) t.join();
    }

private:
    void work() {
        for (std::size_t k = next_++; k < order_.size(); k = next_++) rebuild(*order_[k]);
    }

    void rebuild(TableRebuild& tr) {
        const IndexRow& r = *tr.row;
        const IndexedTable& t = *r.table;
        // The packed table and every index are built aside, then swapped in together
        // under one intent record: a run killed anywhere leaves the old set or the new.
        try {
            std::vector<storage::WorkArea::IndexSpec> specs;
            for (const auto& ix : t.indexes) specs.push_back({r.dir + "/" + data::upper(ix.first) + ".NTX", ix.second, {}, false, false});
            tr.area->pack_with(
                specs, "Index",
                [&](std::size_t i) {
                    const std::uint32_t total = tr.area->reccount();
                    const std::lock_guard<std::mutex> lock(m_);
                    if (!tr.windows.empty()) tr.windows.back().left_at = tr.done.load();
                    tr.windows.push_back({i, total, 0});
                    tr.done.store(0);
                    changed_.notify_one();
                },
                // An index whose keys were gathered in the one pass over the table shows
                // its window once its file is done, at the count of records done.
                [&](std::uint32_t done, std::uint32_t) { tr.done.store(done, std::memory_order_relaxed); }, tr.budget);
            for (const auto& ix : t.indexes) drop_case_twins(r.dir, data::upper(ix.first) + ".NTX");
        } catch (const std::exception& e) {
            tr.failed = failed_because(e);  // before the swap: the old files are whole; after: finished on the next open
        } catch (...) {
            tr.failed = "gagal";
        }
        const std::lock_guard<std::mutex> lock(m_);
        tr.finished = true;
        changed_.notify_one();
    }

    // The windows of one table after another, in the order of the list, each drawn as
    // when its table is rebuilt alone; a table's windows wait while another's are shown.
    void draw_until_done() {
        std::unique_lock<std::mutex> lock(m_);
        while (!draw() || !std::all_of(tables_.begin(), tables_.end(), [](const TableRebuild* t) { return t->finished; }))
            changed_.wait_for(lock, std::chrono::milliseconds(40));
    }

    // Draws what the threads did since; true when every window opened so far is drawn
    // to its end.
    bool draw() {
        for (;;) {
            if (!shown_) {
                for (TableRebuild* t : tables_)
                    if (t->windows.size() > t->drawn) {
                        shown_ = t;
                        open_window(*t);
                        break;
                    }
                if (!shown_) return true;
            }
            TableRebuild& t = *shown_;
            const bool left = t.drawn < t.windows.size();
            const std::uint32_t done = left ? t.windows[t.drawn - 1].left_at : t.done.load();
            if (done > shown_done_) {
                data::g().JC = static_cast<long>(done) - 1;
                FINDEX();
                shown_done_ = done;
            }
            if (left) {
                open_window(t);
                continue;
            }
            if (!t.finished) return false;
            shown_ = nullptr;
        }
    }

    void open_window(TableRebuild& t) {
        const TableRebuild::Window& w = t.windows[t.drawn++];
        data::RunState& st = data::g();
        set_index_progress_total(w.total);
        st.JC = 0;
        st.XC = static_cast<long>(w.total / 50);
        JINDEX(t.row->table->indexes[w.index].first);
        shown_done_ = 0;
    }

    std::vector<TableRebuild*> tables_, order_;
    std::atomic<std::size_t> next_{0};
    std::mutex m_;
    std::condition_variable changed_;
    TableRebuild* shown_ = nullptr;  // the main thread's: the table whose windows are on the screen
    std::uint32_t shown_done_ = 0;
};

}  // namespace

std::vector<std::string> REINDEKS(const std::vector<IndexRow>& rows) {
    // What killed rebuilds left behind goes first (never what a live one is writing).
    remove_leftovers();
    data::close_all();
    // Every table is opened here, each in a workspace of its own. One attempt only: a
    // table another workstation holds is left for later, rather than waiting here with
    // the other tables undone.
    std::vector<TableRebuild> tables(rows.size());
    std::vector<TableRebuild*> opened;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const IndexRow& r = rows[i];
        TableRebuild& tr = tables[i];
        tr.row = &r;
        if (!r.selected || r.size == 0 || !r.table) continue;
        auto hits = os::list_dir(r.dir, r.table->file);
        if (hits.empty()) continue;  // gone since the list was made
        tr.ws = std::make_unique<storage::Workspace>();
        tr.ws->set_hide_deleted(data::ws().hide_deleted());
        try {
            tr.area = &tr.ws->use(r.dir + "/" + hits.front().name, stem(r.table->file), true);
            opened.push_back(&tr);
        } catch (const storage::Error& e) {
            tr.failed = e.kind() == storage::ErrorKind::Sharing ? "dipakai" : failed_because(e);
        } catch (const std::exception& e) {
            tr.failed = failed_because(e);
        }
    }
    if (!opened.empty()) {
        // Each index being built keeps its sorted runs open until they are merged: a
        // large table alone has hundreds within its memory budget.
        os::allow_many_open_files();
        SideBySide(opened).run();
    }
    std::vector<std::string> skipped;
    std::string names;
    for (TableRebuild& tr : tables) {
        if (tr.ws) {
            try {
                tr.ws->close_all();
            } catch (const std::exception& e) {
                if (tr.failed.empty()) tr.failed = failed_because(e);
            }
        }
        if (tr.failed.empty()) continue;
        skipped.push_back(tr.row->table->file);
        names += " " + tr.row->table->file + " (" + tr.failed + ")";
    }
    data::close_all();
    if (!skipped.empty()) PESAN(data::fit_row("Tidak diindex:" + names));
    return skipped;
}

void INDEK() {
    if (!LOGIN_THEN_CLOSE("R", "7")) return;
    auto& s = scr();
    const screen::SavedScreen saved(screen::SavedScreen::Refresh);
    std::vector<IndexRow> rows = INDEX_LIST();

    ISHADOW(4, 14, 22, 65, "gr/b", true);
    ISHADOW(5, 15, 7, 64, "gr/b", false, true);
    s.put(6, 16, "Ind Nama File           Byte Tg. Update Jam", screen::parse_attr("gr/b"));
    ISHADOW(8, 15, 21, 64, "gr/b", false, true);

    const int n = static_cast<int>(rows.size());
    int cur = 0, top = 0;
    bool go = false;
    for (;;) {
        if (cur < top) top = cur;
        if (cur >= top + kRowsShown) top = cur - kRowsShown + 1;
        draw_list(rows, top, cur);
        s.cursor(kFirstRow + cur - top, 17);
        const int k = s.read_key();
        if (k == screen::key::Esc) break;
        if (k == screen::key::Enter) {
            go = true;
            break;
        }
        switch (k) {
        case ' ': rows[static_cast<std::size_t>(cur)].selected = !rows[static_cast<std::size_t>(cur)].selected; break;
        case screen::key::Down: if (cur + 1 < n) ++cur; break;
        case screen::key::Up: if (cur > 0) --cur; break;
        case screen::key::F2: for (auto& r : rows) r.selected = true; break;
        case screen::key::F3: for (auto& r : rows) r.selected = false; break;
        default: break;
        }
    }
    if (go && TANYA("Proses ini akan mengindex kembali database, Proses (Y/T)", "Gr+/R")) REINDEKS(rows);
    data::close_all();
}

// =================================================================================
// Repairs

std::string TENTUKANCABANG(std::string_view relasi) {
    const std::string code(relasi);
    std::optional<std::string> v = data::SETUP_RAW("CABANG" + code.substr(0, std::min<std::size_t>(2, code.size())));
    if (!v) v = data::SETUP_RAW("CABANG" + code.substr(0, std::min<std::size_t>(1, code.size())));
    if (!v) v = data::SETUP_RAW("CABANG");
    return data::pad(v ? v->substr(0, std::min<std::size_t>(6, v->size())) : std::string(), 6);
}

void RECEK() {
    if (!TANYA(kRecekAsk)) return;
    storage::WorkArea* piutang = open_with("PIUTANG", kPiutangIndexes);
    if (!piutang) {
        data::close_all();
        return;
    }
    const std::string code = data::trim(ask_row24("Isi Kode Relasi : ", 10));
    if (code.empty()) {
        data::close_all();
        return;
    }
    WARNING(kRecekBusy, "gr+/r");
    run_repair("Recek", [&] {
        storage::WorkArea& p = *piutang;
        p.set_order(1);
        if (!p.seek(code)) return;
        const std::string customer = p.str("RELASI");
        while (!p.eof() && p.str("RELASI") == customer) {
            const std::string nota = p.str("NOTA");
            const std::string relasi = p.str("RELASI"), sales = p.str("SALES"), tipe = p.str("TIPE");
            while (!p.eof() && p.str("RELASI") == customer && p.str("NOTA") == nota) {
                if (p.str("SALES") != sales || p.str("TIPE") != tipe)
                    change(p, [&] {
                        p.put("RELASI", relasi);
                        p.put("SALES", sales);
                        p.put("TIPE", tipe);
                    });
                p.skip(1);
            }
        }
    });
    PESAN(kRecekDone);
}

void RECEK__() {
    if (!TANYA(kRecekAsk)) return;
    storage::WorkArea* piutang = open_with("PIUTANG", kPiutangIndexes);
    if (!piutang || !open_with(data::kSetupFile, {std::string(data::kSetupFile)}, data::kSetupAlias)) {
        data::close_all();
        return;
    }
    WARNING(kRecekBusy, "gr+/r");
    run_repair("Recek", [piutang] {
        storage::WorkArea& p = *piutang;
        // Rows without a customer, in record order.
        std::vector<std::uint32_t> orphans;
        p.set_order(0);
        for (p.go_top(); !p.eof(); p.skip(1))
            if (data::trim(p.str("RELASI")).empty()) orphans.push_back(p.recno());
        p.set_order(3);
        for (std::uint32_t rec : orphans) {
            p.go_to(rec);
            const std::string nota = p.str("NOTA");
            bool drop = data::trim(nota).empty() || (p.num("DEBET") + p.num("KREDIT")).is_zero();
            std::string relasi, sales, tipe;
            if (!drop) {
                // The invoice's first row that has a customer; none: the row cannot be
                // given one and goes.
                bool found = false;
                for (p.seek(nota); !p.eof() && p.str("NOTA") == nota; p.skip(1)) {
                    if (data::trim(p.str("RELASI")).empty()) continue;
                    relasi = p.str("RELASI");
                    sales = p.str("SALES");
                    tipe = p.str("TIPE");
                    found = true;
                    break;
                }
                drop = !found;
                p.go_to(rec);
            }
            if (drop) {
                change(p, [&] { p.delete_record(); });
            } else {
                change(p, [&] {
                    p.put("RELASI", relasi);
                    p.put("SALES", sales);
                    p.put("TIPE", tipe);
                });
            }
        }
        // Rows without a branch take their customer's.
        std::vector<std::uint32_t> nobranch;
        p.set_order(0);
        for (p.go_top(); !p.eof(); p.skip(1))
            if (data::trim(p.str("KDCB")).empty()) nobranch.push_back(p.recno());
        for (std::uint32_t rec : nobranch) {
            p.go_to(rec);
            const std::string kdcb = TENTUKANCABANG(p.str("RELASI"));
            change(p, [&] { p.put("KDCB", kdcb); });
        }
    });
    PESAN(kRecekDone);
}

void RECEK2() {
    if (!TANYA(kRecekAsk)) return;
    storage::WorkArea *piutang = nullptr, *giro = nullptr;
    if (!(piutang = open_with("PIUTANG", kPiutangIndexes)) || !(giro = open_with("GIRO", kGiroIndexes))) {
        data::close_all();
        return;
    }
    WARNING(kRecekBusy, "gr+/r");
    run_repair("Recek", [piutang, giro] {
        storage::WorkArea& p = *piutang;
        storage::WorkArea& gr = *giro;
        p.set_order(4);
        gr.set_order(3);
        const std::string nik = data::g().MNIK;
        const storage::Date now = data::today();
        struct Line {
            std::string ktr, nota, nomor, relasi, code_id;
            storage::Decimal kredit;
        };
        p.go_top();
        while (!p.eof()) {
            const std::string kdcb = p.str("KDCB"), tt = p.str("TT"), form = p.str("FORM");
            const storage::Date first_date = p.date("TANGGAL");
            std::vector<Line> lines;
            for (; !p.eof() && p.str("KDCB") == kdcb && p.str("TT") == tt && p.str("FORM") == form; p.skip(1))
                lines.push_back({p.str("KTR"), p.str("NOTA"), p.str("NOMOR"), p.str("RELASI"), p.str("CODE_ID"),
                                 p.num("KREDIT")});
            // Only the payment rows of a numbered receipt have giro-use rows to rebuild;
            // the register's own rows ("GIRO+" and the rest) are never touched.
            if (form != data::kPiutMinus || data::trim(tt).empty()) continue;
            std::vector<std::uint32_t> old;
            for (gr.seek(kdcb + tt); !gr.eof() && gr.str("KDCB") == kdcb && gr.str("TT") == tt; gr.skip(1)) {
                const std::string f = gr.str("FORM");
                if (f == data::kGiroMinus || f == data::kRetrMinus) old.push_back(gr.recno());
            }
            for (std::uint32_t rec : old) {
                gr.go_to(rec);
                change(gr, [&] { gr.delete_record(); });
            }
            for (const Line& l : lines) {
                const char c = l.ktr.empty() ? ' ' : l.ktr[0];
                if (c != 'B' && c != 'C' && c != 'R') continue;
                if (data::trim(l.nota).empty() || l.kredit.is_zero() || data::trim(l.nomor).empty()) continue;
                if (!data::APP_REC(gr)) continue;
                data::put_use_row(gr, {.form = data::use_kind(l.ktr),
                                 .nomor = l.nomor,
                                 .kdcb = kdcb,
                                 .tt = tt,
                                 .relasi = l.relasi,
                                 .ket = std::string_view(l.ktr).substr(0, 2),
                                 .code_id = l.code_id,
                                 .nota = l.nota,
                                 .tanggal = first_date,
                                 .kredit = l.kredit,
                                 .audit = now,
                                 .operator_nik = nik});
                gr.unlock_record();
            }
        }
    });
    PESAN(kRecekDone);
}

void RECEK_2() {
    if (!TANYA(kRecekAsk)) return;
    storage::WorkArea *groups_area = nullptr, *members_area = nullptr, *piutang = nullptr;
    if (!(groups_area = open_with("OTL_GRP", {})) || !(members_area = open_with("OTL_MBR", {"otl_mbr"})) ||
        !(piutang = open_with("PIUTANG", kPiutangIndexes))) {
        data::close_all();
        return;
    }
    WARNING(kRecekBusy, "gr+/r");
    run_repair("Recek", [groups_area, members_area, piutang] {
        storage::WorkArea& grp = *groups_area;
        storage::WorkArea& mbr = *members_area;
        storage::WorkArea& p = *piutang;
        p.set_order(2);
        const storage::Date from = *storage::Date::from_ymd(2007, 4, 1);
        const int relasi_width = p.table().fields()[static_cast<std::size_t>(p.field("RELASI"))].length;
        std::vector<std::string> groups;
        for (grp.go_top(); !grp.eof(); grp.skip(1))
            if (data::trim(grp.str("JENIS")) == "S") groups.push_back(data::trim(grp.str("KODE")));
        for (const auto& kode : groups) {
            std::vector<std::string> members;
            for (mbr.seek(kode); !mbr.eof() && data::trim(mbr.str("KODE")).compare(0, kode.size(), kode) == 0; mbr.skip(1))
                if (data::trim(mbr.str("KODE")) == kode) members.push_back(data::trim(mbr.str("MEMBER")));
            for (const auto& m : members) {
                if (m.empty()) continue;
                const std::string customer = data::pad(m, static_cast<std::size_t>(relasi_width));
                std::vector<std::uint32_t> recs;
                for (p.seek(customer + from.dtos(), true); !p.eof() && p.str("RELASI") == customer; p.skip(1))
                    if (p.str("FORM") == data::kPiutPlus && p.date("TANGGAL") >= from) recs.push_back(p.recno());
                for (std::uint32_t rec : recs) {
                    p.go_to(rec);
                    const storage::Date due = p.date("TANGGAL").add_days(60);
                    change(p, [&] { p.put("TEMPO", due); });
                }
            }
        }
    });
    PESAN(kRecekDone);
}

}  // namespace shell
