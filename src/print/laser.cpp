// Laser printing: pages of CP437 lines rendered to PDF in a fixed-pitch font.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>

#include "os/cause.h"
#include "os/cp437.h"
#include "print/cups_conn.h"
#include "print/print.h"

namespace print {
namespace {

constexpr const char* kFontFamily = "DejaVu Sans Mono";
// 72 points per inch over 2.54 cm per inch is about 28.35 points per centimetre, so a margin of
// 1.50 is about 42.5 points.
constexpr double kPointsPerCm = 72.0 / 2.54;
constexpr int kDefaultSize = 12;
// Baseline below the top of a line, as a share of the line's height.
constexpr double kAscent = 0.8;

// cairo's PDF write callback: each chunk is appended to the std::string given as closure. It
// always reports success, so any error status comes from cairo's own work.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A line as it goes on paper: NULs as blanks, trailing blanks dropped.
std::string printable_text(const std::string& text) {
    // Works on a copy; a line of blanks becomes empty, is not drawn, and still takes its height in
    // render_pdf.
    std::string s = text;
    for (char& c : s)
        if (c == '\0') c = ' ';
    auto end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

void draw_line(cairo_t* cr, const std::string& text, double x, double baseline, double advance) {
    std::string utf8 = os::cp437_to_utf8(text, true);
    cairo_scaled_font_t* sf = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int n = 0;
    // When cairo cannot make glyphs, the line is left blank; the caller still moves down by its
    // size.
    if (cairo_scaled_font_text_to_glyphs(sf, x, baseline, utf8.data(), static_cast<int>(utf8.size()),
                                         &glyphs, &n, nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return;
    // One glyph per character: each at its own column, whatever the font's advance.
    for (int i = 0; i < n; ++i) {
        // Glyphs are placed at fixed columns, so the text lines up in columns even when the font's
        // advances differ from the column width.
        glyphs[i].x = x + advance * i;
        glyphs[i].y = baseline;
    }
    cairo_show_glyphs(cr, glyphs, n);
    // The glyph array was allocated by cairo and must be freed with cairo_glyph_free.
    cairo_glyph_free(glyphs);
}

}  // namespace

int printable_columns(bool landscape, double cpi) {
    // Portrait at 12 cpi: (612 − 36) / 72 = 8 inches, so 96 columns; landscape: (1008 − 36) / 72 =
    // 13.5 inches, so 162 columns. The 1e-9 keeps an exact product such as 96.0 from flooring to
    // 95 through rounding.
    double width = (landscape ? kPaperHeightPt : kPaperWidthPt) - 2 * kPrintableOffsetPt;
    return static_cast<int>(std::floor(width / 72.0 * cpi + 1e-9));
}

Status render_pdf(const LaserJob& job, std::string& pdf) {
    pdf.clear();
    const double page_w = job.landscape ? kPaperHeightPt : kPaperWidthPt;
    const double page_h = job.landscape ? kPaperWidthPt : kPaperHeightPt;
    // The PDF bytes land in pdf as cairo writes them; pdf was cleared first, and is cleared again
    // on failure.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append_bytes, &pdf, page_w, page_h);
    if (!job.title.empty())
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                       os::cp437_to_utf8(job.title, false).c_str());
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 0, 0, 0);

    // The font's own advance per point of size.
    cairo_set_font_size(cr, 1.0);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, "0", &ext);
    const double natural = ext.x_advance > 0 ? ext.x_advance : 0.6;

    // Negative margins count as zero.
    const double left = kPrintableOffsetPt + std::max(0.0, job.margins.left) * kPointsPerCm;
    const double top = kPrintableOffsetPt + std::max(0.0, job.margins.top) * kPointsPerCm;
    const double bottom = page_h - kPrintableOffsetPt - std::max(0.0, job.margins.bottom) * kPointsPerCm;

    bool first_page = true;
    for (const Page& page : job.pages) {
        // A page break comes only between job pages; the last page is emitted by
        // cairo_surface_finish.
        if (!first_page) cairo_show_page(cr);
        first_page = false;
        double y = top;
        bool page_empty = true;
        for (const Line& line : page) {
            const double size = line.size > 0 ? line.size : kDefaultSize;
            // A new PDF page starts only after at least one line was placed on the current one, so
            // a line taller than the area still prints. With zero margins (top 18, bottom 990),
            // 12-point lines fit at y = 18 through 978: 81 lines.
            if (!page_empty && y + size > bottom) {
                cairo_show_page(cr);
                y = top;
            }
            page_empty = false;
            // font_width 12 gives an advance of 6 points for every line, whatever its size.
            const double advance = job.font_width > 0 ? 72.0 / job.font_width : natural * size;
            cairo_matrix_t m;
            // x is scaled by advance / natural so the font's own advance equals the column width.
            // At 12 cpi with natural 0.6, the scale is 6 / 0.6 = 10 across against 12 up.
            cairo_matrix_init(&m, advance / natural, 0, 0, size, 0, 0);
            cairo_set_font_matrix(cr, &m);
            std::string text = printable_text(line.text);
            // The baseline lies 0.8 of the line's height below its top.
            if (!text.empty()) draw_line(cr, text, left, y + kAscent * size, advance);
            y += size;
        }
    }
    // The context's status is read before it is destroyed. The surface's status is read only after
    // finishing, since the final writes happen then.
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (st != CAIRO_STATUS_SUCCESS) {
        pdf.clear();
        return Status::fail(std::string("Gagal membuat PDF: ") + cairo_status_to_string(st));
    }
    return {};
}

Status write_pdf(const LaserJob& job, const std::string& path) {
    std::string pdf;
    // The whole PDF is rendered before the file is opened, so a render failure leaves any existing
    // file untouched.
    if (Status st = render_pdf(job, pdf); !st) return st;
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::fail("File " + path + " tidak bisa dibuka: " + os::cause_text(errno));
    std::size_t pos = 0;
    while (pos < pdf.size()) {
        ssize_t n = ::write(fd, pdf.data() + pos, pdf.size() - pos);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 is reported as EIO, so the loop cannot spin.
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            return Status::fail("Gagal menulis ke " + path + ": " + os::cause_text(err));
        }
        pos += static_cast<std::size_t>(n);
    }
    // EINTR from close is not reported as a failure.
    if (::close(fd) != 0 && errno != EINTR)
        return Status::fail("Gagal menulis ke " + path + ": " + os::cause_text(errno));
    return {};
}

Status print_pdf_bytes(const std::string& printer, const std::string& title, std::string_view pdf) {
    cups_option_t* options = nullptr;
    // Legal media, matching the page size render_pdf uses.
    int n = cupsAddOption("media", "na_legal_8.5x14in", 0, &options);
    Status st = detail::submit(printer, os::cp437_to_utf8(title, false), CUPS_FORMAT_PDF, pdf, n, options);
    // The options are freed whatever submit returned.
    cupsFreeOptions(n, options);
    return st;
}

Status print_laser(const LaserJob& job, const std::string& printer) {
    std::string pdf;
    // A render failure returns before any connection to the scheduler is made.
    if (Status st = render_pdf(job, pdf); !st) return st;
    return print_pdf_bytes(printer, job.title, pdf);
}

}  // namespace print
