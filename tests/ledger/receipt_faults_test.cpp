// A receipt save that fails or is killed at any write: nothing of it stays (lines,
// header, giro register row, counter), the clerk sees the failure with the receipt
// still on the screen and saves it again under the same number.
#include <signal.h>

#include "receipt_fixture.h"
#include "storage/journal.h"
#include "support/faults.h"
#include "support/tempdir.h"

using namespace ledgertest;

namespace {

class ReceiptFaultTest : public ReceiptTest {
protected:
    // Branch SBY, the offered number, today; a giro line, a discount and a stamp duty.
    void enter_receipt() {
        text("SBY");
        keys({k::Enter, k::Enter, k::Enter});
        giro_and_discount_lines();
        keys({k::Enter, k::Enter});
        cell("DM", false);
        keys({k::Enter, k::Enter});
        cell("3000");
        cell("MATERAI");
    }
    std::vector<testsupport::TableFiles> files() const {
        std::vector<testsupport::TableFiles> out;
        for (const books::TableLayout* l : {&books::tt_hdr_layout(), &books::tt_dtl_layout(), &books::giro_layout(),
                                             &books::piutang_layout()}) {
            testsupport::TableFiles t{l->name + ".DBF", {}};
            for (const auto& i : l->indexes) t.ntx.push_back(upper(i.file) + ".NTX");
            out.push_back(t);
        }
        out.push_back({"SETUP.DBF", {"SETUP.NTX"}});
        return out;
    }
    std::string dir() const { return data.substr(0, data.size() - 1); }
};

}  // namespace

TEST_F(ReceiptFaultTest, AFailedOrKilledWriteAnywhereLeavesNothingAndTheClerkSavesAgain) {
    testsupport::TempDir before;
    testsupport::copy_dir(dir(), before.path());
    const auto tables = files();
    const std::string empty = testsupport::snapshot(dir(), tables);

    // The clean save, to count its writes and know the state after.
    enter_receipt();
    keys({k::F10});
    text("Y");
    keys({k::Esc});
    const int writes = testsupport::count_writes([] { ledger::LN(); });
    ASSERT_EQ(rows_of("TT_DTL", {"TT", "ID", "KREDIT"}),
              (std::vector<std::string>{"S000042|BS|300000.00", "S000042|DB|50000.00", "S000042|DM|3000.00"}));
    const std::string saved = testsupport::snapshot(dir(), tables);
    ASSERT_GT(writes, 10);
    // Kills and failed writes are the same with or without the syncs: spare the disk.
    storage::set_durable(false);

    for (int n = 1; n <= writes; ++n) {
        // The Nth write fails: the failure is shown, the receipt stays, F10 saves it.
        testsupport::copy_dir(before.path(), dir());
        shown24.clear();
        enter_receipt();
        keys({k::F10});
        text("Y");
        keys({k::Enter});  // the failure message
        keys({k::F10});
        text("Y");
        keys({k::Esc});
        int k = 0;
        storage::set_write_fault_hook([&k, n](const std::string&, std::size_t b) -> std::size_t {
            return ++k == n ? 0 : b;
        });
        ledger::LN();
        storage::set_write_fault_hook({});
        EXPECT_FALSE(vs.term->exhausted()) << "write " << n;
        // Shown by the save itself or by the routine that met the failure.
        EXPECT_TRUE(saw24("Gagal menulis ")) << "write " << n;
        EXPECT_EQ(testsupport::snapshot(dir(), tables), saved) << "write " << n;
        EXPECT_EQ(testsupport::integrity(dir(), tables), std::vector<std::string>{}) << "write " << n;

        // Killed at the Nth write: the next open finds the receipt whole or absent.
        testsupport::copy_dir(before.path(), dir());
        pid_t child = testsupport::spawn([&] {
            enter_receipt();
            keys({k::F10});
            text("Y");
            keys({k::Esc});
            int w = 0;
            storage::set_write_fault_hook([&w, n](const std::string&, std::size_t b) -> std::size_t {
                if (++w == n) ::raise(SIGKILL);
                return b;
            });
            ledger::LN();
            return 0;
        });
        EXPECT_EQ(testsupport::wait_exit(child), -SIGKILL) << "write " << n;
        const std::string got = testsupport::snapshot(dir(), tables);
        EXPECT_TRUE(got == empty || got == saved) << "killed at write " << n;
        EXPECT_EQ(testsupport::integrity(dir(), tables), std::vector<std::string>{}) << "killed at write " << n;
        EXPECT_EQ(testsupport::journal_files(dir()), 0) << "killed at write " << n;
        if (HasFailure()) break;
    }
    storage::set_durable(true);
}
