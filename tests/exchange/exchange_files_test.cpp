// The exchange library: directories from SETUP, the period layouts, the positional row
// copy, the three merge rules and the refusal of a received file whose layout differs.
#include "books/exchange_files.h"

#include "books/giro_register.h"
#include "books/ledger.h"
#include "screen/alert.h"
#include "exchange_fixture.h"

namespace {

using exchangetest::make_table;
using exchangetest::Rows;
using shellcore::trimmed;
using storage::FieldDef;

class KirimTest : public exchangetest::ExchangeTest {
protected:
    storage::WorkArea& use(const std::string& path, const std::string& alias) {
        return data::ws().use(path, alias);
    }
    // The live rows in record order: "*" before a deleted one, fields trimmed and joined.
    std::vector<std::string> rows_of(const std::string& path) {
        storage::Workspace w;
        w.set_hide_deleted(false);
        storage::WorkArea& a = w.use(path, "R");
        std::vector<std::string> out;
        for (a.go_top(); !a.eof(); a.skip()) {
            std::string r = a.deleted() ? "*" : "";
            for (int i = 0; i < a.table().field_count(); ++i) r += (i ? "|" : "") + trimmed(a.str(i));
            out.push_back(r);
        }
        return out;
    }
};

const std::vector<FieldDef> kSetup = {{"SETUP", 'C', 10, 0}, {"KET", 'C', 60, 0}};

TEST_F(KirimTest, DirectoriesComeFromSetupOrTheirDefaults) {
    make_table(data, "setup", kSetup, {{"_DIRBG_CBL", "\\\\SRV\\KIRIM\\GIRO   "}, {"_DIRXDOC", ""}},
               {{"setup.ntx", "SETUP"}});
    ASSERT_TRUE(data::BUKAFILE("setup", false, 5, "Setup"));
    ASSERT_TRUE(data::SETINDEX("setup"));
    EXPECT_EQ(books::exchange_dir(books::kDirGiro), "\\\\SRV\\KIRIM\\GIRO");
    EXPECT_EQ(books::exchange_dir(books::kDirXdoc), "");  // present, if empty
    EXPECT_EQ(books::exchange_dir(books::kDirJournal), "d:\\data\\piutang");
    EXPECT_EQ(books::exchange_dir(books::kDirExport), "d:\\data\\PIUTANG");
    EXPECT_EQ(books::exchange_dir(books::kDirImport), "");
}

TEST_F(KirimTest, PeriodLayoutsCarryTheLiveWidths) {
    // Each period file mirrors its live table field by field, never narrower.
    const std::vector<std::pair<std::string, const books::TableLayout*>> mirrors = {
        {"Ekp01", &books::piutang_layout()}, {"Ekp02", &books::giro_layout()},   {"Ekp03", &books::tt_tn_layout()},
        {"Ekp04", &books::tt_hdr_layout()},  {"Ekp05", &books::tt_dtl_layout()}, {"Ekp07", &books::giro_pi_layout()},
        {"Ekp08", &books::giro_rl_layout()}};
    for (const auto& [name, desc] : mirrors) {
        const auto* l = books::period_layout(name);
        ASSERT_TRUE(l) << name;
        ASSERT_EQ(l->size(), desc->fields.size()) << name;
        for (std::size_t i = 0; i < l->size(); ++i) {
            const FieldDef& e = (*l)[i];
            const FieldDef& live = desc->fields[i];
            EXPECT_EQ(e.name, live.name) << name;
            EXPECT_EQ(e.type, live.type) << name << " " << e.name;
            EXPECT_GE(e.length, live.length) << name << " " << e.name;
            EXPECT_EQ(e.decimals, live.decimals) << name << " " << e.name;
        }
    }
    std::vector<std::string> names;
    for (const auto& f : books::period_files()) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ekp01", "Ekp02", "Ekp03", "Ekp04", "Ekp05", "Ekp061", "Ekp062",
                                               "Ekp07", "Ekp08", "Ekp09", "Ekp10", "Ekp11"}));
    EXPECT_EQ(books::period_layout("EKP06"), nullptr);
}

TEST_F(KirimTest, PositionalCopyCutsPadsConvertsAndBlanks) {
    // Source: a long text, a short text, a number, a date, a logical, one more text.
    const std::vector<FieldDef> src = {{"A", 'C', 30, 0}, {"B", 'C', 5, 0}, {"C", 'N', 16, 2},
                                       {"D", 'D', 8, 0},  {"E", 'L', 1, 0}, {"F", 'C', 4, 0}};
    // Target: other names, a narrower first field, a wider second, a numeric kept as
    // text, the same date and logical, and one field more than the source has.
    const std::vector<FieldDef> dst = {{"X1", 'C', 20, 0}, {"X2", 'C', 10, 0}, {"X3", 'C', 19, 0},
                                       {"X4", 'D', 8, 0},  {"X5", 'L', 1, 0},  {"X6", 'C', 4, 0},
                                       {"X7", 'N', 5, 0}};
    const std::string sp = make_table(data, "SRC", src,
                                      {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "ab", "1234567.89", "20240315", "T", "Z"}});
    const std::string dp = make_table(data, "DST", dst, {}, {{"DST.NTX", "X1"}});
    storage::WorkArea& s = use(sp, "SRC");
    storage::WorkArea& d = use(dp, "DST");
    ASSERT_TRUE(data::SETINDEX(data + "DST")) << "index";
    s.go_top();
    ASSERT_TRUE(books::append_row(s, d));
    d.go_top();
    ASSERT_FALSE(d.eof());
    EXPECT_EQ(d.str("X1"), "ABCDEFGHIJKLMNOPQRST");  // cut to 20
    EXPECT_EQ(d.str("X2"), "ab        ");            // padded to 10
    EXPECT_EQ(trimmed(d.str("X3")), "1234567.89");
    EXPECT_EQ(d.date("X4"), *storage::Date::from_dtos("20240315"));
    EXPECT_TRUE(d.logical("X5"));
    EXPECT_EQ(d.str("X6"), "Z   ");
    EXPECT_TRUE(d.num("X7").is_zero());
    // The index follows a copy over an existing row.
    ASSERT_TRUE(d.seek("ABCDEFGHIJ"));
    d.lock_record();
    books::RowImage r = books::take_row(s);
    r.raw[0] = "NEW KEY";
    books::copy_row(r, d);
    d.flush();
    d.unlock_record();
    EXPECT_FALSE(d.seek("ABCDEFGHIJ"));
    EXPECT_TRUE(d.seek("NEW KEY"));
    EXPECT_EQ(d.reccount(), 1u);
}

class MergeTest : public KirimTest {
protected:
    // KEY C 3, N C 2, V N 8.2; index on KEY.
    const std::vector<FieldDef> kFields = {{"KEY", 'C', 3, 0}, {"N", 'C', 2, 0}, {"V", 'N', 8, 2}};
    std::string live_path, in_path;
    storage::WorkArea* live = nullptr;
    storage::WorkArea* in = nullptr;
    void build(const Rows& live_rows, const Rows& in_rows) {
        data::close_all();
        live_path = make_table(data, "LIVE", kFields, live_rows, {{"LIVE.NTX", "KEY"}});
        in_path = make_table(data, "INCOMING", kFields, in_rows, {{"INCOMING.NTX", "KEY"}});
        live = &use(live_path, "LIVE");
        live->set_index(data + "LIVE.NTX");
        in = &use(in_path, "INCOMING");
        in->set_index(data + "INCOMING.NTX");
    }
};

TEST_F(MergeTest, GroupReplaceMakesTheLiveRowsOfAKeyExactlyTheIncomingOnes) {
    build({{"AAA", "1", "1"}, {"BBB", "1", "1"}, {"AAA", "2", "2"}, {"AAA", "3", "3"}, {"CCC", "1", "9"},
           {"AAA", "4", "4"}, {"AAA", "5", "5"}},
          // Rows of one key need not be adjacent in record order: the index groups them.
          {{"AAA", "x", "10"}, {"CCC", "y", "30"}, {"AAA", "z", "20"}, {"AAA", "w", "40"}, {"CCC", "v", "50"},
           {"DDD", "n", "60"}});
    books::MergeCounts c;
    ASSERT_TRUE(books::merge_group_replace(*in, *live, "KEY", false, &c));
    EXPECT_EQ(c.rewritten, 4);  // AAA: 3 of 5; CCC: 1 of 1
    EXPECT_EQ(c.deleted, 2);    // AAA: 2 left over
    EXPECT_EQ(c.appended, 2);   // CCC: 1 more; DDD new
    EXPECT_EQ(rows_of(live_path),
              (std::vector<std::string>{"AAA|x|10.00", "BBB|1|1.00", "AAA|z|20.00", "AAA|w|40.00", "CCC|y|30.00",
                                        "*AAA|4|4.00", "*AAA|5|5.00", "CCC|v|50.00", "DDD|n|60.00"}));
    EXPECT_TRUE(data::ws().hide_deleted());
}

TEST_F(MergeTest, GroupReplaceWithDeletedRowsVisibleRecallsReusedOnesOnly) {
    build({{"*AAA", "1", "1"}, {"AAA", "2", "2"}, {"*AAA", "3", "3"}, {"*BBB", "1", "1"}},
          {{"AAA", "x", "10"}, {"BBB", "y", "20"}, {"BBB", "z", "30"}});
    books::MergeCounts c;
    ASSERT_TRUE(books::merge_group_replace(*in, *live, "KEY", true, &c));
    EXPECT_EQ(c.recalled, 2);  // AAA's first, BBB's only
    EXPECT_EQ(c.deleted, 1);   // AAA 2 (live); AAA 3 was deleted already and stays so
    EXPECT_EQ(rows_of(live_path), (std::vector<std::string>{"AAA|x|10.00", "*AAA|2|2.00", "*AAA|3|3.00",
                                                            "BBB|y|20.00", "BBB|z|30.00"}));
    EXPECT_TRUE(data::ws().hide_deleted());  // hiding back on

    // Without showing deleted rows, the deleted one is not reused: a new row is added.
    build({{"*AAA", "1", "1"}}, {{"AAA", "x", "10"}});
    ASSERT_TRUE(books::merge_group_replace(*in, *live, "KEY", false, &c));
    EXPECT_EQ(rows_of(live_path), (std::vector<std::string>{"*AAA|1|1.00", "AAA|x|10.00"}));
}

TEST_F(MergeTest, UpsertLeavesTheLastRowOfAKeyAndAppendAddsEverything) {
    build({{"AAA", "1", "1"}, {"BBB", "1", "1"}}, {{"AAA", "x", "10"}, {"CCC", "y", "20"}, {"AAA", "z", "30"}});
    books::MergeCounts c;
    ASSERT_TRUE(books::merge_upsert(*in, *live, "KEY", &c));
    EXPECT_EQ(c.rewritten, 2);
    EXPECT_EQ(c.appended, 1);
    EXPECT_EQ(rows_of(live_path), (std::vector<std::string>{"AAA|z|30.00", "BBB|1|1.00", "CCC|y|20.00"}));

    ASSERT_TRUE(books::merge_append(*in, *live, &c));
    EXPECT_EQ(c.appended, 3);
    EXPECT_EQ(rows_of(live_path).size(), 6u);
    EXPECT_EQ(rows_of(live_path).back(), "CCC|y|20.00");  // in the incoming index order
}

TEST_F(KirimTest, ReceivedFileOfAnotherLayoutOrMissingIsRefused) {
    const std::string kirim = dir.path() + "/kirim";
    std::filesystem::create_directories(kirim);
    const auto& want = books::giro_rl_layout().fields;  // NOMOR C20, RELASI C9, NILAI N16.2
    // Right layout, other field names: accepted (the copy goes by position).
    make_table(kirim, "KRGR_RL", {{"NO", 'C', 20, 0}, {"CUST", 'C', 9, 0}, {"AMT", 'N', 16, 2}}, {},
               {{"KRGR_RL.NTX", "NO"}});
    EXPECT_TRUE(books::open_exchange(kirim, "KrGr_rl", true, &want));
    EXPECT_TRUE(data::ws().find("KrGr_rl"));
    data::close_all();

    // A narrower amount.
    make_table(kirim, "KRGR_RL", {{"NOMOR", 'C', 20, 0}, {"RELASI", 'C', 9, 0}, {"NILAI", 'N', 14, 2}}, {},
               {{"KRGR_RL.NTX", "NOMOR"}});
    EXPECT_FALSE(books::open_exchange(kirim, "KrGr_rl", true, &want));
    EXPECT_FALSE(data::ws().find("KrGr_rl"));
    EXPECT_TRUE(saw("Struktur file KrGr_rl tidak sesuai"));
    EXPECT_TRUE(saw("field ke-3: NILAI N 14.2, seharusnya NILAI N 16.2"));

    // A field missing.
    make_table(kirim, "KRGR_RL", {{"NOMOR", 'C', 20, 0}, {"RELASI", 'C', 9, 0}}, {}, {{"KRGR_RL.NTX", "NOMOR"}});
    screens.clear();
    EXPECT_FALSE(books::open_exchange(kirim, "KrGr_rl", true, &want));
    EXPECT_TRUE(saw("jumlah field 2, seharusnya 3"));

    // No file, or no index.
    screens.clear();
    EXPECT_FALSE(books::open_exchange(kirim, "KirimGr", true, &books::giro_layout().fields));
    EXPECT_TRUE(saw("KirimGr tidak ditemukan"));
    std::filesystem::remove(kirim + "/KRGR_RL.NTX");
    make_table(kirim, "KRGR_RL", want, {});
    screens.clear();
    EXPECT_FALSE(books::open_exchange(kirim, "KrGr_rl", true, &want));
    EXPECT_TRUE(saw("tidak ditemukan"));
    EXPECT_FALSE(data::ws().find("KrGr_rl"));
}

TEST_F(KirimTest, CreatingAnExchangeFileReplacesOneOfTheSameNameInAnyCase) {
    const std::string out = dir.path() + "/out";
    std::filesystem::create_directories(out);
    make_table(out, "ekp07", {{"OLD", 'C', 3, 0}}, {{"x"}});
    std::filesystem::rename(out + "/EKP07.DBF", out + "/ekp07.dbf");
    const std::string p = books::create_exchange_file(out, "Ekp07", *books::period_layout("Ekp07"));
    EXPECT_EQ(p, out + "/EKP07.DBF");
    EXPECT_FALSE(std::filesystem::exists(out + "/ekp07.dbf"));
    auto t = storage::Table::open(p, false);
    EXPECT_EQ(t->refresh_count(), 0u);
    EXPECT_EQ(t->field_count(), 4);
}

}  // namespace
