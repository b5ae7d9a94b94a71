#pragma once
// The page questions of report output: the page ranges typed in the print dialogs.
#include <string_view>
#include <vector>

namespace shell {

// "3": page 3; "2-": from 2 to the last; "2-4"; "-3": 1 to 3. The first page is at
// least 1; a last page of 0 or empty is the last page.
int DARIPAGE(std::string_view text);
int SAMPAIPAGE(std::string_view text, int pages);
// The pages a page text asks for, in order and within 1..pages; none when the text's
// number is 0 ("0", "", "abc").
std::vector<int> page_list(std::string_view text, int pages);

}  // namespace shell
