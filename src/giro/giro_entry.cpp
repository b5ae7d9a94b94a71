/*
 * Runs the entry form for giros, cash and transfers. GIROB connects to the bank database, opens
 * every table and frees bank lines left claimed by an interrupted save. It then offers to empty
 * the exchange tables and runs one Entry. Entry keeps the instrument being typed in its members,
 * and its validators fill other form fields as lookups succeed. Its amount comes from a picked
 * bank-statement line, which kunci_index_ carries to save. save claims and commits that line's
 * mark first, then writes the register rows and splits in one transaction, and releases the mark
 * when the write fails.
 */
#include "giro/giro_entry.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "books/areas.h"
#include "books/exchange_files.h"
#include "giro/bank_pairs.h"
#include "giro/bank_statements.h"
#include "giro/register_entry.h"
#include "shell/entry_screen.h"
#include "books/giro_register.h"
#include "screen/alert.h"
#include "screen/box.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "shell/lookups.h"
#include "data/counters.h"
#include "data/document_lock.h"
#include "shell/messages.h"
#include "data/pairing_save.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/journal.h"

namespace giro {

using namespace books;

// A function-local static, so the hook exists at first use whatever the order of static
// initialisation; it starts empty.
std::function<void(SaveStep)>& save_step_hook() {
    static std::function<void(SaveStep)> hook;
    return hook;
}

// Passing an empty function turns the steps off again.
void set_save_step_hook(std::function<void(SaveStep)> hook) { save_step_hook() = std::move(hook); }

namespace {
// Calls the hook only when one is set, so a normal run pays nothing for the test points.
void step(SaveStep s) {
    if (save_step_hook()) save_step_hook()(s);
}
}  // namespace

std::vector<storage::FieldDef> perush_fields() {
    return {{"CODE_ID", 'C', 4, 0}, {"NAMA", 'C', 40, 0}};
}
std::vector<storage::FieldDef> mastacc_fields() {
    return {{"ACCOUNT", 'C', 10, 0}, {"DESCRIP", 'C', 40, 0}, {"JENIS", 'C', 1, 0}, {"PULLDOWN", 'L', 1, 0}};
}
std::vector<storage::FieldDef> pro_in1_fields() {
    return {{"NOMOR", 'C', 20, 0}, {"RELASI", 'C', 9, 0}, {"NILAI_PI", 'N', 16, 2}};
}

namespace {

// The alert takes ";" as a line break: a server text keeps its own.
std::string alert_safe(std::string s) {
    // For example a server text "a;b" is shown as "a,b" on one alert line instead of two.
    std::replace(s.begin(), s.end(), ';', ',');
    return s;
}

using data::pad;
using data::trim;
using storage::Date;
using storage::Decimal;
using storage::Value;

constexpr const char* kGridColour = "W+/bg,Gr+/r";
// Setup key whose value names the directory of the KirimGr and KrGr_rl exchange tables.
constexpr const char* kGiroDirKey = "_DIRBG_CBL";
// Used only when the setup has no such key; a key that is present is trimmed and used as it
// stands.
constexpr const char* kGiroDirDefault = "d:\\data\\piutang";

// Counts months from year zero, so comparing two results compares calendar months and ignores the
// day. For example March 2024 gives 2024*12+3 = 24291. An empty date gives 0, which is below any
// real month.
int year_month(Date d) { return d.empty() ? 0 : d.year() * 12 + d.month(); }
// Substring test, used on the user's rights string MKODEP for tokens such as "\SUPER" and "\EDP".
bool holds(std::string_view codes, std::string_view token) { return codes.find(token) != std::string_view::npos; }

struct KindInfo {
    std::string title;
    std::string prompt;
    std::string ket;      // default text
    std::string picture;  // of the text
    // True for kinds whose number is proposed from a branch counter, and whose counter save raises
    // afterwards (CS and BT).
    bool numbered = false;
};

// The default text is the four-letter class padded to 20, and its picture begins with that class.
// Any kind other than BG, CS or BT gets a blank text, the picture "@!" and no numbering.
KindInfo kind_info(std::string_view kind) {
    auto make = [](const char* title, const char* prompt, const char* cls, bool numbered) {
        return KindInfo{title, prompt, pad(cls, 20), std::string(cls) + " !!!!!!!!!!!!!!!", numbered};
    };
    if (kind == "BG") return make("PENDATAAN PENERIMAAN GIRO", "NOMOR & BANK :", "GIRO", false);
    if (kind == "CS") return make("PENDATAAN PENERIMAAN UANG CASH", "NOMOR CASH :", "CSHO", true);
    if (kind == "BT") return make("PENDATAAN PENERIMAAN TRANSFER", "NOMOR TRANSFER :", "TRSO", true);
    return KindInfo{"PENDATAAN PENERIMAAN GIRO & CASH", "NOMOR :", std::string(20, ' '), "@!", false};
}

// ---- split lists ----------------------------------------------------------------------

struct PiRow {
    // Blank texts are padded to the register field widths, so a new row compares and writes like a
    // stored one.
    std::string pro = std::string(20, ' ');
    std::string relasi = std::string(9, ' ');
    std::string nama = std::string(40, ' ');
    Decimal nilai{0, 2};
};
struct RlRow {
    std::string relasi = std::string(9, ' ');
    std::string nama = std::string(30, ' ');
    Decimal nilai{0, 2};
};

// A split list in a grid: rows appended at the end and removed while more than one
// is left.
template <class Row>
class ListData : public screen::GridData {
public:
    // Holds a reference to the entry's own vector, so grid edits change pi_ or rl_ directly; the
    // vector must outlive the grid.
    explicit ListData(std::vector<Row>& rows) : rows_(rows) {}
    int rows() const override { return static_cast<int>(rows_.size()); }
    // Appending a blank row never fails.
    bool append_row() override {
        rows_.emplace_back();
        return true;
    }
    // The last row is never removed, which keeps an entry row in the grid and keeps row 0 valid
    // for g.go(0, 1).
    bool remove_row(int row) override {
        if (rows_.size() <= 1) return false;
        rows_.erase(rows_.begin() + row);
        return true;
    }

protected:
    std::vector<Row>& rows_;
};

class PiData : public ListData<PiRow> {
public:
    using ListData::ListData;
    Value get(int row, int col) const override {
        const PiRow& r = rows_[static_cast<std::size_t>(row)];
        switch (col) {
        // Column 0 is the 1-based row number, computed rather than stored.
        case 0: return Value::num(Decimal::from_int(row + 1));
        case 1: return Value::text(r.pro);
        case 2: return Value::text(r.relasi);
        case 3: return Value::text(r.nama);
        default: return Value::num(r.nilai);
        }
    }
    void put(int row, int col, const Value& v) override {
        // Only the proforma number is written back; relasi, nama and nilai are filled by the cell
        // validator from pro_in1.
        if (col == 1) rows_[static_cast<std::size_t>(row)].pro = pad(v.s, 20);
    }
};

class RlData : public ListData<RlRow> {
public:
    using ListData::ListData;
    Value get(int row, int col) const override {
        const RlRow& r = rows_[static_cast<std::size_t>(row)];
        switch (col) {
        case 0: return Value::num(Decimal::from_int(row + 1));
        case 1: return Value::text(r.relasi);
        case 2: return Value::text(r.nama);
        default: return Value::num(r.nilai);
        }
    }
    void put(int row, int col, const Value& v) override {
        RlRow& r = rows_[static_cast<std::size_t>(row)];
        if (col == 1) r.relasi = pad(v.s, 9);
        // The name column is not written here; the relasi validator fills it from the Relasi
        // table.
        if (col == 3) r.nilai = v.n.rescaled(2);
    }
};

// ---- the entry ------------------------------------------------------------------------

enum Fld { F_BRANCH, F_NOMOR, F_RELASI, F_ACCOUNT, F_RECEIVED, F_DUE, F_COMPANY, F_KET, F_AMOUNT, F_TARGET };

// The tables the entry works on, open for its whole run.
struct Tables {
    storage::WorkArea& setup;
    storage::WorkArea& perush;
    storage::WorkArea& relasi;
    storage::WorkArea& giro;
    storage::WorkArea& giro_pi;
    storage::WorkArea& giro_rl;
    storage::WorkArea& account;
    storage::WorkArea& pro_in1;
    // Links a claimed bank line to an instrument number until the register rows are saved, so that
    // an interrupted save can be undone at the next start.
    storage::WorkArea& pairs;
    // Exchange table in the shared directory that receives the GIRO-L row when an instrument is
    // handed to another branch.
    storage::WorkArea& kirim_gr;
    storage::WorkArea& krgr_rl;
};

// The base class is given the giro and Relasi areas and calls the overrides below; nomor_, amount_
// and giro_ are its members.
class Entry : public RegisterEntry {
public:
    Entry(std::string_view kind, BankDb& db, const Tables& t)
        : RegisterEntry(t.giro, t.relasi), kind_(kind), info_(kind_info(kind)), db_(db), t_(t) {
        reset();
    }

private:
    // One instrument being entered.
    std::string branch_, relasi_, account_, company_, ket_, target_;
    Date received_, due_;
    std::string default_account_;
    // Set for an instrument that has been used, passed on, or received before the processing
    // month; it blocks the split grids unless the user has "\EDP".
    bool locked_ = false;
    bool existed_ = false;            // a "GIRO+" row of the number was found by the check
    // True while the amount field holds DEBET loaded from an existing row, so that moving to a new
    // number clears it.
    bool amount_from_register_ = false;
    std::string proposed_;            // the number proposed for the branch
    // Zero means no bank line is linked and save claims nothing; any other value is the line key
    // save claims.
    std::int64_t kunci_index_ = 0;    // the picked bank line
    // The picked line's "pakai" flag; save passes true to the claim when it is "Y".
    std::string kunci_pakai_;
    std::vector<PiRow> pi_;
    std::vector<RlRow> rl_;

    std::string kind_;
    KindInfo info_;
    // References to objects owned by GIROB, which keeps them alive for the whole of e.run().
    BankDb& db_;
    const Tables& t_;

    void reset() override;
    void draw_box() const override;
    screen::Form build_form() override;
    void take_values(screen::Form& f) override;
    // A locked instrument goes back to the form unless the user has "\EDP"; else its
    // proformas and customers are edited.
    bool before_question() override;

    // Validators.
    bool valid_branch(screen::Form& f, screen::Field& fld);
    bool valid_number(screen::Form& f, screen::Field& fld);
    bool valid_account(screen::Field& fld);
    bool valid_amount(screen::Form& f, screen::Field& fld);

    void load_lists(const std::string& nomor20);
    void edit_proformas();
    void edit_customers();

    bool save() override;
    bool write_register(const std::string& nomor20);
    bool raise_counter(const std::string& key, const std::string& number);
    void remove() override;
};

void Entry::reset() {
    // The branch defaults to the workstation's department MDEPT; every other text is padded to its
    // register width.
    branch_ = pad(data::g().MDEPT, 6);
    nomor_ = std::string(20, ' ');
    relasi_ = std::string(9, ' ');
    account_ = std::string(10, ' ');
    company_ = std::string(4, ' ');
    ket_ = info_.ket;
    target_ = std::string(6, ' ');
    received_ = data::today();
    // The due date starts empty, and its validator refuses an empty date, so it must be entered.
    due_ = Date{};
    amount_ = Decimal(0, 2);
    default_account_.clear();
    locked_ = existed_ = amount_from_register_ = false;
    proposed_.clear();
    kunci_index_ = 0;
    kunci_pakai_.clear();
    // Each list restarts with a single blank row, the minimum that ListData keeps.
    pi_.assign(1, PiRow{});
    rl_.assign(1, RlRow{});
}

void Entry::draw_box() const {
    draw_entry_box(16, info_.title,
                   {"KODE CABANG :", info_.prompt, "RELASI :", "ACC. BANK DI GL :", "Tg. TERIMA :", "Tg. JT TEMPO :",
                    "Kode Perush. :", "KETERANGAN :", "JUMLAH :", "KIRIM CABANG :"});
}

// Adds the fields at rows 6 to 15 of column 37 in the order of Fld. The validators reach other
// fields through f.field(F_...), so that order must be kept.
screen::Form Entry::build_form() {
    screen::Form f(kEntryFormColour);
    f.text(6, 37, branch_, "@!").valid([this](screen::Form& fm, screen::Field& fl) { return valid_branch(fm, fl); });
    f.text(7, 37, nomor_, "@!").valid([this](screen::Form& fm, screen::Field& fl) { return valid_number(fm, fl); });
    f.text(8, 37, relasi_, "@!").valid(customer_valid(t_.relasi));
    f.text(9, 37, account_, "@!").valid([this](screen::Form&, screen::Field& fl) { return valid_account(fl); });
    f.date(10, 37, received_).valid([](screen::Form&, screen::Field& fl) {
        const Date d = fl.date();
        if (d.empty()) return false;
        // For example with the processing date in March, a date received of 28 February is refused
        // unless the user has "\SUPER".
        return year_month(d) >= year_month(data::g().ZTGPROSES) || holds(data::g().MKODEP, "\\SUPER");
    });
    f.date(11, 37, due_).valid([](screen::Form& fm, screen::Field& fl) {
        const Date d = fl.date();
        // Compares with the received date now in the form, not with the member, so a date just
        // changed on screen counts.
        return !d.empty() && d >= fm.field(F_RECEIVED).date();
    });
    f.text(12, 37, company_, "@!").valid([this](screen::Form&, screen::Field& fl) {
        // The company code must be non-blank and present in perush.
        return !trim(fl.str()).empty() && t_.perush.seek(pad(fl.str(), 4));
    });
    f.text(13, 37, ket_, info_.picture);
    f.number(14, 37, amount_, "999,999,999,999.99").valid([this](screen::Form& fm, screen::Field& fl) {
        return valid_amount(fm, fl);
    });
    f.text(15, 37, target_, "@!").valid([](screen::Form&, screen::Field& fl) {
        // A blank target branch is accepted. The lookup may rewrite the code, and the rewritten
        // code is put back even when it is refused.
        std::string code = fl.str();
        if (trim(code).empty()) return true;
        const bool ok = shell::CARICABANG(code, true, kEntryLookupColour);
        fl.set_str(code);
        return ok;
    });
    return f;
}

void Entry::take_values(screen::Form& f) {
    branch_ = f.field(F_BRANCH).str();
    nomor_ = f.field(F_NOMOR).str();
    relasi_ = f.field(F_RELASI).str();
    account_ = f.field(F_ACCOUNT).str();
    received_ = f.field(F_RECEIVED).date();
    due_ = f.field(F_DUE).date();
    company_ = f.field(F_COMPANY).str();
    ket_ = f.field(F_KET).str();
    // Rescaled so the amount always carries two decimals when written.
    amount_ = f.field(F_AMOUNT).num().rescaled(2);
    target_ = f.field(F_TARGET).str();
}

bool Entry::valid_branch(screen::Form& f, screen::Field& fld) {
    std::string code = fld.str();
    std::string number, name;
    // The lookup may rewrite the code. For numbered kinds it also returns a proposed number, and
    // the value it puts in name is used as the default bank account.
    const bool ok =
        shell::CARICABANG(code, false, kEntryLookupColour, info_.numbered ? &number : nullptr, true, kind_, &name);
    fld.set_str(code);
    if (!ok) return false;
    default_account_ = name;
    f.field(F_ACCOUNT).set_str(name);
    if (info_.numbered) {
        f.field(F_NOMOR).set_str(number);
        // Kept so that save can tell an untouched proposal from a number the user typed.
        proposed_ = number;
    }
    return true;
}

bool Entry::valid_number(screen::Form& f, screen::Field& fld) {
    std::string text = fld.str();
    // A '?' anywhere in the number opens the GIRO lookup, started at the text with every '?'
    // removed. Escaping leaves that stripped text and refuses the field.
    if (text.find('?') != std::string::npos) {
        std::string start = text;
        start.erase(std::remove(start.begin(), start.end(), '?'), start.end());
        start = trim(start);
        const shell::Lookup l{"GIRO", 5, 1, 20, 78,
                              {"FORM", "NOMOR", "TT", "RELASI", "TANGGAL", "TG_TERIMA", "DEBET", "KREDIT", "KET"},
                              {"FORM", "NOMOR", "No.TT", "RELASI", "TG.Tempo", "Tg. Terima", "DEBET", "KREDIT", "KET"},
                              2, kEntryLookupColour, std::string(kGiroPlus), {}};
        std::optional<std::string> v = shell::LOOKUP(l, start);
        if (!v) {
            fld.set_str(start);
            return false;
        }
        text = *v;
        fld.set_str(text);
    }
    if (trim(text).empty()) return false;
    // Register keys use the number padded to 20, as stored.
    const std::string nomor20 = pad(text, 20);
    storage::WorkArea& g = t_.giro;
    g.set_order(GIRO1);
    // Under GIRO1 the key is the form followed by the number. A found GIRO+ row is copied into the
    // form, so an existing instrument is reopened for correction.
    if (g.seek(std::string(kGiroPlus) + nomor20)) {
        f.field(F_RELASI).set_str(g.str("RELASI"));
        f.field(F_ACCOUNT).set_str(g.str("ACCOUNT"));
        f.field(F_RECEIVED).set_date(g.date("TG_TERIMA"));
        f.field(F_DUE).set_date(g.date("TANGGAL"));
        f.field(F_COMPANY).set_str(g.str("CODE_ID"));
        f.field(F_KET).set_str(g.str("KET"));
        f.field(F_AMOUNT).set_num(g.num("DEBET"));
        const Date received = g.date("TG_TERIMA");
        bool used = false, passed = false;
        // GIRO2 is keyed on the number alone. Every row of the number is scanned: a GIRO- row
        // marks the instrument as used, and a GIRO-L or GIRO-C row marks it as passed on.
        g.set_order(GIRO2);
        if (g.seek(nomor20))
            for (; !g.eof() && g.str("NOMOR") == nomor20; g.skip()) {
                const std::string form = g.str("FORM");
                used = used || form == kGiroMinus;
                passed = passed || form == kGiroL || form == kGiroC;
            }
        g.set_order(GIRO1);
        // Amounts to used, passed on, or received in an earlier month than the processing date.
        // For example, an unused giro received in January is locked while processing March.
        locked_ = used || passed || (!used && year_month(received) < year_month(data::g().ZTGPROSES));
        existed_ = true;
        amount_from_register_ = true;
        kunci_index_ = 0;  // the amount is the instrument's now
        kunci_pakai_.clear();
    } else {
        // No GIRO+ row, but any other row with this number refuses it, so a number used by another
        // form cannot start a new instrument.
        g.set_order(GIRO2);
        const bool elsewhere = g.seek(nomor20);
        g.set_order(GIRO1);
        if (elsewhere) {
            shell::PESAN(kNumberTaken);
            return false;
        }
        locked_ = false;
        existed_ = false;
        if (amount_from_register_) {
            // An amount loaded from another instrument does not come from a bank line.
            f.field(F_AMOUNT).set_num(Decimal(0, 2));
            amount_from_register_ = false;
        }
    }
    // Both lists are reloaded for each accepted number; a new number leaves one blank row in each.
    load_lists(nomor20);
    return true;
}

void Entry::load_lists(const std::string& nomor20) {
    // Returns the Relasi name padded to the column width, or blanks when the code is blank or not
    // found.
    auto name_of = [this](const std::string& code, int width) {
        storage::WorkArea& r = t_.relasi;
        if (!trim(code).empty() && r.seek(pad(code, 9))) return pad(r.str("NAMA"), width);
        return std::string(static_cast<std::size_t>(width), ' ');
    };
    pi_.clear();
    rl_.clear();
    storage::WorkArea& p = t_.giro_pi;
    if (p.seek(nomor20))
        for (; !p.eof() && p.str("NOMOR") == nomor20; p.skip()) {
            PiRow r;
            r.pro = p.str("PRO_IN");
            r.relasi = p.str("RELASI");
            r.nama = name_of(r.relasi, 40);
            r.nilai = p.num("NILAI_PRO").rescaled(2);
            pi_.push_back(r);
        }
    // A blank row is added after the stored rows, so the grid opens with a row to type into.
    pi_.emplace_back();
    storage::WorkArea& l = t_.giro_rl;
    if (l.seek(nomor20))
        for (; !l.eof() && l.str("NOMOR") == nomor20; l.skip()) {
            RlRow r;
            r.relasi = l.str("RELASI");
            r.nama = name_of(r.relasi, 30);
            r.nilai = l.num("NILAI").rescaled(2);
            rl_.push_back(r);
        }
    rl_.emplace_back();
}

bool Entry::valid_account(screen::Field& fld) {
    std::string acc = fld.str();
    // The lookup searches mastacc by ACCOUNT and shows its description and JENIS.
    const shell::Lookup l{"account", 8, 5, 18, 69, {"ACCOUNT", "DESCRIP", "JENIS"}, {"Perkiraan", "Nama", "Gruop"},
                          1, kEntryLookupColour, "", {}};
    const bool asked = shell::ASK_CODE(acc, l);
    fld.set_str(acc);
    if (!asked || trim(acc).empty()) return false;
    storage::WorkArea& a = t_.account;
    if (!a.seek(pad(acc, 10))) return false;
    const std::string def = trim(default_account_);
    const std::string t = trim(acc);
    // Accepted only for a JENIS "D" account that begins with the branch's default account and is
    // not a PULLDOWN heading. For example with default "1102", "110205" passes. An empty default
    // makes the prefix test pass for any code.
    if (a.str("JENIS") == "D" && t.compare(0, def.size(), def) == 0) return !a.logical("PULLDOWN");
    // Any other account is replaced by the default and refused.
    fld.set_str(default_account_);
    return false;
}

bool Entry::valid_amount(screen::Form& f, screen::Field& fld) {
    // A typed non-zero amount is refused. A zero amount lists the bank credits open for the
    // account on the received date, and the picked line's credit becomes the amount.
    if (!fld.num().is_zero()) return false;
    std::optional<SqlResult> lines = db_.open_credits(f.field(F_ACCOUNT).str(), f.field(F_RECEIVED).date());
    if (!lines) return false;
    const std::int64_t picked = pick_bank_line(*lines);
    // Zero means the pick was left without a line.
    if (picked == 0) return false;
    std::optional<BankLine> line = db_.read_line(picked);
    if (!line) return false;
    fld.set_num(line->kredit);
    f.field(F_COMPANY).set_str(line->kode);
    // For a line marked "tampungan", both the received and the due date take the line's usage
    // date.
    if (line->tampungan == "Y") {
        f.field(F_RECEIVED).set_date(line->tanggal_pakai);
        f.field(F_DUE).set_date(line->tanggal_pakai);
    }
    // The line's urutan is the key claimed when it is set; otherwise the picked index is.
    kunci_index_ = line->urutan ? line->urutan : picked;
    kunci_pakai_ = line->pakai;
    // The amount now comes from a bank line, so a later change to an unknown number keeps it.
    amount_from_register_ = false;
    // Redrawn because the company, dates and amount were changed from outside their own fields.
    f.display();
    return true;
}

void Entry::edit_proformas() {
    auto& s = screen::scr();
    // The screen area under the grid is saved and restored on exit, so the entry form shows again
    // unchanged.
    const screen::Region under = s.save(15, 1, 24, 79);
    shell::SHADOW(15, 1, 23, 78, kGridColour);
    PiData data(pi_);
    std::vector<screen::GridColumn> cols(5);
    cols[0] = {"No.", 3, "99", false, {}, {}};
    cols[1] = {"Proformaa", 15, "@!S15", true, {}, {}};
    cols[2] = {"Relasi", 9, "@!", false, {}, {}};
    cols[3] = {"Nama", 25, "@!s25", false, {}, {}};
    cols[4] = {"Nilai", 17, "99,999,999,999.99", false, {}, {}};
    // Only the proforma column is editable. A blank number is accepted; a known one fills its
    // customer, name and value from pro_in1; an unknown one is refused.
    cols[1].valid = shell::CODE_CELL(
        shell::Lookup{"pro_in1", 8, 5, 18, 69, {"NOMOR", "RELASI", "NILAI_PI"}, {"Nomor", "relasi", "nilai"}, 1,
                      kEntryLookupColour, "", {}},
        [this](int row, std::string& code) {
            if (trim(code).empty()) return true;
            storage::WorkArea& p = t_.pro_in1;
            if (!p.seek(pad(code, 20))) return false;
            PiRow& r = pi_[static_cast<std::size_t>(row)];
            r.relasi = p.str("RELASI");
            r.nilai = p.num("NILAI_PI").rescaled(2);
            storage::WorkArea& rel = t_.relasi;
            r.nama = rel.seek(pad(r.relasi, 9)) ? pad(rel.str("NAMA"), 40) : std::string(40, ' ');
            return true;
        });
    screen::Grid g(16, 2, 22, 77, cols, data, kGridColour);
    // Refuses deleting the last row, matching ListData::remove_row.
    g.on_delete = [this](screen::Grid&, int) { return pi_.size() > 1; };
    g.after_edit = [this](screen::Grid& gr, int row, int, int) {
        if (trim(pi_[static_cast<std::size_t>(row)].pro).empty()) {
            // Pressing Esc ends the grid, so the first blank proforma closes the list.
            screen::scr().stuff_keys({screen::key::Esc});  // an empty number ends the list
            return;
        }
        // Leaving the last row appends a new blank row and moves down to its number column.
        if (row == static_cast<int>(pi_.size()) - 1) pi_.emplace_back();
        gr.go(row + 1, 1);
    };
    g.go(0, 1);
    g.run();
    s.restore(under);
}

void Entry::edit_customers() {
    auto& s = screen::scr();
    const screen::Region under = s.save(15, 10, 24, 79);
    shell::SHADOW(15, 10, 23, 71, kGridColour);
    // Centres the title on column 40: for the 21-character title, 40 - 21/2 = 30.
    s.put(15, 40 - static_cast<int>(kCustomerGridTitle.size()) / 2, kCustomerGridTitle,
          screen::parse_colour(kGridColour).standard());
    RlData data(rl_);
    std::vector<screen::GridColumn> cols(4);
    cols[0] = {"No.", 3, "99", false, {}, {}};
    cols[1] = {"Relasi", 9, "@!", true, {}, {}};
    cols[2] = {"Nama", 30, "@!", false, {}, {}};
    cols[3] = {"Nilai", 14, "999,999,999.99", true, {}, {}};
    cols[1].valid = shell::CODE_CELL(
        shell::Lookup{"Relasi", 8, 5, 18, 69, {"RELASI", "NAMA"}, {"relasi", "nama"}, 1, kEntryLookupColour, "", {}},
        [this](int row, std::string& code) {
            storage::WorkArea& r = t_.relasi;
            if (trim(code).empty() || !r.seek(pad(code, 9))) return false;
            rl_[static_cast<std::size_t>(row)].nama = pad(r.str("NAMA"), 30);
            return true;
        });
    screen::Grid g(16, 11, 22, 70, cols, data, kGridColour);
    g.on_delete = [this](screen::Grid&, int) { return rl_.size() > 1; };
    g.after_edit = [this](screen::Grid& gr, int row, int col, int) {
        // The value is the last editable column, so after it the cursor goes to the next row's
        // code, adding a row when it was the last. Other columns move one to the right.
        if (col == 3) {
            if (row == static_cast<int>(rl_.size()) - 1) rl_.emplace_back();
            gr.go(row + 1, 1);
        } else {
            gr.go(row, col + 1);
        }
    };
    g.go(0, 1);
    g.run();
    s.restore(under);
}

// The setup row's KET holds the highest number used for the key. The row is locked if it exists,
// or appended with a blank KET if not. KET is replaced only when it is empty or the new number is
// above it, so the counter never goes down.
bool Entry::raise_counter(const std::string& key, const std::string& number) {
    storage::WorkArea& st = t_.setup;
    const std::string k = pad(key, data::kSetupKeyWidth);
    if (st.seek(k)) {
        if (!data::LOCK_REC(st)) return false;
    } else {
        if (!data::APP_REC(st)) return false;
        st.put("SETUP", k);
        st.put("KET", "");
    }
    const std::string stored = trim(st.str("KET"));
    if (stored.empty() || data::NUMBER_ABOVE(trim(number), stored, data::kCashNumber)) st.put("KET", trim(number));
    st.flush();
    st.unlock_record();
    return true;
}

// Writes every register row of the instrument, each locked, written, flushed and unlocked in turn.
// Any lock failure returns false at once, leaving the rows before it written, for the caller's
// transaction to decide.
bool Entry::write_register(const std::string& nomor20) {
    const Date today = data::today();
    storage::WorkArea& g = t_.giro;
    g.set_order(GIRO1);

    // The instrument.
    if (!lock_register_row(g, kGiroPlus, nomor20)) return false;
    g.put("KDCB", branch_);
    g.put("RELASI", relasi_);
    g.put("ACCOUNT", account_);
    g.put("TANGGAL", due_);
    // A clearing date entered since (it differs from the date received) stays.
    if (g.date("TG_JURNAL") == g.date("TG_TERIMA")) g.put("TG_JURNAL", received_);
    g.put("TG_TERIMA", received_);
    g.put("KET", ket_);
    g.put("DEBET", amount_);
    g.put("CODE_ID", company_);
    g.put("AUDIT", today);
    g.flush();
    g.unlock_record();

    // Handed whole to another branch: the hand-over here and the row the branch takes in.
    if (!trim(target_).empty()) {
        auto fill = [&](storage::WorkArea& a) {
            a.put("KDCB", target_);
            a.put("RELASI", relasi_);
            a.put("ACCOUNT", account_);
            a.put("TANGGAL", due_);
            a.put("TG_TERIMA", received_);
            a.put("KET", ket_);
            a.put("CODE_ID", company_);
            a.put("AUDIT", today);
        };
        if (!lock_register_row(g, kGiroC, nomor20)) return false;
        fill(g);
        g.put("KREDIT", amount_);
        g.flush();
        g.unlock_record();

        storage::WorkArea& k = t_.kirim_gr;
        if (!lock_register_row(k, kGiroL, nomor20)) return false;
        fill(k);
        k.put("DEBET", amount_);
        k.put("KREDIT", Decimal(0, 2));
        k.flush();
        k.unlock_record();
    }

    // The splits.
    data::PairingSave pi;
    pi.area = &t_.giro_pi;
    pi.key = nomor20;
    pi.lines = static_cast<int>(pi_.size());
    // Proforma rows count only with both a number and a non-zero value.
    pi.has_data = [this](int i) {
        const PiRow& r = pi_[static_cast<std::size_t>(i)];
        return !trim(r.pro).empty() && !r.nilai.is_zero();
    };
    pi.write = [this, &nomor20](storage::WorkArea& a, int i) {
        const PiRow& r = pi_[static_cast<std::size_t>(i)];
        a.put("NOMOR", nomor20);
        a.put("PRO_IN", r.pro);
        a.put("RELASI", r.relasi);
        a.put("NILAI_PRO", r.nilai);
    };
    if (!data::SAVE_PAIRED(pi)) return false;

    data::PairingSave rl;
    rl.area = &t_.giro_rl;
    rl.key = nomor20;
    rl.lines = static_cast<int>(rl_.size());
    // Customer rows count whenever a customer code is set, even with a zero value.
    rl.has_data = [this](int i) { return !trim(rl_[static_cast<std::size_t>(i)].relasi).empty(); };
    rl.write = [this, &nomor20](storage::WorkArea& a, int i) {
        const RlRow& r = rl_[static_cast<std::size_t>(i)];
        a.put("NOMOR", nomor20);
        a.put("RELASI", r.relasi);
        a.put("NILAI", r.nilai);
    };
    if (!data::SAVE_PAIRED(rl)) return false;

    // Only numbered kinds raise their counter, kept per kind and branch, and only after the
    // register and splits were written.
    if (info_.numbered && !raise_counter(data::cash_counter_key(kind_, branch_), nomor_)) return false;
    return true;
}

bool Entry::save() {
    std::string nomor20 = pad(nomor_, 20);
    // A new number that another workstation saved in the meantime: a proposed cash or
    // transfer number moves on to the next free one; a typed number is refused.
    if (!existed_ && number_in_use(giro_, nomor20)) {
        if (info_.numbered && trim(nomor_) == trim(proposed_)) {
            // The next free number after the proposal is taken from the counter, skipping any
            // number the register already holds. It replaces both nomor_ and the padded key used
            // below.
            std::optional<std::string> n =
                data::TAKE_NUMBER(data::cash_counter_key(kind_, branch_), trim(nomor_), data::kCashNumber,
                                   [this](const std::string& x) { return number_in_use(giro_, pad(x, 20)); });
            if (!n) return false;
            nomor_ = pad(*n, 20);
            nomor20 = nomor_;
        } else {
            shell::PESAN(kNumberTaken);
            return false;
        }
    }

    // The bank line is marked first, for good, and the instrument saved after it: a
    // record of the pair bridges the two, so that whatever stops this workstation in
    // between, the next start of the entry frees the line the register never got.
    std::optional<std::uint32_t> pair;
    bool marked_again = false;
    if (kunci_index_ != 0) {
        const bool pakai = kunci_pakai_ == "Y";
        const BankDb::Claim c = db_.claim(kunci_index_, pakai, nomor20);
        // A line already taken elsewhere clears the amount and the link, so the user must pick
        // another line before saving again.
        if (c == BankDb::Claim::Taken) {
            amount_ = Decimal(0, 2);
            kunci_index_ = 0;
            kunci_pakai_.clear();
            return false;
        }
        if (c == BankDb::Claim::Failed) return false;
        step(SaveStep::LineClaimed);
        bool busy = false;
        // If the pair cannot be recorded, the uncommitted mark is rolled back. busy tells whether
        // it was because the pairs table was held by another workstation.
        pair = note_pair(t_.pairs, kunci_index_, pakai, nomor20, busy);
        if (!pair) {
            db_.rollback();
            if (busy) shell::PESAN(kPairsBusy);
            return false;
        }
        step(SaveStep::PairRecorded);
        switch (db_.commit()) {
            case BankDb::Commit::Marked:
                break;
            // A mark made again after the server lost it still counts as marked; the user is told
            // only after the instrument is saved.
            case BankDb::Commit::MarkedAgain:
                marked_again = true;
                break;
            case BankDb::Commit::NotMarked: {
                // The error text is taken before release_pair runs with the same db_.
                const std::string why = alert_safe(db_.last_error());
                release_pair(t_.pairs, db_, *pair);
                screen::alert(why + ";" + std::string(kLineNotMarked) + ";" + std::string(kInstrumentTakenBack));
                return false;
            }
        }
        step(SaveStep::LineMarked);
    }
    bool ok = false;
    std::string_view refused;  // told once the save is rolled back and the line let go
    try {
        // The register rows of the instrument are kept together or not at all, and the
        // record of the pair goes with them. A new number is looked at again under its
        // lock, which lasts to the commit: another workstation may have saved it since
        // the check above.
        storage::Transaction tx;
        if (!existed_) {
            // A number already held by another workstation is reported with the busy message
            // rather than as taken.
            if (!data::HOLD_DOCUMENT(giro_, nomor20)) refused = kPairsBusy;
            else if (number_in_use(giro_, nomor20)) refused = kNumberTaken;
        }
        // Short-circuits: nothing is written after a refusal, and the pair record is dropped only
        // when every register row was written, all inside the one transaction.
        ok = refused.empty() && write_register(nomor20) && (!pair || drop_pair(t_.pairs, *pair));
        if (ok) {
            // Buffered writes of every open area reach the files before the commit.
            data::ws().flush_all();
            tx.commit();
        }
    } catch (const std::exception& e) {
        // Any exception while writing reports the fault and counts as a failed save.
        shell::SHOW_AFTER_SAVE(false, data::fault_message("Data giro tidak tersimpan", e));
        ok = false;
    }
    shell::SHOW_AFTER_SAVE(ok);  // what the save had to say while it held its locks
    if (!ok) {
        // The instrument does not stand: neither does the line's mark.
        if (pair && !release_pair(t_.pairs, db_, *pair))
            screen::alert(alert_safe(db_.last_error()) + ";" + std::string(kLineNotMarked));
        if (!refused.empty()) shell::PESAN(refused);
        return false;
    }
    // A save without a bank line has no step to report and no alert to give.
    if (!pair) return true;
    step(SaveStep::Saved);
    if (marked_again) screen::alert(kLineMarkedAfterLoss);
    return true;
}

void Entry::remove() {
    // The predicate adds no condition, so remove_unused alone decides whether the number can be
    // deleted.
    remove_unused(giro_, pad(nomor_, 20), [](storage::WorkArea&) { return true; });
}

bool Entry::before_question() {
    if (locked_ && !holds(data::g().MKODEP, "\\EDP")) return false;  // shown again for correction
    // Proformas are edited before customers. Both grids change pi_ and rl_ in place, so leaving a
    // grid keeps what was typed.
    edit_proformas();
    edit_customers();
    return true;
}

std::optional<Tables> open_tables() {
    storage::WorkArea *setup = nullptr, *perush = nullptr, *relasi = nullptr, *giro = nullptr, *giro_pi = nullptr,
                      *giro_rl = nullptr, *account = nullptr, *pro_in1 = nullptr, *pairs = nullptr, *kirim_gr = nullptr,
                      *krgr_rl = nullptr;
    // The && chain stops at the first table that fails to open. The Tables references point into
    // work areas that data::ws() owns.
    bool ok = data::OPEN_SETUP() && (setup = data::ws().find(data::kSetupAlias)) &&
              (perush = open_area("perush", {"perush"}, 0)) && (relasi = open_area("Relasi", {"Relasi"}, 0)) &&
              (giro = open_area(giro_layout(), GIRO1)) && (giro_pi = open_area(giro_pi_layout(), GIRO_PI1)) &&
              (giro_rl = open_area(giro_rl_layout(), GIRO_RL1)) &&
              (account = open_area("mastacc", {"mastacc1"}, 0, "account")) &&
              (pro_in1 = open_area("pro_in1", {"pro_in11"}, 0)) && (pairs = open_bank_pairs());
    if (ok) {
        std::optional<std::string> d = data::SETUP_RAW(kGiroDirKey);
        // A present but empty setting trims to an empty directory; only a missing key falls back
        // to the default.
        const std::string dir = d ? trim(*d) : std::string(kGiroDirDefault);
        ok = (kirim_gr = open_exchange_area(dir, "KirimGr", true)) && (krgr_rl = open_exchange_area(dir, "KrGr_rl", true));
    }
    // Any failure closes every open area and returns nothing, so GIROB returns without showing the
    // form.
    if (!ok) {
        data::close_all();
        return std::nullopt;
    }
    return Tables{*setup, *perush, *relasi, *giro, *giro_pi, *giro_rl, *account, *pro_in1, *pairs, *kirim_gr, *krgr_rl};
}

}  // namespace

void GIROB(std::string_view kind) {
    std::unique_ptr<BankDb> db = BankDb::connect();
    if (!db) return;
    const std::optional<Tables> t = open_tables();
    if (!t) return;
    // Runs before any entry, so a line marked by a save cut off earlier is released before it can
    // be picked again.
    settle_pairs(t->pairs, *db);  // lines left marked by a save that never came through
    shell::with_screen([&] {
        if (shell::TANYA(kClearExchange)) {
            try {
                // The exchange tables are emptied only when the user agrees. A failure is reported
                // and the entry still runs.
                t->kirim_gr.zap();
                t->krgr_rl.zap();
            } catch (const std::exception& e) {
                shell::PESAN(data::fault_message("Kiriman GIRO tidak dapat dihapus", e));
            }
        }
        Entry e(kind, *db, *t);
        e.run();
    });
}

}  // namespace giro
