// Key and condition expressions over a small in-memory record.
#include "storage/expr.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "storage/error.h"

using namespace storage;

namespace {

// resize also cuts text longer than n, so the result is always exactly n characters.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// The result of from_ymd is dereferenced unchecked, so only valid dates may be passed.
Date ymd(int y, int m, int d) { return *Date::from_ymd(y, m, d); }

// Two tables of fields: the current one (bare names and FIELD->) and "RELASI" (by alias).
// Text values are kept padded to the field width, as a table gives them.
struct Record {
    // One field as the resolver reports it: type, width and decimals for compiling, and value for
    // evaluating. reads counts how often a compiled expression fetched the value, which lets tests
    // check which operands were left unevaluated.
    struct Field {
        Type type;
        int length;
        int decimals;
        Value value;
        int reads = 0;
    };
    // Keys are stored in capitals because each lookup upper-cases the requested name.
    std::map<std::string, Field> own, relasi;
    // Each lookup is logged with alias and name exactly as passed, so a test can check the
    // spelling that reaches the resolver.
    std::vector<std::pair<std::string, std::string>> asked;  // (alias, name) as the resolver saw them

    // Upper-cases byte by byte through toupper; the cast to unsigned char keeps bytes above 127
    // valid arguments.
    static std::string up(std::string_view s) {
        std::string r(s);
        for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return r;
    }
    // Stores the value blank-padded to the field width, as a table would hand it over.
    void text(const std::string& name, int len, const std::string& v) {
        own[name] = {Type::Char, len, 0, Value::text(pad(v, len))};
    }
    void num(const std::string& name, int len, int dec, const char* v) {
        // The literal must parse, because the result of parse is dereferenced unchecked.
        own[name] = {Type::Num, len, dec, Value::num(*Decimal::parse(v))};
    }
    void date(const std::string& name, Date d) { own[name] = {Type::Date, 8, 0, Value::date(d)}; }
    void logical(const std::string& name, bool b) { own[name] = {Type::Logical, 1, 0, Value::logical(b)}; }

    // The lambda captures this, and each getter holds a pointer into a map. The Record must
    // therefore outlive every Expr compiled from it.
    Resolver resolver() {
        return [this](std::string_view alias, std::string_view name) -> std::optional<FieldBinding> {
            asked.emplace_back(std::string(alias), std::string(name));
            std::map<std::string, Field>* table = nullptr;
            // "FIELD" is compared as passed, not upper-cased. This works because the compiler
            // hands that alias over in capitals whatever the spelling, as the logged lookups in
            // FieldReferencesReachTheResolverAsWritten show. Other aliases are upper-cased before
            // matching.
            if (alias.empty() || alias == "FIELD") table = &own;
            else if (up(alias) == "RELASI") table = &relasi;
            // An unknown alias or name gives an empty result. The compiler reports that as an
            // error at the reference, for example at position 8 in "NOTA + foo->nota".
            if (!table) return std::nullopt;
            auto it = table->find(up(name));
            if (it == table->end()) return std::nullopt;
            // A pointer into a std::map node stays valid when other keys are inserted later, as
            // KTR_LIKE is in ValuesOfExpressions.
            Field* f = &it->second;
            // The getter reads the field's current value on every call. Changing own[...].value
            // after compiling therefore changes what the same Expr yields.
            return FieldBinding{f->type, f->length, f->decimals, [f] {
                                    ++f->reads;
                                    return f->value;
                                }};
        };
    }

    Expr compile(std::string_view text) { return Expr::compile(text, resolver()); }
};

// A ledger and giro row rolled into one, with the widths the tables use.
Record sample() {
    Record r;
    r.text("RELASI", 9, "A001");
    r.text("NOTA", 20, "0704/S01/000123");
    r.date("TANGGAL", ymd(2007, 4, 1));
    r.text("FORM", 5, "PIUT+");
    r.text("KDCB", 6, "B201");
    r.text("TT", 7, "TT00042");
    r.text("SALES", 4, "S01");
    r.text("TIPE", 2, "OY");
    r.text("CODE_ID", 4, "02");
    r.date("TG_TERIMA", ymd(2007, 3, 15));
    // TEMPO holds the empty date, which the date and key tests use for blank-date cases.
    r.date("TEMPO", Date());
    r.text("NOMOR", 20, "BG-778899");
    r.text("PRO_IN", 20, "PRO/01");
    r.text("KDTT", 2, "D1");
    r.text("NO_SJ", 20, "SJ/0007");
    r.text("INVOICE", 15, "INV-15");
    // In the source the escapes collapse, so the stored text begins with two backslashes.
    r.text("LOGEDPATH", 40, "\\\\server\\data");
    r.text("SETUP", 20, "CABANG01");
    r.text("NIK", 10, "1001");
    r.num("DEBET", 16, 2, "1234.50");
    r.num("KREDIT", 16, 2, "200.00");
    r.num("QTY", 5, 0, "-3");
    r.logical("LUNAS", true);
    // NAMA exists only in the aliased table, so it can be reached only as RELASI->NAMA.
    r.relasi["NAMA"] = {Type::Char, 30, 0, Value::text(pad("Toko Maju", 30))};
    return r;
}

// Text is shown with its padding, numbers through to_string, dates as dtos text and logicals as
// ".T." or ".F.".
std::string show(const Value& v) {
    switch (v.type) {
        case Type::Char: return v.s;
        case Type::Num: return v.n.to_string();
        case Type::Date: return v.d.dtos();
        case Type::Logical: return v.b ? ".T." : ".F.";
    }
    // Reached only for a type value outside the enumerators.
    return "?";
}

const char* type_letter(Type t) {
    switch (t) {
        case Type::Char: return "C";
        case Type::Num: return "N";
        case Type::Date: return "D";
        case Type::Logical: return "L";
    }
    return "?";
}

}  // namespace

// Every index key of the system's table of index files, over two rows.
TEST(Expr, IndexKeysOfTheSystemTables) {
    Record r = sample();
    // Expected keys are built from the field widths: RELASI is 9, and NOTA and NOMOR are 20 each.
    const std::string rel = pad("A001", 9), nota = pad("0704/S01/000123", 20), nomor = pad("BG-778899", 20);
    struct Case {
        const char* expr;
        std::string key;
    } cases[] = {
        {"LogedPath", pad("\\\\server\\data", 40)},
        {"Setup", pad("CABANG01", 20)},
        {"Nik", pad("1001", 10)},
        {"RELASI+NOTA+dtos(Tanggal)", rel + nota + "20070401"},
        {"RELASI+DTOS(TANGGAL)", rel + "20070401"},
        {"NOTA+FORM", nota + "PIUT+"},
        {"KDCB+TT+FORM", "B201  TT00042PIUT+"},
        {"SALES+RELASI+NOTA", "S01 " + rel + nota},
        {"Dtos(Tanggal)+NOTA", "20070401" + nota},
        {"TT", "TT00042"},
        {"KDCB+TT+NOTA+FORM", "B201  TT00042" + nota + "PIUT+"},
        {"FORM+NOMOR+KDCB+TT", "PIUT+" + nomor + "B201  TT00042"},
        {"NOMOR+FORM", nomor + "PIUT+"},
        {"KDCB+TT", "B201  TT00042"},
        {"Dtos(Tg_Terima)", "20070315"},
        {"Left(FORM,4)+NOMOR+dtos(tanggal)", "PIUT" + nomor + "20070401"},
        {"dtos(field->tanggal)", "20070401"},
        {"FORM+RELASI+dtos(tg_terima)+Nomor", "PIUT+" + rel + "20070315" + nomor},
        {"nomor", nomor},
        {"pro_in+nomor", pad("PRO/01", 20) + nomor},
        {"nomor+relasi", nomor + rel},
        {"DTOS(TANGGAL)+TT", "20070401TT00042"},
        {"KDCB+TT+NOTA+CODE_ID", "B201  TT00042" + nota + "02  "},
        {"KDCB+TT+CODE_ID+NOTA", "B201  TT0004202  " + nota},
        {"KDCB+TT+NOTA", "B201  TT00042" + nota},
        {"RELASI+NOTA", rel + nota},
        {"NOTA", nota},
        {"DTOS(TANGGAL)", "20070401"},
        {"Nomor", nomor},
        {"no_sj", pad("SJ/0007", 20)},
        {"NOMOR+FORM+CODE_ID+RELASI+NOTA", nomor + "PIUT+02  " + rel + nota},
        {"RELASI+NOMOR", rel + nomor},
        {"NOTA+KDTT", nota + "D1"},
        {"invoice", pad("INV-15", 15)},
        {"Relasi", rel},
        {"FIELD->KDCB+FIELD->NOMOR", "B201  " + nomor},
        {"field->nota+field->form", nota + "PIUT+"},
    };
    // Each key is checked four ways: its static type, its static width against the expected length
    // (KDCB+TT+FORM is 6+7+5 = 18), eval_key, and key_text of the evaluated value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        Expr e = r.compile(c.expr);
        EXPECT_EQ(e.type(), Type::Char);
        EXPECT_EQ(e.width(), static_cast<int>(c.key.size()));
        EXPECT_EQ(e.eval_key(), c.key);
        EXPECT_EQ(key_text(e.eval(), e.width(), e.decimals()), c.key);
    }

    // The same compiled key follows the current record.
    Expr k = r.compile("RELASI+NOTA+dtos(Tanggal)");
    // k was compiled before these changes and still follows them. The empty date turns into eight
    // blanks within the key.
    r.own["RELASI"].value = Value::text(pad("B7", 9));
    r.own["TANGGAL"].value = Value::date(Date());
    EXPECT_EQ(k.eval_key(), pad("B7", 9) + nota + "        ");
}

TEST(Expr, FieldReferencesReachTheResolverAsWritten) {
    Record r = sample();
    // Field names pass in any case. The arrow may carry spaces around it, as in "FIELD -> kdcb".
    EXPECT_EQ(show(r.compile("nota").eval()), pad("0704/S01/000123", 20));
    EXPECT_EQ(show(r.compile("Field->Form").eval()), "PIUT+");
    EXPECT_EQ(show(r.compile("FIELD -> kdcb").eval()), "B201  ");
    EXPECT_EQ(show(r.compile("Relasi->nama").eval()), pad("Toko Maju", 30));
    EXPECT_EQ(show(r.compile("UPPER(relasi->NAMA)").eval()), pad("TOKO MAJU", 30));
    // Bare names arrive with an empty alias, and FIELD arrives in capitals. Other aliases and all
    // names keep their original case.
    std::vector<std::pair<std::string, std::string>> want = {
        {"", "nota"}, {"FIELD", "Form"}, {"FIELD", "kdcb"}, {"Relasi", "nama"}, {"relasi", "NAMA"}};
    EXPECT_EQ(r.asked, want);
}

TEST(Expr, ValuesOfExpressions) {
    Record r = sample();
    struct Case {
        // Text rules: SUBSTR starts are 1-based, a negative start counts from the end, and lengths
        // are clamped to the text. The "-" operator moves the left side's trailing blanks to the
        // end of the result ('AB  ' - 'CD' gives "ABCD  ").
        const char* expr;
        // Number rules: STR uses the field's width, or 10 for a literal, and fills the field with
        // asterisks when the value does not fit. Sums are exact, quotients are rounded to 8
        // decimals, and a zero divisor gives 0. A date plus a fractional day count rounds the days
        // (TANGGAL + 1.9 is the next day).
        const char* type;
        // Comparison rules: text "=" compares only over the right side's length, so an empty right
        // side always matches, while "==" is exact. "<" and ">" compare bytes after padding the
        // shorter side with blanks. An empty left side of "$" is false, and .AND. binds tighter
        // than .OR.
        std::string want;
    } cases[] = {
        // cutting text
        {"LEFT(FORM,4)", "C", "PIUT"},
        {"left(form,0)", "C", ""},
        {"LEFT(FORM,-1)", "C", ""},
        {"LEFT(FORM,9)", "C", "PIUT+"},
        {"RIGHT(FORM,1)", "C", "+"},
        {"RIGHT(KDCB,3)", "C", "1  "},
        {"Right(FORM,9)", "C", "PIUT+"},
        {"SUBSTR(NOTA,6,3)", "C", "S01"},
        {"SUBSTR(FORM,5)", "C", "+"},
        {"SUBSTR(FORM,6)", "C", ""},
        {"SUBSTR(FORM,0,2)", "C", "PI"},
        {"SUBSTR(FORM,-2)", "C", "T+"},
        {"SUBSTR(FORM,-9,2)", "C", "PI"},
        {"SUBSTR(FORM,2,99)", "C", "IUT+"},
        {"SUBSTR(FORM,3,0)", "C", ""},
        {"SUBSTR(FORM,1+1,1*2)", "C", "IU"},
        {"upper('abc1é')", "C", "ABC1é"},
        {"TRIM(\"  a  \")", "C", "  a"},
        {"RTRIM(KDCB)+'|'", "C", "B201|"},
        {"ALLTRIM('  a b  ')", "C", "a b"},
        {"ALLTRIM('   ')", "C", ""},
        {"'a\"b' + \"c'd\"", "C", "a\"bc'd"},
        {"'AB  ' - 'CD'", "C", "ABCD  "},
        {"KDCB - 'X' + '|'", "C", "B201X  |"},
        // numbers to text and back
        {"STR(DEBET)", "C", "         1234.50"},
        {"STR(DEBET,10,2)", "C", "   1234.50"},
        {"STR(DEBET,6)", "C", "  1235"},
        {"STR(DEBET,3)", "C", "***"},
        {"STR(DEBET,7,2)", "C", "1234.50"},
        {"STR(DEBET,6,2)", "C", "******"},
        {"STR(12)", "C", "        12"},
        {"STR(QTY)", "C", "   -3"},
        {"STR(-2.5,4)", "C", "  -3"},
        {"STR(0.125,5,2)", "C", " 0.13"},
        {"STR(-0.001,5,2)", "C", " 0.00"},
        {"STR(1/3,10,4)", "C", "    0.3333"},
        {"STR(VAL('12.5'))", "C", "        12.5"},
        {"VAL('12.50')", "N", "12.50"},
        {"VAL('  -3.5x')", "N", "-3.5"},
        {"VAL('.5')", "N", "0.5"},
        {"VAL('abc')", "N", "0"},
        {"VAL('')", "N", "0"},
        {"VAL(SUBSTR(NOTA,1,4)) + 1", "N", "705"},
        // arithmetic: exact sums, products and quotients rounded to 8 decimals
        {"DEBET - KREDIT", "N", "1034.50"},
        {"DEBET + 0.005", "N", "1234.505"},
        {"DEBET * 0.1", "N", "123.45"},
        {"DEBET * 10 / 100", "N", "123.45"},
        {"1/3", "N", "0.33333333"},
        {"2/3", "N", "0.66666667"},
        {"-2/3", "N", "-0.66666667"},
        {"10/0", "N", "0"},
        {"DEBET/(KREDIT-200)", "N", "0"},
        {"-DEBET", "N", "-1234.50"},
        {"- -QTY", "N", "-3"},
        {"2+3*4", "N", "14"},
        {"(2+3)*4", "N", "20"},
        {"2*-3", "N", "-6"},
        {"10-4-3", "N", "3"},
        {"10-(4-3)", "N", "9"},
        {".5+.5", "N", "1.0"},
        {"99999999999 * 1000", "N", "99999999999000"},
        {"1.1 * 3", "N", "3.3"},
        {"2.675 * 1", "N", "2.675"},
        // Products and quotients are exact past the 15 digits a double holds.
        {"1234567890123.45 * 1.01", "N", "1246913569024.6845"},
        {"21.90 * 0.35", "N", "7.665"},
        {"2 / 3", "N", "0.66666667"},
        {"-2 / 3", "N", "-0.66666667"},
        {"1/3*3", "N", "0.99999999"},
        {"0.000000005 * 1", "N", "0.00000001"},
        {"-0.000000005 * 1", "N", "-0.00000001"},
        {"0.000000004 * 1", "N", "0"},
        {"DEBET * 11 / 100", "N", "135.795"},
        {"0.1+0.2 = 0.3", "L", ".T."},
        {"DEBET = 1234.5", "L", ".T."},
        {"QTY < 0", "L", ".T."},
        // dates
        {"TANGGAL + 60", "D", "20070531"},
        {"60 + TANGGAL", "D", "20070531"},
        {"TANGGAL - 1", "D", "20070331"},
        {"TANGGAL - TG_TERIMA", "N", "17"},
        {"TG_TERIMA - TANGGAL", "N", "-17"},
        {"TANGGAL + 1.9", "D", "20070402"},
        {"TEMPO + 5", "D", "        "},
        {"DTOS(TEMPO)", "C", "        "},
        {"DTOS(TANGGAL+60)", "C", "20070531"},
        {"TANGGAL > TG_TERIMA", "L", ".T."},
        {"TEMPO < TG_TERIMA", "L", ".T."},
        {"DTOS(TANGGAL) >= '20070401'", "L", ".T."},
        // text "=" compares over the right side; "==" is exact
        {"FORM = 'PIUT'", "L", ".T."},
        {"FORM = 'PIUT+'", "L", ".T."},
        {"FORM = ''", "L", ".T."},
        {"FORM = 'PIUT+X'", "L", ".F."},
        {"'PIU' = FORM", "L", ".F."},
        {"FORM == 'PIUT'", "L", ".F."},
        {"FORM == 'PIUT+'", "L", ".T."},
        {"KDCB == 'B201'", "L", ".F."},
        {"TRIM(KDCB) == 'B201'", "L", ".T."},
        {"TRIM(KDCB) = 'B201  '", "L", ".T."},
        {"'' == ''", "L", ".T."},
        {"FORM != 'PIUT'", "L", ".F."},
        {"FORM <> 'GIRO'", "L", ".T."},
        {"FORM # 'GIRO'", "L", ".T."},
        {"FORM != ''", "L", ".F."},
        // text order: bytes, blanks padding the shorter side
        {"'AB' < 'ABC'", "L", ".T."},
        {"'AB ' < 'AB'", "L", ".F."},
        {"'AB' > 'AB '", "L", ".F."},
        {"'B123' > 'B'", "L", ".T."},
        {"'B123' <= 'B'", "L", ".T."},
        {"'B' >= 'B123'", "L", ".F."},
        {"'A' >= 'B'", "L", ".F."},
        {"'\x82' > 'z'", "L", ".T."},
        {"RELASI >= 'A' .AND. RELASI <= 'A0'", "L", ".T."},
        // contained in
        {"'UT' $ FORM", "L", ".T."},
        {"'XX' $ FORM", "L", ".F."},
        {"'' $ FORM", "L", ".F."},
        {"TRIM(KDCB) $ 'B101,B201'", "L", ".T."},
        {"SUBSTR(KTR_LIKE,1,1) $ 'BCR'", "L", ".T."},
        // logic: .NOT. below relations, .AND. above .OR.
        {".T. .OR. .F. .AND. .F.", "L", ".T."},
        {"(.T. .OR. .F.) .AND. .F.", "L", ".F."},
        {".NOT. .F. .AND. .F.", "L", ".F."},
        {"!.T. .OR. .T.", "L", ".T."},
        {"! FORM = 'GIRO'", "L", ".T."},
        {".not. LUNAS .or. DEBET > 1000", "L", ".T."},
        {"!(DEBET > 1000)", "L", ".F."},
        {".Y. .and. !.n.", "L", ".T."},
        {".T. == .T.", "L", ".T."},
        {"LUNAS != .F.", "L", ".T."},
        {"FORM=\"PIUT+\" .AND. DTOS(TANGGAL)>=\"20070401\" .AND. CODE_ID = '02'", "L", ".T."},
        {"FORM='PIUT+'.AND.SALES='S0'.OR.FORM='GIRO'", "L", ".T."},
        // IIF
        {"IIF(LUNAS, 'Y', 'N')", "C", "Y"},
        {"iif(DEBET > 5000, DEBET, 0)", "N", "0"},
        {"IIF(TEMPO < TANGGAL, TANGGAL, TEMPO)", "D", "20070401"},
        {"IIF(.T., 1, IIF(.F., 1, 'a') + 1)", "N", "1"},
    };
    // KTR_LIKE is added before the loop because names are bound when an expression is compiled.
    r.text("KTR_LIKE", 20, "B1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        Expr e = r.compile(c.expr);
        Value v = e.eval();
        // Both the evaluated value's type and the static type must match the expected letter.
        EXPECT_STREQ(type_letter(v.type), c.type);
        EXPECT_EQ(type_letter(e.type()), std::string(c.type));
        EXPECT_EQ(show(v), c.want);
    }
}

// .F. .AND. skips its right side, true .OR. skips its right side, and IIF evaluates only the
// branch it picks. The read counters prove it: NOTA is never fetched, and FORM is fetched once.
TEST(Expr, AndOrAndIifReadOnlyWhatTheyNeed) {
    Record r = sample();
    EXPECT_FALSE(r.compile(".F. .AND. NOTA = 'x'").eval_bool());
    EXPECT_TRUE(r.compile("LUNAS .OR. NOTA = 'x'").eval_bool());
    EXPECT_EQ(r.compile("IIF(LUNAS, FORM, NOTA)").eval_text(), "PIUT+");
    EXPECT_EQ(r.own["NOTA"].reads, 0);
    EXPECT_EQ(r.own["FORM"].reads, 1);
}

TEST(Expr, StaticTypeWidthAndDecimals) {
    Record r = sample();
    struct Case {
        const char* expr;
        const char* type;
        // Static text widths: a concatenation adds its parts' widths (LEFT(FORM,4)+NOMOR is 4+20),
        // and LEFT is clamped to the field width (5). SUBSTR(NOTA,18) has 20-17 = 3 characters. A
        // start that is not a constant leaves the given length, TRIM keeps the full width, and IIF
        // takes the wider branch.
        int width;
        // Numeric operators take the larger width and decimals of their operands, so QTY+DEBET is
        // 16 wide with 2 decimals. STR results have no decimals.
        int decimals;
    } cases[] = {
        {"DEBET", "N", 16, 2},
        {"QTY", "N", 5, 0},
        {"DEBET+KREDIT", "N", 16, 2},
        {"QTY+DEBET", "N", 16, 2},
        {"-DEBET", "N", 16, 2},
        {"TANGGAL", "D", 8, 0},
        {"TANGGAL+30", "D", 8, 0},
        {"LUNAS", "L", 1, 0},
        {"FORM='X' .AND. LUNAS", "L", 1, 0},
        {"LEFT(FORM,4)+NOMOR", "C", 24, 0},
        {"LEFT(FORM,10)", "C", 5, 0},
        {"RIGHT(NOTA,4)", "C", 4, 0},
        {"SUBSTR(NOTA,3,5)", "C", 5, 0},
        {"SUBSTR(NOTA,18)", "C", 3, 0},
        {"SUBSTR(NOTA,18,10)", "C", 3, 0},
        {"SUBSTR(NOTA,-4)", "C", 4, 0},
        {"SUBSTR(NOTA,QTY+5,2)", "C", 2, 0},
        {"STR(DEBET)", "C", 16, 0},
        {"STR(DEBET,10,2)", "C", 10, 0},
        {"STR(QTY)+NOTA", "C", 25, 0},
        {"STR(12)", "C", 10, 0},
        {"UPPER(NOTA)", "C", 20, 0},
        {"TRIM(RELASI)+NOTA", "C", 29, 0},
        {"ALLTRIM(RELASI)", "C", 9, 0},
        {"DTOS(TANGGAL)+TT", "C", 15, 0},
        {"KDCB-TT", "C", 13, 0},
        {"IIF(LUNAS, FORM, NOTA)", "C", 20, 0},
        {"'abc'", "C", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        Expr e = r.compile(c.expr);
        EXPECT_EQ(type_letter(e.type()), std::string(c.type));
        EXPECT_EQ(e.width(), c.width);
        EXPECT_EQ(e.decimals(), c.decimals);
        // text() returns the expression exactly as it was given.
        EXPECT_EQ(e.text(), c.expr);
    }
    // A key of a trimmed field is padded to the width.
    EXPECT_EQ(r.compile("TRIM(RELASI)+'|'").eval_key(), pad("A001|", 10));
}

// key_text cuts or pads text to the width. Dates become dtos text or eight blanks, and logicals
// become T or F. Numbers are right-aligned with the given decimals, or filled with asterisks when
// too wide.
TEST(Expr, KeyTextOfEachType) {
    EXPECT_EQ(key_text(Value::text("ABCDEF"), 3, 0), "ABC");
    EXPECT_EQ(key_text(Value::text("AB"), 4, 0), "AB  ");
    EXPECT_EQ(key_text(Value::date(ymd(1999, 12, 31)), 8, 0), "19991231");
    EXPECT_EQ(key_text(Value::date(Date()), 8, 0), "        ");
    EXPECT_EQ(key_text(Value::logical(true), 1, 0), "T");
    EXPECT_EQ(key_text(Value::logical(false), 1, 0), "F");
    // Decimal(12345, 1) is 1234.5, widened to two decimals within a width of 10.
    EXPECT_EQ(key_text(Value::num(Decimal(12345, 1)), 10, 2), "   1234.50");
    EXPECT_EQ(key_text(Value::num(Decimal(-5, 0)), 5, 0), "   -5");
    EXPECT_EQ(key_text(Value::num(Decimal(123456, 0)), 5, 0), "*****");

    Record r = sample();
    EXPECT_EQ(r.compile("DEBET").eval_key(), "         1234.50");
    EXPECT_EQ(r.compile("QTY").eval_key(), "   -3");
    EXPECT_EQ(r.compile("TANGGAL").eval_key(), "20070401");
    EXPECT_EQ(r.compile("TEMPO").eval_key(), "        ");
    EXPECT_EQ(r.compile("LUNAS").eval_key(), "T");
}

// Positions are 1-based. Incomplete input is placed one past the end ("RELASI+NOTA+" has 12
// characters, so 13). A type clash is placed at the operator, and a bad function call at the
// function name.
TEST(Expr, MalformedExpressionsNameTheTextAndPosition) {
    Record r = sample();
    struct Case {
        const char* expr;
        int pos;
    } cases[] = {
        {"RELASI+NOTA+", 13},
        {"NOTA + TANGGAL", 6},
        {"TANGGAL + TANGGAL", 9},
        {"TANGGAL - NOTA", 9},
        {"NOTA + XYZ", 8},
        {"NOTA + foo->nota", 8},
        {"FIELD->", 8},
        {"FIELD->'x'", 8},
        {"FOO(NOTA)", 1},
        {"NOTA + EMPTY(NOTA)", 8},
        {"LEFT(NOTA)", 1},
        {"SUBSTR(NOTA,1,2,3)", 1},
        {"STR()", 1},
        {"IIF(LUNAS, 1)", 1},
        {"LEFT(NOTA, 'a')", 12},
        {"DTOS(NOTA)", 6},
        {"STR(NOTA)", 5},
        {"VAL(DEBET)", 5},
        {"UPPER(TANGGAL)", 7},
        {"IIF(NOTA, 1, 2)", 5},
        {"LEFT(NOTA,,2)", 11},
        {"(NOTA", 6},
        {"NOTA)", 5},
        {"NOTA NOTA", 6},
        {"LEFT(NOTA,2", 12},
        {"'abc", 1},
        {"NOTA = \"abc", 8},
        {"NOTA = 'x' .AND.", 17},
        {"NOTA .XOR. FORM", 6},
        {"NOTA = .T", 8},
        {"NOTA @ FORM", 6},
        {"", 1},
        {"   ", 4},
        {"DEBET * NOTA", 7},
        {"NOTA / 2", 6},
        {"NOTA > 5", 6},
        {"NOTA $ 5", 6},
        {"TANGGAL = '20070401'", 9},
        {"FORM .AND. .T.", 6},
        {".T. .OR. DEBET", 5},
        {".NOT. FORM", 1},
        {"!NOTA", 1},
        {"-NOTA", 1},
        {"123456789012345678901234567890123456789", 1},
        {"()", 2},
        {"+", 2},
    };
    // Each expression must fail to compile with an Expression error. Its message must start with
    // the fixed prefix, the quoted text and the position.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        try {
            r.compile(c.expr);
            ADD_FAILURE() << "compiled";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Expression);
            std::string msg = e.what();
            EXPECT_EQ(msg.rfind("Ekspresi salah: \"" + std::string(c.expr) + "\" pada posisi " +
                                    std::to_string(c.pos) + ": ",
                                0),
                      0u)
                << msg;
        }
    }
}

TEST(Expr, RunTimeTypeErrorsNameTheExpression) {
    Record r = sample();
    // Branches of different types compile; the clash shows only when the text branch is evaluated.
    Expr mixed = r.compile("IIF(LUNAS, 1, 'a') + 1");
    EXPECT_EQ(show(mixed.eval()), "2");
    // With LUNAS false, 'a' + 1 is evaluated, and the error quotes the whole expression.
    r.own["LUNAS"].value = Value::logical(false);
    try {
        mixed.eval();
        ADD_FAILURE() << "evaluated";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Expression);
        EXPECT_NE(std::string(e.what()).find("\"IIF(LUNAS, 1, 'a') + 1\""), std::string::npos) << e.what();
    }
    // A product past 38 digits fails at evaluation, not at compile time.
    EXPECT_THROW(r.compile("99999999999999999999 * 1000000000000000000000").eval(), Error);
    // Asking for a logical from a text expression, or for text from a logical one, throws, as does
    // evaluating a default Expr.
    EXPECT_THROW(r.compile("NOTA").eval_bool(), Error);
    EXPECT_THROW(r.compile("NOTA = 'x'").eval_text(), Error);
    EXPECT_THROW(Expr().eval(), Error);
}

// Nesting 300 deep, by parentheses or by "!", is refused, while 40 levels still evaluate.
TEST(Expr, DamagedInputStaysWithinBounds) {
    Record r = sample();
    // Nesting from a damaged index header is refused instead of exhausting the stack.
    std::string deep = std::string(300, '(') + "1" + std::string(300, ')');
    EXPECT_THROW(r.compile(deep), Error);
    EXPECT_THROW(r.compile(std::string(300, '!') + ".T."), Error);
    std::string fine = std::string(40, '(') + "1" + std::string(40, ')');
    EXPECT_EQ(show(r.compile(fine).eval()), "1");
    // Absurd day counts and widths are clamped rather than overflowing.
    EXPECT_EQ(r.compile("TANGGAL + 99999999999 > TANGGAL").eval_bool(), true);
    EXPECT_EQ(r.compile("TANGGAL - 99999999999 < TANGGAL").eval_bool(), true);
    // STR widths are clamped to 255, both statically and at run time when the width is computed.
    EXPECT_EQ(r.compile("STR(1, 99999999)").width(), 255);
    EXPECT_EQ(r.compile("STR(1, QTY + 99999999)").eval_text().size(), 255u);
}

TEST(Expr, MoneyBeyondSixtyFourBitsStaysExact) {
    // A bare Record holds only the fields set below, with values past the 64-bit range.
    Record r;
    r.num("DEBET", 16, 2, "100000000000.00");
    r.num("BESAR", 16, 2, "9999999999999.99");
    r.num("N20", 20, 0, "99999999999999999999");
    struct Case {
        const char* expr;
        const char* want;
    } cases[] = {
        {"DEBET > 1/3", ".T."},
        {"DEBET < 1/3", ".F."},
        {"-DEBET < 1/3", ".T."},
        {"DEBET - 0.00000001", "99999999999.99999999"},
        {"STR(BESAR, 20, 6)", "9999999999999.990000"},
        {"STR(BESAR, 30, 15)", " 9999999999999.990000000000000"},
        {"STR(N20, 20)", "99999999999999999999"},
        {"STR(N20 + N20, 21)", "199999999999999999998"},
        {"N20 - 1 < N20", ".T."},
        {"VAL('99999999999999999999') = N20", ".T."},
        {"BESAR * 1000000", "9999999999999990000"},
        {"BESAR * 1000000 / 1000000 = BESAR", ".T."},
    };
    // 1/3 rounds to 0.33333333, so DEBET compares against that. N20 + N20 needs 21 digits and
    // still prints in full.
    for (const auto& c : cases) EXPECT_EQ(show(r.compile(c.expr).eval()), c.want) << c.expr;
    // A key of the widest field keeps every digit.
    EXPECT_EQ(r.compile("N20").eval_key(), "99999999999999999999");
}

// The 38-digit field holds the largest value a Decimal takes, so each of these computations
// overflows at evaluation. The error carries the Expression kind and points at an operator within
// the expression.
TEST(Expr, ANumberNoMantissaHoldsIsAnErrorNamingTheExpression) {
    Record r;
    r.num("TOP", 38, 0, "99999999999999999999999999999999999999");
    const struct {
        const char* expr;
        int pos;
    } cases[] = {
        {"TOP + 1", 5},
        {"1 - TOP - 2", 3},
        {"TOP + 0.5 > 0", 5},
        {"TOP * TOP", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        Expr e = r.compile(c.expr);
        try {
            e.eval();
            ADD_FAILURE() << "evaluated";
        } catch (const Error& err) {
            EXPECT_EQ(err.kind(), ErrorKind::Expression);
            const std::string prefix = "Ekspresi salah: \"" + std::string(c.expr) + "\" pada posisi " + std::to_string(c.pos) + ": ";
            EXPECT_EQ(std::string(err.what()).rfind(prefix, 0), 0u) << err.what();
        }
    }
    // Comparisons never need to overflow.
    EXPECT_EQ(show(r.compile("TOP > 0.5").eval()), ".T.");
    EXPECT_EQ(show(r.compile("-TOP < 0.00000001").eval()), ".T.");
}

TEST(Expr, LongChainsOfEveryKindAreRefusedNotRecursedInto) {
    Record r = sample();
    // Builds 'first' followed by n-1 copies of op+item, giving n operands in all.
    auto chain = [](const std::string& first, const std::string& op, const std::string& item, int n) {
        std::string s = first;
        for (int i = 1; i < n; ++i) s += op + item;
        return s;
    };
    std::string alternating = "1";
    // Alternates "+1" and "-1" so that the chain mixes two operators of the same level.
    for (int i = 1; i < 30000; ++i) alternating += (i % 2 ? "+1" : "-1");
    std::string text_alternating = "'a'";
    for (int i = 1; i < 30000; ++i) text_alternating += (i % 2 ? "+'b'" : "-'c'");
    const std::string deep[] = {
        chain("1", "*", "1", 30000),
        chain("1", "/", "1", 30000),
        chain(".T.", "=", ".T.", 30000),
        chain("1", "<", "1", 30000),
        alternating,
        text_alternating,
        chain("1", "*", "-1", 30000),
        std::string(30000, '-') + "1",
        chain("(1", "+", "(1", 120) + std::string(120, ')'),
    };
    // Each 30000-long chain, and nesting 120 deep, must be refused with an Expression error. Only
    // the first 10 characters of the quoted text are checked in the message.
    for (const std::string& text : deep) {
        SCOPED_TRACE(text.substr(0, 40));
        try {
            r.compile(text).eval();
            ADD_FAILURE() << "compiled";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Expression);
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("Ekspresi salah: \"" + text.substr(0, 10), 0), 0u) << msg.substr(0, 80);
            EXPECT_NE(msg.find("\" pada posisi "), std::string::npos);
        }
    }
    // Long flat sums and conditions, as filters are built, stay fine.
    EXPECT_EQ(show(r.compile(chain("1", "+", "1", 5000)).eval()), "5000");
    EXPECT_EQ(show(r.compile(chain(".T.", " .AND. ", ".T.", 5000)).eval()), ".T.");
    EXPECT_EQ(show(r.compile(chain("1", "*", "1", 200)).eval()), "1");
    // The first 401 characters are "1" followed by 100 "+1" and 100 "-1", so the result is 1.
    EXPECT_EQ(show(r.compile(alternating.substr(0, 2 * 200 + 1)).eval()), "1");
}
