// Document counters: the next number, the used-up counter, and taking a number at save
// time, also by two processes at once.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "shell/lookups.h"
#include "data/counters.h"
#include "shell/messages.h"
#include "shell_fixture.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "support/race.h"

using namespace shell;
using namespace data;
using namespace shellcore;

namespace {

TEST(CounterNumbers, NextFirstAndOrder) {
    struct Case {
        const char* stored;
        NumberShape shape;
        const char* next;  // "" : used up
    };
    const Case cases[] = {
        {"A009999", kReceiptNumber, "A010000"},
        {"A000041", kReceiptNumber, "A000042"},
        {"A999998", kReceiptNumber, "A999999"},
        {"A999999", kReceiptNumber, ""},  // never wraps to A000000
        {"A", kReceiptNumber, "A000001"},
        {"41", kCashNumber, "000000000042"},
        {"000000000041", kCashNumber, "000000000042"},
        {"999999999999", kCashNumber, ""},
        {"DB00041", kJournalNumber, "DB00042"},
        {"POT-0000041", kDeductionNumber, "POT-0000042"},
        {"DPA9999", kRequestNumber, ""},
    };
    for (const auto& c : cases) {
        auto n = NEXT_NUMBER(c.stored, c.shape);
        EXPECT_EQ(n.value_or(""), c.next) << c.stored;
    }
    EXPECT_EQ(OFFER_NUMBER(std::nullopt, kReceiptNumber), "0000001");
    EXPECT_EQ(OFFER_NUMBER(std::nullopt, kCashNumber), "000000000001");
    EXPECT_EQ(OFFER_NUMBER(std::string(60, ' '), kReceiptNumber), "0000001");
    EXPECT_EQ(OFFER_NUMBER(std::string("A009999") + std::string(53, ' '), kReceiptNumber), "A010000");

    EXPECT_TRUE(NUMBER_ABOVE("A010000", "A009999", kReceiptNumber));
    EXPECT_TRUE(NUMBER_ABOVE("B000001", "A999999", kReceiptNumber));
    EXPECT_FALSE(NUMBER_ABOVE("A000041", "A000041", kReceiptNumber));
    EXPECT_FALSE(NUMBER_ABOVE("A000040", "A000041", kReceiptNumber));
    EXPECT_TRUE(NUMBER_ABOVE("000000000050", "41", kCashNumber));  // by value, not as text
    EXPECT_FALSE(NUMBER_ABOVE("000000000030", "41", kCashNumber));
}

const std::string kKey = "NOTTSBY01 ";

class CounterTest : public ShellCoreTest {
protected:
    void make_setup(const Rows& rows) { make_table(data, "SETUP", setup_fields(), rows, {{"SETUP.NTX", "SETUP"}}); }
    void open_setup() {
        ASSERT_TRUE(BUKAFILE("SETUP", false, 5, "Setup"));
        ASSERT_TRUE(SETINDEX("SETUP"));
    }
    // The counter rows of the key (all of them, to catch a second row).
    std::vector<std::string> counter_rows(const std::string& key) {
        storage::Workspace w;
        storage::WorkArea& a = w.use(data + "SETUP.DBF", "S");
        std::vector<std::string> v;
        for (a.go_top(); !a.eof(); a.skip(1))
            if (a.str("SETUP") == key) v.push_back(trimmed(a.str("KET")));
        return v;
    }
};

TEST_F(CounterTest, TakingANumberRaisesTheCounterOrMovesToTheNextFreeOne) {
    make_setup({{"CABANGSBY01", "SBY01"}, {kKey, "A000041"}, {"NOBTSBY01", "41"}});
    open_setup();
    ASSERT_TRUE(BUKAFILE("SETUP", false, 5, "OTHER"));  // the caller's area
    const int caller = ws().current()->number();

    // Offered and still free.
    EXPECT_EQ(TAKE_NUMBER(kKey, "A000042", kReceiptNumber), "A000042");
    EXPECT_EQ(counter_rows(kKey), std::vector<std::string>{"A000042"});
    EXPECT_FALSE(saw24("sudah dipakai"));
    EXPECT_EQ(ws().current()->number(), caller);

    // Offered again (another workstation saved it meanwhile): the next one, and row 24 says so.
    EXPECT_EQ(TAKE_NUMBER(kKey, "A000042", kReceiptNumber), "A000043");
    EXPECT_TRUE(saw24("Nomor A000042 sudah dipakai, disimpan dengan nomor A000043"));
    EXPECT_EQ(counter_rows(kKey), std::vector<std::string>{"A000043"});

    // A number above the counter, typed by the user, is taken as it is.
    EXPECT_EQ(TAKE_NUMBER(kKey, "A000050", kReceiptNumber), "A000050");
    EXPECT_EQ(counter_rows(kKey), std::vector<std::string>{"A000050"});

    // Numbers the document table already holds are passed over.
    std::set<std::string> docs = {"A000051", "A000052"};
    auto in_use = [&](const std::string& n) {
        ws().select("OTHER");  // a check that moves the selection must not disturb the save
        return docs.count(n) > 0;
    };
    EXPECT_EQ(TAKE_NUMBER(kKey, "A000051", kReceiptNumber, in_use), "A000053");
    EXPECT_EQ(counter_rows(kKey), std::vector<std::string>{"A000053"});
    docs = {"0000001"};
    EXPECT_EQ(TAKE_NUMBER("NOTTJKT01", "0000001", kReceiptNumber, in_use), "0000002");  // a new row
    EXPECT_EQ(counter_rows("NOTTJKT01 "), std::vector<std::string>{"0000002"});

    // Twelve-digit counters compare by value.
    EXPECT_EQ(TAKE_NUMBER("NOBTSBY01", "000000000050", kCashNumber), "000000000050");
    EXPECT_EQ(counter_rows("NOBTSBY01 "), std::vector<std::string>{"000000000050"});
    EXPECT_EQ(ws().current()->number(), caller);
}

// A number the clerk typed: kept when free (below the counter too, which then stays),
// moved on past the counter when another document holds it; the counter's own offer
// below the counter always moves on.
TEST_F(CounterTest, ATypedFreeNumberIsKeptEvenBelowTheCounter) {
    struct Case {
        const char* number;
        bool typed;
        const char* taken;
        const char* counter_after;
    };
    const Case cases[] = {
        {"A000020", true, "A000020", "A000041"},   // a free gap: kept, the counter stays
        {"A000030", true, "A000042", "A000042"},   // held by a document: the next free
        {"A000060", true, "A000060", "A000060"},   // above the counter: kept and raised
        {"A000020", false, "A000042", "A000042"},  // an old offer: the counter decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + (c.typed ? " typed" : " offered"));
        data::reset_workspace();
        make_setup({{"CABANGSBY01", "SBY01"}, {kKey, "A000041"}});
        open_setup();
        const std::set<std::string> docs = {"A000030"};
        auto in_use = [&](const std::string& n) { return docs.count(n) > 0; };
        EXPECT_EQ(TAKE_NUMBER(kKey, c.number, kReceiptNumber, in_use, c.typed), c.taken);
        EXPECT_EQ(counter_rows(kKey), std::vector<std::string>{c.counter_after});
    }
}

TEST_F(CounterTest, MissingCounterRowIsAppendedOnce) {
    make_setup({{"CABANGSBY01", "SBY01"}});
    open_setup();
    std::string code = "SBY01 ", number;
    ASSERT_TRUE(CARICABANG(code, false, "gr+/br", &number));
    EXPECT_EQ(number, "0000001");
    EXPECT_EQ(TAKE_NUMBER(kKey, number, kReceiptNumber), "0000001");
    EXPECT_EQ(counter_rows(kKey), std::vector<std::string>{"0000001"});
    ASSERT_TRUE(CARICABANG(code, false, "gr+/br", &number));
    EXPECT_EQ(number, "0000002");
    EXPECT_EQ(TAKE_NUMBER(kKey, number, kReceiptNumber), "0000002");
    EXPECT_EQ(counter_rows(kKey), std::vector<std::string>{"0000002"});
}

TEST_F(CounterTest, UsedUpCounterStopsInsteadOfWrapping) {
    make_setup({{"CABANGSBY01", "SBY01"}, {kKey, "A999998"}});
    open_setup();
    std::string code = "SBY01 ", number;
    ASSERT_TRUE(CARICABANG(code, false, "gr+/br", &number));
    EXPECT_EQ(number, "A999999");
    EXPECT_EQ(TAKE_NUMBER(kKey, number, kReceiptNumber), "A999999");
    // The last number is gone: a document offered it again gets none.
    EXPECT_EQ(TAKE_NUMBER(kKey, number, kReceiptNumber), std::nullopt);
    EXPECT_TRUE(saw24("Setup Nomerator NOTTSBY01 sudah habis, Hubungi Admin"));
    EXPECT_EQ(counter_rows(kKey), std::vector<std::string>{"A999999"});
    // The branch is still taken (its documents can be corrected); no number is offered.
    number = "-";
    EXPECT_TRUE(CARICABANG(code, false, "gr+/br", &number));
    EXPECT_EQ(number, "");
}

// ---------------------------------------------------------------------------------
// Two processes

struct Child {
    pid_t pid = -1;
    int to_child = -1;    // parent writes "go"
    int from_child = -1;  // child writes "ready", then its results
};

std::string read_all(int fd) {
    std::string out;
    char buf[256];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

class CounterRaceTest : public CounterTest {
protected:
    // Starts a child that opens SETUP itself, runs `prepare`, reports ready, waits for
    // the parent's go and then runs `work` on what `prepare` gave, sending back its text.
    Child start(const std::function<std::string()>& prepare, const std::function<std::string(const std::string&)>& work) {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return {};
        pid_t pid = fork();
        if (pid == 0) {
            close(down[1]);
            close(up[0]);
            int rc = 0;
            try {
                reset_workspace();
                if (!BUKAFILE("SETUP", false, 5, "Setup") || !SETINDEX("SETUP")) rc = 2;
                std::string out;
                if (rc == 0) {
                    const std::string prepared = prepare();
                    char c = 'r';
                    if (write(up[1], &c, 1) != 1) rc = 3;
                    if (read(down[0], &c, 1) != 1) rc = 4;
                    out = work(prepared);
                    if (write(up[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) rc = 5;
                }
                reset_workspace();
            } catch (...) {
                rc = 6;
            }
            _exit(rc);
        }
        close(down[0]);
        close(up[1]);
        return {pid, down[1], up[0]};
    }
    // Waits until both are ready, lets them go together and collects what they send.
    std::vector<std::string> run_together(std::vector<Child> kids) {
        for (auto& k : kids) {
            char c = 0;
            EXPECT_EQ(read(k.from_child, &c, 1), 1);
        }
        for (auto& k : kids) {
            char c = 'g';
            EXPECT_EQ(write(k.to_child, &c, 1), 1);
            close(k.to_child);
        }
        std::vector<std::string> out;
        for (auto& k : kids) {
            out.push_back(read_all(k.from_child));
            close(k.from_child);
            int st = 0;
            waitpid(k.pid, &st, 0);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "child status " << st;
        }
        return out;
    }
};

TEST_F(CounterRaceTest, TwoSavesOfOneOfferedNumberGetTwoNumbers) {
    for (const bool with_row : {true, false}) {
        SCOPED_TRACE(with_row ? "counter row present" : "counter row missing");
        make_setup(with_row ? Rows{{"CABANGSBY01", "SBY01"}, {kKey, "A000041"}} : Rows{{"CABANGSBY01", "SBY01"}});
        const std::string first = with_row ? "A000042" : "0000001";
        const std::string second = with_row ? "A000043" : "0000002";
        // Both are offered a number before either saves.
        auto offer = [] {
            std::string code = "SBY01 ", number = "no offer";
            CARICABANG(code, false, "gr+/br", &number);
            return number;
        };
        auto work = [this](const std::string& number) {
            auto taken = TAKE_NUMBER(kKey, number, kReceiptNumber);
            return number + " " + taken.value_or("none") + " " + (saw24("sudah dipakai") ? "told" : "quiet");
        };
        auto out = run_together({start(offer, work), start(offer, work)});
        ASSERT_EQ(out.size(), 2u);
        std::sort(out.begin(), out.end());
        EXPECT_EQ(out[0], first + " " + first + " quiet");
        EXPECT_EQ(out[1], first + " " + second + " told");
        EXPECT_EQ(counter_rows(kKey), std::vector<std::string>{second});
    }
}

TEST_F(CounterRaceTest, ManySavesFromTwoProcessesNeverShareANumber) {
    make_setup({{"CABANGSBY01", "SBY01"}});
    make_table(data, "TT_HDR", {{"KDCB", 'C', 6, 0}, {"TT", 'C', 7, 0}}, {}, {{"TT_HDR1.NTX", "KDCB+TT"}});
    constexpr int kEach = 25;
    auto work = [this](const std::string&) {
        std::string got;
        if (!BUKAFILE("TT_HDR") || !SETINDEX("TT_HDR1")) return std::string("no table");
        storage::WorkArea& docs = ws().area("TT_HDR");
        for (int i = 0; i < kEach; ++i) {
            std::string code = "SBY01 ", number;
            if (!CARICABANG(code, false, "gr+/br", &number)) return got + " no offer";
            auto taken = TAKE_NUMBER(kKey, number, kReceiptNumber);
            if (!taken) return got + " none";
            if (!APP_REC(docs)) return got + " no append";
            docs.put("KDCB", code);
            docs.put("TT", *taken);
            docs.unlock_record();
            got += *taken + " ";
        }
        return got;
    };
    auto nothing = [] { return std::string(); };
    auto out = run_together({start(nothing, work), start(nothing, work)});
    std::set<std::string> numbers;
    storage::Workspace w;
    storage::WorkArea& a = w.use(data + "TT_HDR.DBF", "T");
    int rows = 0;
    for (a.go_top(); !a.eof(); a.skip(1), ++rows) numbers.insert(a.str("TT"));
    EXPECT_EQ(rows, 2 * kEach) << out[0] << "|" << out[1];
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(2 * kEach)) << "a number was saved twice";
    EXPECT_EQ(*numbers.begin(), "0000001");
    EXPECT_EQ(*numbers.rbegin(), "0000050");  // no gaps either
    EXPECT_EQ(counter_rows(kKey), std::vector<std::string>{"0000050"});
}

// Workstations saving the first document of a counter that has no row yet, at the same
// instant, as a kwitansi or a receipt save does: the number taken (appending the counter
// row, which keeps SETUP's index locked to the end of the save), the document written,
// the counter saved again. None may wait on another for ever: a child that hangs is
// ended by its alarm and fails the test.
TEST_F(CounterTest, FirstDocumentsOfANewCounterSavedAtOnceNeverHang) {
    for (const int workstations : {2, 3}) {
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(std::to_string(workstations) + " workstations, round " + std::to_string(round));
            make_setup({{"CABANGSBY01", "SBY01"}});
            make_table(data, "KWIT", {{"NOMOR", 'C', 7, 0}}, {}, {{"KWIT.NTX", "NOMOR"}});
            const auto codes = testsupport::race(workstations, [&](int, const std::function<void()>& together) {
                ::alarm(60);
                reset_workspace();
                if (!BUKAFILE("SETUP", false, 5, "Setup") || !SETINDEX("SETUP")) return 10;
                if (!BUKAFILE("KWIT") || !SETINDEX("KWIT")) return 11;
                const std::string offered = OFFER_NUMBER(std::nullopt, kReceiptNumber).value_or("");
                together();
                const bool saved = shell::SAVE_WHOLE([&] {
                    NumberHold hold;
                    auto in_use = [](const std::string& n) { return ws().area("KWIT").seek(n); };
                    const auto taken = TAKE_NUMBER(kKey, offered, kReceiptNumber, in_use, false, &hold);
                    if (!taken) return false;
                    if (!APP_REC(ws().area("KWIT"))) return false;
                    ws().area("KWIT").put("NOMOR", *taken);
                    ws().area("KWIT").unlock_record();
                    return SETUP_COUNTER(kKey, *taken, kReceiptNumber);
                });
                reset_workspace();
                if (!saved) return saw24(std::string(kSaveBusy)) ? 12 : 13;
                return saw24("sudah dipakai, disimpan dengan nomor") ? testsupport::kToldMoved : testsupport::kKeptOffered;
            });
            for (int c : codes) EXPECT_TRUE(c == testsupport::kKeptOffered || c == testsupport::kToldMoved) << c;
            EXPECT_EQ(testsupport::told_moved(codes), workstations - 1);
            std::set<std::string> numbers;
            storage::Workspace w;
            storage::WorkArea& k = w.use(data + "KWIT.DBF", "K");
            int rows = 0;
            for (k.go_top(); !k.eof(); k.skip(1), ++rows) numbers.insert(k.str("NOMOR"));
            EXPECT_EQ(rows, workstations);
            EXPECT_EQ(numbers.size(), static_cast<std::size_t>(workstations));
            EXPECT_EQ(counter_rows(kKey), std::vector<std::string>{"000000" + std::to_string(workstations)});
            EXPECT_TRUE(storage::integrity_check(data + "SETUP.DBF", {data + "SETUP.NTX"}).empty());
            EXPECT_TRUE(storage::integrity_check(data + "KWIT.DBF", {data + "KWIT.NTX"}).empty());
            w.close_all();
        }
    }
}

}  // namespace
