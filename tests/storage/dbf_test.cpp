// .dbf tables: layout, field round trips, other readers and writers, bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "storage/dbf.h"
#include "storage/error.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::TempDir;

namespace {

// One field each of C, N, D and L, plus a 500-byte C field past the one-byte length limit; the
// record is 1 + 10 + 16 + 5 + 8 + 1 + 500 = 541 bytes, counting the leading deletion flag byte.
std::vector<FieldDef> all_types() {
    return {{"NAMA", 'C', 10, 0}, {"JUMLAH", 'N', 16, 2}, {"QTY", 'N', 5, 0}, {"TANGGAL", 'D', 8, 0},
            {"AKTIF", 'L', 1, 0}, {"CATATAN", 'C', 500, 0}};
}

// Returns the file's bytes unchanged; a file that does not open gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Writes the script into the temp directory and runs it with /usr/bin/python3; stderr is merged
// into the output, so a Python traceback shows up in the failing comparison.
std::string run_python(const TempDir& dir, const std::string& script) {
    std::string sp = dir.file("check.py");
    std::ofstream(sp) << script;
    std::string cmd = "/usr/bin/python3 " + sp + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Dereferences the parse result without checking, so it is only for literals that are known to
// parse.
Decimal dec(const char* s) { return *Decimal::parse(s); }

}  // namespace

TEST(Dbf, CreateWritesDbase3LayoutUnderUpperCaseName) {
    TempDir dir;
    // Given the lower-case "piutang", create returns the path under the upper-case name with .DBF
    // added.
    std::string path = Table::create(dir.file("piutang"), all_types());
    EXPECT_EQ(path, dir.file("PIUTANG.DBF"));
    std::string b = slurp(path);
    // 32-byte header, 6 descriptors of 32 bytes, the 0x0D terminator and the 0x1A end mark, with
    // no records: 32 + 192 + 1 + 1 = 226.
    ASSERT_EQ(b.size(), 32u + 6 * 32 + 1 + 1);
    EXPECT_EQ(b[0], 0x03);
    // Bytes 8 and 9 hold the header length little-endian: 32 + 192 + 1 = 225.
    EXPECT_EQ(static_cast<unsigned char>(b[8]) | (static_cast<unsigned char>(b[9]) << 8), 32 + 6 * 32 + 1);
    // Bytes 10 and 11 hold the record length, 541 with the flag byte.
    EXPECT_EQ(static_cast<unsigned char>(b[10]) | (static_cast<unsigned char>(b[11]) << 8), 1 + 10 + 16 + 5 + 8 + 1 + 500);
    // C 500: low byte in the length, high byte in the decimals byte.
    const char* d = &b[32 + 5 * 32];
    EXPECT_EQ(std::string(d, 7), "CATATAN");
    EXPECT_EQ(d[11], 'C');
    // 500 = 1 * 256 + 244: the length byte holds 244 and the decimals byte holds 1.
    EXPECT_EQ(static_cast<unsigned char>(d[16]), 500 % 256);
    EXPECT_EQ(static_cast<unsigned char>(d[17]), 500 / 256);
    EXPECT_EQ(b[32 + 6 * 32], 0x0D);
    EXPECT_EQ(b.back(), 0x1A);

    // Opened in any case.
    auto t = Table::open(dir.file("Piutang"), false);
    EXPECT_EQ(t->name(), "PIUTANG");
    // Field lookup ignores case; an unknown name gives -1 from field_index but throws from
    // field_at.
    EXPECT_EQ(t->field_index("catatan"), 5);
    EXPECT_EQ(t->fields()[5].length, 500);
    EXPECT_EQ(t->field_index("NOPE"), -1);
    EXPECT_THROW(t->field_at("NOPE"), Error);
}

TEST(Dbf, EveryFieldTypeRoundTrips) {
    TempDir dir;
    std::string path = Table::create(dir.file("T"), all_types());
    std::string long_text(480, 'x');
    long_text += "END";
    {
        auto t = Table::open(path, false);
        t->append_blank();
        t->put(0, "Budi");
        t->put(1, dec("-1234567.89"));
        t->put(2, 42);
        t->put(3, *Date::from_ymd(2024, 2, 29));
        t->put(4, true);
        t->put(5, long_text);
        t->write();
        // append_blank leaves its record locked, as the lock test shows, so the locks are released
        // before the next append.
        t->unlock_all();
        t->append_blank();  // a blank record reads as empty values
        // Ten characters fit in NAMA, so the stored value is cut to "A much lon".
        t->put(0, "A much longer name than ten");
        t->write();
    }
    auto t = Table::open(path, false);
    // refresh_count reads the count from the file again: 2.
    EXPECT_EQ(t->refresh_count(), 2u);
    // Record numbers start at 1; read(3) fails past the end.
    ASSERT_TRUE(t->read(1));
    EXPECT_EQ(t->str(0), "Budi      ");
    // An N 16.2 value is right-aligned with spaces to the full 16 characters.
    EXPECT_EQ(t->raw(1), "     -1234567.89");
    EXPECT_EQ(t->num(1), dec("-1234567.89"));
    EXPECT_EQ(t->num(2), Decimal::from_int(42));
    EXPECT_EQ(t->date(3), *Date::from_ymd(2024, 2, 29));
    EXPECT_TRUE(t->logical(4));
    EXPECT_EQ(t->str(5).substr(0, 483), long_text);
    // The 483 characters are padded with spaces to the field's 500.
    EXPECT_EQ(t->str(5).size(), 500u);
    EXPECT_EQ(t->value(1).type, Type::Num);
    ASSERT_TRUE(t->read(2));
    EXPECT_EQ(t->str(0), "A much lon");
    // A blank record reads as zero, an empty date and false.
    EXPECT_TRUE(t->num(1).is_zero());
    EXPECT_TRUE(t->date(3).empty());
    EXPECT_FALSE(t->logical(4));
    EXPECT_FALSE(t->read(3));
    std::string b = slurp(path);
    // Header, two 541-byte records and the end mark, with nothing left over.
    EXPECT_EQ(b.size(), static_cast<std::size_t>(t->header_length() + 2 * t->record_length() + 1));
    EXPECT_EQ(b.back(), 0x1A);
}

TEST(Dbf, NumbersAreExactAndNeverSilentlyWrong) {
    TempDir dir;
    auto t = Table::open(Table::create(dir.file("N"), {{"DEBET", 'N', 16, 2}, {"QTY", 'N', 3, 0}, {"KODE", 'C', 3, 0}}), false);
    t->append_blank();
    t->put(0, dec("0.1"));
    // 0.1 is written with the field's two decimals, right-aligned in 16: twelve spaces, then 0.10.
    EXPECT_EQ(t->raw(0), "            0.10");
    t->put(0, dec("2.675"));  // rounded half away from zero to the field's decimals
    EXPECT_EQ(t->num(0), dec("2.68"));
    // 13 digits, the point and 2 decimals are 16 characters, exactly the width.
    t->put(0, dec("9999999999999.99"));
    EXPECT_EQ(t->num(0), dec("9999999999999.99"));
    // -99 takes the full width of 3 with its sign.
    t->put(1, -99);
    EXPECT_EQ(t->num(1), Decimal::from_int(-99));
    try {
        // 1000 needs 4 characters in a field 3 wide.
        t->put(1, 1000);
        FAIL() << "too wide accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Usage);
        EXPECT_NE(std::string(e.what()).find("QTY"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("N"), std::string::npos);
    }
    // 14 digits, the point and 2 decimals make 17 characters, one more than the width.
    EXPECT_THROW(t->put(0, dec("99999999999999.00")), Error);
    EXPECT_EQ(t->num(1), Decimal::from_int(-99));  // unchanged by the refused write
    // A Decimal cannot go into the C field, nor text into an N field.
    EXPECT_THROW(t->put(2, Decimal::from_int(1)), Error);  // wrong type
    EXPECT_THROW(t->put(0, "12"), Error);
}

TEST(Dbf, PythonDbfreadReadsOurTable) {
    TempDir dir;
    std::string path = Table::create(dir.file("OURS"), all_types());
    {
        auto t = Table::open(path, false);
        for (int i = 0; i < 3; ++i) {
            t->append_blank();
            t->put(0, "N" + std::to_string(i));
            // Unscaled values with 2 decimals: i = 0 gives 123406, so 1234.06; i = 1 gives 246862,
            // so 2468.62; i = 2 gives 370318, so 3703.18.
            t->put(1, Decimal(123456 * (i + 1) - 50, 2));
            t->put(2, i * 7);
            t->put(3, *Date::from_ymd(2020 + i, i + 1, 10 + i));
            t->put(4, i % 2 == 0);
            // 300, 301 and 302 copies of a, b and c; the expected lengths show dbfread returning
            // the text without the padding out to 500.
            t->put(5, std::string(300 + i, static_cast<char>('a' + i)));
            t->write();
        }
        t->unlock_all();
    }
    std::string out = run_python(dir, "import dbfread\n"
                                      "for r in dbfread.DBF('" + path + "'):\n"
                                      "    print(r['NAMA'], '%.2f' % r['JUMLAH'], r['QTY'], r['TANGGAL'].isoformat(), r['AKTIF'], len(r['CATATAN']), r['CATATAN'][:1])\n");
    // QTY is i * 7 (0, 7, 14) and AKTIF is true for even i.
    EXPECT_EQ(out,
              "N0 1234.06 0 2020-01-10 True 300 a\n"
              "N1 2468.62 7 2021-02-11 False 301 b\n"
              "N2 3703.18 14 2022-03-12 True 302 c\n");
}

// Numeric fields a new record's writer never set hold zero in their width: another
// program reads a number, not a missing value.
TEST(Dbf, NumericFieldsOfANewRecordAreZeroForOtherReaders) {
    TempDir dir;
    // Widths 1, 3, 4.2, 16.2 and 6.3 cover the smallest field, whole numbers and decimals filling
    // the width.
    std::string path = Table::create(dir.file("BARU"), {{"NAMA", 'C', 5, 0}, {"N1", 'N', 1, 0}, {"N3", 'N', 3, 0},
                                                        {"N42", 'N', 4, 2}, {"N162", 'N', 16, 2}, {"N63", 'N', 6, 3}});
    {
        auto t = Table::open(path, false);
        t->append_blank();
        t->put(0, "A");
        t->write();
        t->unlock_all();
        // Reads record 1 back from the file after the write.
        t->read(1);
        // Each zero is right-aligned to its field's width and decimals: for example N 4.2 is
        // exactly 0.00, and N 16.2 is twelve spaces and then 0.00.
        const char* raw[] = {"0", "  0", "0.00", "            0.00", " 0.000"};
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(std::string(t->raw(i)), raw[i - 1]) << i;
        // Rows appended from a table without those fields get the same zeros.
        std::string from = Table::create(dir.file("SUMBER"), {{"NAMA", 'C', 5, 0}});
        {
            auto src = Table::open(from, false);
            src->append_blank();
            src->put(0, "B");
            src->write();
            src->unlock_all();
        }
        // SUMBER has only NAMA, so the appended row's numeric fields must be filled the same way
        // as a new record's.
        t->append_from(from, false, false);
    }
    std::string out = run_python(dir, "import dbfread\n"
                                      "for r in dbfread.DBF('" + path + "'):\n"
                                      "    print(r['NAMA'], r['N1'], r['N3'], r['N42'], r['N162'], r['N63'])\n");
    // dbfread gives the whole-number fields as 0 and the fields with decimals as float 0.0, so no
    // field read as missing.
    EXPECT_EQ(out, "A 0 0 0.0 0.0 0.0\nB 0 0 0.0 0.0 0.0\n");
}

TEST(Dbf, WeReadATableWrittenByPythonDbf) {
    TempDir dir;
    std::string path = dir.file("theirs.dbf");
    // The Python dbf library writes its own dBASE III-style table, with a C(254) field near the
    // one-byte length limit.
    std::string out = run_python(dir, "import dbf, datetime\n"
                                      "t = dbf.Table('" + path + "', 'NAMA C(12); JUMLAH N(12,2); TGL D; OK L; PANJANG C(254)', dbf_type='db3')\n"
                                      "t.open(dbf.READ_WRITE)\n"
                                      "t.append(('Ani', 1500.25, datetime.date(2023, 12, 31), True, 'y' * 253 + 'z'))\n"
                                      "t.append(('Budi', -7.5, datetime.date(1999, 1, 2), False, 'short'))\n"
                                      "t.close()\n"
                                      "print('ok')\n");
    // Anything but ok, such as a traceback from a missing module, stops the test here.
    ASSERT_EQ(out, "ok\n");
    // The file is theirs.dbf in lower case, yet opening "THEIRS" finds it.
    auto t = Table::open(dir.file("THEIRS"), false);
    ASSERT_EQ(t->refresh_count(), 2u);
    int nama = t->field_at("nama"), jml = t->field_at("jumlah"), tgl = t->field_at("tgl"), ok = t->field_at("ok"),
        pj = t->field_at("panjang");
    EXPECT_EQ(t->fields()[static_cast<std::size_t>(pj)].length, 254);
    ASSERT_TRUE(t->read(1));
    EXPECT_EQ(t->str(nama), "Ani         ");
    EXPECT_EQ(t->num(jml), dec("1500.25"));
    EXPECT_EQ(t->date(tgl), *Date::from_ymd(2023, 12, 31));
    EXPECT_TRUE(t->logical(ok));
    EXPECT_EQ(t->str(pj), std::string(253, 'y') + "z");
    ASSERT_TRUE(t->read(2));
    // -7.5 written by the other library reads back as -7.50 at the field's two decimals.
    EXPECT_EQ(t->num(jml), dec("-7.50"));
    EXPECT_EQ(t->date(tgl), *Date::from_ymd(1999, 1, 2));
    EXPECT_FALSE(t->logical(ok));
}

TEST(Dbf, CorruptFilesGiveCorruptErrorsNamingTheFile) {
    TempDir dir;
    // A C 5 and an N 4.1 field: header 32 + 64 + 1 = 97 bytes, records 1 + 5 + 4 = 10 bytes, so
    // three records and the end mark make 128 bytes.
    std::string good_path = Table::create(dir.file("GOOD"), {{"A", 'C', 5, 0}, {"B", 'N', 4, 1}});
    {
        auto t = Table::open(good_path, false);
        for (int i = 0; i < 3; ++i) {
            t->append_blank();
            t->put(0, "abc");
            t->write();
        }
    }
    const std::string good = slurp(good_path);
    struct Case {
        const char* name;
        std::function<std::string(std::string)> damage;
    };
    // Each case damages a copy: byte 7 is the high byte of the record count; byte 10 is the low
    // byte of the record length (7 instead of 10); byte 96 is where 0x0D belongs; byte 48 is the
    // first field's length; 0x1000 claims a 4096-byte header in an 80-byte file; cutting 12 bytes
    // leaves 19 bytes for 30 bytes of records.
    std::vector<Case> cases = {
        {"empty", [](std::string) { return std::string(); }},
        {"short header", [](std::string b) { return b.substr(0, 20); }},
        {"header length too small", [](std::string b) { b[8] = 10; b[9] = 0; return b; }},
        {"header length beyond file", [](std::string b) { b[8] = 0; b[9] = 0x10; return b.substr(0, 80); }},
        {"record length disagrees", [](std::string b) { b[10] = 7; return b; }},
        {"no terminator", [](std::string b) { b[32 + 64] = 'X'; return b; }},
        {"fewer records than the count", [](std::string b) { return b.substr(0, b.size() - 12); }},
        {"count far too large", [](std::string b) { b[7] = 0x7F; return b; }},
        {"zero field length", [](std::string b) { b[32 + 16] = 0; return b; }},
    };
    for (const auto& c : cases) {
        // The case's index in the vector names its own file, BAD0.DBF to BAD8.DBF.
        std::string p = dir.file(std::string("BAD") + std::to_string(&c - &cases[0]) + ".DBF");
        std::ofstream(p, std::ios::binary) << c.damage(good);
        try {
            Table::open(p, false);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Corrupt) << c.name << ": " << e.what();
            // Every corrupt error names the damaged file's path.
            EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << c.name;
        }
    }
    try {
        Table::open(dir.file("MISSING"), false);
        ADD_FAILURE() << "missing file opened";
    } catch (const Error& e) {
        // A missing file is NotFound, not Corrupt.
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }
}

TEST(Dbf, FailedWriteIsAnIoErrorAndLeavesTheTableReadable) {
    TempDir dir;
    std::string path = Table::create(dir.file("F"), {{"A", 'C', 5, 0}});
    auto t = Table::open(path, false);
    t->append_blank();
    t->put(0, "one");
    t->write();
    t->unlock_all();
    // 0 bytes allowed refuses the write outright; 3 bytes allowed leaves it torn partway.
    for (std::size_t allowed : {std::size_t(0), std::size_t(3)}) {
        // The hook caps the bytes written to this table at allowed; writes to other paths go
        // through whole.
        set_write_fault_hook([&](const std::string& p, std::size_t n) { return p == path ? std::min(n, allowed) : n; });
        try {
            t->append_blank();
            ADD_FAILURE() << "append succeeded";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Io);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
        // The hook is cleared before the table is read back, so the checks below see the file as
        // the failed write left it.
        set_write_fault_hook({});
        auto again = Table::open(path, false);
        // A fresh open still counts one record: the failed append did not raise the count.
        EXPECT_EQ(again->refresh_count(), 1u);
        ASSERT_TRUE(again->read(1));
        EXPECT_EQ(again->str(0), "one  ");
        // Cut back to the last whole record (the end mark may be missing).
        std::size_t whole = static_cast<std::size_t>(again->header_length() + again->record_length());
        std::size_t size = slurp(path).size();
        EXPECT_TRUE(size == whole || size == whole + 1) << size;
    }
    // And the table takes appends again afterwards.
    EXPECT_EQ(t->append_blank(), 2u);
}

TEST(Dbf, ExclusiveAndSharedUseConflict) {
    TempDir dir;
    std::string path = Table::create(dir.file("S"), {{"A", 'C', 5, 0}});
    // Turns the outcome into text, so a failed EXPECT shows whether it opened or which error it
    // got.
    auto kind_of = [&](bool excl) {
        try {
            Table::open(path, excl);
            return std::string("opened");
        } catch (const Error& e) {
            return std::string(e.kind() == ErrorKind::Sharing ? "sharing" : "other");
        }
    };
    {
        auto a = Table::open(path, false);
        auto b = Table::open(path, false);  // shared with shared is fine
        // An exclusive open is refused while any shared open exists, and create will not replace
        // an open table.
        EXPECT_EQ(kind_of(true), "sharing");
        EXPECT_THROW(Table::create(path, {{"B", 'C', 1, 0}}), Error);
    }
    {
        auto x = Table::open(path, true);
        // An exclusive open shuts out shared opens and a second exclusive one alike.
        EXPECT_EQ(kind_of(false), "sharing");
        EXPECT_EQ(kind_of(true), "sharing");
    }
    // Every handle is released once its scope ends, including the ones kind_of opened, so
    // exclusive use works again.
    EXPECT_EQ(kind_of(true), "opened");
}

TEST(Dbf, RecordLocksAndAppendsAcrossOpens) {
    TempDir dir;
    std::string path = Table::create(dir.file("L"), {{"A", 'C', 5, 0}});
    auto a = Table::open(path, false);
    auto b = Table::open(path, false);
    // append_blank returns the new record number and leaves that record locked by a.
    EXPECT_EQ(a->append_blank(), 1u);  // left locked
    EXPECT_FALSE(b->try_lock_record(1));
    EXPECT_EQ(b->append_blank(), 2u);  // b re-reads the count under the header lock
    a->put(0, "from a");
    a->write();
    a->unlock_record(1);
    // Once a unlocks record 1, b can take the lock and a is then refused.
    EXPECT_TRUE(b->try_lock_record(1));
    EXPECT_FALSE(a->try_lock_record(1));
    // A lock on a record past the end succeeds.
    EXPECT_TRUE(a->try_lock_record(3));  // beyond the table: harmless
    // read(2) succeeds, so a sees b's record without being reopened.
    EXPECT_TRUE(a->read(2));              // a learns of b's append
    EXPECT_TRUE(b->read(1));
    // "from a" is cut to the field's 5 characters.
    EXPECT_EQ(b->str(0), "from ");
}

TEST(Dbf, CreateRefusesBadFieldLists) {
    TempDir dir;
    // In order: no fields, an empty name, a 12-character name, zero length, N wider than 20, 4
    // decimals in width 5, an unknown type, and two names that differ only in case.
    std::vector<std::vector<FieldDef>> bad = {
        {},
        {{"", 'C', 5, 0}},
        {{"ELEVENCHARSX", 'C', 5, 0}},
        {{"A", 'C', 0, 0}},
        {{"A", 'N', 21, 0}},
        {{"A", 'N', 5, 4}},
        {{"A", 'X', 5, 0}},
        {{"A", 'C', 5, 0}, {"a", 'C', 5, 0}},
    };
    // Each list must be refused; they all reuse the name BAD because none is expected to create a
    // table.
    for (auto& f : bad) EXPECT_THROW(Table::create(dir.file("BAD"), f), Error);
}

TEST(Dbf, TwentyDigitNumbersAgreeWithDbfread) {
    // What our writer puts in an N 20.0 or N 20.2 field, another reader reads the same,
    // and so do we, past the 64-bit range too.
    TempDir dir;
    std::string path = Table::create(dir.file("BESAR"), {{"N0", 'N', 20, 0}, {"N2", 'N', 20, 2}});
    // The N 20.0 values fill all 20 characters (the negative one with its sign), and
    // 9223372036854775808 is 2^63, one past the largest signed 64-bit integer; each N 20.2 value
    // is 17 digits, the point and 2 decimals.
    const char* rows[][2] = {
        {"99999999999999999999", "99999999999999999.99"},
        {"-9999999999999999999", "-9999999999999999.99"},
        {"9223372036854775808", "92233720368547758.08"},
    };
    {
        auto t = Table::open(path, false);
        for (auto& r : rows) {
            t->append_blank();
            t->put(0, *Decimal::parse(r[0]));
            t->put(1, *Decimal::parse(r[1]));
            t->write();
            // The locks taken by append_blank are released after each row.
            t->unlock_all();
        }
    }
    std::string out = run_python(dir, "import dbfread\n"
                                      "for r in dbfread.DBF('" + path + "'):\n"
                                      "    print(r['N0'])\n");
    // dbfread gives N 20.2 as a float: only the whole numbers are compared with it.
    std::istringstream lines(out);
    auto t = Table::open(path, false);
    for (std::uint32_t i = 0; i < 3; ++i) {
        std::string n0;
        // One whitespace-separated token per row from dbfread's output.
        lines >> n0;
        EXPECT_EQ(n0, rows[i][0]) << out;
        ASSERT_TRUE(t->read(i + 1));
        // Reading back through Decimal gives the same text, even past the 64-bit range.
        EXPECT_EQ(t->num(0).to_string(), rows[i][0]);
        EXPECT_EQ(t->num(1).to_string(), rows[i][1]);
    }
}
