#pragma once
// "Printer Laser": the engine's page tables printed on a CUPS printer as PDF pages in a
// fixed-pitch font with the workstation's margins; and the margin form "set print".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "print/print.h"
#include "shell/report_output.h"

namespace shell {

inline constexpr std::string_view kLaserJobTitle = "Win_Prn(Doc name in Printer Properties)";
inline constexpr std::string_view kLaserFont = "Lucida Console";

// The double signature box of laser printing (seven lines).
const std::vector<std::string>& double_signature_box();

// Pitch and margins of a laser print: the workstation's margins for the orientation,
// and the characters per inch that fit the report (12 unless width + 3 x margin is more
// than the paper takes: then that width / 12 in landscape, / 7.5 in portrait).
struct LaserLayout {
    double font_width = 12;
    print::Margins margins;
};
LaserLayout laser_layout(int width, bool landscape);

// One print job: one page of the report (two empty lines, its lines at their sizes, the
// double box under the last page with the signature flag, the footer at size 7).
print::LaserJob laser_page_job(const std::vector<ReportLine>& lines, int width, bool landscape, int page,
                               int pages, bool signature);

// Where laser jobs go: print::print_laser unless replaced (tests; empty: the default).
using LaserSink = std::function<print::Status(const print::LaserJob&, const std::string& printer)>;
void set_laser_sink(LaserSink sink);

// Printer choice, then PRNTEST. `printed` turns true when a job went out; with `once`
// (a document printed once) only when every job of the print completed.
void PRINTWINDOWS(std::string_view base, int width, bool landscape, int pages, bool signature, bool& printed,
                  bool once = false);
// The print dialog and the printing on the chosen printer.
void PRNTEST(const std::string& printer, std::string_view base, int width, bool landscape, int pages,
             bool signature, bool& printed, bool once = false);

// The margin form of this workstation ("set print").
void SETMGRN();
// The SETUP value of the margins: four margins "99.99" and two page lengths "99".
std::string margin_value(double left_land, double left_port, double top, double bottom, int lines_land,
                         int lines_port);

}  // namespace shell
