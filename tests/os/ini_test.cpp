/*
 * Tests the os INI reader and writer and the value cipher used for connection settings. An os::Ini
 * holds sections of key/value pairs, plus comment lines kept before the first entry and after the
 * last. format_ini turns it into text and parse_ini reads text back; write_ini and read_ini do the
 * same through a file. Section and key lookups ignore case, the writer refuses values it could not
 * read back, and the reader refuses files larger than kMaxIniBytes. Secret values are stored as
 * encipher_value text and recovered by decipher_value with the same key.
 */
#include <filesystem>
#include <fstream>
#include "os/ini.h"

#include <gtest/gtest.h>

#include "os_fixture.h"

namespace {

// The same key must be used on both sides; the cipher tests show that a key differing in one
// character gives other output.
const char* const kKey = "bim-kalohu";

// Sets keys of the two sections in interleaved order, so a round trip also checks the order in
// which the writer groups them.
os::Ini connection_file(const std::string& server, const std::string& user, const std::string& pass,
                        const std::string& dir) {
    os::Ini ini;
    ini.leading_comments = {"Start comment"};
    ini.trailing_comments = {"End comment"};
    ini.set("SourceData", "Host_ID", os::encipher_value(server, kKey));
    ini.set("MAIN", "Desc", "Aplikasi Piutang");
    ini.set("MAIN", "Ver", "Version (2018)");
    ini.set("SourceData", "User_ID", os::encipher_value(user, kKey));
    ini.set("SourceData", "Pass_ID", os::encipher_value(pass, kKey));
    ini.set("SourceData", "Database", dir);
    return ini;
}

TEST(Ini, WritesTheExactText) {
    os::Ini ini;
    ini.leading_comments = {"Start comment"};
    ini.trailing_comments = {"End comment"};
    ini.set("SourceData", "Host_ID", "0A1B");
    ini.set("MAIN", "Desc", "Aplikasi Piutang");
    ini.set("main", "Ver", "Version (2018)");
    ini.set("SourceData", "Database", "/data/piutang");
    // MAIN is written first without a header, its keys merged from "MAIN" and "main"; every other
    // section follows a blank line under its header, and keys keep insertion order.
    EXPECT_EQ(os::format_ini(ini),
              "; Start comment\n"
              "Desc=Aplikasi Piutang\n"
              "Ver=Version (2018)\n"
              "\n"
              "[SourceData]\n"
              "Host_ID=0A1B\n"
              "Database=/data/piutang\n"
              "\n"
              "; End comment\n");
}

TEST(Ini, RoundTripByteForByte) {
    ostest::Scratch d;
    // The password holds '=', ';', a newline and '[', so the round trip shows that enciphered
    // values survive characters the INI syntax would otherwise misread.
    os::Ini ini = connection_file("\\\\srv", "admin user", "p=ss;\n[x]", "\\\\srv\\data\\piutang");
    std::string err;
    ASSERT_TRUE(os::write_ini(d.file("Piutang.ini"), ini, &err)) << err;
    std::string first = d.read("Piutang.ini");
    EXPECT_EQ(first.rfind("; Start comment\n", 0), 0u);
    // 14 is the length of "; End comment\n", so the file ends with the trailing comment.
    EXPECT_EQ(first.substr(first.size() - 14), "; End comment\n");

    os::Ini back;
    // The file was written as Piutang.ini; reading piutang.INI finds it through a case-insensitive
    // name lookup.
    ASSERT_TRUE(os::read_ini(d.file("piutang.INI"), back, &err)) << err;  // found in any case
    EXPECT_EQ(back.get("MAIN", "Desc"), "Aplikasi Piutang");
    EXPECT_EQ(back.get("MAIN", "Ver"), "Version (2018)");
    EXPECT_EQ(os::decipher_value(*back.get("SourceData", "Host_ID"), kKey), "\\\\srv");
    EXPECT_EQ(os::decipher_value(*back.get("SourceData", "User_ID"), kKey), "admin user");
    EXPECT_EQ(os::decipher_value(*back.get("SourceData", "Pass_ID"), kKey), "p=ss;\n[x]");
    EXPECT_EQ(back.get("SourceData", "Database"), "\\\\srv\\data\\piutang");
    EXPECT_EQ(back.leading_comments, std::vector<std::string>{"Start comment"});
    EXPECT_EQ(back.trailing_comments, std::vector<std::string>{"End comment"});

    ASSERT_TRUE(os::write_ini(d.file("Again.ini"), back, &err)) << err;
    // Writing what was read gives the same bytes, so a read-write cycle loses and reorders
    // nothing.
    EXPECT_EQ(d.read("Again.ini"), first);
}

TEST(Ini, ReadsKeysInAnyCaseAndForeignLayouts) {
    // parse_ini accepts CRLF line ends, blanks around keys and values, lines without '=', comments
    // between keys, and a section header repeated in another case.
    os::Ini ini = os::parse_ini(
        "; Start comment\r\n"
        "  desc = Aplikasi Piutang \r\n"
        "junk line without equals\r\n"
        "[sourcedata]\r\n"
        "; a note between keys\r\n"
        "HOST_ID=ABCD\r\n"
        "[Main]\r\n"
        "ver=Version (2018)\r\n"
        "[SourceData]\r\n"
        "database=C:\\DATA\r\n"
        "; End comment");
    EXPECT_EQ(ini.get("MAIN", "DESC"), "Aplikasi Piutang");
    EXPECT_EQ(ini.get("main", "Ver"), "Version (2018)");
    EXPECT_EQ(ini.get("SOURCEDATA", "host_id"), "ABCD");
    EXPECT_EQ(ini.get("SourceData", "Database"), "C:\\DATA");
    // The header-less key and [Main] make up one section, and the two SourceData headers merge
    // into the other.
    EXPECT_EQ(ini.sections.size(), 2u);
    EXPECT_EQ(ini.leading_comments, std::vector<std::string>{"Start comment"});
    // The final comment has no line end and still counts as a trailing comment.
    EXPECT_EQ(ini.trailing_comments, std::vector<std::string>{"End comment"});
}

TEST(Ini, MissingSectionOrKeyOrFile) {
    os::Ini ini = os::parse_ini("; Start comment\nDesc=x\n; End comment\n");
    // Only a header-less key is present, so no SourceData section exists.
    EXPECT_FALSE(ini.has_section("SourceData"));
    EXPECT_FALSE(ini.get("SourceData", "Host_ID"));
    ini = os::parse_ini("[SourceData]\nHost_ID=00\n");
    EXPECT_TRUE(ini.has_section("sourcedata"));
    EXPECT_FALSE(ini.get("SourceData", "Pass_ID"));
    EXPECT_EQ(ini.get("SourceData", "Host_ID"), "00");
    // get looks only inside the named section: a key from another section is not found.
    EXPECT_FALSE(ini.get("MAIN", "Host_ID"));

    ostest::Scratch d;
    os::Ini none;
    std::string err;
    // A missing file makes read_ini fail and fills the error text.
    EXPECT_FALSE(os::read_ini(d.file("Piutang.ini"), none, &err));
    EXPECT_FALSE(err.empty());
}

// A settings file is a few lines: one past the bound is refused with a clear message and
// never read whole, whatever size it claims (a 200 MB file, a device without end).
TEST(Ini, AFilePastTheBoundIsRefused) {
    ostest::Scratch d;
    // Builds a file of exactly size bytes: a line of ';' filler, then the 28-byte section read_ini
    // must reach. For size N the filler is N - 28 bytes long, its last byte a newline.
    auto file_of = [&](const std::string& name, std::size_t size) {
        const std::string path = d.file(name);
        const std::string last = "[SourceData]\nDatabase=/data\n";
        std::string text(size - last.size(), ';');
        text[size - last.size() - 1] = '\n';
        text += last;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    os::Ini ini;
    std::string err;
    // A file of exactly kMaxIniBytes is still accepted and read to its end.
    ASSERT_TRUE(os::read_ini(file_of("full.ini", os::kMaxIniBytes), ini, &err)) << err;
    EXPECT_EQ(ini.get("SourceData", "Database"), "/data");  // read to its end

    const std::string sparse = d.file("Piutang.ini");
    std::ofstream(sparse, std::ios::binary).close();
    // resize_file extends the empty file to 200 MiB (200 << 20 bytes) without writing data, so
    // only its reported size makes it large.
    std::filesystem::resize_file(sparse, 200u << 20);
    // A file one byte over the bound, the large sparse file, and /dev/zero, which has no end, must
    // all be refused with the same message and leave the Ini empty.
    for (const std::string& path : {file_of("over.ini", os::kMaxIniBytes + 1), sparse, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        err.clear();
        os::Ini none;
        EXPECT_FALSE(os::read_ini(path, none, &err));
        EXPECT_EQ(err, path + " terlalu besar: lebih dari 1 MB, tidak dibaca");
        EXPECT_TRUE(none.sections.empty());
    }
}

TEST(Ini, RefusesWhatCannotBeReadBack) {
    ostest::Scratch d;
    os::Ini bad;
    // A newline inside a value would split it across lines when read back, so write_ini refuses
    // it.
    bad.set("SourceData", "Pass_ID", "line\nbreak");
    std::string err;
    EXPECT_FALSE(os::write_ini(d.file("a.ini"), bad, &err));
    EXPECT_FALSE(err.empty());
    os::Ini bad_key;
    bad_key.set("SourceData", "a=b", "x");
    EXPECT_FALSE(os::write_ini(d.file("a.ini"), bad_key));
    // Neither refused write leaves a file behind.
    EXPECT_FALSE(std::filesystem::exists(d.file("a.ini")));
}

TEST(Cipher, RoundTripOverAllBytesAndTheEmptyText) {
    std::string all;
    // All 256 byte values, then the same run twice so the key cycles many times, then the empty
    // text, a one-byte text and a run of one repeated byte.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    std::string twice = all + all;
    for (const std::string& text : {all, twice, std::string(), std::string("a"), std::string(40, 'x')}) {
        std::string enc = os::SX_ENCRYPT(text, kKey);
        // SX_ENCRYPT produces one output byte per input byte.
        EXPECT_EQ(enc.size(), text.size());
        EXPECT_EQ(os::SX_DECRYPT(enc, kKey), text);
        EXPECT_EQ(os::decipher_value(os::encipher_value(text, kKey), kKey), text);
    }
    EXPECT_EQ(os::encipher_value("", kKey), "");

    // Enciphering hides the text and depends on the key.
    std::string plain = "administrator";
    EXPECT_NE(os::SX_ENCRYPT(plain, kKey), plain);
    EXPECT_NE(os::SX_ENCRYPT(plain, kKey), os::SX_ENCRYPT(plain, "bim-kalohv"));
    EXPECT_NE(os::SX_DECRYPT(os::SX_ENCRYPT(plain, kKey), "bim-kalohv"), plain);
    std::string run = os::SX_ENCRYPT(std::string(12, 'a'), kKey);
    // The key has ten characters, so positions 0 and 10 use the same key character; their outputs
    // still differ for equal plain bytes.
    EXPECT_NE(run.substr(0, 1), run.substr(10, 1));  // the key repeats, the output does not
}

TEST(Cipher, HexTextAndRefusal) {
    // to_hex writes two upper-case digits per byte; from_hex accepts either case.
    EXPECT_EQ(os::to_hex(std::string("\x00\x0a\xff=", 4)), "000AFF3D");
    EXPECT_EQ(os::from_hex("000aFF3d"), std::string("\x00\x0a\xff=", 4));
    EXPECT_EQ(os::from_hex(""), "");
    // An odd length, non-hex digits, blanks, a sign and a "0x" prefix are all refused by from_hex,
    // and decipher_value refuses them too.
    for (const char* bad : {"0", "ABC", "0G", "zz", "00 11", "-1", "0x"}) {
        EXPECT_FALSE(os::from_hex(bad)) << bad;
        EXPECT_FALSE(os::decipher_value(bad, kKey)) << bad;
    }
}

}  // namespace
