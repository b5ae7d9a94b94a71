#pragma once
// The settings-table editor ("Tabel Setup"): a browse over every SETUP row in key order,
// deleted rows included, with delete and recall, add, search and in-place editing.
namespace screen {
class Browse;
}

namespace shell {

// The editor: login ("\EDP" / "8"), then the browse until Esc.
void STK1E();
// Key handler of the editor's browse; false when the editor ends (Esc).
bool KURSOR(screen::Browse& browse, int key);
// " Pencari :" box: goes to the first key not below the typed text.
void MENCARI();
// The "Tambah Setup" form: adds rows, or replaces the value of a key that exists, until
// an empty key or Esc.
void TAMBAHDATA();
// Deletes the current row, or recalls it when it is deleted.
void HAPUSDATA();

}  // namespace shell
