// Jobs through a private CUPS scheduler to a socket printer on loopback.
#include <gtest/gtest.h>

#include <string>

#include "print/print.h"
#include "support/cupsd.h"

namespace {

using Listener = testsupport::LoopbackPrinter;

// The private scheduler around each test.
class PrivateCups : public ::testing::Test {
protected:
    void SetUp() override {
        // start returns a reason when the scheduler cannot run here, and the test is then skipped
        // rather than failed.
        if (std::string why = cupsd_.start(); !why.empty()) GTEST_SKIP() << why;
    }
    void TearDown() override { cupsd_.stop(); }

    bool add_printer(const std::string& name, int port, bool make_default = false) {
        // Adds a queue that sends to the loopback printer's port; make_default also makes it the
        // default queue.
        return cupsd_.add_printer(name, port, make_default);
    }
    std::string log() { return cupsd_.log(); }

    testsupport::PrivateCupsd cupsd_;
};

TEST_F(PrivateCups, RawAndPdfJobsArriveAtThePrinter) {
    Listener printer;
    // A port of zero or less means the listener could not bind.
    ASSERT_GT(printer.port(), 0);
    ASSERT_TRUE(add_printer("EPSON_LX", printer.port(), true));

    // ESC/P bytes reach the printer exactly, in two writes of one job.
    std::string bytes = "\x1b@\x12\x0f\x1b" "E" "TOTAL\x1b" "F\r\n";
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    bytes += "\f";
    print::Target target;
    // The first argument is empty and a default queue exists, so the choice goes to that CUPS
    // queue instead of the configured device.
    print::Status st = print::choose_text_printer("", "/dev/usb/lp0", target);
    ASSERT_TRUE(st) << st.message;
    EXPECT_EQ(target.kind, print::Target::Kind::Cups);
    EXPECT_EQ(target.name, "EPSON_LX");
    print::RawJob job;
    ASSERT_TRUE(job.open(target, "Laporan Piutang")) << job.message();
    // The bytes are split at 100, so the printer receiving them whole as one job shows that writes
    // accumulate within a single job.
    ASSERT_TRUE(job.write(bytes.substr(0, 100)));
    ASSERT_TRUE(job.write(bytes.substr(100)));
    ASSERT_TRUE(job.finish()) << job.message();
    auto got = printer.wait_for(1);
    // On a wrong job count, the scheduler log is shown to explain it.
    ASSERT_EQ(got.size(), 1u) << log();
    EXPECT_EQ(got[0], bytes);

    // A laser page, rendered and sent as PDF to the named printer.
    print::LaserJob laser;
    laser.title = "Win_Prn(Doc name in Printer Properties)";
    // A laser page holding a blank line and a line with non-ASCII box bytes, both at the default
    // size 0.
    laser.pages.push_back({{"", 0}, {"\xda\xc4\xc4\xbf PT MAJU JAYA", 0}});
    st = print::print_laser(laser, "EPSON_LX");
    ASSERT_TRUE(st) << st.message;
    got = printer.wait_for(2);
    ASSERT_EQ(got.size(), 2u) << log();
    EXPECT_EQ(got[1].substr(0, 4), "%PDF");
    std::string pdf;
    ASSERT_TRUE(print::render_pdf(laser, pdf));
    // The received job is checked against the size of a local render_pdf of the same job.
    EXPECT_EQ(got[1].size(), pdf.size());

    // A queue that does not exist: no job, a message, never success.
    st = print::print_raw(print::Target::cups("NO_SUCH_QUEUE"), "Laporan", "abc");
    EXPECT_FALSE(st);
    EXPECT_FALSE(st.message.empty());
    st = print::print_laser(laser, "NO_SUCH_QUEUE");
    EXPECT_FALSE(st);
}

TEST_F(PrivateCups, PrinterListAndDefault) {
    // No printer yet: an empty list and no default.
    print::Printers none = print::list_printers();
    EXPECT_TRUE(none.names.empty());
    EXPECT_EQ(none.default_index, -1);
    EXPECT_EQ(print::default_printer(), "");
    print::Target target;
    // With no name, no default queue and no device, there is nothing to choose.
    EXPECT_FALSE(print::choose_text_printer("", "", target));
    // Without a default queue the configured device serves.
    ASSERT_TRUE(print::choose_text_printer("", "/dev/usb/lp0", target));
    EXPECT_EQ(target.kind, print::Target::Kind::Device);
    // Target::cups() without a name needs a default queue, so with none the job fails.
    EXPECT_FALSE(print::print_raw(print::Target::cups(), "Laporan", "abc"));

    Listener printer;
    ASSERT_TRUE(add_printer("HP_LASER", printer.port()));
    // Both queues send to one listener; only the second is marked as default.
    ASSERT_TRUE(add_printer("EPSON_LX", printer.port(), true));
    print::Printers list = print::list_printers();
    ASSERT_EQ(list.names.size(), 2u) << list.message;
    // Only membership and the default index are checked, not the order of the list.
    EXPECT_NE(std::find(list.names.begin(), list.names.end(), "HP_LASER"), list.names.end());
    ASSERT_GE(list.default_index, 0);
    EXPECT_EQ(list.names[static_cast<std::size_t>(list.default_index)], "EPSON_LX");
    EXPECT_EQ(print::default_printer(), "EPSON_LX");
}

}  // namespace

namespace {

TEST_F(PrivateCups, SchedulerGoneMidJobIsAFailedPrint) {
    Listener printer;
    ASSERT_TRUE(add_printer("EPSON_LX", printer.port(), true));
    print::RawJob job;
    ASSERT_TRUE(job.open(print::Target::cups(), "Laporan")) << job.message();
    ASSERT_TRUE(job.write("halaman satu\r\n"));
    // The scheduler is stopped while the job is still open.
    cupsd_.kill_now();
    bool ok = job.write(std::string(256 * 1024, 'x'));
    // The 256 KiB write and finish are combined, so the dead scheduler may surface at either step
    // and still count as one failed print.
    ok = job.finish() && ok;
    EXPECT_FALSE(ok);
    EXPECT_FALSE(job.message().empty());
    // After the scheduler is gone, cups_available reports false and a new job fails at once.
    EXPECT_FALSE(print::cups_available());
    EXPECT_FALSE(print::print_raw(print::Target::cups(), "Laporan", "abc"));
}

}  // namespace
