#pragma once
// The printed bytes of report pages: ESC/P codes of the attribute letters, the signature
// box and footers, whole pages and their visible part.
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_tables.h"

namespace shell {

// Printed bytes of one text report page (to the printer): the lines condensed, the
// 255-marker lines in double strike and italic, elite above 235 columns, the signature
// or receipt box under the last page and the "Dicetak" line, then a form feed.
std::string CETAKKERTAS(const std::vector<std::string>& lines, int width, int page, int pages,
                        std::string_view signer, bool receipt, bool no_signature);
// The visible part of a page (F9 in the viewer): elite, the fixed columns and the
// columns shown from the offset.
std::string CETAKSEBAGIAN(const std::vector<std::string>& lines, int fixed, int offset, int page, int pages);

// ESC/P codes sent before and after a line with these attribute letters.
std::string codes_before(std::string_view detek);
std::string codes_after(std::string_view detek);
// Screen colour of a line from its colour letters ("w/n" without any).
std::string line_colour(std::string_view detek);

// The seven lines of the signature box and the page footer of the engine.
const std::vector<std::string>& signature_box();
std::string page_footer(int page, int pages);

// Printed bytes of one engine page: each line with the left margin, its codes before,
// the text, its codes after; the signature box under the last page and the footer when
// asked; a form feed.
std::string CETAKLAPORAN(const std::vector<ReportLine>& lines, int page, int pages, int left_margin,
                         bool signature);
// The page at the visible width (F9): elite codes only, no left margin.
std::string CETAKSEBAGIAN(const std::vector<ReportLine>& lines, int fixed, int offset, int page, int pages,
                          bool signature);

}  // namespace shell
