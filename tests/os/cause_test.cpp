// Causes of failed system calls told in Indonesian, the system's own words kept after.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "os/cause.h"

namespace {

TEST(CauseText, CommonCausesInIndonesianWithTheSystemsWords) {
    struct Case {
        int errnum;
        const char* told;
    };
    const Case cases[] = {
        {ENOSPC, "Ruang disk penuh"},
        {EACCES, "Tidak ada hak akses"},
        {EROFS, "Disk hanya bisa dibaca"},
        {ENOENT, "File atau folder tidak ada"},
        {EIO, "Kesalahan baca/tulis disk"},
        {ECONNRESET, "Hubungan ke server terputus"},
        {ESTALE, "Hubungan ke server terputus"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::cause_text(c.errnum), std::string(c.told) + " (" + std::strerror(c.errnum) + ")") << c.errnum;
    // A cause without its own words: the system's alone.
    EXPECT_EQ(os::cause_text(EDOM), std::strerror(EDOM));
}

}  // namespace
