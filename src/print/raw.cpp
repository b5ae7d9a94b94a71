// Text printer jobs (raw bytes) and the CUPS side: scheduler, printer list, jobs.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cups/cups.h>

#include "os/cause.h"
#include "os/cp437.h"
#include "print/print.h"
#include "print/cups_conn.h"

namespace print {

namespace detail {

// Uses libcups's current server and encryption settings, so set_cups_server applies here. The
// connection blocks, with a 5000 ms timeout.
http_t* connect_scheduler() {
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
}

std::string last_cups_error() {
    const char* s = cupsLastErrorString();
    // "tidak diketahui" is used when libcups gives no text.
    return s && *s ? s : "tidak diketahui";
}

std::string resolve_queue(http_t* http, const std::string& queue) {
    if (!queue.empty()) return queue;
    // A null name asks for the default destination; exactly one destination is then freed.
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (!dest) return {};
    std::string name = dest->name;
    cupsFreeDests(1, dest);
    return name;
}

Status submit(const std::string& printer, const std::string& title, const char* format,
              std::string_view data, int num_options, cups_option_t* options) {
    // One connection per call. The job is created, its document is streamed and finished; any
    // failure after the job exists cancels it over a fresh connection.
    http_t* http = connect_scheduler();
    if (!http) return Status::fail(kNoScheduler);
    std::string queue = resolve_queue(http, printer);
    if (queue.empty()) {
        httpClose(http);
        return Status::fail(kNoDefault);
    }
    int id = cupsCreateJob(http, queue.c_str(), title.c_str(), num_options, options);
    // A non-positive id means no job was created, so there is nothing to cancel.
    if (id <= 0) {
        Status st = Status::fail("Job cetak gagal dibuat: " + last_cups_error());
        httpClose(http);
        return st;
    }
    Status st;
    if (cupsStartDocument(http, queue.c_str(), id, title.c_str(), format, 1) != HTTP_STATUS_CONTINUE) {
        st = Status::fail("Job cetak gagal dibuat: " + last_cups_error());
    } else {
        std::size_t pos = 0;
        while (pos < data.size()) {
            // The data goes in pieces of at most 64 KiB.
            std::size_t n = std::min<std::size_t>(data.size() - pos, 65536);
            if (cupsWriteRequestData(http, data.data() + pos, n) != HTTP_STATUS_CONTINUE) {
                st = Status::fail("Gagal mengirim ke printer: " + last_cups_error());
                break;
            }
            pos += n;
        }
        // The document is finished even after a write failure, to close the request. Its status
        // counts only when nothing failed before; codes above IPP_STATUS_OK_CONFLICTING are
        // errors.
        ipp_status_t fin = cupsFinishDocument(http, queue.c_str());
        if (st.ok && fin > IPP_STATUS_OK_CONFLICTING)
            st = Status::fail("Job cetak gagal diselesaikan: " + last_cups_error());
    }
    // This connection is closed before cancel_job opens its own.
    httpClose(http);
    if (!st.ok) {
        cancel_job(queue, id);
    } else {
        st.queue = queue;
        st.job_id = id;
    }
    return st;
}

void cancel_job(const std::string& queue, int job_id) {
    http_t* http = connect_scheduler();
    if (!http) return;
    // The result is ignored; 0 cancels without purging the job.
    cupsCancelJob2(http, queue.c_str(), job_id, 0);
    httpClose(http);
}

// The Indonesian words for the reasons a clerk can act on; others as the scheduler
// gives them.
static std::string reason_text(std::string_view keyword) {
    // An empty text drops the reason from job_status's list, for example "none" or "job-printing".
    static const std::pair<std::string_view, std::string_view> table[] = {
        {"printer-stopped", "printer berhenti"},
        {"job-canceled-by-user", "dibatalkan"},
        {"job-aborted-by-system", "dihentikan sistem"},
        {"job-completed-with-errors", "selesai dengan kesalahan"},
        {"job-printing", ""},
        {"job-incoming", ""},
        {"none", ""},
    };
    for (const auto& [k, v] : table)
        if (keyword == k) return std::string(v);
    // Any keyword beginning with "job-hold-until" reads "ditahan".
    if (keyword.rfind("job-hold-until", 0) == 0) return "ditahan";
    return std::string(keyword);
}

}  // namespace detail

using namespace detail;

JobStatus job_status(int job_id) {
    JobStatus out;
    http_t* http = connect_scheduler();
    if (!http) {
        out.message = kNoScheduler;
        return out;
    }
    ipp_t* req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    // The job is named by a URI on localhost, whatever server the connection reached.
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* resp = cupsDoRequest(http, req, "/");
    // No response or an error status leaves the state Unknown, with the message saying why.
    if (!resp || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        out.message = "Status job cetak tidak terbaca: " + last_cups_error();
        ippDelete(resp);
        httpClose(http);
        return out;
    }
    if (ipp_attribute_t* a = ippFindAttribute(resp, "job-state", IPP_TAG_ENUM)) {
        // A value outside these cases leaves the state Unknown.
        switch (static_cast<ipp_jstate_t>(ippGetInteger(a, 0))) {
            case IPP_JSTATE_PENDING: out.state = JobState::Pending; break;
            case IPP_JSTATE_HELD: out.state = JobState::Held; break;
            case IPP_JSTATE_PROCESSING: out.state = JobState::Processing; break;
            case IPP_JSTATE_STOPPED: out.state = JobState::Stopped; break;
            case IPP_JSTATE_CANCELED: out.state = JobState::Cancelled; break;
            case IPP_JSTATE_ABORTED: out.state = JobState::Aborted; break;
            case IPP_JSTATE_COMPLETED: out.state = JobState::Completed; break;
        }
    } else {
        out.message = "Status job cetak tidak terbaca";
    }
    std::string reasons;
    if (ipp_attribute_t* a = ippFindAttribute(resp, "job-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            const char* k = ippGetString(a, i, nullptr);
            std::string t = k ? reason_text(k) : std::string();
            // A reason whose text already appears anywhere in the list, or that has no text, is
            // skipped.
            if (t.empty() || reasons.find(t) != std::string::npos) continue;
            reasons += (reasons.empty() ? "" : ", ") + t;
        }
    }
    if (ipp_attribute_t* a = ippFindAttribute(resp, "job-printer-state-message", IPP_TAG_TEXT)) {
        const char* m = ippGetString(a, 0, nullptr);
        // The printer's message follows the reasons after "; ".
        if (m && *m) reasons += (reasons.empty() ? "" : "; ") + std::string(m);
    }
    out.reason = reasons;
    ippDelete(resp);
    httpClose(http);
    return out;
}

Status cancel_print_job(const std::string& queue, int job_id) {
    http_t* http = connect_scheduler();
    if (!http) return Status::fail(kNoScheduler);
    const ipp_status_t st = cupsCancelJob2(http, queue.c_str(), job_id, 0);
    httpClose(http);
    if (st > IPP_STATUS_OK_CONFLICTING) return Status::fail("Job cetak tidak bisa dibatalkan: " + last_cups_error());
    return {};
}

void set_cups_server(const std::string& server) {
    cupsSetServer(server.empty() ? nullptr : server.c_str());
}

bool cups_available() {
    http_t* http = connect_scheduler();
    if (!http) return false;
    ipp_t* req = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ipp_t* resp = cupsDoRequest(http, req, "/");
    // The status is read before ippDelete; a Not Found answer to the default-printer request still
    // proves a scheduler answered.
    ipp_status_t st = cupsLastError();
    ippDelete(resp);
    httpClose(http);
    // No default printer is still an answering scheduler.
    return resp != nullptr || st == IPP_STATUS_ERROR_NOT_FOUND;
}

Printers list_printers() {
    Printers out;
    http_t* http = connect_scheduler();
    if (!http) {
        out.message = kNoScheduler;
        return out;
    }
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(http, &dests);
    std::string def = resolve_queue(http, {});
    for (int i = 0; i < n; ++i) {
        // Entries with an instance are skipped, so each queue is listed once.
        if (dests[i].instance) continue;  // one entry per queue
        out.names.emplace_back(dests[i].name);
        // The default is matched by the name resolve_queue gives; only when that is empty does a
        // destination's is_default flag count.
        if ((!def.empty() && def == dests[i].name) || (def.empty() && dests[i].is_default))
            out.default_index = static_cast<int>(out.names.size()) - 1;
    }
    cupsFreeDests(n, dests);
    httpClose(http);
    if (out.names.empty()) out.message = "Tidak ada printer";
    return out;
}

std::string default_printer() {
    http_t* http = connect_scheduler();
    if (!http) return {};
    std::string name = resolve_queue(http, {});
    httpClose(http);
    return name;
}

// CUPS comes first. Without a queue it gives kNoDefault, unless a device is configured. Without a
// scheduler, the device is used, or kNoScheduler is returned. A queue that is given is not checked
// for existence.
Status choose_text_printer(const std::string& queue, const std::string& device, Target& out) {
    if (cups_available()) {
        std::string q = queue.empty() ? default_printer() : queue;
        if (!q.empty()) {
            out = Target::cups(q);
            return {};
        }
        if (device.empty()) return Status::fail(kNoDefault);
    }
    if (!device.empty()) {
        out = Target::device(device);
        return {};
    }
    return Status::fail(kNoScheduler);
}

// ------------------------------------------------------------------ RawJob

RawJob::~RawJob() { cancel(); }

bool RawJob::fail(std::string msg) {
    // Only the first failure's message is kept; later steps cannot overwrite it.
    if (!failed_) message_ = std::move(msg);
    failed_ = true;
    return false;
}

bool RawJob::open(const Target& target, const std::string& cp437_title) {
    // Drops any job or descriptor left from an earlier use of this object before the state is
    // reset.
    cancel();
    const std::string title = os::cp437_to_utf8(cp437_title, false);
    failed_ = false;
    message_.clear();
    done_id_ = 0;
    queue_.clear();
    target_ = target;
    if (target.kind == Target::Kind::Cups) {
        http_t* http = connect_scheduler();
        if (!http) return fail(kNoScheduler);
        // The connection is stored at once, so cancel() closes it on any later failure.
        http_ = http;
        queue_ = resolve_queue(http, target.name);
        if (queue_.empty()) return fail(kNoDefault);
        job_id_ = cupsCreateJob(http, queue_.c_str(), title.c_str(), 0, nullptr);
        if (job_id_ <= 0) {
            job_id_ = 0;
            return fail("Job cetak gagal dibuat: " + last_cups_error());
        }
        // open_ is set once the job exists, so a failed document start still leaves finish() and
        // the destructor to cancel it.
        open_ = true;
        if (cupsStartDocument(http, queue_.c_str(), job_id_, title.c_str(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE)
            return fail("Job cetak gagal dibuat: " + last_cups_error());
        return true;
    }
    if (target.name.empty()) return fail("Printer belum ditentukan");
    // O_NOCTTY keeps a terminal device from becoming the process's controlling terminal.
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    // Only a file is created and truncated; a device must already exist.
    if (target.kind == Target::Kind::File) flags |= O_CREAT | O_TRUNC;
    do {
        fd_ = ::open(target.name.c_str(), flags, 0644);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        const std::string cause = os::cause_text(errno);
        // A device is the stand-in for a scheduler that is not running: that is what the
        // clerk must hear of, the device's own failure in brackets.
        if (target.kind == Target::Kind::Device && !cups_available())
            return fail(std::string(kNoScheduler) + " (" + target.name + ": " + cause + ")");
        std::string what = target.kind == Target::Kind::File ? "File " : "Printer ";
        return fail(what + target.name + " tidak bisa dibuka: " + cause);
    }
    open_ = true;
    return true;
}

bool RawJob::write(std::string_view bytes) {
    // After a failure, every write is refused without touching the target.
    if (failed_) return false;
    if (!open_) return fail("Printer belum dibuka");
    if (http_) {
        auto* http = static_cast<http_t*>(http_);
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            std::size_t n = std::min<std::size_t>(bytes.size() - pos, 65536);
            if (cupsWriteRequestData(http, bytes.data() + pos, n) != HTTP_STATUS_CONTINUE)
                return fail("Gagal mengirim ke printer: " + last_cups_error());
            pos += n;
        }
        return true;
    }
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + pos, bytes.size() - pos);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes is reported as EIO, so the loop cannot spin.
        if (n <= 0)
            return fail("Gagal menulis ke " + target_.name + ": " +
                        os::cause_text(n < 0 ? errno : EIO));
        pos += static_cast<std::size_t>(n);
    }
    return true;
}

bool RawJob::finish() {
    if (!open_) {
        // A finish without open records a message only when no earlier one explains the failure.
        if (!failed_) fail("Printer belum dibuka");
        cancel();
        return false;
    }
    if (failed_) {
        cancel();
        return false;
    }
    if (http_) {
        auto* http = static_cast<http_t*>(http_);
        ipp_status_t st = cupsFinishDocument(http, queue_.c_str());
        if (st > IPP_STATUS_OK_CONFLICTING) {
            fail("Job cetak gagal diselesaikan: " + last_cups_error());
            cancel();
            return false;
        }
        httpClose(http);
        http_ = nullptr;
        // The id moves to done_id_ and job_id_ is cleared, so the destructor's cancel() leaves the
        // handed-over job alone.
        done_id_ = job_id_;
        job_id_ = 0;
        open_ = false;
        return true;
    }
    // fsync is for files only; EINVAL and EROFS, where a file cannot be synced, are not failures.
    if (target_.kind == Target::Kind::File && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        fail("Gagal menulis ke " + target_.name + ": " + os::cause_text(errno));
        cancel();
        return false;
    }
    int rc = ::close(fd_);
    // The descriptor is cleared before rc is checked, so cancel() never closes it a second time.
    fd_ = -1;
    open_ = false;
    if (rc != 0 && errno != EINTR)
        return fail("Gagal menulis ke " + target_.name + ": " + os::cause_text(errno));
    return true;
}

void RawJob::cancel() {
    if (http_) {
        // The job's connection is closed first; cancel_job then opens its own to cancel a job
        // still held.
        httpClose(static_cast<http_t*>(http_));
        http_ = nullptr;
        if (job_id_ > 0) cancel_job(queue_, job_id_);
    }
    job_id_ = 0;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    open_ = false;
}

Status print_raw(const Target& target, const std::string& title, std::string_view bytes) {
    RawJob job;
    // The calls stop at the first failure, and the message is that step's. Queue and id are filled
    // only for a CUPS job.
    if (job.open(target, title) && job.write(bytes) && job.finish()) {
        Status st;
        if (job.job_id() > 0) {
            st.queue = job.queue();
            st.job_id = job.job_id();
        }
        return st;
    }
    return Status::fail(job.message());
}

}  // namespace print
