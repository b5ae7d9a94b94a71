#pragma once
// The cause of a failed system call told in Indonesian, the system's own words kept
// after it for whoever looks further: "Ruang disk penuh (No space left on device)".
#include <string>

namespace os {

// The text for an errno value; an unknown value gives the system's words alone.
std::string cause_text(int errnum);

}  // namespace os
