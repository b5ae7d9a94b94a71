#pragma once
// src/print/: printing through CUPS: the text printer's raw jobs and the laser
// printer's PDF pages.
//
// Printers: the text printer (raw bytes, ESC/P codes unchanged, to a CUPS queue,
// a device or a file) and the laser printer (pages rendered to PDF with cairo in
// a fixed-pitch font and sent to a CUPS printer).
//
// The CUPS scheduler is the one libcups finds: the CUPS_SERVER environment
// variable, the client configuration, or set_cups_server() for this process.
#include <string>
#include <string_view>
#include <vector>

namespace print {

// Titles and printed text are CP437 like all internal text.

// Outcome of a printing step: ok, or false with a short message for the user.
struct Status {
    bool ok = true;
    std::string message;
    // A job handed to the CUPS scheduler: its queue and id, to follow it (0: none).
    std::string queue;
    int job_id = 0;
    explicit operator bool() const { return ok; }
    static Status fail(std::string msg) {
        Status st;
        st.ok = false;
        st.message = std::move(msg);
        return st;
    }
};

// ---------------------------------------------------------------- CUPS

// Points this process at another scheduler ("host", "host:port" or a socket
// path); empty goes back to the default.
void set_cups_server(const std::string& server);

// True when the scheduler answers.
bool cups_available();

struct Printers {
    std::vector<std::string> names;  // in the scheduler's order
    int default_index = -1;          // index into names, -1 when there is no default
    std::string message;             // why the list is empty, when the scheduler failed
};
// The printers known to the scheduler and which one is the default.
Printers list_printers();

// The default printer's name; empty when there is none (or no scheduler).
std::string default_printer();

// Where a job handed to the scheduler stands. Only Completed means the printer took
// the whole job; Stopped, Cancelled and Aborted are its other ends.
enum class JobState { Unknown, Pending, Held, Processing, Stopped, Cancelled, Aborted, Completed };

struct JobStatus {
    JobState state = JobState::Unknown;
    std::string reason;   // the scheduler's reasons or printer message, when it gives any
    std::string message;  // why the state is unknown
};

// Asks the scheduler about one job (a fresh connection each time).
JobStatus job_status(int job_id);
// Cancels one job of the queue; false with the scheduler's message when it refuses.
Status cancel_print_job(const std::string& queue, int job_id);

// ---------------------------------------------------------------- text printer

// Where the raw bytes of a text-printer job go.
struct Target {
    enum class Kind { Cups, Device, File };
    Kind kind = Kind::Cups;
    std::string name;  // CUPS queue (empty: the default queue), device path or file path

    static Target cups(std::string queue = {}) { return {Kind::Cups, std::move(queue)}; }
    static Target device(std::string path) { return {Kind::Device, std::move(path)}; }
    static Target file(std::string path) { return {Kind::File, std::move(path)}; }
};

// The text printer of this workstation: the CUPS queue (empty: the default one)
// when a scheduler answers, else the device path when one is configured. Fails
// when neither is usable.
Status choose_text_printer(const std::string& queue, const std::string& device, Target& out);

// One raw job. open(), any number of write(), then finish(). A CUPS job is
// spooled by the scheduler and printed when finished; a device or file is
// written as the bytes come. Every step returns false once anything failed, and
// message() says what; a job that is destroyed unfinished is cancelled.
class RawJob {
public:
    RawJob() = default;
    RawJob(const RawJob&) = delete;
    RawJob& operator=(const RawJob&) = delete;
    ~RawJob();

    bool open(const Target& target, const std::string& title);
    bool write(std::string_view bytes);
    bool finish();
    void cancel();

    bool failed() const { return failed_; }
    const std::string& message() const { return message_; }
    // After a CUPS job was finished: its queue and id, to follow it (0 otherwise).
    const std::string& queue() const { return queue_; }
    int job_id() const { return done_id_; }

private:
    bool fail(std::string msg);

    Target target_;
    bool open_ = false;
    bool failed_ = false;
    std::string message_;
    int fd_ = -1;              // device or file
    void* http_ = nullptr;     // CUPS connection
    int job_id_ = 0;
    int done_id_ = 0;          // the CUPS job handed over by finish()
    std::string queue_;        // resolved CUPS queue name
};

// open + write + finish in one call; a CUPS job's queue and id come with the status.
Status print_raw(const Target& target, const std::string& title, std::string_view bytes);

// ---------------------------------------------------------------- laser printer

// Paper: legal, 8.5 x 14 inches.
inline constexpr double kPaperWidthPt = 612.0;
inline constexpr double kPaperHeightPt = 1008.0;
// The printer's own unprintable edge, where its printing origin lies. Margins
// are measured from there.
inline constexpr double kPrintableOffsetPt = 18.0;  // 0.25 inch

// A printed line; each takes its size in points of height, so 12-point lines
// run six to the inch.
struct Line {
    std::string text;  // CP437 (box characters print as on screen); trailing blanks are not printed
    int size = 0;      // points; 0 means 12
};
using Page = std::vector<Line>;

// Margins as the workstation stores them ("99.99"), read as centimetres from the
// printable edge: "1.50" puts the text 1.5 cm further in. The right edge has no
// margin: the caller fits long lines with the font width.
struct Margins {
    double left = 0;
    double top = 0;
    double bottom = 0;
};

struct LaserJob {
    std::string title;         // the job's and the PDF's title
    std::vector<Page> pages;   // one job usually holds one page
    bool landscape = false;
    // Characters per inch of every line, whatever its size (the font is narrowed
    // or widened to it): 12 is the usual pitch, width / 12 in landscape and
    // width / 7.5 in portrait fit `width` columns on the paper. 0 keeps the
    // font's own width at each line's size.
    double font_width = 0;
    Margins margins;
};

// Columns of `cpi` characters per inch across the printable width of legal
// paper (between the printer's unprintable edges).
int printable_columns(bool landscape, double cpi);

// Renders the pages as PDF (a page that runs past the bottom margin continues
// on a new PDF page): write_pdf saves it as `path`, render_pdf returns the bytes.
Status write_pdf(const LaserJob& job, const std::string& path);
Status render_pdf(const LaserJob& job, std::string& pdf);

// Renders the job and submits it as one PDF job to the CUPS printer (empty:
// the default printer), on legal paper.
Status print_laser(const LaserJob& job, const std::string& printer);

// Sends ready PDF bytes as one job to a CUPS printer (empty: the default).
Status print_pdf_bytes(const std::string& printer, const std::string& title, std::string_view pdf);

}  // namespace print
