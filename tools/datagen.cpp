// The data generator. Rows are appended in record order to tables opened exclusively;
// the index files are built once at the end.
#include "datagen.h"
#include "datagen_reports.h"
#include "datagen_entries.h"
#include "datagen_sales.h"
#include "datagen_tax.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>

#include "deductions/voucher_memo_tables.h"
#include "deductions/deduction_tables.h"
#include "ledger/collection_lists.h"
#include "ledger/kwitansi.h"
#include "books/ledger.h"
#include "data/fields.h"
#include "data/index_table.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/text.h"
#include "storage/dbf.h"
#include "storage/journal.h"
#include "storage/workarea.h"

namespace datagen {
namespace {

namespace fs = std::filesystem;
using storage::Date;
using storage::Decimal;
using storage::FieldDef;
using storage::Table;

// splitmix64: the same sequence for a seed on every machine.
struct Rng {
    // The whole generator state: the seed given at construction, moved on by each next(), so two
    // Rng values with the same `s` replay the same numbers in the same order.
    std::uint64_t s;
    std::uint64_t next() {
        // Each call first moves the state by a fixed step, then mixes a copy of it through two
        // multiply-and-shift rounds; the result depends only on the state, which is what keeps
        // generated data the same on every machine for one seed.
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi inclusive
    long range(long lo, long hi) { return lo + static_cast<long>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    // chance draws from 1..100 through range (next() taken by remainder of hi - lo + 1, then
    // offset by lo), so it is true for `percent` of the 100 outcomes: chance(0) is never true,
    // chance(100) always is.
    bool chance(int percent) { return range(1, 100) <= percent; }
    // pick draws an index in 0..size-1 through range, one draw of the shared sequence per call;
    // the vector must not be empty.
    template <class T>
    const T& pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(range(0, static_cast<long>(v.size()) - 1))]; }
};

// Left-pads the decimal text of v with zeros up to width; a value already as wide or wider comes
// back whole, e.g. zeros(7, 3) is "007" and zeros(1234, 2) is "1234".
std::string zeros(long v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

// An invoice number as the forms print it, 12 characters: "FJ", the branch, then the
// salesman's two digits in characters 8 and 9 (where the period import looks for them
// when a row comes without its salesman) between the parts of a five-digit number
// counted per branch and salesman: FJSBY 00 03 017. Past 99,999 the thousands take a
// capital and a digit or capital ("A0" for 100, "AZ" for 135, "B0" for 136), so that the
// numbers still rise in key order.
std::string invoice_number(std::string_view branch, const std::string& sales, long seq) {
    // Worked through: branch SBY, salesman S003, seq 17 gives high 0 and n "00017", s is "03", and
    // the result is "FJSBY" + "00" + "03" + "017" = "FJSBY0003017".
    constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const long high = seq / 1000;
    // The two-character prefix holds 0..99 as digits and 100..1035 as a capital and one of 36
    // symbols, so high 1036 is the first value it cannot show.
    if (high >= 100 + 26 * 36)
        throw std::invalid_argument("datagen: more than 1,035,999 invoices for one salesman of one branch");
    std::string n = zeros(seq % 1000, 3);
    // Digits sort below capitals, so "99" stays below "A0" and the prefix keeps rising with seq in
    // key order.
    if (high < 100) n.insert(0, zeros(high, 2));
    else n.insert(0, {static_cast<char>('A' + (high - 100) / 36), kDigits[static_cast<std::size_t>((high - 100) % 36)]});
    // Only the last two characters of the salesman code are used; a code shorter than two gives
    // "00".
    const std::string s = sales.size() >= 2 ? sales.substr(sales.size() - 2) : zeros(0, 2);
    return "FJ" + std::string(branch) + n.substr(0, 2) + s + n.substr(2);
}

// Right-aligns s in n characters with leading blanks, as the URUT fields are stored: right("1", 3)
// is "  1"; longer text is kept whole, never cut.
std::string right(std::string_view s, std::size_t n) {
    std::string r(s);
    if (r.size() < n) r.insert(0, n - r.size(), ' ');
    return r;
}

// Whole rupiah times 100 with two decimals, the scale every money field here is written with, so
// money(1500) and Decimal(150000, 2) are the same amount.
Decimal money(long rupiah) { return Decimal(static_cast<std::int64_t>(rupiah) * 100, 2); }

// A table being filled: opened exclusively, one append per row.
class Writer {
public:
    // The table is created first and then opened through the path create returns; it stays open
    // until close() drops it.
    Writer(const std::string& path, const std::vector<FieldDef>& fields) {
        path_ = Table::create(path, fields);
        t_ = Table::open(path_, true);
    }
    int col(std::string_view name) const { return t_->field_at(name); }
    // A row is written only when the next row starts or at close(); fields of the current row are
    // set in between, so a Writer left without close() does not write its last row here.
    void row() {
        if (open_) t_->write();
        t_->append_blank();
        open_ = true;
        // Counts every appended row, written or still pending; generate reports it as the ledger
        // and giro row counts.
        ++rows_;
    }
    // put takes a field number from col(), looked up once before a loop; set looks the name up on
    // every call and is used where rows are few.
    template <class T>
    void put(int fi, const T& v) { t_->put(fi, v); }
    template <class T>
    void set(std::string_view name, const T& v) { t_->put(col(name), v); }
    // Writes the pending row and drops the table; a second close() writes nothing more.
    void close() {
        if (open_) t_->write();
        open_ = false;
        t_.reset();
    }
    const std::string& path() const { return path_; }
    long rows() const { return rows_; }

private:
    std::unique_ptr<Table> t_;
    std::string path_;
    // True from the first row() until close(): a row has been appended and not yet written.
    bool open_ = false;
    long rows_ = 0;
};

using namespace data::fields;
using data::pad;
using data::upper;

using IndexDef = data::index_table::Key;
// One written table: its file name without extension, whether it lives in the master
// sub-directory, and the index files build_indexes makes for it.
struct TableDef {
    const char* name;
    bool master;  // in the master-data sub-directory
    // Points either at a static array below or at the keys keys_of returns; an empty span means no
    // index file.
    std::span<const IndexDef> indexes;
};

// Index files of the written tables that the table of tables does not rebuild.
constexpr IndexDef kKaryawan[] = {{"KARYAWAN", "NIK"}};
constexpr IndexDef kMastcos[] = {{"MASTCOS", "KODE"}};
constexpr IndexDef kMastacc[] = {{"MASTACC1", "ACCOUNT"}};
// Two index files on one table: RELASI keyed by the code, RELASI2 by the name.
constexpr IndexDef kRelasi[] = {{"RELASI", "RELASI"}, {"RELASI2", "NAMA"}};
constexpr IndexDef kTipe[] = {{"TIPE", "TIPE"}};
constexpr IndexDef kSales[] = {{"SALES", "SALES"}};
constexpr IndexDef kGeneral[] = {{"GENERAL", "SETUP"}};
constexpr IndexDef kOtlGrp[] = {{"OTL_GRP", "KODE"}};
constexpr IndexDef kOtlMbr[] = {{"OTL_MBR", "KODE"}, {"OTL_MBR2", "MEMBER"}};

// The index files of every table written, with their key expressions.
const std::vector<TableDef>& table_defs() {
    using data::index_table::keys_of;
    // Built on the first call; build_indexes and written_tables walk it in this order and def()
    // searches it, so a table not listed here has no path, no writer and no index.
    static const std::vector<TableDef> defs = {
        {"SETUP", false, keys_of("SETUP")},
        {"LOGSETUP", false, keys_of("LOGSETUP")},
        {"TRANSAK", false, keys_of("TRANSAK")},
        {"KARYAWAN", false, kKaryawan},
        {"MASTCOS", false, kMastcos},
        {"MASTACC", false, kMastacc},
        {"RELASI", true, kRelasi},
        {"TIPE", true, kTipe},
        {"SALES", true, kSales},
        {"GENERAL", true, kGeneral},
        {"OTL_GRP", true, kOtlGrp},
        {"OTL_MBR", true, kOtlMbr},
        {"PIUTANG", true, keys_of("PIUTANG")},
        {"GIRO", true, keys_of("GIRO")},
        {"GIRO_PI", true, keys_of("GIRO_PI")},
        {"GIRO_RL", true, keys_of("GIRO_RL")},
        {"TT_HDR", true, keys_of("TT_HDR")},
        {"TT_DTL", true, keys_of("TT_DTL")},
        {"TT_TN", true, keys_of("TT_TN")},
    };
    return defs;
}

std::string table_path(const std::string& dir, const TableDef& t) {
    // A non-master table gets an empty middle component and lexically_normal tidies the result:
    // with dir "/d", SETUP goes to "/d/SETUP.DBF" and RELASI to "/d/" + kMasterDir +
    // "/RELASI.DBF".
    return (fs::path(dir) / (t.master ? kMasterDir : "") / (std::string(t.name) + ".DBF")).lexically_normal().string();
}
std::string index_path(const std::string& dir, const TableDef& t, const IndexDef& ix) {
    // Index files sit beside their table with the file name upper-cased, e.g. RELASI2 becomes
    // RELASI2.NTX in the master sub-directory.
    return (fs::path(dir) / (t.master ? kMasterDir : "") / (upper(ix.file) + ".NTX")).lexically_normal().string();
}

const std::vector<FieldDef>& fields_of(std::string_view name) {
    // std::less<> lets find take the string_view without building a string; the map is built once,
    // on the first call.
    static const std::map<std::string, std::vector<FieldDef>, std::less<>> f = {
        {"SETUP", data::setup_fields()},
        {"LOGSETUP", data::logsetup_fields()},
        {"TRANSAK", shell::transak_fields()},
        {"KARYAWAN", shell::karyawan_fields()},
        {"MASTCOS", shell::mastcos_fields()},
        {"MASTACC", {C("ACCOUNT", 10), C("DESCRIP", 40), C("JENIS", 1), L("PULLDOWN"), C("NORMAL", 1), C("KELOMPOK", 10)}},
        {"RELASI",
         {C("RELASI", 9), C("NAMA", 40), C("ALAMAT", 40), C("ALAMAT2", 40), C("KOTA", 20), C("PROPINSI", 20),
          C("TELP", 20), C("FAX", 20), C("KONTAK1", 20), C("KONTAK2", 20), C("KELOMPOK", 4), N("TEMPO", 3, 0),
          N("TEMPO2", 3, 0), N("TEMPO3", 3, 0), N("TEMPO4", 3, 0), N("DISC", 6, 2), C("KDSALES", 4),
          C("OUTLET", 10), N("SALES", 16, 2), N("TERIMA", 16, 2), N("SALDO", 16, 2), C("NPWP", 20), L("PKP"),
          D("TG_INPUT"), D("TG_UPDATE"), C("OPERATOR", 10)}},
        {"TIPE", {C("TIPE", 2), C("NM_TIPE", 20), L("EDITING"), C("PRICE", 10)}},
        {"SALES", {C("SALES", 4), C("NAMA", 20), C("KD_LAMA", 4)}},
        {"GENERAL", {C("SETUP", 10), C("KET", 60)}},
        {"OTL_GRP", {C("KODE", 9), C("NAMA", 30), C("KOTA", 20), C("KDCB", 6), C("JENIS", 1)}},
        {"OTL_MBR", {C("KODE", 9), C("MEMBER", 9), C("NAMA", 30)}},
        {"PIUTANG", books::piutang_layout().fields},
        {"GIRO",
         {C("FORM", 5), C("NOMOR", 20), C("KDCB", 6), C("TT", 7), C("RELASI", 9), C("ACCOUNT", 10), D("TANGGAL"),
          D("TG_TERIMA"), C("KET", 20), N("DEBET", 16, 2), N("KREDIT", 16, 2), D("AUDIT"), C("CODE_ID", 4),
          C("OPERATOR", 10), L("REALISASI"), C("JURNAL", 20), D("TG_JURNAL")}},
        {"GIRO_PI", {C("NOMOR", 20), C("PRO_IN", 20), C("RELASI", 9), N("NILAI_PRO", 16, 2)}},
        {"GIRO_RL", {C("NOMOR", 20), C("RELASI", 9), N("NILAI", 16, 2)}},
        {"TT_HDR", books::tt_hdr_layout().fields},
        {"TT_DTL", books::tt_dtl_layout().fields},
        {"TT_TN", books::tt_tn_layout().fields},
    };
    auto it = f.find(name);
    // An unknown name throws logic_error instead of yielding an empty layout.
    if (it == f.end()) throw std::logic_error("datagen: no layout for " + std::string(name));
    return it->second;
}

const TableDef& def(std::string_view name) {
    // A linear search over the 19 entries of table_defs.
    for (const auto& t : table_defs())
        if (name == t.name) return t;
    throw std::logic_error("datagen: no table " + std::string(name));
}

Writer open_writer(const std::string& dir, std::string_view name) {
    // Each call creates the table afresh through Writer's constructor; the name must appear both
    // in table_defs and in fields_of, or def or fields_of throws.
    return Writer(table_path(dir, def(name)), fields_of(name));
}

// ---- site data --------------------------------------------------------------------
struct Branch {
    const char* code;   // KDCB
    const char* name;
    char tt_prefix;     // first letter of its receipt numbers
};
// The array position is the branch number kept in Customer::branch and used to index tt_seq,
// bt_seq, cs_seq and the counters write_settings takes, so the order fixes those links; SBY at 0
// is the DEPT of both logins.
const std::array<Branch, 3> kBranches = {{{"SBY", "SURABAYA", 'S'}, {"MLG", "MALANG", 'M'}, {"JKT", "JAKARTA", 'J'}}};

struct PayCode {
    const char* code;
    // Written as the first character of the code's settings value.
    char klass;
    const char* name;
    // A numbered code also gets an empty ISINOMOR row in the settings.
    bool numbered;
};
const std::vector<PayCode> kPayCodes = {
    {"BS", '1', "GIRO DALAM KOTA", true}, {"BL", '1', "GIRO LUAR KOTA", true}, {"BT", '1', "TRANSFER", true},
    {"CS", '2', "CASH", true},           {"CL", '2', "CASH LAIN", true},      {"RB", '3', "RETUR BARANG", true},
    {"DB", '4', "DISKON", false},        {"DC", '4', "POTONGAN CASH", false}, {"DM", '5', "BIAYA MATERAI", false},
    {"DP", '6', "PPN", false},           {"FS", '7', "FREE SAMPLE", false},   {"FB", '7', "FEE BANK", false},
};

struct Type {
    const char* code;
    const char* name;
};
// The first letter of a type code becomes the customer's KELOMPOK, and MT alone gives the OUTLET
// value MODERN.
const std::array<Type, 5> kTypes = {{{"TK", "TOKO"}, {"GR", "GROSIR"}, {"KS", "KONSINYASI"}, {"MT", "MODERN TRADE"}, {"R1", "RETAIL"}}};

// Names of customers, groups and contacts are built from these through Rng::pick.
const std::vector<std::string> kWords = {"MAJU",   "JAYA",    "SENTOSA", "ABADI",  "MAKMUR", "SEJAHTERA", "BAROKAH",
                                         "MULIA",  "LANCAR",  "SUMBER",  "REJEKI", "AGUNG",  "BERKAH",    "SINAR",
                                         "TERANG", "BAHAGIA", "INDAH",   "KARYA",  "MANDIRI", "UTAMA"};
const std::vector<std::string> kStreets = {"JL. PAHLAWAN", "JL. DIPONEGORO", "JL. MERDEKA", "JL. SUDIRMAN",
                                           "JL. GAJAH MADA", "JL. A. YANI", "JL. BASUKI RAHMAT", "JL. KARTINI"};
const std::vector<std::string> kBanks = {"BCA", "BNI", "BRI", "MANDIRI", "CIMB", "DANAMON"};
const std::vector<std::string> kSalesNames = {"BUDI SANTOSO", "AGUS SALIM", "DEWI LESTARI", "RUDI HARTONO",
                                              "SITI AMINAH", "JOKO PRASETYO", "RINA WATI", "HENDRA GUNAWAN"};
const std::vector<std::string> kCompanies = {"PT SINAR BOGA", "PT ANEKA PANGAN", "PT CAHAYA TIRTA"};

// Built before the invoices; the three totals are accumulated by the invoice loop and only then
// written into RELASI by write_customers.
struct Customer {
    std::string code;
    std::string name;
    std::string city;
    // Index into kBranches.
    int branch;
    std::string sales;
    std::string type;
    int tempo;
    // Rises with each invoice and falls only with printed receipt lines, so unprinted receipts
    // leave their amounts open.
    Decimal saldo{0, 2};
    Decimal sales_total{0, 2};
    Decimal paid_total{0, 2};
};

// Written as the administrator's KODEPROG in TRANSAK.
std::string kodeprog_admin() { return "\\M I L T S R B EDP AAO \\ACC \\EDP \\SUPER"; }

// ---- the tables ---------------------------------------------------------------------
void write_settings(const std::string& dir, Date today, Date proses, const std::array<long, 3>& last_tt,
                    const std::array<long, 3>& last_bt, const std::array<long, 3>& last_cs) {
    // last_tt, last_bt and last_cs are the per-branch counters after the invoice loop, indexed
    // like kBranches, so this runs only after every receipt has been made.
    Writer w = open_writer(dir, "SETUP");
    const int k = w.col("SETUP"), v = w.col("KET");
    // Every setting is one row of key and value, appended in the order of the calls below.
    auto row = [&](const std::string& key, const std::string& value) {
        w.row();
        w.put(k, key);
        w.put(v, value);
    };
    // Keys of the numbered slots begin with a one-byte prefix built from a character code,
    // followed by a two-digit slot number.
    const std::string set1 = std::string(1, static_cast<char>(224)) + "SET1";
    // Position 0 stays blank so that stp[i] is the value of slot i; the loop writes slots 1 to 13
    // only.
    const std::array<std::string, 14> stp = {"",
                                             "PT SUMBER REJEKI NUSANTARA",
                                             "JL. RUNGKUT INDUSTRI RAYA 12",
                                             "SURABAYA",
                                             "TELP. (031) 8431234",
                                             "HARTONO",
                                             "SUSANTI",
                                             "",
                                             "",
                                             "",
                                             kMasterDir,
                                             "SURABAYA",
                                             "",
                                             kMasterDir};
    // i = 3, for example, writes key set1 + "03" with "SURABAYA".
    for (int i = 1; i <= 13; ++i) row(set1 + zeros(i, 2), stp[static_cast<std::size_t>(i)]);
    // Slot 14 holds the processing date in day-month-year form.
    row(std::string(1, static_cast<char>(224)) + "SET214", proses.dmy());
    for (const auto& p : kPayCodes) {
        // The value is the class character and the name padded to 17: for BS, "1" followed by
        // "GIRO DALAM KOTA" padded.
        row(std::string(1, static_cast<char>(253)) + p.code, std::string(1, p.klass) + pad(p.name, 17));
        if (p.numbered) row(std::string("ISINOMOR") + p.code, "");
    }
    for (std::size_t b = 0; b < kBranches.size(); ++b) {
        // For SBY (b = 0) the CABANG value is "SBY" padded to 9, "SURABAYA" padded to 20 and
        // "1101" padded to 10.
        const Branch& br = kBranches[b];
        // The last part is the branch's bank account group in the general ledger.
        row(std::string("CABANG") + br.code, pad(br.code, 9) + pad(br.name, 20) + pad("110" + std::to_string(b + 1), 10));
        // NOTT holds the last receipt number made for the branch: after 57 SBY receipts it is
        // "S000057"; NOTG starts at the prefix and six zeros.
        row(std::string("NOTT") + br.code, std::string(1, br.tt_prefix) + zeros(last_tt[b], 6));
        row(std::string("NOTG") + br.code, std::string(1, br.tt_prefix) + zeros(0, 6));
        // Reversing journals share the receipts' TT numbers: a prefix of their own.
        row(std::string("NTDB") + br.code, "DB" + zeros(0, 5));
        // The transfer and cash counters started at (b+1)·1,000,000,000 and half a billion above,
        // so SBY with no transfers still writes "001000000000", never all zeros.
        row(std::string("NOBT") + br.code, zeros(last_bt[b], 12));
        row(std::string("NOCS") + br.code, zeros(last_cs[b], 12));
        // Deduction requests, vouchers and memos: prefixes apart from the receipts'.
        const std::string letter(1, br.tt_prefix);
        // The widths differ per kind: DP plus the branch letter plus four digits, BP and MM plus
        // the letter plus seven.
        row(std::string("DPOT") + br.code, "DP" + letter + zeros(0, 4));
        row(std::string("DBPT") + br.code, "BP" + letter + zeros(0, 7));
        row(std::string("MBPT") + br.code, "MM" + letter + zeros(0, 7));
    }
    // The cost journal takes every credit of the first Surabaya customer (centre SLS,
    // cost account 6101) against the receivable account 1101.
    row("GSB00001", pad("SLS", 9) + pad("6101", 11));
    // The receivable account named here is the 1101 that MASTACC holds.
    row("POP_GSB", "1101");
    row("MAXITT", "100");
    // The kwitansi's place before the date, and its first "Pembayaran ke" line.
    row("KWITANSI1", "Surabaya");
    row("KWITANSI3", "PELUNASAN NOTA");
    row("SAVER", "PIUTANG");
    row("MENIT", "5");
    // Each of these keys names the KIRIM directory generate creates beside the master directory.
    for (const char* key : {"TMPFILEEXP", "_DIRPIUT", "_DIRKRMTT", "_DIRBG_CBL", "_DIRXDOC"}) row(key, "KIRIM");
    (void)today;
    w.close();
}

void write_logsetup(const std::string& dir, Date today, Date proses) {
    // Two periods; the row marked DEFAULT is the active one, with the master directory as its path
    // and the processing date as its date.
    Writer w = open_writer(dir, "LOGSETUP");
    // An archived period (not the default) and the active one.
    Date old = Date::from_ymd(proses.year() - 1, 12, 31).value();
    // The archived row is dated 31 December of the year before the processing date and its budget
    // uses that date for both dates.
    w.row();
    w.set("LOGEDPATH", std::string("ARSIP"));
    w.set("LOGEDDATE", old);
    w.set("DEFAULT", false);
    w.set("BUDGET", data::format_budget(old, old, "7", "3", "10"));
    w.row();
    w.set("LOGEDPATH", std::string(kMasterDir));
    w.set("LOGEDDATE", proses);
    w.set("DEFAULT", true);
    w.set("BUDGET", data::format_budget(today, proses, "7", "3", "10"));
    w.close();
}

void write_users(const std::string& dir) {
    {
        Writer w = open_writer(dir, "KARYAWAN");
        // Three employees; only NIK and NAMA are set on each row.
        const std::vector<std::array<const char*, 3>> emp = {
            {kAdminNik, "ADMINISTRATOR", "EDP"}, {kClerkNik, "SRI WAHYUNI", "ACC"}, {"K0003", "BAMBANG SUTRISNO", "ACC"}};
        for (const auto& e : emp) {
            w.row();
            w.set("NIK", std::string(e[0]));
            w.set("NAMA", std::string(e[1]));
        }
        w.close();
    }
    {
        // The two logins, the administrator and the clerk, each with its level, KODEPROG and
        // password.
        Writer w = open_writer(dir, "TRANSAK");
        w.row();
        w.set("NIK", std::string(kAdminNik));
        w.set("NAMA", std::string("ADMINISTRATOR"));
        // The administrator's CABANG stays empty, while the clerk's is "S".
        w.set("CABANG", std::string(""));
        // The department is the branch the giro, cash and transfer forms start on.
        w.set("DEPT", std::string(kBranches[0].code));
        w.set("LEVEL", std::string("9"));
        w.set("KODEPROG", kodeprog_admin());
        // Stored as shell::PASSWORD_CODE gives it for the plain password, not the plain text
        // itself.
        w.set("PASS", shell::PASSWORD_CODE(kAdminPassword));
        w.row();
        w.set("NIK", std::string(kClerkNik));
        w.set("NAMA", std::string("SRI WAHYUNI"));
        w.set("CABANG", std::string("S"));
        w.set("DEPT", std::string(kBranches[0].code));
        w.set("LEVEL", std::string("4"));
        w.set("KODEPROG", std::string("M I L"));
        w.set("PASS", shell::PASSWORD_CODE(kClerkPassword));
        w.close();
    }
    {
        // Cost centres; SLS is the centre the GSB00001 setting names.
        Writer w = open_writer(dir, "MASTCOS");
        const std::vector<std::array<const char*, 2>> cc = {
            {"EDP", "ELECTRONIC DATA PROCESSING"}, {"ACC", "ACCOUNTING"}, {"FIN", "KEUANGAN"}, {"SLS", "PENJUALAN"}};
        for (const auto& c : cc) {
            w.row();
            w.set("KODE", std::string(c[0]));
            w.set("NAMA", std::string(c[1]));
        }
        w.close();
    }
    {
        // The chart of accounts the cost journal names: receivable, cost and bank.
        Writer w = open_writer(dir, "MASTACC");
        // 1101 and 6101 are the accounts the settings' cost journal names.
        const std::vector<std::array<const char*, 4>> acc = {{"1101", "PIUTANG DAGANG", "D", "AKTIVA"},
                                                             {"1110", "BANK", "D", "AKTIVA"},
                                                             {"6101", "BIAYA PROMOSI", "D", "BIAYA"}};
        for (const auto& a : acc) {
            w.row();
            w.set("ACCOUNT", std::string(a[0]));
            w.set("DESCRIP", std::string(a[1]));
            // JENIS is "D" for every account; the third column goes to NORMAL and the fourth to
            // KELOMPOK.
            w.set("JENIS", std::string("D"));
            w.set("NORMAL", std::string(a[2]));
            w.set("KELOMPOK", std::string(a[3]));
        }
        w.close();
    }
}

// rng is the generator's shared sequence, so the draws here follow the invoice loop's, and any
// change in how many draws come earlier changes the groups too.
void write_small_masters(const std::string& dir, long n_groups, const std::vector<Customer>& customers, Rng& rng) {
    {
        Writer w = open_writer(dir, "TIPE");
        for (const auto& t : kTypes) {
            w.row();
            w.set("TIPE", std::string(t.code));
            w.set("NM_TIPE", std::string(t.name));
            w.set("EDITING", false);
            w.set("PRICE", std::string("HARGA"));
        }
        w.close();
    }
    {
        Writer w = open_writer(dir, "SALES");
        for (std::size_t i = 0; i < kSalesNames.size(); ++i) {
            w.row();
            // Codes S001 to S008, the range customers' sales codes are drawn from; KD_LAMA is set
            // for i = 0, 3, 6 (L001, L004, L007) and blank otherwise.
            w.set("SALES", "S" + zeros(static_cast<long>(i) + 1, 3));
            w.set("NAMA", kSalesNames[i]);
            w.set("KD_LAMA", i % 3 == 0 ? "L" + zeros(static_cast<long>(i) + 1, 3) : std::string());
        }
        w.close();
    }
    {
        Writer w = open_writer(dir, "GENERAL");
        // Each company gets four rows keyed prefix + id + slot 1..4 holding id, name, street and
        // city; the second is "0002", "PT ANEKA PANGAN", "JL. RAYA DARMO 11", "SURABAYA". Ids
        // 0001..0003 are the CODE_ID values invoices draw.
        const std::string code = std::string(1, static_cast<char>(178)) + "CODE";
        for (std::size_t i = 0; i < kCompanies.size(); ++i) {
            const std::string id = zeros(static_cast<long>(i) + 1, 4);
            const std::array<std::string, 4> slots = {id, kCompanies[i], "JL. RAYA DARMO " + std::to_string(10 + i),
                                                      "SURABAYA"};
            for (int s = 1; s <= 4; ++s) {
                w.row();
                w.set("SETUP", code + id + std::to_string(s));
                w.set("KET", slots[static_cast<std::size_t>(s - 1)]);
            }
        }
        w.close();
    }
    {
        Writer g = open_writer(dir, "OTL_GRP");
        Writer m = open_writer(dir, "OTL_MBR");
        for (long i = 1; i <= n_groups; ++i) {
            const std::string kode = "G" + zeros(i, 4);
            // Each group takes its city and branch from a drawn customer; generate always passes
            // at least 30 customers.
            const Customer& lead = customers[static_cast<std::size_t>(rng.range(0, static_cast<long>(customers.size()) - 1))];
            g.row();
            g.set("KODE", kode);
            g.set("NAMA", "GROUP " + rng.pick(kWords) + " " + rng.pick(kWords));
            g.set("KOTA", lead.city);
            g.set("KDCB", std::string(kBranches[static_cast<std::size_t>(lead.branch)].code));
            // JENIS by i % 4: i = 1 gives S, 2 and 3 give G, 4 gives D.
            g.set("JENIS", std::string(i % 4 == 0 ? "D" : (i % 4 == 1 ? "S" : "G")));
        }
        // Every third customer belongs to a group.
        for (std::size_t c = 0; c < customers.size(); c += 3) {
            // Customers 0, 3, 6 and on each join one drawn group, so a group may have several
            // members or none.
            m.row();
            m.set("KODE", "G" + zeros(rng.range(1, n_groups), 4));
            m.set("MEMBER", customers[c].code);
            m.set("NAMA", std::string());
        }
        // Both tables close together at the end since their rows were appended side by side.
        g.close();
        m.close();
    }
}

// Column numbers are looked up once, then each customer is one row in vector order, so the codes
// keep the order they were made in.
void write_customers(const std::string& dir, const std::vector<Customer>& customers, Date today, Rng& rng) {
    Writer w = open_writer(dir, "RELASI");
    const int f_rel = w.col("RELASI"), f_nama = w.col("NAMA"), f_al = w.col("ALAMAT"), f_al2 = w.col("ALAMAT2"),
              f_kota = w.col("KOTA"), f_prop = w.col("PROPINSI"), f_telp = w.col("TELP"), f_k1 = w.col("KONTAK1"),
              f_kel = w.col("KELOMPOK"), f_t = w.col("TEMPO"), f_t2 = w.col("TEMPO2"), f_t3 = w.col("TEMPO3"),
              f_t4 = w.col("TEMPO4"), f_sls = w.col("KDSALES"), f_out = w.col("OUTLET"), f_sales = w.col("SALES"),
              f_ter = w.col("TERIMA"), f_saldo = w.col("SALDO"), f_pkp = w.col("PKP"), f_in = w.col("TG_INPUT"),
              f_op = w.col("OPERATOR");
    for (const Customer& c : customers) {
        w.row();
        w.put(f_rel, c.code);
        w.put(f_nama, c.name);
        w.put(f_al, rng.pick(kStreets) + " " + std::to_string(rng.range(1, 200)));
        w.put(f_al2, std::string("RT ") + zeros(rng.range(1, 12), 2) + " RW " + zeros(rng.range(1, 9), 2));
        w.put(f_kota, c.city);
        // Branch 2 (JKT) gets DKI JAKARTA, the other two JAWA TIMUR.
        w.put(f_prop, std::string(c.branch == 2 ? "DKI JAKARTA" : "JAWA TIMUR"));
        w.put(f_telp, "0" + std::to_string(rng.range(21, 361)) + "-" + std::to_string(rng.range(1000000, 8999999)));
        w.put(f_k1, "BP. " + rng.pick(kWords));
        w.put(f_kel, std::string(c.type.substr(0, 1)));
        w.put(f_t, c.tempo);
        w.put(f_t2, 7);
        w.put(f_t3, 0);
        w.put(f_t4, 0);
        w.put(f_sls, c.sales);
        w.put(f_out, std::string(c.type == "MT" ? "MODERN" : "TRADISI"));
        // The totals the invoice loop accumulated: sales, printed payments and the balance left.
        w.put(f_sales, c.sales_total);
        w.put(f_ter, c.paid_total);
        w.put(f_saldo, c.saldo);
        w.put(f_pkp, rng.chance(40));
        // Every customer is dated 400 days before today, before the earliest invoice, which is at
        // most 330 days back.
        w.put(f_in, today.add_days(-400));
        w.put(f_op, std::string(kAdminNik));
    }
    w.close();
}

// Runs after every table of table_defs is closed; each table is opened in its own Workspace, its
// index files created from the key expressions, and closed before the next.
void build_indexes(const std::string& dir, bool quiet) {
    for (const TableDef& t : table_defs()) {
        storage::Workspace ws;
        storage::WorkArea& a = ws.use(table_path(dir, t), t.name, true);
        // A table with no entries here gets no index file.
        for (const IndexDef& ix : t.indexes) {
            if (!quiet) std::fprintf(stderr, "index %s\n", upper(ix.file).c_str());
            a.create_index(index_path(dir, t, ix), ix.expr);
        }
        ws.close_all();
    }
}

}  // namespace

// Lists, in table_defs order, each table's path with its index paths, the same paths generate
// writes, without touching the disk.
std::vector<TableFiles> written_tables(const std::string& dir) {
    std::vector<TableFiles> out;
    for (const TableDef& t : table_defs()) {
        TableFiles f{table_path(dir, t), {}};
        for (const IndexDef& ix : t.indexes) f.indexes.push_back(index_path(dir, t, ix));
        out.push_back(std::move(f));
    }
    return out;
}

Summary generate(const Options& opt) {
    // An empty directory throws before anything is created.
    if (opt.dir.empty()) throw std::invalid_argument("datagen: no directory");
    const Date today = opt.today.empty() ? Date::today() : opt.today;
    // proses is the last day of today's month: today 15-03-2024 gives 31-03-2024.
    const Date proses = Date::from_ymd(today.year(), today.month(), storage::days_in_month(today.year(), today.month())).value();
    fs::create_directories(fs::path(opt.dir) / kMasterDir);
    // The directory the settings' export keys name.
    fs::create_directories(fs::path(opt.dir) / "KIRIM");
    // The same opt.seed gives the same sequence, and with the same today and invoice count the
    // same data.
    Rng rng{opt.seed * 0x2545F4914F6CDD1Dull + 12345};
    Summary sum;
    storage::Batch batch;  // rows committed in thousands, not one by one

    // Customers (written last, when their balances are known).
    const long n_inv = std::max(0L, opt.invoices);
    // One customer per 25 invoices, held between 30 and 20,000: 40 invoices give 30 customers,
    // 100,000 give 4,000, a million give 20,000.
    const long n_cust = std::clamp(n_inv / 25, 30L, 20000L);
    std::vector<Customer> customers;
    customers.reserve(static_cast<std::size_t>(n_cust));
    std::array<long, 3> per_branch{};
    for (long i = 0; i < n_cust; ++i) {
        Customer c;
        // Every third customer (i = 2, 5, …) takes a drawn branch and the rest go by parity, so
        // customer 0 is always SBY and, first of its branch, gets code SB00001.
        c.branch = static_cast<int>(i % 3 == 2 ? rng.range(0, 2) : i % 2);
        const Branch& br = kBranches[static_cast<std::size_t>(c.branch)];
        // The branch code's first two letters and a five-digit count per branch: the third SBY
        // customer is SB00003.
        c.code = std::string(br.code, 2) + zeros(++per_branch[static_cast<std::size_t>(c.branch)], 5);
        c.name = std::string(rng.chance(70) ? "TOKO " : "UD. ") + rng.pick(kWords) + " " + rng.pick(kWords);
        c.city = c.branch == 0 ? (rng.chance(70) ? "SURABAYA" : "SIDOARJO") : (c.branch == 1 ? "MALANG" : "JAKARTA");
        c.sales = "S" + zeros(rng.range(1, static_cast<long>(kSalesNames.size())), 3);
        c.type = kTypes[static_cast<std::size_t>(rng.range(0, static_cast<long>(kTypes.size()) - 1))].code;
        // pick draws one of five payment terms in days.
        c.tempo = static_cast<int>(rng.pick(std::vector<long>{14, 21, 30, 45, 60}));
        customers.push_back(std::move(c));
    }
    sum.customers = n_cust;

    // The four transaction tables are open together because each invoice appends to all of them in
    // turn.
    Writer piu = open_writer(opt.dir, "PIUTANG");
    Writer giro = open_writer(opt.dir, "GIRO");
    Writer hdr = open_writer(opt.dir, "TT_HDR");
    Writer dtl = open_writer(opt.dir, "TT_DTL");
    // Field numbers looked up once, used with put in the hot loop below.
    const int p_rel = piu.col("RELASI"), p_tipe = piu.col("TIPE"), p_tgl = piu.col("TANGGAL"), p_nota = piu.col("NOTA"),
              p_sales = piu.col("SALES"), p_kdcb = piu.col("KDCB"), p_tt = piu.col("TT"), p_ktr = piu.col("KTR"),
              p_deb = piu.col("DEBET"), p_kre = piu.col("KREDIT"), p_tempo = piu.col("TEMPO"), p_nomor = piu.col("NOMOR"),
              p_giro = piu.col("GIRO"), p_cek = piu.col("CECKING"), p_cid = piu.col("CODE_ID"),
              p_op = piu.col("OPERATOR"), p_form = piu.col("FORM"), p_pajak = piu.col("PAJAK"), p_urut = piu.col("URUT");
    const int g_form = giro.col("FORM"), g_nomor = giro.col("NOMOR"), g_kdcb = giro.col("KDCB"), g_tt = giro.col("TT"),
              g_rel = giro.col("RELASI"), g_acc = giro.col("ACCOUNT"), g_tgl = giro.col("TANGGAL"),
              g_ter = giro.col("TG_TERIMA"), g_ket = giro.col("KET"), g_deb = giro.col("DEBET"),
              g_kre = giro.col("KREDIT"), g_aud = giro.col("AUDIT"), g_cid = giro.col("CODE_ID"),
              g_op = giro.col("OPERATOR"), g_real = giro.col("REALISASI"), g_jur = giro.col("JURNAL"),
              g_tgj = giro.col("TG_JURNAL");
    const int h_kdcb = hdr.col("KDCB"), h_tt = hdr.col("TT"), h_tgl = hdr.col("TANGGAL"), h_cek = hdr.col("CECKING"),
              h_op = hdr.col("OPERATOR"), h_cetak = hdr.col("CETAK");
    const int d_kdcb = dtl.col("KDCB"), d_tt = dtl.col("TT"), d_cid = dtl.col("CODE_ID"), d_nota = dtl.col("NOTA"),
              d_id = dtl.col("ID"), d_ktr = dtl.col("KTR"), d_nomor = dtl.col("NOMOR"), d_giro = dtl.col("GIRO"),
              d_kre = dtl.col("KREDIT"), d_urut = dtl.col("URUT");

    // Transfer and cash numbers come from per-branch counters; each branch (and kind)
    // has its own range so that a number is never taken in twice.
    std::array<long, 3> tt_seq{}, bt_seq{}, cs_seq{};
    // Transfers of branch b count from (b+1)·1,000,000,000 and cash from half a billion above:
    // SBY's first transfer is 001000000001, its first cash 001500000001, MLG's first transfer
    // 002000000001.
    for (std::size_t b = 0; b < kBranches.size(); ++b) {
        bt_seq[b] = static_cast<long>(b + 1) * 1000000000L;
        cs_seq[b] = bt_seq[b] + 500000000L;
    }
    // Giro and return numbers are counted across all branches, not per branch.
    long giro_seq = 0, retur_seq = 0;
    // Keyed by branch code and salesman, e.g. "SBYS003", so each pair numbers its invoices from 1.
    std::map<std::string, long> invoice_seq;  // per branch and salesman
    const std::string op(kAdminNik);
    const long span = 330;  // invoices over the last eleven months or so

    struct Line {
        std::string code;
        std::string text;
        std::string nomor;
        Date due;
        Decimal amount;
    };

    // Each invoice draws its customer, so some customers may get none.
    for (long i = 0; i < n_inv; ++i) {
        Customer& c = customers[static_cast<std::size_t>(rng.range(0, n_cust - 1))];
        const Branch& br = kBranches[static_cast<std::size_t>(c.branch)];
        // Dated 0 to 330 days before today.
        const Date tgl = today.add_days(-static_cast<int>(rng.range(0, span)));
        const std::string nota = invoice_number(br.code, c.sales, ++invoice_seq[std::string(br.code) + c.sales]);
        const std::string cid = zeros(rng.range(1, static_cast<long>(kCompanies.size())), 4);
        // i = 0 gives "0000001".
        const std::string pajak = zeros(i + 1, 7).substr(0, 7);
        // About four invoices in five carry the customer's own type, the rest a drawn one.
        const std::string tipe = rng.chance(80) ? c.type : std::string(kTypes[static_cast<std::size_t>(rng.range(0, 4))].code);
        // Whole thousands from 250,000 to 25,000,000.
        const Decimal amount = money(1000 * rng.range(250, 25000));

        // The PIUT+ row: the invoice as a debit, due the customer's tempo days after its date.
        piu.row();
        piu.put(p_rel, c.code);
        piu.put(p_tipe, tipe);
        piu.put(p_tgl, tgl);
        piu.put(p_nota, nota);
        piu.put(p_sales, c.sales);
        piu.put(p_kdcb, std::string(br.code));
        piu.put(p_tt, std::string());
        piu.put(p_ktr, std::string("PENJUALAN"));
        piu.put(p_deb, amount);
        piu.put(p_kre, Decimal(0, 2));
        piu.put(p_tempo, tgl.add_days(c.tempo));
        piu.put(p_cek, tgl);
        piu.put(p_cid, cid);
        piu.put(p_op, op);
        piu.put(p_form, std::string("PIUT+"));
        piu.put(p_pajak, pajak);
        sum.debet += amount;
        c.saldo += amount;
        c.sales_total += amount;
        ++sum.invoices;

        // Payments: none, one receipt in full, or a part now and maybe the rest later.
        Decimal open = amount;
        Date last = tgl;
        // About 25% of invoices get no receipt; of the rest, 70% one and 30% two.
        const int receipts = rng.chance(25) ? 0 : (rng.chance(70) ? 1 : 2);
        for (int r = 0; r < receipts && !open.is_zero(); ++r) {
            // Each receipt falls 5 to 45 days after the previous date; one that would pass today
            // ends the payments and leaves the invoice open.
            const Date rdate = last.add_days(static_cast<int>(rng.range(5, 45)));
            if (rdate > today) break;
            last = rdate;
            Decimal pay = open;
            // The first of two receipts pays 30–70% of the open amount rounded down to the
            // thousand: open 1,234,000 at 50% gives 617,000; the second pays the rest.
            if (r == 0 && receipts == 2) pay = money(open.int_part() * rng.range(30, 70) / 100 / 1000 * 1000);
            if (pay.is_zero()) pay = open;

            std::vector<Line> lines;
            const long kind = rng.range(1, 100);
            Decimal main = pay;
            // kind ≤ 20 also lies in the giro range below (≤ 45), so only giro receipts get a
            // discount. It is 2% cut to the hundred: pay 617,000 gives 12,340, so 12,300, and the
            // giro line carries 604,700.
            if (kind <= 20 && pay > money(100000)) {  // a discount line beside the main payment
                Decimal disc = money(pay.int_part() / 50 / 100 * 100);
                if (!disc.is_zero()) {
                    lines.push_back({"DB", "DISKON 2%", "", Date(), disc});
                    main -= disc;
                }
            }
            std::string code;
            // kind splits 1..100: 1–45 giro (BS 70%, else BL), 46–70 transfer, 71–90 cash, 91–100
            // goods return.
            if (kind <= 45) code = rng.chance(70) ? "BS" : "BL";
            else if (kind <= 70) code = "BT";
            else if (kind <= 90) code = "CS";
            else code = "RB";
            Line l{code, "", "", Date(), main};
            const std::size_t b = static_cast<std::size_t>(c.branch);
            if (code == "BS" || code == "BL") {
                // A bank name and the shared running count, e.g. "BCA 0000001"; due 0–30 days
                // after the receipt.
                l.nomor = rng.pick(kBanks) + " " + zeros(++giro_seq, 7);
                l.due = rdate.add_days(static_cast<int>(rng.range(0, 30)));
                l.text = "GIRO " + l.nomor;
            } else if (code == "BT") {
                l.nomor = zeros(++bt_seq[b], 12);
                l.due = rdate;
                l.text = "TRANSFER";
            } else if (code == "CS") {
                l.nomor = zeros(++cs_seq[b], 12);
                l.due = rdate;
                l.text = "TUNAI";
            } else {
                // RB and an eight-digit count across all branches.
                l.nomor = "RB" + zeros(++retur_seq, 8);
                l.due = rdate;
                l.text = "RETUR";
            }
            // The payment line goes first, so it is URUT 1 and a discount URUT 2.
            lines.insert(lines.begin(), l);

            // Per-branch receipt counter: SBY's first receipt is "S000001"; the final counts
            // become the NOTT settings.
            const std::string tt = std::string(1, br.tt_prefix) + zeros(++tt_seq[b], 6);
            // Receipts of the last five days stay unprinted about half the time; older ones always
            // count as printed.
            const bool printed = !(rdate > today.add_days(-5) && rng.chance(50));

            hdr.row();
            hdr.put(h_kdcb, std::string(br.code));
            hdr.put(h_tt, tt);
            hdr.put(h_tgl, rdate);
            hdr.put(h_cek, rdate);
            hdr.put(h_op, op);
            hdr.put(h_cetak, printed);
            ++sum.receipts;

            int urut = 0;
            for (const Line& ln : lines) {
                ++urut;
                // Code, blank and text cut to 20 characters: "BS GIRO BCA 0000001" is 19 and kept
                // whole.
                const std::string ktr = (ln.code + " " + ln.text).substr(0, std::min<std::size_t>(20, ln.code.size() + 1 + ln.text.size()));
                dtl.row();
                dtl.put(d_kdcb, std::string(br.code));
                dtl.put(d_tt, tt);
                dtl.put(d_cid, cid);
                dtl.put(d_nota, nota);
                dtl.put(d_id, ln.code);
                dtl.put(d_ktr, ln.text);
                dtl.put(d_nomor, ln.nomor);
                dtl.put(d_giro, ln.due);
                dtl.put(d_kre, ln.amount);
                dtl.put(d_urut, right(std::to_string(urut), 3));
                ++sum.receipt_lines;

                // Discount lines have no number and so no GIRO rows.
                if (!ln.nomor.empty()) {
                    // The instrument as received (sometimes larger than what this receipt uses),
                    // then its use on the receipt.
                    const bool retur = ln.code[0] == 'R';
                    // Among the codes used only RB starts with R, so retur is true only for goods
                    // returns.
                    const std::string cls = retur ? ln.code + " RETUR" : (ln.code == "BT" ? "TRSO " : (ln.code == "CS" ? "CSHO " : "GIRO "));
                    Decimal received = ln.amount;
                    // About one instrument in ten is received 50,000–500,000 above what this
                    // receipt takes.
                    if (rng.chance(10)) received += money(1000 * rng.range(50, 500));
                    giro.row();
                    // The + row records the instrument received; the - row below records its use,
                    // with the receipt number in TT and the invoice in JURNAL.
                    giro.put(g_form, std::string(retur ? "RETR+" : "GIRO+"));
                    giro.put(g_nomor, ln.nomor);
                    giro.put(g_kdcb, std::string(br.code));
                    giro.put(g_rel, c.code);
                    giro.put(g_acc, std::string(retur ? "" : "1120.01"));
                    giro.put(g_tgl, ln.due);
                    giro.put(g_ter, rdate);
                    giro.put(g_ket, retur ? cls : cls + (ln.code == "CS" ? "KAS " + std::string(br.name) : rng.pick(kBanks)));
                    giro.put(g_deb, received);
                    giro.put(g_kre, Decimal(0, 2));
                    giro.put(g_aud, rdate);
                    giro.put(g_cid, cid);
                    giro.put(g_real, true);
                    // A giro due by today is journalled on its due date, a later one on the
                    // receipt date.
                    giro.put(g_tgj, ln.due <= today ? ln.due : rdate);
                    giro.row();
                    giro.put(g_form, std::string(retur ? "RETR-" : "GIRO-"));
                    giro.put(g_nomor, ln.nomor);
                    giro.put(g_kdcb, std::string(br.code));
                    giro.put(g_tt, tt);
                    giro.put(g_rel, c.code);
                    giro.put(g_tgl, rdate);
                    giro.put(g_ter, rdate);
                    giro.put(g_ket, ln.code);
                    giro.put(g_deb, Decimal(0, 2));
                    giro.put(g_kre, ln.amount);
                    giro.put(g_aud, rdate);
                    giro.put(g_cid, cid);
                    giro.put(g_op, op);
                    giro.put(g_real, true);
                    giro.put(g_jur, nota);
                }

                // Only printed receipts post a PIUT- credit and lower the customer's balance; the
                // receipt and GIRO rows are written either way.
                if (printed) {
                    // The printed receipt posted its lines into the ledger.
                    piu.row();
                    piu.put(p_rel, c.code);
                    piu.put(p_tipe, tipe);
                    piu.put(p_tgl, rdate);
                    piu.put(p_nota, nota);
                    piu.put(p_sales, c.sales);
                    piu.put(p_kdcb, std::string(br.code));
                    piu.put(p_tt, tt);
                    piu.put(p_ktr, ktr);
                    piu.put(p_deb, Decimal(0, 2));
                    piu.put(p_kre, ln.amount);
                    piu.put(p_tempo, ln.due);
                    piu.put(p_nomor, ln.nomor);
                    piu.put(p_giro, ln.due);
                    piu.put(p_cek, rdate);
                    piu.put(p_cid, cid);
                    piu.put(p_op, op);
                    piu.put(p_form, std::string("PIUT-"));
                    piu.put(p_pajak, pajak);
                    piu.put(p_urut, right(std::to_string(urut), 3));
                    sum.kredit += ln.amount;
                    c.saldo -= ln.amount;
                    c.paid_total += ln.amount;
                }
            }
            // After the loop, open is zero for a paid invoice, else the unpaid rest.
            open -= pay;
        }
        // Progress on stderr every 100,000 invoices unless quiet.
        if (!opt.quiet && (i + 1) % 100000 == 0) std::fprintf(stderr, "%ld invoices\n", i + 1);
    }
    // A few giros received but not used yet.
    for (long i = 0; i < std::max(3L, n_inv / 100); ++i) {
        // At least 3 such giros, otherwise one per hundred invoices: 40 invoices give 3.
        const Customer& c = customers[static_cast<std::size_t>(rng.range(0, n_cust - 1))];
        const Branch& br = kBranches[static_cast<std::size_t>(c.branch)];
        const Date rdate = today.add_days(-static_cast<int>(rng.range(0, 20)));
        giro.row();
        // Received only: no GIRO- row and no TT, so they stay free for later receipts; due 7–40
        // days after being received.
        giro.put(g_form, std::string("GIRO+"));
        giro.put(g_nomor, rng.pick(kBanks) + " " + zeros(++giro_seq, 7));
        giro.put(g_kdcb, std::string(br.code));
        giro.put(g_rel, c.code);
        giro.put(g_acc, std::string("1120.01"));
        giro.put(g_tgl, rdate.add_days(static_cast<int>(rng.range(7, 40))));
        giro.put(g_ter, rdate);
        giro.put(g_ket, "GIRO " + rng.pick(kBanks));
        giro.put(g_deb, money(1000 * rng.range(500, 20000)));
        giro.put(g_kre, Decimal(0, 2));
        giro.put(g_aud, rdate);
        giro.put(g_cid, std::string("0001"));
        giro.put(g_real, true);
        giro.put(g_tgj, rdate);
    }
    // Counts are taken before close, which writes the pending row but appends none.
    sum.ledger_rows = piu.rows();
    sum.giro_rows = giro.rows();
    piu.close();
    giro.close();
    hdr.close();
    dtl.close();
    // A writer opened and closed with no rows leaves each of these tables created with its layout
    // and empty.
    for (const char* empty : {"GIRO_PI", "GIRO_RL", "TT_TN"}) open_writer(opt.dir, empty).close();

    // The settings take the final per-branch counters, so they come only after the loop.
    write_settings(opt.dir, today, proses, tt_seq, bt_seq, cs_seq);
    write_logsetup(opt.dir, today, proses);
    write_users(opt.dir);
    // One group per ten customers, at least 3.
    write_small_masters(opt.dir, std::max(3L, n_cust / 10), customers, rng);
    // RELASI is written only now, with the totals the loop accumulated.
    write_customers(opt.dir, customers, today, rng);
    // Indexes follow the last table of table_defs; the tables written after this line are not in
    // table_defs and get no index here.
    build_indexes(opt.dir, opt.quiet);
    write_tax_tables(opt.dir);
    write_sales_tables(opt.dir);
    // The kwitansi and collection-list entries start from empty tables ...
    const std::string master = (fs::path(opt.dir) / kMasterDir).string();
    ledger::create_kwit_tables(master);
    ledger::create_tagihan_table(master);
    // So do the deduction requests, vouchers and memos.
    deductions::create_deduction_tables(master);
    books::create_table(master, deductions::membpt1_layout());
    books::create_table(master, deductions::membpt2_layout());
    write_more_tables(opt.dir);
    write_report_tables(opt.dir);
    // The Batch declared at the start is committed only here, after every table is written.
    batch.commit();
    return sum;
}

}  // namespace datagen
