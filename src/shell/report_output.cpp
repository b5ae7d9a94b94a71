// Report output: text report pages and the line-buffer engine, their viewers, their
// printing on the text printer and the copy to a file.
#include "shell/report_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include "os/cause.h"
#include "os/files.h"
#include "os/host.h"
#include "os/paths.h"
#include "print/escp.h"
#include "screen/alert.h"
#include "screen/box.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/viewer.h"
#include "sheet/workbook.h"
#include "shell/messages.h"
#include "shell/laser_printer.h"
#include "shell/menu.h"
#include "shell/setup.h"
#include "shell/run_state.h"
#include "shell/table_access.h"
#include "shell/text.h"

namespace shell {

namespace {

using screen::scr;
namespace key = screen::key;
namespace escp = print::escp;

// Holds the printer set by set_text_printer. While it holds one, text_printer returns it as it is
// and looks at no device. It stays empty until it is first set.
std::optional<print::Target>& fixed_printer() {
    static std::optional<print::Target> t;
    return t;
}

// Page tables opened by BUATLAPORAN: alias -> local path, so that the output choice can
// close a page the report left open before it reads or erases it.
std::map<std::string, std::string>& open_pages() {
    // Filled by BUATLAPORAN. Entries leave it through close_pages_of or LineReport::close_page, so
    // a page that was closed normally is not closed a second time.
    static std::map<std::string, std::string> m;
    return m;
}

// Pads to at least two digits: 7 gives "07", 12 gives "12" and 123 stays "123". first_free and
// CREATETEMPLETE use it to number bases such as "X01".
std::string two_digits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

std::string num(int n) { return std::to_string(n); }

// Taken when a page's bytes are built, so the footers of one print run can show different times.
std::string now_date() { return today().dmy(); }
std::string now_time() { return os::now().time(); }

// Splits an original-style base into its directory and its name.
std::pair<std::string, std::string> split_base(std::string_view base) {
    // Either separator counts: "C:\tmplap\X01" splits into "C:\tmplap" and "X01". A base without a
    // separator gives an empty directory and the whole base as the name.
    auto p = base.find_last_of("\\/");
    if (p == std::string_view::npos) return {std::string(), std::string(base)};
    return {std::string(base.substr(0, p)), std::string(base.substr(p + 1))};
}

// A new file's name in the local file system: its directory found case-insensitively,
// the name itself as given. Finding a new name case-insensitively would read the whole
// directory, which holds the report's earlier pages.
std::string local_new_name(std::string_view name) {
    // An empty directory stands for the current one: "X011" gives "./X011".
    auto [dir, file] = split_base(name);
    return (dir.empty() ? std::string(".") : os::resolve_nocase(dir)) + "/" + file;
}

// An empty page table. Every page table has the same empty form: it is made once by
// the storage layer and later pages are written from its bytes, so that a long report
// does not pay a durable create (temporary file, sync, rename) per page.
std::string make_page_table(const std::string& local_name) {
    // Holds the bytes of the first page table made in this run. While it is empty, the next call
    // goes through the storage layer again.
    static std::string empty;
    if (empty.empty()) {
        // Only the first call pays for the storage layer's create. Its result is read back byte
        // for byte so that it can serve as the model for later pages.
        std::string path = storage::Table::create(local_name, page_table_fields());
        std::ifstream in(path, std::ios::binary);
        empty.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A read that stops before the end leaves nothing stored. A later call then creates
        // through the storage layer again rather than copying a partial table.
        if (!in && !in.eof()) empty.clear();
        return path;
    }
    // Later pages get ".DBF" added here. The first page's path is whatever storage::Table::create
    // returned.
    const std::string path = local_name + ".DBF";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(empty.data(), static_cast<std::streamsize>(empty.size()));
    out.close();
    // The stream collects its error state over the write and the close, so one check after close
    // covers both. BUATLAPORAN catches the exception and shows it.
    if (!out) throw std::runtime_error("Gagal menulis ke " + path + ": " + os::cause_text(errno));
    return path;
}

// Bases of the reports being written in this run: taken even before their first page.
std::set<std::string>& reserved() {
    // first_free skips these, so two reports of one run never get the same base, even before
    // either has written a file. TextReport and LineReport add their base when built and remove it
    // when destroyed.
    static std::set<std::string> s;
    return s;
}

// Erases the files of finished reports of many pages on a thread of its own, so that
// neither the user nor the next report waits for thousands of files to go. A base stays
// taken until its files are gone (and with it every base it begins or that begins
// it, whose page files could bear the same names). Waits for the last files at exit.
class PageEraser {
public:
    // The first queued job starts the worker and registers finish with atexit. busy_ is a
    // multiset, so a base queued twice stays taken until both of its jobs are done.
    void erase(std::string base, std::vector<std::string> paths) {
        // A forked child copies the queue's memory but not the worker thread, so a queued job
        // would never be erased there.
        if (!owner()) {  // a forked process erases its own at once
            for (const std::string& p : paths) ::unlink(p.c_str());
            return;
        }
        std::lock_guard<std::mutex> lock(m_);
        busy_.insert(base);
        jobs_.push_back({std::move(base), std::move(paths)});
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { run(); });
            std::atexit([] { page_eraser().finish(); });
        }
        cv_.notify_all();
    }
    bool busy(std::string_view base) {
        if (!owner()) return false;
        std::lock_guard<std::mutex> lock(m_);
        // Taken when either base begins the other. Base "X10" page 11 and base "X101" page 1 are
        // both "X1011", so neither may be reused while the other's files are queued.
        for (const std::string& b : busy_)
            if (b.rfind(base, 0) == 0 || base.substr(0, b.size()) == b) return true;
        return false;
    }
    // Erases what is left and ends the thread (at exit).
    void finish() {
        // Sets stop_ and joins. run returns only once the queue is empty, so the jobs still queued
        // are erased before the thread ends.
        if (!owner() || !worker_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        worker_.join();
    }
    static PageEraser& page_eraser();

private:
    struct Job {
        std::string base;
        std::vector<std::string> paths;
    };
    // The process that made the eraser (a forked child has its memory but not its thread).
    bool owner() const { return ::getpid() == pid_; }
    void run() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            // Wakes on a new job or on stop. With stop set and jobs left, it goes on erasing, and
            // it returns only when nothing is queued.
            cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            // The lock is released during the unlinks, so erase and busy on the main thread never
            // wait for the disk.
            lock.unlock();
            for (const std::string& p : job.paths) ::unlink(p.c_str());
            lock.lock();
            // Erasing through the iterator from find removes one copy of the base. Another queued
            // job with the same base keeps it taken.
            busy_.erase(busy_.find(job.base));
        }
    }
    // Recorded when the eraser is made. owner() compares it with the running process to tell a
    // forked child.
    const pid_t pid_ = ::getpid();
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    std::multiset<std::string> busy_;
    bool stop_ = false;
    std::thread worker_;
};

// Never destroyed: its thread is ended at exit by the process that started it.
PageEraser& PageEraser::page_eraser() {
    // If a joinable std::thread were destroyed, the process would terminate. Leaving the object
    // alive hands the ending of the thread to finish().
    static PageEraser* e = new PageEraser;
    return *e;
}

// A plain accessor, so the atexit lambda, which captures nothing, can reach the eraser.
PageEraser& page_eraser() { return PageEraser::page_eraser(); }

// First base dir\prefixNN (NN from 01) for which base + probe does not exist.
std::string first_free(std::string_view prefix, std::string_view probe) {
    // Tries n = 1, 2, ... and takes the first base that is not reserved, has no base + probe file
    // and is not being erased. With X011.Dbf present and "X02" free, prefix "X" and probe "1.Dbf"
    // give dir/X02. Only the first page is probed.
    const std::string dir = report_dir();
    for (int n = 1;; ++n) {
        std::string base = os::join(dir, std::string(prefix) + two_digits(n));
        if (!reserved().count(base) && !os::exists(base + std::string(probe)) && !page_eraser().busy(base)) return base;
    }
}

// A failure to close is shown and swallowed, so the callers go on with their own work.
void close_area(const std::string& alias) {
    try {
        if (ws().find(alias)) ws().close(alias);
    } catch (const std::exception& e) {
        PESAN(fault_message("Gagal menutup file", e));
    }
}

// Closes the page tables of a base still open under their aliases.
void close_pages_of(std::string_view base) {
    // Matches the base as a case-insensitive prefix of each recorded path. Base "X01" therefore
    // closes the pages X011, X012, ..., and also those of any base that begins with it.
    const std::string local = os::to_local(base);
    auto& m = open_pages();
    for (auto it = m.begin(); it != m.end();) {
        if (os::equal_nocase(std::string_view(it->second).substr(0, local.size()), local)) {
            storage::WorkArea* a = ws().find(it->first);
            // The alias may since hold another table, so it is closed only when it still holds
            // this path. The entry is dropped in either case.
            if (a && os::equal_nocase(a->table().path(), it->second)) close_area(it->first);
            it = m.erase(it);
        } else {
            ++it;
        }
    }
}

// Writes lines (CR LF after each) to a file, checking every step.
// Writes `bytes` as the whole file at local_path with one write.
bool write_bytes(const std::string& local_path, std::string_view bytes, std::string& error) {
    // Retries after EINTR and goes on from the point a partial write reached. A write of 0 counts
    // as failure, so the loop cannot spin. A failed close also counts, since buffered data may not
    // have reached the file.
    const int fd = ::open(local_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "File " + local_path + " tidak bisa dibuat: " + os::cause_text(errno);
        return false;
    }
    bool ok = true;
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        at += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) error = "Gagal menulis ke " + local_path;
    return ok;
}

bool write_lines(const std::string& local_path, const std::vector<std::string>& lines, std::string& error) {
    // CR LF follows every line, the last one included. An empty list gives an empty file.
    std::string bytes;
    for (const auto& l : lines) {
        bytes += l;
        bytes += "\r\n";
    }
    return write_bytes(local_path, bytes, error);
}

// A line without trailing blanks and without a last marker character (code above 250).
std::string strip_marker(std::string_view line) {
    // The first rtrim lets a marker followed by blanks be found. The second removes the blanks
    // that stood before the marker. "TOTAL  " + marker + "  " gives "TOTAL".
    std::string s = rtrim(line);
    if (!s.empty() && static_cast<unsigned char>(s.back()) > 250) s.pop_back();
    return rtrim(s);
}

bool has_bold_marker(std::string_view line) {
    // Only code 255 means bold. Codes 251 to 254 are removed by strip_marker, but they print
    // plain.
    std::string s = rtrim(line);
    return !s.empty() && static_cast<unsigned char>(s.back()) == 255;
}

// What a viewer shows of a line: the fixed columns, then the columns from the offset,
// `cols` columns in all.
std::string visible_part(std::string_view line, int fixed, int offset, int cols) {
    // The first `fixed` columns are padded with blanks to full width, then cols - fixed columns
    // follow from fixed + offset. With fixed 10, offset 5 and cols 80, this gives columns 0-9,
    // then 70 columns from column 15. A short line gives the padded left part alone.
    std::string left(line.substr(0, std::min<std::size_t>(line.size(), static_cast<std::size_t>(fixed))));
    left.resize(static_cast<std::size_t>(fixed), ' ');
    const std::size_t from = static_cast<std::size_t>(fixed + offset);
    std::string rest = from < line.size() ? std::string(line.substr(from, static_cast<std::size_t>(cols - fixed)))
                                          : std::string();
    return left + rest;
}

// ---- printing on the text printer ----

// One print run as one job: for each copy, each page of the list, the page's bytes;
// with `stop` a question after each page (Esc ends the run). True when something was
// printed and every write went through; a failure is shown and gives false. With
// `follow` (documents printed once) a job on the scheduler counts only once it has
// completed.
bool print_run(std::string_view title, const std::vector<int>& list, int copies, bool stop,
               const std::function<std::string(int)>& page_bytes, bool follow = false) {
    // With no printer available, the message is shown and nothing is sent.
    print::Target target;
    if (print::Status st = text_printer(target); !st) {
        PESAN(fit_row(st.message));
        return false;
    }
    print::RawJob job;
    if (!job.open(target, std::string(title))) {
        PESAN(fit_row(job.message()));
        return false;
    }
    bool any = false;
    bool stopped = false;
    // Copies form the outer loop, so they come out collated. List {2,3} with 2 copies prints pages
    // 2, 3, 2, 3.
    for (int c = 0; c < copies && !stopped; ++c) {
        for (int p : list) {
            // A failed write ends the run at once with false.
            if (!job.write(page_bytes(p))) {
                PESAN(fit_row(job.message()));
                return false;
            }
            any = true;
            // The question follows every page, the last included. Esc ends every remaining copy.
            // Any other key goes on.
            if (stop && PESAN("Tekan sembarang tombol untuk lanjut, [Esc] batal") == key::Esc) {
                stopped = true;
                break;
            }
        }
    }
    // Condensed and elite are left on by the page codes: the next job must find the
    // printer in its normal pitch.
    if (!job.write(std::string(escp::kNormalPitch) + std::string(escp::kEliteOff)) || !job.finish()) {
        PESAN(fit_row(job.message()));
        return false;
    }
    // Following needs a scheduler job id above 0. The run then counts only when follow_print_job
    // sees the job complete and at least one page was written.
    if (follow && job.job_id() > 0) return follow_print_job(job.queue(), job.job_id()) && any;
    return any;
}

// One page straight to the printer (F9, F10 in the viewers).
bool print_one(std::string_view title, const std::string& bytes, bool follow = false) {
    // Page number 1 only fills the list: the lambda ignores it and always returns `bytes`.
    return print_run(title, {1}, 1, false, [&](int) { return bytes; }, follow);
}

// The scheduler's reason, when it gives one, follows in parentheses.
std::string job_state_text(const print::JobStatus& js) {
    std::string t;
    switch (js.state) {
        case print::JobState::Pending: t = "menunggu giliran"; break;
        case print::JobState::Held: t = "ditahan"; break;
        case print::JobState::Processing: t = "sedang dicetak"; break;
        case print::JobState::Stopped: t = "berhenti"; break;
        case print::JobState::Cancelled: t = "dibatalkan"; break;
        case print::JobState::Aborted: t = "gagal"; break;
        case print::JobState::Completed: t = "selesai"; break;
        case print::JobState::Unknown: t = "tidak diketahui"; break;
    }
    if (!js.reason.empty()) t += " (" + js.reason + ")";
    return t;
}

// The answers of a print dialog: the pages in order, the number of copies and whether to ask after
// each page.
struct PrintChoice {
    std::vector<int> pages;
    int copies = 1;
    bool stop = false;
};

// The fields of a print dialog: pages, copies, stop; then the Enter question. Nullopt
// when nothing is to be printed.
std::optional<PrintChoice> print_fields(int row, int col, int pages, int max_copies, std::string_view colour,
                                        std::string_view title) {
    // The range starts as "1-N", padded to at least 11 columns so that a longer range can be
    // typed: "1-5" gets 8 blanks.
    screen::Form f(colour);
    std::string range = "1-" + num(pages);
    range.resize(std::max<std::size_t>(range.size(), 11), ' ');
    f.text(row, col, range);
    // The picture grows to four digits when more than 999 copies are allowed. The check keeps the
    // count from 1 to max_copies.
    f.number(row + 1, col, storage::Decimal::from_int(1), std::string(max_copies > 999 ? "9999" : "999"))
        .valid([max_copies](screen::Form&, screen::Field& fld) {
            auto n = fld.num();
            return n >= storage::Decimal::from_int(1) && n <= storage::Decimal::from_int(max_copies);
        });
    f.logical(row + 2, col, false, "Y");
    screen::ReadResult r = f.read();
    if (r.escaped) return std::nullopt;
    PrintChoice pc;
    pc.pages = page_list(f.field(0).str(), pages);
    // Adding 0.5 before the cast rounds to the nearest whole number.
    pc.copies = static_cast<int>(f.field(1).num().to_double() + 0.5);
    pc.stop = f.field(2).logical();
    // A range that gives no pages, such as "0", ends the dialog before the Enter question.
    if (pc.pages.empty()) return std::nullopt;
    if (PESAN("[Enter] Cetak " + std::string(title) + " kePrinter, lainnya batal", "w/r") != key::Enter)
        return std::nullopt;
    return pc;
}

// ---- the copy dialog ----

void copy_dialog(int pages, const std::function<std::vector<std::string>(int)>& page_lines) {
    // The name field has 8 columns and the directory field 38. Esc, an empty name or an answer
    // other than Y leaves with the screen as it was.
    auto& s = scr();
    const screen::Region saved = s.save_all();
    const std::string colour = "gr+/b";
    ISHADOW(8, 20, 14, 59, colour, true);
    CETAK(9, 30, "COPY LAPORAN KE FILE", colour);
    CETAK(10, 22, "Jumlah Halaman : " + num(pages), colour);
    CETAK(11, 22, "Nama File      :", colour);
    CETAK(12, 22, "Nama Direktori :", colour);
    screen::Form f(colour);
    f.text(11, 39, std::string(8, ' '));
    f.text(13, 21, std::string(38, ' '));
    screen::ReadResult r = f.read();
    const std::string name = trim(f.field(0).str());
    const std::string dir = trim(f.field(1).str());
    if (r.escaped || name.empty()) {
        s.restore(saved);
        return;
    }
    if (!TANYA("File tersebut akan dicopy (Y/T)")) {
        s.restore(saved);
        return;
    }
    if (!dir.empty()) {
        // A given directory is made when it is missing. If it cannot be made, the copy stops with
        // a message.
        if (os::Status st = os::make_dirs(dir); !st) {
            s.restore(saved);
            PESAN(fit_row("Direktori " + dir + " tidak bisa dibuat: " + st.message));
            return;
        }
    }
    // Every page is read into memory before anything is written, and all of them go into one file.
    std::vector<std::string> all;
    for (int p = 1; p <= pages; ++p)
        for (auto& l : page_lines(p)) all.push_back(std::move(l));
    // An existing file whose name differs only in case is found and overwritten.
    const std::string path = os::resolve_nocase(dir.empty() ? name : os::join(dir, name));
    std::string error;
    // The screen is restored before the write, so a write error shows on the restored screen.
    s.restore(saved);
    if (!write_lines(path, all, error)) PESAN(fit_row(error));
}

// ---- the page-number question ----

std::optional<int> ask_page(int current, int lowest, int highest) {
    // The check keeps the number from lowest to highest. Esc gives nullopt, and the caller then
    // keeps its page.
    auto& s = scr();
    const screen::Region saved = s.save_all();
    const std::string colour = "w+/b";
    ISHADOW(7, 20, 9, 60, colour, true);
    CETAK(8, 24, "Halaman ke :", colour);
    screen::Form f(colour);
    f.number(8, 37, storage::Decimal::from_int(current), "9999")
        .valid([lowest, highest](screen::Form&, screen::Field& fld) {
            auto n = fld.num();
            return n >= storage::Decimal::from_int(lowest) && n <= storage::Decimal::from_int(highest);
        });
    screen::ReadResult r = f.read();
    s.restore(saved);
    if (r.escaped) return std::nullopt;
    return static_cast<int>(f.field(0).num().to_double() + 0.5);
}

// The clock of a viewer, kept current while it waits for a key.
class ClockShown {
public:
    // The new hook draws the clock, then hands on to the hook that was set before and returns its
    // result, or 0 when there was none.
    ClockShown(int row, int col, std::string colour) : row_(row), col_(col), colour_(std::move(colour)) {
        auto& s = scr();
        prev_ = s.idle_hook();
        s.set_idle_hook([this](std::chrono::milliseconds idle) {
            draw();
            scr().refresh();
            return prev_ ? prev_(idle) : 0;
        });
    }
    // Putting back the previous hook means nested viewers undo their clocks in reverse order.
    ~ClockShown() { scr().set_idle_hook(prev_); }
    void draw() const { CETAK(row_, col_, now_time(), colour_); }

private:
    int row_, col_;
    std::string colour_;
    screen::Screen::IdleHook prev_;
};

// ---- text report pages: viewer and help ----

void help_text_viewer() {
    // Each key gets its own row from row 4, filled and shadowed. The 16 items take rows 4 to 19.
    auto& s = scr();
    const screen::Region saved = s.save_all();
    static const std::vector<std::pair<std::string, std::string>> items = {
        {"Panah Atas", "Naik satu baris"},
        {"Panah Bawah", "Turun satu baris"},
        {"Page Up", "Naik satu layar"},
        {"Page Down", "Turun satu layar"},
        {"Panah Kiri", "Geser ke kiri satu kolom"},
        {"Panah Kanan", "Geser ke kanan satu kolom"},
        {"Ctrl+Kiri", "Geser ke kiri satu layar"},
        {"Ctrl+Kanan", "Geser ke kanan satu layar"},
        {"Home", "Ke batas kiri"},
        {"End", "Ke batas kanan"},
        {"Ctrl+Page Up", "Ke halaman sebelumnya"},
        {"Ctrl+Page Down", "Ke halaman selanjutnya"},
        {"Ctrl+Enter", "Menuju halaman ke N"},
        {"F10", "Cetak halaman ini ke printer"},
        {"F9", "Cetak selebar layar halaman ini"},
        {"Esc", "Keluar"},
    };
    const auto body = screen::parse_colour("w+/Br").standard();
    const auto name = screen::parse_colour("gr+/br").standard();
    int row = 4;
    for (const auto& [k, what] : items) {
        s.fill(row, 12, row, 67, ' ', body);
        std::string kn = k;
        kn.resize(15, ' ');
        s.put(row, 13, kn, name);
        s.put(row, 29, what, body);
        screen::draw_shadow(row, 12, row, 67);
        ++row;
    }
    TENGAH(23, "tekan sembarang tombol", true);
    s.read_key();
    s.restore(saved);
}

// `fixed` counts from 1: fixed 1 gives no fixed columns. A negative header_lines gives no header
// rows, and a value of 0 or more gives that value + 1.
void text_viewer(std::string_view base, int width, int pages, std::string_view title, int fixed, int header_lines,
                 std::string_view signer, bool receipt, bool no_signature) {
    auto& s = scr();
    const screen::Region saved = s.save_all();
    int page = 1;
    screen::VectorLines src(MEMBACAFILE(base, page, width));
    screen::TextView v(2, 0, 22, 79, src, "w/n");
    v.width = width;
    v.fixed_cols = std::clamp(fixed - 1, 0, 79);
    v.header_lines = header_lines >= 0 ? header_lines + 1 : 0;
    ClockShown clock(0, 71, "w+/b+");
    auto load = [&](int p) {
        page = p;
        // Page 0 can be chosen through ask_page, which allows 0 here. It shows no lines and an
        // empty file name.
        src.lines() = p >= 1 ? MEMBACAFILE(base, p, width) : std::vector<std::string>{};
        v.set_source(src);
        v.scroll_to(0);
    };
    v.on_draw = [&](screen::TextView&) {
        const auto a = screen::parse_colour("gr+/br+").standard();
        s.fill(1, 0, 1, 79, ' ', a);
        const std::string file = page >= 1 ? os::resolve_nocase(text_page_file(base, page)) : std::string();
        s.put(1, 0, "File : " + file, a);
        // The counter keeps its place until it needs more room, and is never cut.
        const std::string counter = "Hal. : " + num(page) + "/" + num(pages);
        // The counter stands at column 65 while it is at most 15 characters long. "Hal. :
        // 1234/1234" has 16 and moves to column 64.
        s.put(1, std::min(65, screen::kCols - static_cast<int>(counter.size())), counter, a);
        s.fill(23, 0, 23, 79, ' ', screen::parse_colour("w/n").standard());
        s.set_colour("w/n");
        TENGAH(23, "F1 - Petunjuk");
        clock.draw();
    };
    v.on_key = [&](screen::TextView& tv, int k) {
        switch (k) {
            case key::CtrlPgUp:
                if (page > 1) load(page - 1);
                return screen::TextView::Action::Continue;
            case key::CtrlPgDn:
                if (page < pages) load(page + 1);
                return screen::TextView::Action::Continue;
            case key::CtrlEnter:
                if (auto p = ask_page(page, 0, pages)) load(*p);
                return screen::TextView::Action::Continue;
            case key::F10:
                // F10 prints only a real page. A page chosen as 0 sends nothing.
                if (page >= 1) print_one(title, CETAKKERTAS(src.lines(), width, page, pages, signer, receipt, no_signature));
                return screen::TextView::Action::Continue;
            case key::F9:
                print_one(title, CETAKSEBAGIAN(src.lines(), tv.fixed_cols, tv.offset(), page, pages));
                return screen::TextView::Action::Continue;
            case key::F1:
                help_text_viewer();
                return screen::TextView::Action::Continue;
            default:
                return screen::TextView::Action::Default;
        }
    };
    s.clear(screen::parse_colour("w/n").standard());
    v.run();
    s.restore(saved);
}

// ---- the engine's viewer ----

class PageLines : public screen::LineSource {
public:
    // Lines and colours come from one page table: the text is LAP, and the colour is chosen by
    // line_colour from the DETEK letters.
    std::vector<ReportLine> lines;
    int count() const override { return static_cast<int>(lines.size()); }
    std::string line(int i) const override { return lines[static_cast<std::size_t>(i)].lap; }
    std::string colour(int i) const override { return line_colour(lines[static_cast<std::size_t>(i)].detek); }
};

// F9 and F10: the printed-once refusal, else the page to the printer. True when it printed.
bool viewer_print(bool already_printed, std::string_view title, const std::string& bytes, bool once) {
    // A document already printed is refused with an alert and counts as not printed.
    if (already_printed) {
        screen::alert("pernah dicetak");
        return false;
    }
    return print_one(title, bytes, once);
}

// A page that cannot be read shows empty. `printed` is set when F9 or F10 got a page out. The
// caller's already_printed is never changed here.
void LAPORANTENAN(std::string_view base, int width, int pages, std::string_view title, int left_margin,
                  int fixed_cols, int header_lines, bool signature, bool already_printed, bool& printed,
                  bool once) {
    auto& s = scr();
    const screen::Region saved = s.save_all();
    int page = 1;
    PageLines src;
    src.lines = MEMBACAFILE(base, page).value_or(std::vector<ReportLine>{});
    screen::TextView v(1, 0, 23, 79, src, "w/n");
    v.width = width;
    v.fixed_cols = std::clamp(fixed_cols, 0, 79);
    // header_lines is clamped to 1 to 23, then lowered by one, so the viewer keeps 0 to 22 header
    // rows.
    v.header_lines = std::clamp(header_lines, 1, 23) - 1;
    v.header_colour = "w/";
    v.page_step = 20;
    v.pan_step = 10;
    ClockShown clock(0, 71, "w+/b");
    auto load = [&](int p) {
        page = p;
        src.lines = MEMBACAFILE(base, p).value_or(std::vector<ReportLine>{});
        v.set_source(src);
        v.scroll_to(0);
    };
    v.on_draw = [&](screen::TextView&) {
        const std::string bar = "w+/b";
        const auto a = screen::parse_colour(bar).standard();
        s.fill(0, 0, 0, 79, ' ', a);
        // The top bar shows the page's file as found case-insensitively from base + page + ".Dbf".
        const std::string file = os::resolve_nocase(std::string(base) + num(page) + ".Dbf");
        s.put(0, 0, file, a);
        // Centred, or after a long path, before the clock.
        const std::string counter = "Halaman : " + num(page) + "/" + num(pages);
        const int centred = 40 - static_cast<int>(counter.size()) / 2;
        const int after = static_cast<int>(file.size()) + 2;
        // The counter is centred, or moved just past a long path, but never starts after 70 - its
        // length. "Halaman : 3/12" has 14 characters: centred at 33; with a 50-character path it
        // goes to min(52, 56) = 52.
        s.put(0, std::max(centred, std::min(after, 70 - static_cast<int>(counter.size()))), counter, a);
        clock.draw();
        s.fill(24, 0, 24, 79, ' ', a);
        CENTER(24, " F1 -> Petunjuk, F10 -> Print Halaman ini ", bar);
    };
    v.on_key = [&](screen::TextView& tv, int k) {
        using A = screen::TextView::Action;
        switch (k) {
            case key::CtrlPgUp:
                if (page > 1) load(page - 1);
                return A::Continue;
            case key::CtrlPgDn:
                if (page < pages) load(page + 1);
                return A::Continue;
            case key::CtrlEnter:
                if (auto p = ask_page(page, 1, pages)) load(*p);
                return A::Continue;
            // + and - change the fixed columns within 0 to 79. Ctrl+ and Ctrl- change the header
            // rows within 0 to 22.
            case '+':
                tv.fixed_cols = std::min(tv.fixed_cols + 1, 79);
                return A::Continue;
            case '-':
                tv.fixed_cols = std::max(tv.fixed_cols - 1, 0);
                return A::Continue;
            case key::CtrlPlus:
                tv.header_lines = std::min(tv.header_lines + 1, 22);
                return A::Continue;
            case key::CtrlMinus:
                tv.header_lines = std::max(tv.header_lines - 1, 0);
                return A::Continue;
            case key::F10:
                if (viewer_print(already_printed, title,
                                 CETAKLAPORAN(src.lines, page, pages, left_margin, signature), once))
                    printed = true;
                return A::Continue;
            case key::F9:
                if (viewer_print(already_printed, title,
                                 CETAKSEBAGIAN(src.lines, tv.fixed_cols, tv.offset(), page, pages, signature), once))
                    printed = true;
                return A::Continue;
            case key::F1:
                PETUNJUK();
                return A::Continue;
            default:
                return A::Default;
        }
    };
    s.clear(screen::parse_colour("w/n").standard());
    v.run();
    s.restore(saved);
}

// The text-printer dialog of the engine. True when the report was printed.
bool CETAKPRINTER(std::string_view base, int pages, std::string_view title, int left_margin, bool signature,
                  bool once) {
    // The screen is restored before printing, so the dialog does not stay up during a run.
    auto& s = scr();
    const screen::Region saved = s.save_all();
    const std::string colour = "w+/b";
    ISHADOW(8, 22, 14, 57, colour, true);
    CETAK(9, 23, " -= CETAK LAPORAN KE PRINTER =-  ", colour);
    CETAK(11, 25, "Halaman :", colour);
    CETAK(12, 25, "Copy    :", colour);
    CETAK(13, 25, "Stop    :", colour);
    std::optional<PrintChoice> pc = print_fields(11, 35, pages, 9999, colour, title);
    s.restore(saved);
    if (!pc) return false;
    // Pages are read as they are printed.
    return print_run(
        title, pc->pages, pc->copies, pc->stop,
        [&](int p) {
            // A page is read again for every copy and every page printed, so only one page is in
            // memory at a time.
            auto lines = MEMBACAFILE(base, p).value_or(std::vector<ReportLine>{});
            return CETAKLAPORAN(lines, p, pages, left_margin, signature);
        },
        once);
}

}  // namespace

// ---------------------------------------------------------------- work directory

bool ensure_report_dir() {
    // An existing directory is accepted at once. Otherwise the whole path is made, and a failure
    // is shown and gives false.
    const std::string dir = report_dir();
    if (os::is_directory(dir)) return true;
    if (os::Status st = os::make_dirs(dir); !st) {
        PESAN(fit_row("Direktori " + os::to_local(dir) + " tidak bisa dibuat: " + st.message));
        return false;
    }
    return true;
}

std::string workbook_dir() {
    const std::string local = os::to_local(kReportRoot);
    // A failed make counts only when the directory is still missing afterwards.
    if (os::Status st = os::make_dirs(std::string(kReportRoot)); !st && !os::is_directory(std::string(kReportRoot))) {
        PESAN(fit_row("Direktori " + local + " tidak bisa dibuat: " + st.message));
        return {};
    }
    return os::resolve_nocase(kReportRoot);
}

void show_saved_workbook(const std::string& path) {
    // When the desktop cannot open it, the path is shown instead.
    if (!sheet::open_with_desktop(path)) PESAN(fit_row("Tersimpan : " + path));
}

// Pages still open are closed first, then every file matching name + "*" + ext in the base's
// directory is collected.
void erase_report_files(std::string_view base, std::string_view ext) {
    if (base.empty()) return;
    close_pages_of(base);
    auto [dir, name] = split_base(base);
    if (name.empty()) return;
    const std::string local_dir = os::to_local(dir.empty() ? "." : dir);
    const auto files = os::list_dir(local_dir, name + "*" + std::string(ext));
    // A few files go at once; many go on the eraser's thread.
    constexpr std::size_t kAtOnce = 16;
    // Sixteen files or fewer are erased here at once. More go to the eraser thread under the base,
    // which stays taken meanwhile.
    if (files.size() <= kAtOnce) {
        for (const auto& e : files) os::erase_file(local_dir + "/" + e.name);
        return;
    }
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const auto& e : files) paths.push_back(local_dir + "/" + e.name);
    page_eraser().erase(std::string(base), std::move(paths));
}

// ---------------------------------------------------------------- text printer

void set_text_printer(std::optional<print::Target> target) { fixed_printer() = std::move(target); }

// A printer that was set wins. Otherwise /dev/usb/lp0 is passed as the device when it exists, else
// /dev/lp0.
print::Status text_printer(print::Target& out) {
    if (fixed_printer()) {
        out = *fixed_printer();
        return {};
    }
    std::string device = "/dev/lp0";
    if (os::exists("/dev/usb/lp0")) device = "/dev/usb/lp0";
    return print::choose_text_printer("", device, out);
}

// Asks the scheduler about the job about five times a second until it completes, fails, becomes
// unknown or Esc is pressed. Only completion gives true.
bool follow_print_job(const std::string& queue, int job_id) {
    auto& s = scr();
    const std::string old_colour = s.colour();
    // Row 24 and the colour are saved so that the status line can be written over them and put
    // back.
    const screen::Region row = s.save(24, 0, 24, screen::kCols - 1);
    const std::string head = "Mencetak... job " + std::to_string(job_id) + " (" + queue + "): ";
    std::string shown;
    std::string outcome;
    bool done = false;
    for (;;) {
        const print::JobStatus js = print::job_status(job_id);
        if (js.state == print::JobState::Completed) {
            done = true;
            break;
        }
        // A job the scheduler no longer knows ends the wait with a message, and the document stays
        // unmarked.
        if (js.state == print::JobState::Unknown) {
            outcome = js.message + "; dokumen tidak ditandai tercetak";
            break;
        }
        if (js.state == print::JobState::Cancelled || js.state == print::JobState::Aborted ||
            js.state == print::JobState::Stopped) {
            // A stopped job would print later, after this document was left unmarked.
            if (js.state == print::JobState::Stopped) print::cancel_print_job(queue, job_id);
            outcome = "Job cetak " + job_state_text(js) + "; dokumen tidak ditandai tercetak";
            break;
        }
        const std::string text = head + job_state_text(js) + "  [Esc] batal";
        if (text != shown) {
            // The row is redrawn only when the text changes.
            WARNING(text, "Gr+/r");
            shown = text;
        }
        const auto started = std::chrono::steady_clock::now();
        const int k = s.read_key(std::chrono::milliseconds(200));
        if (k == key::Esc) {
            // A failed cancel is reported with its own message. The status asked for afterwards
            // still decides whether the job counts as done.
            const print::Status st = print::cancel_print_job(queue, job_id);
            // The job may have ended in the meantime: what the scheduler says decides.
            const print::JobStatus after = print::job_status(job_id);
            if (after.state == print::JobState::Completed) {
                done = true;
                break;
            }
            outcome = st ? "Cetak dibatalkan; dokumen tidak ditandai tercetak"
                         : st.message + "; dokumen tidak ditandai tercetak";
            break;
        }
        // Keys may come faster than the scheduler moves; ask it a few times a second.
        const auto spent = std::chrono::steady_clock::now() - started;
        // Sleeps the rest of the 200 ms, so keys other than Esc do not make the polling faster.
        if (spent < std::chrono::milliseconds(200)) std::this_thread::sleep_for(std::chrono::milliseconds(200) - spent);
    }
    s.restore(row);
    s.set_colour(old_colour);
    s.refresh();
    if (!done) PESAN(outcome);
    return done;
}

// No pitch reset is added here. A job without a scheduler id (0 or less) counts as printed once it
// is written.
bool print_document(std::string_view title, const std::string& bytes) {
    print::Target target;
    if (print::Status st = text_printer(target); !st) {
        PESAN(fit_row(st.message));
        return false;
    }
    // The document's own codes leave the printer as they found it: the bytes go as they are.
    print::RawJob job;
    if (!job.open(target, std::string(title)) || !job.write(bytes) || !job.finish()) {
        PESAN(fit_row(job.message()));
        return false;
    }
    return job.job_id() <= 0 || follow_print_job(job.queue(), job.job_id());
}

// ---------------------------------------------------------------- page ranges

int DARIPAGE(std::string_view text) {
    // Reads the number before the dash, with at least 1 as the result: "5-9" gives 5, "-9" gives 1
    // and "abc" gives 1.
    const std::string t = trim(text);
    auto dash = t.find('-');
    int n = std::atoi(t.substr(0, dash).c_str());
    return std::max(n, 1);
}

// Without a dash, the range ends where it starts: "5" gives 5. An end that is missing or 0 or less
// means the last page: "5-" and "5-0" give `pages`.
int SAMPAIPAGE(std::string_view text, int pages) {
    const std::string t = trim(text);
    auto dash = t.find('-');
    if (dash == std::string::npos) return DARIPAGE(t);
    int n = std::atoi(t.substr(dash + 1).c_str());
    return n <= 0 ? pages : n;
}

// "3-99" with 10 pages gives 3 to 10. "12" with 10 pages gives nothing, since the start passes the
// end. "-3" reads as -3, which is not 0, so it gives 1 to 3.
std::vector<int> page_list(std::string_view text, int pages) {
    std::vector<int> out;
    const std::string t = trim(text);
    // The text's own number (its leading digits, with a sign): 0 prints nothing.
    if (std::atoi(t.c_str()) == 0) return out;
    const int from = DARIPAGE(t);
    const int to = std::min(SAMPAIPAGE(t, pages), pages);
    for (int p = from; p <= to; ++p) out.push_back(p);
    return out;
}

// ---------------------------------------------------------------- text report files

std::string CIPTAFILE() {
    // Bases are "I" + two digits. A failure to make the directory has already been shown and does
    // not stop the search.
    ensure_report_dir();
    return first_free("I", "1.txt");
}

// "C:\tmplap\I01" and page 3 give "C:\tmplap\I013.txt".
std::string text_page_file(std::string_view base, int page) { return std::string(base) + num(page) + ".txt"; }

// A missing file gives no lines. A CR before each LF is removed, and with a width above 0 longer
// lines are cut to it.
std::vector<std::string> MEMBACAFILE(std::string_view base, int page, int width) {
    std::vector<std::string> out;
    std::ifstream in(os::resolve_nocase(text_page_file(base, page)), std::ios::binary);
    if (!in) return out;
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (width > 0 && static_cast<int>(l.size()) > width) l.resize(static_cast<std::size_t>(width));
        out.push_back(std::move(l));
    }
    return out;
}

// Each line starts with the new-line code and is sent condensed, with elite added when the width
// passes 235. Lines marked bold are wrapped in double-strike and italic, which are switched off
// again after the line.
std::string CETAKKERTAS(const std::vector<std::string>& lines, int width, int page, int pages,
                        std::string_view signer, bool receipt, bool no_signature) {
    std::string b;
    auto line = [&b](std::string_view text) {
        b += escp::kNewLine;
        b += text;
    };
    for (const auto& l : lines) {
        const bool marked = has_bold_marker(l);
        b += escp::kNewLine;
        if (marked) {
            b += escp::kDoubleStrikeOn;
            b += escp::kItalicOn;
        }
        if (width > 235) b += escp::kEliteOn;
        b += escp::kCondensed;
        b += strip_marker(l);
        if (marked) {
            b += escp::kDoubleStrikeOff;
            b += escp::kItalicOff;
        }
    }
    if (!no_signature) {
        const bool last = page == pages;
        // The signer, STP[5] and STP[6] are each cut or padded to 15 columns, so each fills its
        // 15-column cell of the box.
        std::string name(signer.substr(0, std::min<std::size_t>(signer.size(), 15)));
        name.resize(15, ' ');
        std::string s5 = g().STP[5], s6 = g().STP[6];
        s5.resize(15, ' ');
        s6.resize(15, ' ');
        // On the last page, a report gets the three-column box and a receipt gets a fourth column
        // for the receiver. Receipt pages before the last get a "Paraf" line and blank lines
        // instead.
        if (last && !receipt) {
            const std::string edge = "*-----------------------------------------------------------------*";
            line(edge);
            line("|     DIBUAT    |TGL. |   DIPERIKSA   |TGL. | MENGETAHUI    |TGL. |");
            line("|---------------|-----|---------------|-----|---------------|-----|");
            line("|               |     |               |     |               |     |");
            line("|               |     |               |     |               |     |");
            line("|" + name + "|     |" + s5 + "|     |" + s6 + "|     |");
            line(edge);
        } else if (last && receipt) {
            const std::string edge = "*---------------------------------------------------------------------------------------*";
            line(edge);
            line("|     DIBUAT    |TGL. |   DIPERIKSA   |TGL. | MENGETAHUI    |TGL. | YANG MENERIMA |TGL. |");
            line("|---------------|-----|---------------|-----|---------------|-----|---------------|-----|");
            line("|               |     |               |     |               |     |               |     |");
            line("|               |     |               |     |               |     |               |     |");
            line("|" + name + "|     |" + s5 + "|     |" + s6 + "|     |               |     |");
            line(edge);
        } else if (receipt) {
            line("");
            line("  Paraf");
            for (int i = 0; i < 4; ++i) line("");
        }
    }
    std::string footer = "Dicetak : " + now_date() + ", " + now_time();
    // The page count is left out of a receipt's footer.
    if (!receipt) footer += "  Halaman : " + num(page) + "/" + num(pages);
    line(footer);
    b += escp::kFormFeed;
    return b;
}

// Prints what the viewer shows: 80 columns from visible_part, elite on every line, markers
// removed, then the footer. The page ends by turning elite off and feeding the form.
std::string CETAKSEBAGIAN(const std::vector<std::string>& lines, int fixed, int offset, int page, int pages) {
    std::string b;
    for (const auto& l : lines) {
        b += escp::kNewLine;
        b += escp::kEliteOn;
        b += strip_marker(visible_part(l, fixed, offset, 80));
    }
    b += escp::kNewLine;
    b += "Dicetak : " + now_date() + ", " + now_time() + " Halaman : -= " + num(page) + "/" + num(pages) + " =-";
    b += escp::kEliteOff;
    b += escp::kFormFeed;
    return b;
}

// ReportFiles erases the text pages when this returns. The menu comes back after each choice until
// Batal or Esc.
void LAPORAN(std::string_view base, int width, int pages, std::string_view title, int fixed, int header_lines,
             std::string_view signer, bool receipt, bool no_signature) {
    ReportFiles files{std::string(base), ".txt"};
    auto& s = scr();
    const std::string colour = s.colour();
    const screen::Region saved = s.save_all();
    for (;;) {
        const int c = screen::alert("Cetak Laporan " + std::string(title), {"Monitor", "Printer", "Copy ke File", "Batal"});
        if (c == 1) {
            text_viewer(base, width, pages, title, fixed, header_lines, signer, receipt, no_signature);
        } else if (c == 2) {
            const std::string box = "w/br+";
            ISHADOW(8, 20, 14, 60, box, true);
            CETAK(9, 28, "CETAK LAPORAN KE PRINTER", box);
            CETAK(11, 23, "Halaman :", box);
            CETAK(12, 23, "Copy    :", box);
            CETAK(13, 23, "Stop    :", box);
            std::optional<PrintChoice> pc = print_fields(11, 33, pages, 9999, box, title);
            s.restore(saved);
            if (pc)
                print_run(title, pc->pages, pc->copies, pc->stop, [&](int p) {
                    return CETAKKERTAS(MEMBACAFILE(base, p, width), width, p, pages, signer, receipt, no_signature);
                });
        } else if (c == 3) {
            copy_dialog(pages, [&](int p) {
                std::vector<std::string> out;
                // The copy removes the markers so that the file holds plain text.
                for (const auto& l : MEMBACAFILE(base, p, width)) out.push_back(strip_marker(l));
                return out;
            });
        } else {
            break;
        }
        s.restore(saved);
    }
    s.restore(saved);
    s.set_colour(colour);
    s.refresh();
}

// The base is reserved at once so that no other report of this run takes it. Its local name is
// worked out once and used for every page.
TextReport::TextReport() : base_(CIPTAFILE()), files_(base_, ".txt") {
    reserved().insert(base_);
    local_base_ = local_new_name(base_);
}

TextReport::~TextReport() { reserved().erase(base_); }

// Lines collect in memory with CR LF after each. A page goes to disk only at flush.
void TextReport::line(std::string_view text) {
    page_ += text;
    page_ += "\r\n";
    ++lines_;
    has_page_ = true;
}

// A page with no lines writes nothing. Each page written takes the next number, and the write is
// tried only while ok() holds, with the error text kept in message_.
void TextReport::flush() {
    if (!has_page_) return;
    ++written_;
    has_page_ = false;
    std::string error;
    if (ok() && !write_bytes(text_page_file(local_base_, written_), page_, error)) message_ = error;
    page_.clear();
    lines_ = 0;
}

void TextReport::page_break() { flush(); }

// The last page is written first, so written_ then counts every page given to the output menu.
void TextReport::LAPORAN(int width, std::string_view title, int fixed, int header_lines, std::string_view signer,
                         bool receipt, bool no_signature) {
    flush();
    if (!ok()) {
        PESAN(fit_row(message_));
        return;
    }
    shell::LAPORAN(base_, width, written_, title, fixed, header_lines, signer, receipt, no_signature);
}

// ---------------------------------------------------------------- the engine

std::vector<storage::FieldDef> page_table_fields() {
    // LAP is 500 characters and DETEK 20. LineReport::line cuts its text to these widths before
    // writing.
    return {{"LAP", 'C', 500, 0}, {"DETEK", 'C', 20, 0}, {"DTFONT", 'N', 3, 0}};
}

// Bases are "X" + two digits. A base is free when its first page, base + "1.Dbf", is missing.
std::string LCIPTAFILE() {
    ensure_report_dir();
    return first_free("X", "1.Dbf");
}

// Returns a name that already ends in page "1", such as dir/Z011. Only an existing ".Dbf" file
// makes it move on, so it is neither reserved nor checked against the eraser.
std::string CREATETEMPLETE() {
    ensure_report_dir();
    const std::string dir = report_dir();
    for (int n = 1;; ++n) {
        std::string name = os::join(dir, "Z" + two_digits(n) + "1");
        if (!os::exists(name + ".Dbf")) return name;
    }
}

// The page number shows right-aligned in 15 columns at row 24, column 65: "Halaman : 7" gets 4
// blanks before it. The alias is closed first so that the new page can take it.
std::string BUATLAPORAN(std::string_view file, int page, bool keep, std::string_view alias) {
    std::string label = "Halaman : " + num(page);
    if (label.size() < 15) label.insert(0, 15 - label.size(), ' ');
    CETAK(24, 65, label, "gr+/r");
    scr().refresh();
    const std::string name = std::string(file) + num(page);
    const std::string al(alias);
    close_area(al);
    std::string path;
    try {
        path = make_page_table(local_new_name(name));
    } catch (const std::exception& e) {
        PESAN(fault_message("File " + os::to_local(name) + " tidak bisa dibuat", e));
        // "   " signals failure to the caller, as LineReport::new_page checks. On success, keep
        // gives an empty string and otherwise the first three characters of `file` come back.
        return "   ";
    }
    // The new page is opened where it was made (no search of the directory).
    try {
        ws().use(path, al, true);
    } catch (const std::exception& e) {
        PESAN(fault_message("File " + name + " tidak dapat dibuka", e));
        return "   ";
    }
    // The path is recorded so that close_pages_of can close this page before it is read or erased.
    if (storage::WorkArea* a = ws().find(al)) open_pages()[al] = a->table().path();
    if (keep) return {};
    return std::string(file.substr(0, std::min<std::size_t>(3, file.size())));
}

// A page still open for writing is closed first, so that it can be read under its own alias.
std::optional<std::vector<ReportLine>> MEMBACAFILE(std::string_view base, int page) {
    const std::string name = std::string(base) + num(page);
    const std::string alias = "LAPBACA";
    close_pages_of(name);
    // Pages are made with upper-case names; only another spelling needs a search.
    std::string path = local_new_name(name + ".DBF");
    {
        std::error_code ec;
        // The upper-case ".DBF" that pages are made with is tried first. A search is needed only
        // for another spelling, and a file missing in both gives nullopt.
        if (!std::filesystem::exists(path, ec)) path = os::resolve_nocase(name + ".dbf");
        if (!std::filesystem::exists(path, ec)) return std::nullopt;
    }
    // The current work area is selected again afterwards, whether the read worked or failed.
    storage::WorkArea* prev = ws().current();
    const std::string prev_alias = prev ? prev->alias() : std::string();
    std::vector<ReportLine> out;
    try {
        close_area(alias);
        storage::WorkArea& a = ws().use(path, alias, true);
        const int lap = a.field("LAP"), det = a.field("DETEK"), fnt = a.field("DTFONT");
        for (a.go_top(); !a.eof(); a.skip()) {
            ReportLine r;
            r.lap = rtrim(a.str(lap));
            r.detek = trim(a.str(det));
            // The cast cuts any fraction toward zero.
            r.font = static_cast<int>(a.num(fnt).to_double());
            out.push_back(std::move(r));
        }
        ws().close(alias);
    } catch (const std::exception& e) {
        close_area(alias);
        PESAN(fault_message("File " + os::to_local(name) + " tidak dapat dibuka", e));
        if (!prev_alias.empty() && ws().find(prev_alias)) ws().select(prev_alias);
        return std::nullopt;
    }
    if (!prev_alias.empty() && ws().find(prev_alias)) ws().select(prev_alias);
    return out;
}

// Each letter in DETEK adds its printer code, always in this order whatever the order of the
// letters: "BC" gives condensed, then bold.
std::string codes_before(std::string_view d) {
    std::string b;
    auto has = [d](char c) { return d.find(c) != std::string_view::npos; };
    if (has('N')) b += escp::kNormalPitch;
    if (has('C')) b += escp::kCondensed;
    if (has('S')) b += escp::kEliteOn;
    if (has('L')) b += escp::kWideOn;
    if (has('B')) b += escp::kBoldOn;
    if (has('D')) b += escp::kDoubleStrikeOn;
    if (has('M')) b += escp::kItalicOn;
    if (has('G')) b += escp::kUnderlineOn;
    if (has('H')) b += escp::kTallOn;
    return b;
}

// Undoes what codes_before turned on. C goes back with the normal pitch, while N and anything not
// listed have nothing to undo.
std::string codes_after(std::string_view d) {
    std::string b;
    auto has = [d](char c) { return d.find(c) != std::string_view::npos; };
    if (has('C')) b += escp::kNormalPitch;
    if (has('S')) b += escp::kEliteOff;
    if (has('L')) b += escp::kWideOff;
    if (has('B')) b += escp::kBoldOff;
    if (has('D')) b += escp::kDoubleStrikeOff;
    if (has('M')) b += escp::kItalicOff;
    if (has('G')) b += escp::kUnderlineOff;
    if (has('H')) b += escp::kTallOff;
    return b;
}

// The first letter of the table found in DETEK decides: "gr" finds 'r' first and gives "r+/n".
// Only lower-case letters choose a colour, so the upper-case printer letters never do.
std::string line_colour(std::string_view d) {
    static const std::pair<char, const char*> table[] = {{'r', "r+/n"}, {'g', "g+/n"}, {'b', "b+/n"},
                                                         {'y', "gr+/n"}, {'m', "br+/n"}, {'o', "bg+/n"}};
    for (const auto& [c, colour] : table)
        if (d.find(c) != std::string_view::npos) return colour;
    return "w/n";
}

// Unlike the box of text reports, it has three empty name rows and no names.
const std::vector<std::string>& signature_box() {
    static const std::vector<std::string> box = {
        "*-----------------------------------------------------------------*",
        "|     DIBUAT    |TGL. |   DIPERIKSA   |TGL. | MENGETAHUI    |TGL. |",
        "|---------------|-----|---------------|-----|---------------|-----|",
        "|               |     |               |     |               |     |",
        "|               |     |               |     |               |     |",
        "|               |     |               |     |               |     |",
        "*-----------------------------------------------------------------*",
    };
    return box;
}

std::string page_footer(int page, int pages) {
    return "Halaman : " + num(page) + "/" + num(pages) + "  dicetak Tgl. " + now_date() + ", " + now_time();
}

// A negative margin counts as 0. The box is added only on the last page, and the footer on every
// page, both only when `signature` is set.
std::string CETAKLAPORAN(const std::vector<ReportLine>& lines, int page, int pages, int left_margin, bool signature) {
    const std::string margin(static_cast<std::size_t>(std::max(0, left_margin)), ' ');
    std::string b;
    auto line = [&](std::string_view text) {
        b += escp::kNewLine;
        b += margin;
        b += text;
    };
    for (const auto& l : lines) line(codes_before(l.detek) + rtrim(l.lap) + codes_after(l.detek));
    if (signature && page == pages)
        for (const auto& l : signature_box()) line(l);
    if (signature) line(page_footer(page, pages));
    b += escp::kFormFeed;
    return b;
}

// DETEK codes are left out here and only the 80 visible columns are sent. The box and footer get
// no margin.
std::string CETAKSEBAGIAN(const std::vector<ReportLine>& lines, int fixed, int offset, int page, int pages,
                          bool signature) {
    std::string b;
    for (const auto& l : lines) {
        b += escp::kNewLine;
        b += escp::kEliteOn;
        b += rtrim(visible_part(l.lap, fixed, offset, 80));
    }
    if (signature && page == pages)
        for (const auto& l : signature_box()) {
            b += escp::kNewLine;
            b += l;
        }
    if (signature) {
        b += escp::kNewLine;
        b += page_footer(page, pages);
    }
    b += escp::kEliteOff;
    b += escp::kFormFeed;
    return b;
}

// ReportFiles erases the pages on every way out, even the early return for 0 pages. Pages still
// open are closed first so that they can be read.
bool CETLAPOR(std::string_view base, int width, int pages, std::string_view title, int left_margin, int fixed_cols,
              int header_lines, bool signature, bool printed, bool once) {
    ReportFiles files{std::string(base), ".dbf"};
    close_pages_of(base);
    if (pages <= 0) return false;
    auto& s = scr();
    const std::string colour = s.colour();
    const screen::Region saved = s.save_all();
    bool result = false;
    bool done = false;
    while (!done) {
        const int c = screen::alert("Laporan Mau Dicetak Ke", {"Monitor", "Printer", "Printer Laser", "Copy ke File", "Batal"},
                                    "w+/br+", "Gr+/br+,gr+/b");
        // The monitor can set `result` through F9 or F10 and still keep the menu up. A successful
        // print to the text or laser printer ends the menu.
        switch (c) {
            case 1:
                LAPORANTENAN(base, width, pages, title, left_margin, fixed_cols, header_lines, signature, printed, result,
                             once);
                break;
            case 2:
                // A document printed once is refused on both printers. The monitor and the copy
                // stay open to it.
                if (printed) {
                    screen::alert("pernah dicetak");
                } else if (CETAKPRINTER(base, pages, title, left_margin, signature, once)) {
                    result = true;
                    done = true;
                }
                break;
            case 3:
                if (printed) {
                    screen::alert("pernah dicetak");
                } else {
                    bool laser = false;
                    PRINTWINDOWS(base, width, width > 130, pages, signature, laser, once);
                    if (laser) {
                        result = true;
                        done = true;
                    }
                }
                break;
            case 4:
                COPYKE(base, pages);
                break;
            default:
                done = true;
                break;
        }
        s.restore(saved);
    }
    s.set_colour(colour);
    s.refresh();
    return result;
}

// Only the LAP texts are copied, without the DETEK codes.
void COPYKE(std::string_view base, int pages) {
    copy_dialog(pages, [&](int p) {
        std::vector<std::string> out;
        for (auto& l : MEMBACAFILE(base, p).value_or(std::vector<ReportLine>{})) out.push_back(std::move(l.lap));
        return out;
    });
}

// Its 15 items, plus two title rows, a blank row and the prompt, set the box from row 2 to row 22.
void PETUNJUK() {
    auto& s = scr();
    const screen::Region saved = s.save_all();
    const std::string colour = "w+/b";
    static const std::vector<std::pair<std::string, std::string>> items = {
        {"Panah", "Geser " "\x18\x19\x1b\x1a"},
        {"Ctrl+Panah Kanan", "Geser ke kanan sepuluh kolom"},
        {"Ctrl+Panah Kiri", "Geser ke kiri  sepuluh kolom"},
        {"Page Up", "Geser ke atas  duapuluh baris"},
        {"Page Down", "Geser ke bawah duapuluh baris"},
        {"Ctrl+Page Up", "Ke halaman sebelumnya"},
        {"Ctrl+Page Down", "Ke halaman selanjutnya"},
        {"Ctrl+Enter", "Menuju halaman ke N"},
        {"F10", "Cetak ke printer"},
        {"F9", "Cetak selebar Halaman ini"},
        {"Esc", "Keluar"},
        {"+", "Tambah batas kiri"},
        {"-", "Kurangi batas kiri"},
        {"Ctrl +", "Tambah batas atas"},
        {"Ctrl -", "Kurangi batas atas"},
    };
    const int top = 2;
    const int bottom = top + 3 + static_cast<int>(items.size()) + 2;
    ISHADOW(top, 10, bottom, 69, colour, true);
    int row = top + 1;
    CETAK(row++, 12, "Tombol             Keterangan", colour);
    CETAK(row++, 12, std::string(56, '-'), colour);
    for (const auto& [k, what] : items) {
        std::string kn = k;
        kn.resize(20, ' ');
        CETAK(row++, 12, kn + what, colour);
    }
    ++row;
    CETAK(row, 12, "    Tekan sembarang tombol, Kembali ke laporan", colour);
    s.read_key();
    s.restore(saved);
}

// The base is reserved as soon as it is chosen. No page exists until the first line opens one.
LineReport::LineReport(std::string alias) : alias_(std::move(alias)), base_(LCIPTAFILE()), files_(base_, ".dbf") {
    reserved().insert(base_);
}

// The page is closed before ReportFiles, destroyed after this body, erases the files.
LineReport::~LineReport() {
    close_page();
    reserved().erase(base_);
}

// The alias is dropped from open_pages, so close_pages_of does not close it again later.
void LineReport::close_page() {
    if (!open_) return;
    open_ = false;
    close_area(alias_);
    open_pages().erase(alias_);
}

// The page count and line count move on before the table is made. A failed create leaves ok_
// false, and the count then includes the page that failed.
bool LineReport::new_page() {
    close_page();
    ++pages_;
    lines_ = 0;
    if (BUATLAPORAN(base_, pages_, true, alias_) == "   ") {
        ok_ = false;
        return false;
    }
    open_ = true;
    return true;
}

// The first line opens page 1. The text is cut to 500 and the DETEK letters to 20, the widths of
// the fields, and the record is unlocked after each line.
bool LineReport::line(std::string_view text, std::string_view detek, int font) {
    if (!open_ && !new_page()) return false;
    storage::WorkArea* a = ws().find(alias_);
    if (!a) {
        ok_ = false;
        return false;
    }
    try {
        a->append_blank();
        a->put("LAP", text.substr(0, std::min<std::size_t>(text.size(), 500)));
        a->put("DETEK", detek.substr(0, std::min<std::size_t>(detek.size(), 20)));
        a->put("DTFONT", font);
        a->unlock_record();
    } catch (const std::exception& e) {
        PESAN(fault_message("Gagal menulis halaman laporan", e));
        ok_ = false;
        return false;
    }
    ++lines_;
    return true;
}

// The last page is closed so that the output menu can read it under another alias. A report that
// failed on its way gives false without a menu.
bool LineReport::CETLAPOR(int width, std::string_view title, int left_margin, int fixed_cols, int header_lines,
                          bool signature, bool printed, bool once) {
    close_page();
    if (!ok_) return false;
    return shell::CETLAPOR(base_, width, pages_, title, left_margin, fixed_cols, header_lines, signature, printed,
                           once);
}

}  // namespace shell
