// The report work directory and its work files.
#include "shell/report_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "os/cause.h"
#include "os/files.h"
#include "os/host.h"
#include "os/paths.h"
#include "sheet/workbook.h"
#include "shell/messages.h"
#include "shell/report_work.h"
#include "data/run_state.h"
#include "data/setup.h"
#include "data/table_access.h"

namespace shell {

using namespace report_work;

namespace {

// Erases the files of finished reports of many pages on a thread of its own, so that
// neither the user nor the next report waits for thousands of files to go. A base stays
// taken until its files are gone (and with it every base it begins or that begins
// it, whose page files could bear the same names). While a report writes pages the
// eraser waits, so that the build never shares the work directory with it. Erases the
// last files at exit.
class PageEraser {
public:
    // A report begins (+1) or ends (-1) writing pages.
    void writing(int change) {
        if (!owner()) return;
        {
            std::lock_guard<std::mutex> lock(m_);
            writers_ += change;
        }
        cv_.notify_all();
    }
    // A report's files: those listed, then pages 1 to `pages` named stem + page + ext
    // (the names made as they go, so that a report of many pages queues no list of them).
    struct Job {
        std::string base;
        std::vector<std::string> paths;
        std::string stem, ext;
        std::size_t pages = 0;
        std::size_t size() const { return paths.size() + pages; }
        std::string path(std::size_t i) const {
            return i < paths.size() ? paths[i] : stem + std::to_string(i - paths.size() + 1) + ext;
        }
    };
    void erase(Job job) {
        if (!owner()) {  // a forked process erases its own at once
            for (std::size_t i = 0; i < job.size(); ++i) ::unlink(job.path(i).c_str());
            return;
        }
        std::lock_guard<std::mutex> lock(m_);
        busy_.insert(job.base);
        jobs_.push_back(std::move(job));
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { run(); });
            std::atexit([] { page_eraser().finish(); });
        }
        cv_.notify_all();
    }
    bool busy(std::string_view base) {
        if (!owner()) return false;
        std::lock_guard<std::mutex> lock(m_);
        for (const std::string& b : busy_)
            if (b.rfind(base, 0) == 0 || base.substr(0, b.size()) == b) return true;
        return false;
    }
    // Until every file queued so far is gone, or a report begins writing pages (which
    // holds the eraser).
    void drain() {
        if (!owner()) return;
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return busy_.empty() || writers_ > 0; });
    }
    // Erases what is left and ends the thread (at exit).
    void finish() {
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
    // The process that made the eraser (a forked child has its memory but not its thread).
    bool owner() const { return ::getpid() == pid_; }
    bool may_erase() const { return stop_ || writers_ == 0; }
    void run() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            cv_.wait(lock, [this] { return stop_ || (!jobs_.empty() && may_erase()); });
            if (jobs_.empty()) return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            for (std::size_t i = 0; i < job.size();) {
                cv_.wait(lock, [this] { return may_erase(); });
                lock.unlock();
                // A few at a time between looks at whether a report began.
                for (const std::size_t end = std::min(job.size(), i + 64); i < end; ++i)
                    ::unlink(job.path(i).c_str());
                lock.lock();
            }
            busy_.erase(busy_.find(job.base));
            cv_.notify_all();
        }
    }
    const pid_t pid_ = ::getpid();
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    std::multiset<std::string> busy_;
    int writers_ = 0;
    bool stop_ = false;
    std::thread worker_;
};

// Never destroyed: its thread is ended at exit by the process that started it.
PageEraser& PageEraser::page_eraser() {
    static PageEraser* e = new PageEraser;
    return *e;
}

PageEraser& page_eraser() { return PageEraser::page_eraser(); }

// A few files go at once; many go on the eraser's thread, the base taken meanwhile.
void erase_files(PageEraser::Job job) {
    constexpr std::size_t kAtOnce = 16;
    if (job.size() <= kAtOnce) {
        for (std::size_t i = 0; i < job.size(); ++i) ::unlink(job.path(i).c_str());
        return;
    }
    page_eraser().erase(std::move(job));
}

}  // namespace

void wait_for_erased_pages() { page_eraser().drain(); }

PagesBeingWritten::PagesBeingWritten() { page_eraser().writing(1); }
PagesBeingWritten::~PagesBeingWritten() { page_eraser().writing(-1); }

namespace report_work {

std::string two_digits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

std::string now_date() { return data::today().dmy(); }
std::string now_time() { return os::now().time(); }

std::pair<std::string, std::string> split_base(std::string_view base) {
    auto p = base.find_last_of("\\/");
    if (p == std::string_view::npos) return {std::string(), std::string(base)};
    return {std::string(base.substr(0, p)), std::string(base.substr(p + 1))};
}

std::string local_new_name(std::string_view name) {
    auto [dir, file] = split_base(name);
    return (dir.empty() ? std::string(".") : os::resolve_nocase(dir)) + "/" + file;
}

std::set<std::string>& reserved() {
    static std::set<std::string> s;
    return s;
}

std::map<std::string, std::string>& open_pages() {
    static std::map<std::string, std::string> m;
    return m;
}

std::string first_free(std::string_view prefix, std::string_view probe) {
    const std::string dir = data::report_dir();
    for (int n = 1;; ++n) {
        std::string base = os::join(dir, std::string(prefix) + two_digits(n));
        if (!reserved().count(base) && !os::exists(base + std::string(probe)) && !page_eraser().busy(base)) return base;
    }
}

void close_area(const std::string& alias) {
    try {
        if (data::ws().find(alias)) data::ws().close(alias);
    } catch (const std::exception& e) {
        PESAN(data::fault_message("Gagal menutup file", e));
    }
}

std::map<std::string, std::function<void()>>& pending_pages() {
    static std::map<std::string, std::function<void()>> m;
    return m;
}

void close_pages_of(std::string_view base) {
    const std::string local = os::to_local(base);
    const auto of_base = [&](std::string_view path) { return os::equal_nocase(path.substr(0, local.size()), local); };
    // Writing a page takes it off the list: the writers are gathered first.
    std::vector<std::function<void()>> writes;
    for (const auto& [path, write] : pending_pages())
        if (of_base(path)) writes.push_back(write);
    for (const auto& write : writes) write();
    auto& m = open_pages();
    for (auto it = m.begin(); it != m.end();) {
        if (of_base(it->second)) {
            storage::WorkArea* a = data::ws().find(it->first);
            if (a && os::equal_nocase(a->table().path(), it->second)) close_area(it->first);
            it = m.erase(it);
        } else {
            ++it;
        }
    }
}

bool write_all(int fd, std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_bytes(const std::string& local_path, std::string_view bytes, std::string& error) {
    return write_bytes_at(AT_FDCWD, local_path, local_path, bytes, error);
}

bool write_bytes_at(int dir_fd, const std::string& name, const std::string& local_path, std::string_view bytes,
                    std::string& error) {
    const int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "File " + local_path + " tidak bisa dibuat: " + os::cause_text(errno);
        return false;
    }
    bool ok = write_all(fd, bytes);
    if (::close(fd) != 0) ok = false;
    if (!ok) error = "Gagal menulis ke " + local_path;
    return ok;
}

bool write_lines(const std::string& local_path, const std::vector<std::string>& lines, std::string& error) {
    std::string bytes;
    for (const auto& l : lines) {
        bytes += l;
        bytes += "\r\n";
    }
    return write_bytes(local_path, bytes, error);
}

}  // namespace report_work

bool ensure_report_dir() {
    const std::string dir = data::report_dir();
    if (os::is_directory(dir)) return true;
    if (os::Status st = os::make_dirs(dir); !st) {
        PESAN(data::fit_row("Direktori " + os::to_local(dir) + " tidak bisa dibuat: " + st.message));
        return false;
    }
    return true;
}

std::string workbook_dir() {
    const std::string local = os::to_local(data::kReportRoot);
    if (os::Status st = os::make_dirs(std::string(data::kReportRoot)); !st && !os::is_directory(std::string(data::kReportRoot))) {
        PESAN(data::fit_row("Direktori " + local + " tidak bisa dibuat: " + st.message));
        return {};
    }
    return os::resolve_nocase(data::kReportRoot);
}

void show_saved_workbook(const std::string& path) {
    if (!sheet::open_with_desktop(path)) PESAN(data::fit_row("Tersimpan : " + path));
}

void erase_report_files(std::string_view base, std::string_view ext) {
    if (base.empty()) return;
    close_pages_of(base);
    auto [dir, name] = split_base(base);
    if (name.empty()) return;
    const std::string local_dir = os::to_local(dir.empty() ? "." : dir);
    const auto files = os::list_dir(local_dir, name + "*" + std::string(ext));
    PageEraser::Job job;
    job.base = std::string(base);
    job.paths.reserve(files.size());
    for (const auto& e : files) job.paths.push_back(local_dir + "/" + e.name);
    erase_files(std::move(job));
}

ReportFiles::~ReportFiles() {
    if (pages_ < 0) {
        erase_report_files(base_, ext_);
        return;
    }
    close_pages_of(base_);
    PageEraser::Job job;
    job.base = base_;
    job.stem = local_base_;
    job.ext = local_ext_;
    job.pages = static_cast<std::size_t>(pages_);
    erase_files(std::move(job));
}

void ReportFiles::written(std::string local_base, int pages, std::string ext) {
    local_base_ = std::move(local_base);
    pages_ = pages;
    local_ext_ = std::move(ext);
}

}  // namespace shell
