/*
 * Carries giro corrections from one office to another through three revision tables (rlt_gr,
 * rlt_pi, rlt_rl), which mirror the register tables giro, giro_pi and giro_rl. IGR1 opens the
 * register, asks for a branch and the directory holding its revision tables, and then loops over
 * giro numbers. For each number, record_revision writes the revised amount and due date into the
 * register's GIRO+ row and copies every row of that number into the revision tables. IGR2 reads
 * the revision tables from a fixed directory, groups their rows by key and pairs each group with
 * the register's rows of that key inside one transaction. It empties the revision tables
 * afterwards.
 */
#include "giro/giro_revisions.h"

#include <exception>
#include <map>
#include <vector>

#include "books/exchange_files.h"
#include "giro/branch_list.h"
#include "giro/register_entry.h"
#include "books/areas.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/pairing_save.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/workarea.h"
#include "storage/journal.h"

namespace giro {

using namespace books;

namespace {

using data::pad;
using data::trim;
using storage::Date;
using storage::Decimal;
using storage::Value;

constexpr std::size_t kNomor = books::kNomorWidth;
// Screen column where every entry field of the revision box starts; the labels are right-aligned
// to end just before it.
constexpr int kValueCol = 32;

// Opened in this order, so Revision's gr, pi and rl and all() follow the same order.
const char* const kRevisionTables[] = {"rlt_gr", "rlt_pi", "rlt_rl"};

// A row held by field position.
using Row = std::vector<Value>;

// Copies every field of the current record by index. The row is only meaningful to put_row on a
// table with the same field order.
Row take(const storage::WorkArea& a) {
    Row r;
    const int n = static_cast<int>(a.table().fields().size());
    for (int i = 0; i < n; ++i) r.push_back(a.value(i));
    return r;
}

// Writes the values into the current record by position; a value whose type differs
// from the field's goes in as text only into a text field, else the field is blanked.
void put_row(storage::WorkArea& a, const Row& r) {
    // A row shorter than the table blanks the remaining fields. A numeric value is rescaled to the
    // field's own decimals, so 12.5 going into a field with 2 decimals is stored as 12.50.
    const auto& fields = a.table().fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int fi = static_cast<int>(i);
        if (i >= r.size()) {
            a.put(fi, Value{});
            continue;
        }
        const Value& v = r[i];
        const char t = fields[i].type;
        const bool same = (t == 'C' && v.type == storage::Type::Char) || (t == 'N' && v.type == storage::Type::Num) ||
                          (t == 'D' && v.type == storage::Type::Date) || (t == 'L' && v.type == storage::Type::Logical);
        if (same)
            a.put(fi, t == 'N' ? Value::num(v.n.rescaled(fields[i].decimals)) : v);
        else if (t == 'C')
            a.put(fi, std::string(v.s));
        else
            a.put(fi, Value{});
    }
}

// Appends a record, fills it, and flushes before unlocking. It returns false only when the append
// itself fails, and in that case the area is untouched.
bool append_copy(storage::WorkArea& to, const Row& r) {
    if (!data::APP_REC(to)) return false;
    put_row(to, r);
    to.flush();
    to.unlock_record();
    return true;
}

// The revision tables of a directory, and the register they revise.
struct Revision {
    storage::WorkArea& gr;
    storage::WorkArea& pi;
    storage::WorkArea& rl;
    // Gives the three areas in kRevisionTables order, for the code that treats them alike when
    // clearing, zapping and closing.
    std::vector<storage::WorkArea*> all() const { return {&gr, &pi, &rl}; }
};
struct Register {
    storage::WorkArea& giro;
    storage::WorkArea& giro_pi;
    storage::WorkArea& giro_rl;
};

// Stops at the first table that fails to open and returns nullopt. Areas opened before the failure
// stay open until the callers run data::close_all.
std::optional<Revision> open_revision_tables(const std::string& dir) {
    std::vector<storage::WorkArea*> opened;
    for (const char* t : kRevisionTables) {
        storage::WorkArea* a = books::open_exchange_area(dir, t, true);
        if (!a) return std::nullopt;
        opened.push_back(a);
    }
    return Revision{*opened[0], *opened[1], *opened[2]};
}

void close_revision_tables(const Revision& rev) {
    for (storage::WorkArea* a : rev.all()) data::ws().close(a->alias());
}

// The three opens short-circuit, so a failure skips the rest. Any area already opened is left for
// data::close_all.
std::optional<Register> open_register() {
    storage::WorkArea *giro = nullptr, *giro_pi = nullptr, *giro_rl = nullptr;
    if ((giro = books::open_area(giro_layout(), GIRO2)) && (giro_pi = books::open_area(giro_pi_layout(), GIRO_PI1)) &&
        (giro_rl = books::open_area(giro_rl_layout(), GIRO_RL1)))
        return Register{*giro, *giro_pi, *giro_rl};
    return std::nullopt;
}

// ---- recording --------------------------------------------------------------------

// Copies the rows of the number into the revision tables, replacing rows of the same
// number copied before; the "GIRO+" row (its copy and the register's own) takes the
// revised amount and due date.
bool record_revision(const Register& reg, const Revision& rev, const std::string& nomor20, Decimal amount, Date due) {
    // Step one removes earlier copies of this number from all three revision tables. Step two
    // rewrites the register's GIRO+ row. Step three appends the number's current register rows. A
    // false return leaves whatever these steps had already done in place.
    storage::WorkArea& rg = rev.gr;
    storage::WorkArea& rp = rev.pi;
    storage::WorkArea& rr = rev.rl;
    for (storage::WorkArea* t : rev.all()) {
        storage::KeepOrder kept(*t);
        // Order 0 scans every record rather than an index, so each row with this number is
        // reached. nomor20 is already padded, so the comparison is exact against the stored field.
        t->set_order(0);
        for (t->go_top(); !t->eof(); t->skip())
            if (t->str("NOMOR") == nomor20) t->delete_record();
    }

    storage::WorkArea& g = reg.giro;
    // The record numbers are gathered first, so the GIRO+ row is locked and rewritten outside the
    // walk over the key.
    std::vector<std::uint32_t> recs;
    books::walk_key(g, GIRO2, nomor20, "NOMOR", [&] { recs.push_back(g.recno()); });
    for (std::uint32_t rec : recs) {
        g.go_to(rec);
        Row r = take(g);
        if (g.str("FORM") == kGiroPlus) {
            if (!data::LOCK_REC(g)) return false;
            g.put("DEBET", amount);
            g.put("TANGGAL", due);
            g.flush();
            g.unlock_record();
            // The row is taken again after the update, so the copy carries the revised DEBET and
            // TANGGAL.
            r = take(g);
        }
        if (!append_copy(rg, r)) return false;
    }
    storage::WorkArea& p = reg.giro_pi;
    std::vector<Row> pis;
    books::walk_key(p, GIRO_PI1, nomor20, "NOMOR", [&] { pis.push_back(take(p)); });
    for (const Row& r : pis)
        if (!append_copy(rp, r)) return false;
    storage::WorkArea& l = reg.giro_rl;
    std::vector<Row> rls;
    books::walk_key(l, GIRO_RL1, nomor20, "NOMOR", [&] { rls.push_back(take(l)); });
    for (const Row& r : rls)
        if (!append_copy(rr, r)) return false;
    return true;
}

// The numbers of one directory, until Esc.
void revise_numbers(const Register& reg, const Revision& rev, int top) {
    storage::WorkArea& g = reg.giro;
    // Field 0 is the number, field 1 the amount and field 2 the due date. The valid handler fills
    // fields 1 and 2 through these indexes.
    std::string nomor(kNomor, ' ');
    Decimal amount(0, 2);
    Date due;
    for (;;) {
        screen::Form f(kEntryFormColour);
        f.text(top + 4, kValueCol, nomor, "@!").valid([&](screen::Form& fm, screen::Field& fl) {
            std::string t = fl.str();
            g.set_order(GIRO2);
            // A '?' opens a lookup that starts at the text before it. For example, "12?" starts
            // the list at "12". Cancelling the lookup puts back "12" and keeps the field open.
            if (t.find('?') != std::string::npos) {
                const std::string start = trim(t.substr(0, t.find('?')));
                const shell::Lookup l{"GIRO",
                                      5,
                                      1,
                                      20,
                                      78,
                                      {"NOMOR", "TT", "TANGGAL", "KET", "DEBET", "KREDIT"},
                                      {"NOMOR", "NO TT", "TG. TEMPO", "KETERANGAN", "DEBET", "KREDIT"},
                                      1,
                                      kEntryLookupColour,
                                      "",
                                      {"", "", "", "", "999,999,999.99", "999,999,999.99"}};
                std::optional<std::string> v = shell::LOOKUP(l, start);
                g.set_order(GIRO2);
                if (!v) {
                    fl.set_str(start);
                    return false;
                }
                t = *v;
                fl.set_str(t);
            }
            // The number must exist under GIRO2. When the register also has a GIRO+ row for it
            // under GIRO1, that row's DEBET and TANGGAL become the proposed amount and due date.
            if (trim(t).empty() || !g.seek(pad(t, kNomor))) {
                shell::PESAN(kNumberUnknown);
                return false;
            }
            g.set_order(GIRO1);
            if (g.seek(std::string(kGiroPlus) + pad(t, kNomor))) {
                fm.field(1).set_num(g.num("DEBET"));
                fm.field(2).set_date(g.date("TANGGAL"));
            }
            g.set_order(GIRO2);
            return true;
        });
        f.number(top + 5, kValueCol, amount, "999,999,999.99");
        f.date(top + 6, kValueCol, due);
        const screen::ReadResult r = f.read();
        // The fields are read back before checking Esc, so the entered values survive between
        // rounds. After a save, only the number is cleared, and the amount and due date stay as
        // defaults for the next number.
        nomor = pad(f.field(0).str(), kNomor);
        amount = f.field(1).num().rescaled(2);
        due = f.field(2).date();
        if (r.escaped) return;
        if (trim(nomor).empty()) continue;
        if (!shell::TANYA(kRevisionSaveAsk)) continue;
        try {
            // A failed recording or an exception ends the session for this directory. A declined
            // confirmation only starts the next number.
            if (!record_revision(reg, rev, nomor, amount, due)) return;
        } catch (const std::exception& e) {
            shell::PESAN(data::fault_message("Revisi giro tidak tersimpan", e));
            return;
        }
        nomor = std::string(kNomor, ' ');
    }
}

// ---- importing ----------------------------------------------------------------------

// The rows of a revision table grouped by a key, groups in the order they first occur.
struct Groups {
    // std::map sorts its keys, so order keeps the first-seen sequence for import_groups to follow.
    std::vector<std::string> order;
    std::map<std::string, std::vector<Row>> rows;
    void add(const std::string& key, Row r) {
        auto [it, fresh] = rows.try_emplace(key);
        if (fresh) order.push_back(key);
        it->second.push_back(std::move(r));
    }
};

// Register rows are grouped by number and kind, and within that by the receipt that
// wrote them (branch + receipt number): each office keeps its own receipts' rows.
constexpr std::size_t kKindKey = kNomor + 5;

Groups group_rows(storage::WorkArea& a, bool with_kind) {
    Groups gr;
    for (a.go_top(); !a.eof(); a.skip()) {
        std::string key = pad(a.str("NOMOR"), kNomor);
        // Without the kind, register rows group by number alone. This is how the giro_pi and
        // giro_rl copies are grouped.
        if (with_kind) key += pad(a.str("FORM"), 5) + a.str("KDCB") + a.str("TT");
        gr.add(key, take(a));
    }
    return gr;
}

// Pairs each group with the rows of its key in the area (order given), by field names.
// With `by_receipt`, the seek is on number + kind and only the local rows of the group's
// branch and receipt are paired; the others are left as they are.
bool import_groups(storage::WorkArea& to, int order, const Groups& groups, const storage::WorkArea& from,
                   const std::vector<std::string>& fields, const std::string& must_have, bool by_receipt = false) {
    // When must_have names a source field, a row whose text in that field is blank counts as
    // having no data for the pairing.
    const int must = from.field_index(must_have);
    for (const std::string& key : groups.order) {
        const std::vector<Row>& rows = groups.rows.at(key);
        to.set_order(order);
        data::PairingSave doc;
        doc.area = &to;
        doc.key = key;
        if (by_receipt) {
            // For example, with the key number + FORM + KDCB + TT, the seek uses number + FORM.
            // belongs then limits the pairing to register rows whose KDCB + TT equal the group's
            // receipt.
            doc.key = key.substr(0, kKindKey);
            const std::string receipt = key.substr(kKindKey);
            doc.belongs = [receipt](storage::WorkArea& a) { return a.str("KDCB") + a.str("TT") == receipt; };
        }
        doc.lines = static_cast<int>(rows.size());
        if (must >= 0)
            doc.has_data = [&rows, must](int i) {
                return !trim(rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(must)].s).empty();
            };
        // An empty field list copies the whole row by position through put_row. Otherwise each
        // named field is looked up by name in the source and written by name, and names missing
        // from the source are skipped.
        doc.write = [&](storage::WorkArea& a, int i) {
            const Row& r = rows[static_cast<std::size_t>(i)];
            if (fields.empty()) {
                put_row(a, r);
                return;
            }
            for (const std::string& name : fields) {
                const int src = from.field_index(name);
                if (src >= 0) a.put(name, r[static_cast<std::size_t>(src)]);
            }
        };
        // The first group that fails to save stops the rest and returns false.
        if (!data::SAVE_PAIRED(doc)) return false;
    }
    return true;
}

}  // namespace

// Looks up the trimmed branch code. For example, "B203 " gives "d:\\data\\dtjkt". Two codes share
// one directory, and an unlisted code gives nullopt, so the user must type a directory.
std::optional<std::string> revision_dir(std::string_view branch) {
    static const std::map<std::string, std::string> dirs = {
        {"B202", "smg"}, {"B203", "jkt"}, {"B204", "bdg"}, {"B205", "sby"}, {"B206", "mlg"}, {"B208", "dps"},
        {"B209", "mks"}, {"B210", "mks"}, {"B211", "plg"}, {"B212", "mdn"}, {"B214", "pku"}, {"B215", "bjm"},
    };
    auto it = dirs.find(trim(branch));
    if (it == dirs.end()) return std::nullopt;
    return "d:\\data\\dt" + it->second;
}

void IGR1() {
    // Everything is closed before the setup and the register are opened, whether or not the login
    // succeeds.
    if (!shell::LOGIN_OK(shell::KUNCI("EDP", "7"))) {
        data::close_all();
        return;
    }
    data::close_all();
    const std::optional<Register> reg = data::OPEN_SETUP() ? open_register() : std::nullopt;
    if (!reg) {
        data::close_all();
        return;
    }
    auto& s = screen::scr();
    const screen::SavedScreen saved(screen::SavedScreen::Colour);
    const std::vector<Branch> branches = branch_list();
    constexpr int top = 5;
    std::string branch(6, ' '), dir(40, ' ');
    for (;;) {
        shell::ISHADOW(top, 15, top + 8, 65, kEntryBoxColour, true);
        const screen::Attr a = screen::parse_colour(kEntryBoxColour).standard();
        s.put(top + 1, 40 - 5, "REVISI GIRO", a);
        const char* labels[] = {"Kd. Cabang :", "Direktory :", "No. Giro :", "Nominal :", "Tg. Tempo :"};
        for (int i = 0; i < 5; ++i)
            s.put(top + 2 + i, kValueCol - 1 - static_cast<int>(std::string(labels[i]).size()), labels[i], a);
        screen::Form f(kEntryFormColour);
        // The branch must be in the branch list, and a '?' opens a picker seeded with the text
        // before it. A branch with a default revision directory overwrites the directory field.
        f.text(top + 2, kValueCol, branch, "@!").valid([&](screen::Form& fm, screen::Field& fl) {
            std::string code = fl.str();
            if (code.find('?') != std::string::npos) {
                std::optional<std::string> p = pick_branch(branches, trim(code.substr(0, code.find('?'))));
                if (!p) {
                    fl.set_str(trim(code.substr(0, code.find('?'))));
                    return false;
                }
                code = *p;
            }
            fl.set_str(code);
            if (trim(code).empty() || !find_branch(branches, trim(code))) return false;
            if (std::optional<std::string> d = revision_dir(code)) fm.field(1).set_str(*d);
            return true;
        });
        f.text(top + 3, kValueCol, dir, "@S25").valid([](screen::Form&, screen::Field& fl) {
            return !trim(fl.str()).empty();
        });
        const screen::ReadResult r = f.read();
        branch = f.field(0).str();
        dir = f.field(1).str();
        // Esc, or revision tables that fail to open in the chosen directory, ends the whole
        // session. Otherwise the loop offers another branch after the numbers are done.
        if (r.escaped) break;
        const std::optional<Revision> rev = open_revision_tables(trim(dir));
        if (!rev) break;
        // An exception while clearing is reported, and recording continues on the tables as they
        // are.
        if (shell::TANYA(kRevisionClearAsk)) {
            try {
                for (storage::WorkArea* a : rev->all()) a->zap();
            } catch (const std::exception& e) {
                shell::PESAN(data::fault_message("Data lama tidak terhapus", e));
            }
        }
        revise_numbers(*reg, *rev, top);
        close_revision_tables(*rev);
    }
    data::close_all();
}

void IGR2() {
    // Unlike IGR1, this asks for no login. It reads from the fixed import directory rather than a
    // branch's directory.
    if (!shell::TANYA(kRevisionImportAsk)) return;
    const std::string dir(kRevisionImportDir);
    const std::optional<Register> reg = open_register();
    const std::optional<Revision> rev = reg ? open_revision_tables(dir) : std::nullopt;
    if (!rev) {
        data::close_all();
        return;
    }
    auto& w = data::ws();
    bool ok = true;
    try {
        storage::WorkArea& rg = rev->gr;
        storage::WorkArea& rp = rev->pi;
        storage::WorkArea& rr = rev->rl;
        {
            // The three registers take the revision together; its tables are emptied
            // only once that is kept (a second import of the same rows changes nothing).
            storage::Transaction tx;
            // The && chain stops at the first failed import, so later registers are not touched.
            // The giro register is paired per receipt, and the other two registers copy only the
            // named fields.
            ok = import_groups(reg->giro, GIRO2, group_rows(rg, true), rg, {}, "", true) &&
                 import_groups(reg->giro_pi, GIRO_PI1, group_rows(rp, false), rp,
                               {"NOMOR", "PRO_IN", "RELASI", "NILAI_PRO"}, "PRO_IN") &&
                 import_groups(reg->giro_rl, GIRO_RL1, group_rows(rr, false), rr, {"NOMOR", "RELASI", "NILAI"},
                               "RELASI");
            if (ok) {
                w.flush_all();
                tx.commit();
            }
        }
        shell::SHOW_AFTER_SAVE(ok);  // what the import had to say while it held its locks
        if (ok)
            for (storage::WorkArea* a : rev->all()) a->zap();
    } catch (const std::exception& e) {
        shell::SHOW_AFTER_SAVE(false, data::fault_message("Impor revisi giro gagal", e));
        // Clearing ok here suppresses the completion message, whether the exception came from the
        // import or from emptying the tables.
        ok = false;
    }
    data::close_all();
    if (ok) shell::PESAN(kRevisionImported);
}

}  // namespace giro
