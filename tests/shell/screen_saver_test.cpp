/*
 * Tests the screen saver on a virtual screen whose terminal replays scripted pauses and keys
 * against a fake clock, so frame times are exact. The glyph tests check each banner letter's
 * cells, widths and distinct shapes. The scroll tests record every presented frame and expect the
 * banner to move one column left each tenth of a second until a key, then the screen, colour and
 * cursor to be put back. The SaverHook fixture pins TZ to UTC so the idle clock prints fixed
 * times, and restores the earlier TZ afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "screen/virtual.h"
#include "shell/screen_saver.h"

using namespace shell;
using screen::scr;
using std::chrono::milliseconds;

namespace {

// Rotates left by n modulo the length, as frame n of the scroll shows the banner; "ABCD" with n =
// 5 gives n = 1 and "BCDA". The string must not be empty.
std::string rotated(const std::string& s, size_t n) {
    n %= s.size();
    return s.substr(n) + s.substr(0, n);
}

TEST(Saver, GlyphsUseShadeAndHalfBlockAndFitTheirWidths) {
    const std::string all = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,!-";
    for (char c : all) {
        auto lines = banner_lines(std::string(1, c));
        for (const auto& l : lines) {
            EXPECT_EQ(l.size(), lines[0].size()) << c;
            // Every cell is either byte 176 (shade) or 221 (half block), the only two a glyph may
            // use.
            for (unsigned char ch : l) EXPECT_TRUE(ch == 176 || ch == 221) << c;
        }
        EXPECT_GE(lines[0].size(), 4u) << c;
        EXPECT_LE(lines[0].size(), 8u) << c;
        // The space glyph is the one character allowed to have no half-block cell.
        if (c != ' ') {
            bool ink = false;
            for (const auto& l : lines) ink |= l.find('\xdd') != std::string::npos;
            EXPECT_TRUE(ink) << c;
        }
    }
    // lower case is upper-cased; a character without a glyph is a blank
    EXPECT_EQ(banner_lines("abc"), banner_lines("ABC"));
    EXPECT_EQ(banner_lines("A?B"), banner_lines("A B"));
    EXPECT_EQ(banner_lines("\xe9"), banner_lines(" "));
    // different letters look different
    std::set<std::array<std::string, 6>> shapes;
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) shapes.insert(banner_lines(std::string(1, c)));
    // 36 distinct shapes for 36 characters means no two letters or digits share a glyph.
    EXPECT_EQ(shapes.size(), 36u);
}

TEST(Saver, ScrollsLeftEveryTenthOfASecondUntilAKey) {
    screen::VirtualScreen vs;
    auto& s = scr();
    s.fill(0, 0, 24, 79, '.', 0x1e);
    s.set_colour("gr+/b");
    const std::string text = "Piutang Dagang 2026!";
    const auto lines = banner_lines(text);
    // The banner is wider than the 79 columns compared, so each left step changes what is visible.
    ASSERT_GT(lines[0].size(), 79u);

    std::vector<std::array<std::string, 6>> frames;
    std::vector<long> times;
    vs.term->on_present([&] {
        std::array<std::string, 6> f;
        for (int r = 0; r < 6; ++r) f[r] = vs.term->text(11 + r).substr(0, 79);
        frames.push_back(f);
        times.push_back(static_cast<long>(vs.clock->now().count()));
    });
    // One second of idle time at 100 ms per step gives frames at 0, 100, …, 900 ms, then the key
    // ends it and one more frame shows the restored screen: 11 in all.
    vs.term->push_pause(milliseconds(1000));
    vs.term->push_key('x');
    SAVER(text);

    // ten frames, 0.1 s apart, each one column further left, then the screen put back
    ASSERT_EQ(frames.size(), 11u);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(times[k], 100L * k);
        for (int r = 0; r < 6; ++r) EXPECT_EQ(frames[k][r], rotated(lines[r], k).substr(0, 79)) << k << " " << r;
    }
    // The last frame is the saved screen put back, not a banner frame.
    EXPECT_EQ(frames[10][0], std::string(79, '.'));
    EXPECT_EQ(vs.clock->now(), milliseconds(1000));
    EXPECT_TRUE(vs.term->script_empty());  // the key was taken
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(s.row_text(11), std::string(80, '.'));
    EXPECT_EQ(s.at(11, 0).attr, 0x1e);
    EXPECT_EQ(s.colour(), "gr+/b");
    EXPECT_EQ(s.cursor_shape(), screen::CursorShape::Normal);
}

TEST(Saver, ShortTextLeavesTheRestOfTheRowBlankAndOtherRowsClear) {
    screen::VirtualScreen vs;
    scr().fill(0, 0, 24, 79, '.', 0x1e);
    std::string row10, row11;
    vs.term->on_present([&] {
        if (row11.empty()) {
            row10 = vs.term->text(10);
            row11 = vs.term->text(11);
        }
    });
    vs.term->push_key('x');
    SAVER("OK");
    const auto lines = banner_lines("OK");
    // A banner narrower than the row is padded with spaces to 80 columns.
    EXPECT_EQ(row11, lines[0] + std::string(80 - lines[0].size(), ' '));
    EXPECT_EQ(row10, std::string(80, ' '));
}

TEST(Saver, EmptyTextReturnsAtOnce) {
    screen::VirtualScreen vs;
    scr().fill(0, 0, 24, 79, '.', 0x1e);
    scr().refresh();
    const int presents = vs.term->presents();
    vs.term->push_key('x');
    SAVER("");
    EXPECT_EQ(vs.term->presents(), presents);
    EXPECT_FALSE(vs.term->script_empty());
    EXPECT_EQ(vs.clock->now(), milliseconds(0));
    EXPECT_EQ(vs.term->text(11), std::string(80, '.'));
}

class SaverHook : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (tz) old_tz_ = tz, had_tz_ = true;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (had_tz_) ::setenv("TZ", old_tz_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    std::string old_tz_;
    bool had_tz_ = false;
};

TEST_F(SaverHook, ClockWhileIdleAndSaverAfterTheMinutes) {
    screen::VirtualScreen vs;
    auto& s = scr();
    // 36000 seconds after the epoch in UTC reads 10:00:00.
    vs.clock->set_wall(std::chrono::system_clock::from_time_t(10 * 3600));  // 10:00:00
    s.fill(0, 0, 24, 79, '.', 0x07);
    s.set_idle_hook(saver_idle_hook(1, "AB"));
    int banner_frames = 0;
    vs.term->on_present([&] {
        if (vs.term->text(11)[0] == '\xb0' || vs.term->text(11)[0] == '\xdd') ++banner_frames;
    });

    vs.term->push_pause(milliseconds(30000));
    vs.term->push_key('a');
    EXPECT_EQ(s.read_key(), 'a');  // half a minute: no screen saver yet
    EXPECT_EQ(banner_frames, 0);
    // The clock is drawn at columns 71 to 78 on each idle slice; a 30 s wait last draws 10:00:29.
    EXPECT_EQ(s.row_text(0).substr(71, 8), "10:00:29");  // the last idle slice before the key
    EXPECT_EQ(s.at(0, 71).attr, 0x1f);

    vs.term->push_pause(milliseconds(61000));  // a new wait counts from zero
    vs.term->push_key('w');                     // wakes the screen saver, swallowed
    vs.term->push_key('z');
    EXPECT_EQ(s.read_key(), 'z');
    // With a one-minute delay the saver starts at 60 s, and frames at 60.1 to 60.9 s make nine
    // before the key at 61 s.
    EXPECT_EQ(banner_frames, 9);  // from 60.1 s to 61 s
    // The second wait begins about 10:00:30, so the clock frozen at the saver's start reads
    // 10:01:30.
    EXPECT_EQ(s.row_text(0).substr(71, 8), "10:01:30");  // as it was when the saver started
    EXPECT_EQ(s.row_text(11), std::string(80, '.'));
    EXPECT_EQ(vs.term->text(11), std::string(80, '.'));
}

TEST_F(SaverHook, NoSaverForZeroMinutes) {
    screen::VirtualScreen vs;
    auto& s = scr();
    s.set_idle_hook(saver_idle_hook(0, "AB"));
    int banner_frames = 0;
    vs.term->on_present([&] {
        if (vs.term->text(11)[0] == '\xb0' || vs.term->text(11)[0] == '\xdd') ++banner_frames;
    });
    vs.term->push_pause(milliseconds(600000));
    vs.term->push_key('k');
    EXPECT_EQ(s.read_key(), 'k');
    EXPECT_EQ(banner_frames, 0);
    // With no wall time set the clock starts at 00:00:00, so ten idle minutes end on 00:09:59, and
    // zero minutes never starts the saver.
    EXPECT_EQ(s.row_text(0).substr(71, 8), "00:09:59");
}

}  // namespace
