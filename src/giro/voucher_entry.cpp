// Deduction voucher entry.
#include "giro/voucher_entry.h"

#include <optional>

#include "books/areas.h"
#include "giro/giro_entry.h"
#include "giro/register_entry.h"
#include "shell/entry_screen.h"
#include "books/giro_register.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "shell/lookups.h"
#include "data/counters.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"

namespace giro {

using namespace books;

// For example, branch "B1" gives "POT_B1    ". valid_branch reads this setup row to offer a
// number, and save hands the same key to TAKE_NUMBER.
std::string voucher_counter_key(std::string_view branch) { return "POT_" + data::pad(branch, 6); }

namespace {

using storage::Date;
using storage::Decimal;

constexpr int kNumberWidth = 11;  // a proposed number: 4 of prefix and 7 digits

// Counts months from year zero, so two dates compare by month alone. For example, March 2024 gives
// 2024*12+3 = 24291, and any day of February 2024 gives 24290. An empty date gives 0.
int year_month(Date d) { return d.empty() ? 0 : d.year() * 12 + d.month(); }

// These are form field positions in the order build_form adds the fields. take_values reads the
// fields by these positions, so the two must stay in the same order.
enum Fld { F_BRANCH, F_NOMOR, F_RELASI, F_RECEIVED, F_EXPIRY, F_COMPANY, F_KET, F_AMOUNT };

class VoucherEntry : public RegisterEntry {
public:
    VoucherEntry(storage::WorkArea& giro, storage::WorkArea& relasi) : RegisterEntry(giro, relasi) { reset(); }

private:
    // proposed_ is the number valid_branch last put in the number field. save treats a number
    // equal to it as new without looking it up.
    std::string branch_, relasi_, company_, ket_, proposed_;
    Date received_, expiry_;

    void reset() override;
    void draw_box() const override;
    screen::Form build_form() override;
    void take_values(screen::Form& f) override;
    bool valid_branch(screen::Form& f, screen::Field& fld);
    bool save() override;
    bool write(const std::string& nomor20);
    void remove() override;
};

// Blanks every field to its on-screen width. KET starts as the voucher class text, both dates
// start as today, and the amount starts at zero with 2 decimals.
void VoucherEntry::reset() {
    branch_ = std::string(6, ' ');
    nomor_ = std::string(kNumberWidth, ' ');
    relasi_ = std::string(9, ' ');
    company_ = std::string(4, ' ');
    ket_ = data::pad(kClassVoucher, 20);
    proposed_.clear();
    received_ = expiry_ = data::today();
    amount_ = Decimal(0, 2);
}

void VoucherEntry::draw_box() const {
    draw_entry_box(15, kVoucherTitle,
                   {"KODE CABANG :", "NOMOR :", "RELASI :", "TG. TERIMA :", "TG. EXPIRED :", "KODE PERUSAHAAN :",
                    "KETERANGAN :", "JUMLAH :"});
}

screen::Form VoucherEntry::build_form() {
    screen::Form f(kEntryFormColour);
    f.text(6, 37, branch_, "@!").valid([this](screen::Form& fm, screen::Field& fl) { return valid_branch(fm, fl); });
    f.text(7, 37, nomor_, "@!");
    f.text(8, 37, relasi_, "@!").valid(customer_valid(relasi_area_));
    // The received date must not be empty. Its month must not be earlier than the processing month
    // unless the user holds the "\SUPER" token. For example, with ZTGPROSES in March, a February
    // date is refused.
    f.date(9, 37, received_).valid([](screen::Form&, screen::Field& fl) {
        const Date d = fl.date();
        if (d.empty()) return false;
        return year_month(d) >= year_month(data::g().ZTGPROSES) || shell::HAS_TOKEN("\\SUPER");
    });
    f.date(10, 37, expiry_).valid([](screen::Form&, screen::Field& fl) { return !fl.date().empty(); });
    f.text(11, 37, company_, "@!").valid([](screen::Form&, screen::Field& fl) {
        return !data::trim_view(fl.str()).empty();
    });
    f.text(12, 37, ket_, "VOUCHER !!!!!!!!!!!!");
    f.number(13, 37, amount_, "9,999,999,999.99").valid([](screen::Form&, screen::Field& fl) {
        return !fl.num().is_zero();
    });
    return f;
}

void VoucherEntry::take_values(screen::Form& f) {
    branch_ = f.field(F_BRANCH).str();
    nomor_ = f.field(F_NOMOR).str();
    relasi_ = f.field(F_RELASI).str();
    received_ = f.field(F_RECEIVED).date();
    expiry_ = f.field(F_EXPIRY).date();
    company_ = f.field(F_COMPANY).str();
    ket_ = f.field(F_KET).str();
    amount_ = f.field(F_AMOUNT).num().rescaled(2);
}

// CARICABANG may replace the typed code, so the result is written back to the field even when the
// check fails. A branch passes only when it has a counter setup row and that counter can still
// offer a number. The offer is kept in proposed_ and shown in the number field.
bool VoucherEntry::valid_branch(screen::Form& f, screen::Field& fld) {
    std::string code = fld.str();
    const bool ok = shell::CARICABANG(code, false, kEntryLookupColour);
    fld.set_str(code);
    if (!ok) return false;
    const std::optional<std::string> stored = data::SETUP_RAW(voucher_counter_key(code));
    if (!stored) {
        shell::PESAN(kVoucherCounterMissing);
        return false;
    }
    const std::optional<std::string> next = data::OFFER_NUMBER(data::trim(*stored), data::kDeductionNumber);
    if (!next) {
        shell::PESAN(data::counter_full_message(voucher_counter_key(code)));
        return false;
    }
    proposed_ = *next;
    f.field(F_NOMOR).set_str(*next);
    return true;
}

// Returns false only when lock_register_row fails. TANGGAL takes the received date and TG_TERIMA
// takes the expiry date. The row is flushed before its lock is released.
bool VoucherEntry::write(const std::string& nomor20) {
    storage::WorkArea& g = giro_;
    g.set_order(GIRO1);
    if (!lock_register_row(g, kGiroPlus, nomor20)) return false;
    g.put("KDCB", branch_);
    g.put("RELASI", relasi_);
    g.put("TANGGAL", received_);
    g.put("TG_TERIMA", expiry_);
    g.put("KET", ket_);
    g.put("DEBET", amount_);
    g.put("CODE_ID", company_);
    g.put("REALISASI", true);
    g.put("AUDIT", data::today());
    g.flush();
    g.unlock_record();
    return true;
}

// There are three cases. A typed number that already has a voucher row is a correction and is
// rewritten. A typed number that has a non-voucher row is refused. Any other number makes a new
// voucher.
bool VoucherEntry::save() {
    std::string nomor20 = data::pad(data::trim(nomor_), 20);
    const std::string typed = data::trim(nomor_);
    storage::WorkArea& g = giro_;
    g.set_order(GIRO1);
    // The seek short-circuits for the proposed number, so that number is always treated as new.
    const bool exists = typed != proposed_ && g.seek(std::string(kGiroPlus) + nomor20);
    if (exists && !g.str("KET").starts_with(kClassVoucher)) {
        // A typed number of a giro, a transfer or cash: not a voucher to correct.
        shell::PESAN(kNumberTaken);
        return false;
    }
    if (!exists) {
        // A new voucher. The proposed number, or a typed one past the counter, is taken
        // under the counter's lock (a number saved meanwhile moves it on); a typed number
        // below the counter is kept as typed when it is free.
        const std::string key = voucher_counter_key(branch_);
        const std::string stored = data::trim(data::SETUP_RAW(key).value_or(""));
        if (typed == proposed_ || data::NUMBER_ABOVE(typed, stored, data::kDeductionNumber)) {
            const std::optional<std::string> n = data::TAKE_NUMBER(
                key, typed, data::kDeductionNumber,
                [this](const std::string& x) { return number_in_use(giro_, data::pad(x, 20)); });
            // TAKE_NUMBER may return a number other than the one typed. Both the screen width and
            // the 20-character key are updated so that write stores the number actually taken.
            if (!n) return false;
            nomor_ = data::pad(*n, kNumberWidth);
            nomor20 = data::pad(*n, 20);
        } else if (number_in_use(giro_, nomor20)) {
            shell::PESAN(kNumberTaken);
            return false;
        }
    }
    // Any exception raised by write is shown as a message, and the save counts as failed.
    try {
        return write(nomor20);
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Data potongan tidak tersimpan", e));
        return false;
    }
}

// The predicate limits deletion to rows whose KET starts with the voucher class text.
void VoucherEntry::remove() {
    // A giro, transfer or cash is not deleted here.
    remove_unused(giro_, data::pad(data::trim(nomor_), 20),
                  [](storage::WorkArea& g) { return g.str("KET").starts_with(kClassVoucher); });
}

// The customers and the register.
struct Tables {
    storage::WorkArea& relasi;
    storage::WorkArea& giro;
};

// Opens the setup, Relasi and the giro register in GIRO1 order. If any open fails, everything is
// closed, so nothing is left half open.
std::optional<Tables> open_tables() {
    storage::WorkArea *relasi = nullptr, *giro = nullptr;
    if (data::OPEN_SETUP() && (relasi = books::open_area("Relasi", {"Relasi"}, 0)) &&
        (giro = books::open_area(giro_layout(), GIRO1)))
        return Tables{*relasi, *giro};
    data::close_all();
    return std::nullopt;
}

}  // namespace

void GPOT(std::string_view) {
    const auto [name, nik] = shell::KUNCI_NIK("\\ACC", "4");
    if (!shell::LOGIN_OK(name)) {
        data::close_all();
        return;
    }
    // The login leaves its user's row selected.
    if (storage::WorkArea* user = data::ws().current()) shell::TAKE_USER(*user);
    // Closes everything the login opened, after its user has been taken, before the entry opens
    // its own tables.
    data::close_all();
    const std::optional<Tables> t = open_tables();
    if (!t) return;
    shell::with_screen([&t] {
        VoucherEntry e(t->giro, t->relasi);
        e.run();
    });
}

}  // namespace giro
