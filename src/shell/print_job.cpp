// The text printer and the follow-up of a print job.
#include "shell/print_job.h"

#include <chrono>
#include <functional>
#include <thread>

#include "os/files.h"
#include "os/paths.h"
#include "print/escp.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "shell/page_question.h"
#include "shell/report_work.h"
#include "data/table_access.h"

namespace shell {

using namespace report_work;
using screen::scr;
namespace key = screen::key;
namespace escp = print::escp;

namespace {

// Holds the target set by set_text_printer; while it has a value, text_printer returns it instead
// of choosing a printer.
std::optional<print::Target>& fixed_printer() {
    static std::optional<print::Target> t;
    return t;
}

// Turns the scheduler's state into words, with its reason in brackets when it gives one. The same
// text serves the running row-24 line and the final message.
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

}  // namespace

namespace report_work {

// Writes the pages of list, in list order, once per copy, all into one raw job: copies 2 with list
// {1,3} sends 1, 3, 1, 3. With stop, a prompt follows each page, and Esc there ends all the
// remaining copies. A failed write returns false at once, before the closing codes or finish.
bool print_run(std::string_view title, const std::vector<int>& list, int copies, bool stop,
               const std::function<std::string(int)>& page_bytes, bool follow) {
    print::Target target;
    if (print::Status st = text_printer(target); !st) {
        PESAN(data::fit_row(st.message));
        return false;
    }
    print::RawJob job;
    if (!job.open(target, std::string(title))) {
        PESAN(data::fit_row(job.message()));
        return false;
    }
    bool any = false;
    bool stopped = false;
    for (int c = 0; c < copies && !stopped; ++c) {
        for (int p : list) {
            // page_bytes is called again for every page of every copy.
            if (!job.write(page_bytes(p))) {
                PESAN(data::fit_row(job.message()));
                return false;
            }
            any = true;
            if (stop && PESAN("Tekan sembarang tombol untuk lanjut, [Esc] batal") == key::Esc) {
                stopped = true;
                break;
            }
        }
    }
    // Condensed and elite are left on by the page codes: the next job must find the
    // printer in its normal pitch.
    if (!job.write(std::string(escp::kNormalPitch) + std::string(escp::kEliteOff)) || !job.finish()) {
        PESAN(data::fit_row(job.message()));
        return false;
    }
    // The result is true only when at least one page was written and, for a followed job, the
    // scheduler reports it completed. A job id of 0 or less is not followed.
    if (follow && job.job_id() > 0) return follow_print_job(job.queue(), job.job_id()) && any;
    return any;
}

// The callback ignores its page number, so these same bytes make up the single page.
bool print_one(std::string_view title, const std::string& bytes, bool follow) {
    return print_run(title, {1}, 1, false, [&](int) { return bytes; }, follow);
}

// Returns nullopt on Esc, when the range text yields no pages, or when the confirmation gets any
// key but Enter.
std::optional<PrintChoice> print_dialog(int left, int right, std::string_view colour, std::string_view heading,
                                        int pages, std::string_view title) {
    const screen::SavedScreen saved;
    ISHADOW(8, left, 14, right, colour, true);
    CETAK(9, left + 1, heading, colour);
    CETAK(11, left + 3, "Halaman :", colour);
    CETAK(12, left + 3, "Copy    :", colour);
    CETAK(13, left + 3, "Stop    :", colour);
    const int row = 11, col = left + 13;
    screen::Form f(colour);
    std::string range = "1-" + num(pages);
    // The default text is padded to 11 characters so that a longer range can be typed over it:
    // with 12 pages, "1-12" gets 7 blanks.
    range.resize(std::max<std::size_t>(range.size(), 11), ' ');
    f.text(row, col, range);
    f.number(row + 1, col, storage::Decimal::from_int(1), "9999").valid([](screen::Form&, screen::Field& fld) {
        const auto n = fld.num();
        return n >= storage::Decimal::from_int(1) && n <= storage::Decimal::from_int(9999);
    });
    f.logical(row + 2, col, false, "Y");
    const screen::ReadResult r = f.read();
    std::optional<PrintChoice> pc;
    if (!r.escaped) {
        // Copies are rounded to a whole number; the form has already kept them within 1..9999.
        pc = PrintChoice{page_list(f.field(0).str(), pages), static_cast<int>(f.field(1).num().to_double() + 0.5),
                         f.field(2).logical()};
        // An empty page list cancels at once, without showing the confirmation prompt.
        if (pc->pages.empty() ||
            PESAN("[Enter] Cetak " + std::string(title) + " kePrinter, lainnya batal", "w/r") != key::Enter)
            pc.reset();
    }
    return pc;
}

}  // namespace report_work

void set_text_printer(std::optional<print::Target> target) { fixed_printer() = std::move(target); }

// Without a fixed target, the device is /dev/usb/lp0 when that exists and /dev/lp0 otherwise. It
// goes to choose_text_printer with an empty first argument.
print::Status text_printer(print::Target& out) {
    if (fixed_printer()) {
        out = *fixed_printer();
        return {};
    }
    std::string device = "/dev/lp0";
    if (os::exists("/dev/usb/lp0")) device = "/dev/usb/lp0";
    return print::choose_text_printer("", device, out);
}

bool follow_print_job(const std::string& queue, int job_id) {
    auto& s = scr();
    const std::string old_colour = s.colour();
    // Row 24 and the colour are saved here and put back after the loop, whichever way the loop
    // ends.
    const screen::Region row = s.save(24, 0, 24, screen::kCols - 1);
    const std::string head = "Mencetak... job " + std::to_string(job_id) + " (" + queue + "): ";
    std::string shown;
    std::string outcome;
    bool done = false;
    // Polls the scheduler about five times a second. It stops on completion, an unknown state,
    // cancel, abort, stop or Esc; only completion sets done.
    for (;;) {
        const print::JobStatus js = print::job_status(job_id);
        if (js.state == print::JobState::Completed) {
            done = true;
            break;
        }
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
        // Row 24 is rewritten only when the state text changes.
        if (text != shown) {
            WARNING(text, "Gr+/r");
            shown = text;
        }
        const auto started = std::chrono::steady_clock::now();
        const int k = s.read_key(std::chrono::milliseconds(200));
        if (k == key::Esc) {
            const print::Status st = print::cancel_print_job(queue, job_id);
            // The job may have ended in the meantime: what the scheduler says decides.
            const print::JobStatus after = print::job_status(job_id);
            if (after.state == print::JobState::Completed) {
                done = true;
                break;
            }
            // When the cancel request itself failed, its own message is shown instead of the
            // cancel notice.
            outcome = st ? "Cetak dibatalkan; dokumen tidak ditandai tercetak"
                         : st.message + "; dokumen tidak ditandai tercetak";
            break;
        }
        // Keys may come faster than the scheduler moves; ask it a few times a second.
        const auto spent = std::chrono::steady_clock::now() - started;
        // read_key can return early when a key comes, so the rest of the 200 ms is slept here.
        if (spent < std::chrono::milliseconds(200)) std::this_thread::sleep_for(std::chrono::milliseconds(200) - spent);
    }
    s.restore(row);
    s.set_colour(old_colour);
    s.refresh();
    // On failure the reason is shown after row 24 is restored; success shows nothing.
    if (!done) PESAN(outcome);
    return done;
}

// Unlike print_run, this adds no closing pitch codes and has no copies or stop prompt. A job
// without an id counts as printed once it is handed over.
bool print_document(std::string_view title, const std::string& bytes) {
    print::Target target;
    if (print::Status st = text_printer(target); !st) {
        PESAN(data::fit_row(st.message));
        return false;
    }
    // The document's own codes leave the printer as they found it: the bytes go as they are.
    print::RawJob job;
    if (!job.open(target, std::string(title)) || !job.write(bytes) || !job.finish()) {
        PESAN(data::fit_row(job.message()));
        return false;
    }
    return job.job_id() <= 0 || follow_print_job(job.queue(), job.job_id());
}

}  // namespace shell
