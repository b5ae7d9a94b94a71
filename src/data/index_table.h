#pragma once
// The table of tables: every table the "Index" screen rebuilds, whether it is selected
// at first, and its index files (file name, key expression) in the order they are
// attached. Plain data with no dependencies, so that the storage tests and the data
// generator read the same keys as the program.
#include <array>
#include <span>
#include <string_view>

namespace data::index_table {

struct Key {
    std::string_view file;  // "PIUTANG1" (".NTX" is added)
    std::string_view expr;  // "RELASI+NOTA+dtos(Tanggal)"
};

struct Table {
    std::string_view name;  // "PIUTANG" (".DBF" is added)
    bool selected;
    std::span<const Key> keys;
};

inline constexpr Key kLogsetup[] = {{"LOGSETUP", "LogedPath"}};
inline constexpr Key kSetup[] = {{"SETUP", "Setup"}};
inline constexpr Key kTransak[] = {{"TRANSAK", "Nik"}};
inline constexpr Key kPiutang[] = {{"PIUTANG1", "RELASI+NOTA+dtos(Tanggal)"},
                                   {"PIUTANG2", "RELASI+DTOS(TANGGAL)"},
                                   {"PIUTANG3", "NOTA+FORM"},
                                   {"PIUTANG4", "KDCB+TT+FORM"},
                                   {"PIUTANG5", "SALES+RELASI+NOTA"},
                                   {"PIUTANG6", "Dtos(Tanggal)+NOTA"},
                                   {"PIUTANG7", "TT"},
                                   {"PIUTANG8", "KDCB+TT+NOTA+FORM"}};
inline constexpr Key kGiro[] = {{"Giro1", "FORM+NOMOR+KDCB+TT"},
                                {"Giro2", "NOMOR+FORM"},
                                {"Giro3", "KDCB+TT"},
                                {"Giro4", "Dtos(Tg_Terima)"},
                                {"Giro5", "Left(FORM,4)+NOMOR+dtos(tanggal)"},
                                {"Giro6", "dtos(field->tanggal)"},
                                {"Giro7", "FORM+RELASI+dtos(tg_terima)+Nomor"}};
inline constexpr Key kGiroPi[] = {{"giro_pi1", "nomor"}, {"giro_pi2", "pro_in+nomor"}};
inline constexpr Key kGiroRl[] = {{"giro_rl1", "nomor"}, {"giro_rl2", "nomor+relasi"}};
inline constexpr Key kTtHdr[] = {{"TT_HDR1", "KDCB+TT"}, {"TT_HDR2", "DTOS(TANGGAL)+TT"}};
inline constexpr Key kTtDtl[] = {
    {"TT_DTL1", "KDCB+TT"}, {"TT_DTL2", "KDCB+TT+NOTA+CODE_ID"}, {"TT_DTL3", "KDCB+TT+CODE_ID+NOTA"}};
inline constexpr Key kTtTn[] = {
    {"TT_TN1", "KDCB+TT+NOTA"}, {"TT_TN2", "RELASI+NOTA"}, {"TT_TN3", "NOTA"}, {"TT_TN4", "DTOS(TANGGAL)"}};
inline constexpr Key kKwit1[] = {{"KWIT_1", "Nomor"}};
inline constexpr Key kKwit2[] = {{"KWIT_2", "Nomor"}};
inline constexpr Key kFreech1[] = {{"FREECH11", "Nomor"}, {"FREECH12", "dtos(tanggal)"}};
inline constexpr Key kFreech2[] = {{"FREECH21", "Nomor"}, {"FREECH22", "no_sj"}};
inline constexpr Key kTagihan[] = {
    {"TAGIHAN1", "NOMOR+FORM+CODE_ID+RELASI+NOTA"}, {"TAGIHAN2", "NOTA"}, {"TAGIHAN3", "NOMOR"}};
inline constexpr Key kTitipan[] = {
    {"TITIPAN1", "RELASI+NOMOR"}, {"TITIPAN2", "NOMOR"}, {"TITIPAN3", "RELASI+DTOS(TANGGAL)"}};
inline constexpr Key kPottBpt[] = {{"POTT_BPT1", "NOMOR"}, {"POTT_BPT2", "NOTA+KDTT"}, {"POTT_BPT3", "DTOS(TANGGAL)"}};
inline constexpr Key kPottHdr[] = {{"POTT_HDR1", "NOMOR"}, {"POTT_HDR2", "DTOS(TANGGAL)"}};
inline constexpr Key kPottDtl[] = {{"POTT_DTL1", "NOMOR"}, {"POTT_DTL2", "NOTA+KDTT"}};
inline constexpr Key kCrDoc1[] = {{"CR_DOC11", "invoice"}, {"CR_DOC12", "Relasi"}, {"CR_DOC13", "dtos(tanggal)"}};
inline constexpr Key kCrDoc2[] = {{"CR_DOC21", "invoice"}};
inline constexpr Key kCrDoc4[] = {{"CR_DOC41", "no_sj"}, {"CR_DOC42", "dtos(tanggal)"}, {"CR_DOC43", "relasi"}};

inline constexpr Table kTables[] = {
    {"LOGSETUP", false, kLogsetup}, {"SETUP", false, kSetup},      {"TRANSAK", false, kTransak},
    {"PIUTANG", true, kPiutang},    {"GIRO", true, kGiro},         {"GIRO_PI", true, kGiroPi},
    {"GIRO_RL", true, kGiroRl},     {"TT_HDR", true, kTtHdr},      {"TT_DTL", true, kTtDtl},
    {"TT_TN", true, kTtTn},         {"KWIT_1", true, kKwit1},      {"KWIT_2", true, kKwit2},
    {"FREECH1", true, kFreech1},    {"FREECH2", true, kFreech2},   {"TAGIHAN", true, kTagihan},
    {"TITIPAN", true, kTitipan},    {"POTT_BPT", true, kPottBpt},  {"POTT_HDR", true, kPottHdr},
    {"POTT_DTL", true, kPottDtl},   {"CR_DOC1", true, kCrDoc1},    {"CR_DOC2", true, kCrDoc2},
    {"CR_DOC4", true, kCrDoc4},
};

// The index files of a table by name (as in kTables, exact case); empty when the
// table is not in the table of tables.
constexpr std::span<const Key> keys_of(std::string_view table) {
    for (const Table& t : kTables)
        if (t.name == table) return t.keys;
    return {};
}

namespace detail {
constexpr char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
    return true;
}
}  // namespace detail

// The key expression of an index file by its name ("PIUTANG3", any case, no
// extension); empty when no table of the table of tables has it.
constexpr std::string_view key_of_file(std::string_view file) {
    for (const Table& t : kTables)
        for (const Key& k : t.keys)
            if (detail::same_name(k.file, file)) return k.expr;
    return {};
}

}  // namespace data::index_table
