#pragma once
// What the entry forms of the giro register share (the giro, cash and transfer entry and
// the deduction voucher entry): the loop of the form and its question, the box, the
// customer field, the number check and the removal of an unused instrument.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/form.h"
#include "storage/decimal.h"

namespace storage {
class WorkArea;
}

namespace giro {

// The colours of the giro screens' forms, boxes and lookups.
inline constexpr const char* kEntryFormColour = "W+/b,Gr+/r";
inline constexpr const char* kEntryBoxColour = "W+/b";
inline constexpr const char* kEntryLookupColour = "gr+/br";

// One instrument entered on a form, again and again: the form is read; Esc or an empty
// number ends the entry; then "S) simpan, K) koreksi, H) hapus, B) batal": S saves (an
// amount of zero is not saved) and, when saved, starts a new one; B starts a new one;
// H removes the instrument and starts a new one; any other key goes back to the form
// as it stands.
class RegisterEntry {
public:
    // The register and the customers, open for the entry's whole run.
    RegisterEntry(storage::WorkArea& giro, storage::WorkArea& relasi) : giro_(giro), relasi_area_(relasi) {}
    virtual ~RegisterEntry() = default;
    void run();

protected:
    virtual void reset() = 0;
    virtual void draw_box() const = 0;
    virtual screen::Form build_form() = 0;
    virtual void take_values(screen::Form& f) = 0;
    // Between the form and the question; false shows the form again as it stands.
    virtual bool before_question() { return true; }
    virtual bool save() = 0;
    virtual void remove() = 0;

    // The instrument's number and amount (take_values sets them from the form).
    std::string nomor_;
    storage::Decimal amount_{0, 2};
    storage::WorkArea& giro_;
    storage::WorkArea& relasi_area_;
};

// The box of an entry from row 3 to `bottom`, its title centred on row 4 and its prompts
// from row 6 on, each ending before column 37.
void draw_entry_box(int bottom, std::string_view title, const std::vector<std::string>& prompts);

// The customer field: empty, or a code in Relasi (its area; "?" opens the lookup).
screen::Field::Valid customer_valid(storage::WorkArea& relasi);

// True when the number has any row in the register (Giro2); the register's order and
// position are left as they were.
bool number_in_use(storage::WorkArea& giro, const std::string& nomor20);

// Deletes the instrument row of the number, when no receipt has used it, `removable`
// holds for it and the user says yes to "Yakin data akan dihapus (Y/T)".
void remove_unused(storage::WorkArea& giro, const std::string& nomor20,
                   const std::function<bool(storage::WorkArea&)>& removable);

}  // namespace giro
