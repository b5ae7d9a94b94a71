#include "storage/dbf.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "os/trim.h"
#include "storage/error.h"
#include "storage/replace.h"
#include "storage/save_pass.h"

namespace storage {

namespace {

constexpr std::size_t kReadAhead = 64 * 1024;
// Inside a lockless pass: a walk in record order reads this much at a time, a record
// asked for on its own the aligned block around it; a table keeps at most kPassBlocks.
constexpr std::size_t kPassAhead = 1024 * 1024;
constexpr std::size_t kPassBlock = 256 * 1024;
constexpr std::size_t kPassBlocks = 3;

// A rollback holds a table's append lock while putting it back; at a commit tables are
// written before indexes, so that no key another process reads names an uncounted record.
[[maybe_unused]] const bool g_rollback_lock = [] {
    register_restore_hook(".dbf", RestoreHook{kHeaderLockOffset, 0, {}, {}, false});
    return true;
}();

// The bytes of a new record: blanks, but a numeric field holds zero in its width (other
// readers take blanks for a missing value).
void new_record(std::vector<char>& r, const std::vector<FieldDef>& fields, const std::vector<int>& offsets) {
    std::fill(r.begin(), r.end(), ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        if (f.type != 'N' || f.length < 1) continue;
        const int cut = f.decimals > 0 && f.length >= f.decimals + 2 ? f.decimals + 2 : 1;
        char* end = r.data() + offsets[i] + f.length;
        end[-cut] = '0';
        if (cut > 1) {
            end[-cut + 1] = '.';
            std::fill(end - cut + 2, end, '0');
        }
    }
}

std::uint32_t get32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
           (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}
std::uint16_t get16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}
void set32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void set16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

bool ieq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Today's date as the header's last-update bytes (year - 1900, month, day).
void stamp_date(char* p) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    p[0] = static_cast<char>(tm.tm_year & 0xFF);
    p[1] = static_cast<char>(tm.tm_mon + 1);
    p[2] = static_cast<char>(tm.tm_mday);
}

[[noreturn]] void corrupt(const std::string& path, const std::string& why) {
    throw Error(ErrorKind::Corrupt, "File rusak: " + path + " (" + why + ")");
}

std::string temp_name(const std::string& path) {
    return path + "." + std::to_string(::getpid()) + ".tmp";
}

// Fast parse of a numeric field's text to the field's scale; blanks and garbage are 0.
Decimal parse_num(std::string_view t, int dec) {
    std::size_t i = 0, n = t.size();
    // Leading blanks, eight at a time.
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, t.data() + i, 8);
            if (w != kBlanks) {
                i += static_cast<std::size_t>(std::countr_zero(w ^ kBlanks)) / 8;
                break;
            }
        }
    }
    while (i < n && t[i] == ' ') ++i;
    // The shape numbers are written in: blanks, an optional '-', digits and, with
    // decimals, '.' and exactly `dec` digits. Up to 18 digits cannot overflow.
    if (dec >= 0 && n > static_cast<std::size_t>(dec)) {
        const std::size_t ud = static_cast<std::size_t>(dec);
        const std::size_t int_end = ud ? n - 1 - ud : n;
        std::size_t j = i;
        const bool fneg = j < n && t[j] == '-';
        if (fneg) ++j;
        if (j <= int_end && (ud == 0 || t[int_end] == '.') && (int_end - j) + ud <= 18) {
            std::uint64_t m = 0;  // unsigned: a bad digit may wrap before it is refused
            unsigned bad = 0;
            for (; j < int_end; ++j) {
                unsigned d = static_cast<unsigned>(static_cast<unsigned char>(t[j])) - '0';
                bad |= d > 9;
                m = m * 10 + d;
            }
            for (j = int_end + 1; j < n; ++j) {
                unsigned d = static_cast<unsigned>(static_cast<unsigned char>(t[j])) - '0';
                bad |= d > 9;
                m = m * 10 + d;
            }
            if (!bad) {
                const auto v = static_cast<std::int64_t>(m);
                return Decimal(fneg ? -v : v, dec);
            }
        }
    }
    bool neg = false;
    if (i < n && (t[i] == '-' || t[i] == '+')) {
        neg = t[i] == '-';
        ++i;
    }
    // Longer numbers (19 digits and more) in the wide mantissa.
    Wide m = 0;
    int frac = 0, digits = 0;
    bool dot = false;
    for (; i < n; ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            if (m != 0 || c != '0') ++digits;
            if (digits > kMaxDigits) throw NumberTooLarge(std::string(t));
            m = m * 10 + (c - '0');
            if (dot) ++frac;
        } else if (c == '.' && !dot) {
            dot = true;
        } else if (c == ' ') {
            break;
        } else {
            return Decimal(0, dec);
        }
    }
    if (neg) m = -m;
    return Decimal::wide(m, frac).rescaled(std::max(dec, 0));
}

bool truthy(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

}  // namespace

std::string upper_file_name(const std::string& path) {
    std::filesystem::path p(path);
    std::string f = upper(p.filename().string());
    if (!p.has_parent_path()) return f;
    return (p.parent_path() / f).string();
}

std::string with_extension(const std::string& path, const std::string& ext) {
    std::filesystem::path p(path);
    if (p.filename().string().find('.') != std::string::npos) return path;
    return path + ext;
}

// ---------------------------------------------------------------------------------
// Create / open

std::string Table::create(const std::string& path_in, const std::vector<FieldDef>& defs) {
    std::string path = upper_file_name(with_extension(path_in, ".DBF"));
    if (defs.empty()) throw Error(ErrorKind::Usage, "Tabel tanpa field: " + path);
    if (defs.size() > 1024) throw Error(ErrorKind::Usage, "Terlalu banyak field: " + path);
    std::size_t hdr_len = 32 + 32 * defs.size() + 1;
    std::vector<char> hdr(hdr_len + 1, '\0');
    hdr[0] = 0x03;
    stamp_date(&hdr[1]);
    std::size_t rec_len = 1;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const FieldDef& f = defs[i];
        std::string nm = upper(f.name);
        char type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        auto bad = [&](const std::string& why) {
            throw Error(ErrorKind::Usage, "Field " + (nm.empty() ? std::string("?") : nm) + " di " + path + ": " + why);
        };
        if (nm.empty() || nm.size() > 10) bad("nama field harus 1 s/d 10 huruf");
        for (std::size_t j = 0; j < i; ++j)
            if (ieq(defs[j].name, nm)) bad("nama field ganda");
        int len = f.length, dec = f.decimals;
        switch (type) {
        case 'C':
            if (len < 1 || len > 65535) bad("panjang tidak sah");
            dec = len >> 8;
            break;
        case 'N':
            if (len < 1 || len > 20 || dec < 0 || dec > 15 || (dec > 0 && dec > len - 2)) bad("panjang atau desimal tidak sah");
            break;
        case 'D':
            len = 8;
            dec = 0;
            break;
        case 'L':
            len = 1;
            dec = 0;
            break;
        default:
            bad(std::string("tipe tidak dikenal: ") + type);
        }
        char* d = &hdr[32 + 32 * i];
        std::memcpy(d, nm.data(), nm.size());
        d[11] = type;
        d[16] = static_cast<char>(len & 0xFF);
        d[17] = static_cast<char>(dec & 0xFF);
        rec_len += static_cast<std::size_t>(len);
    }
    if (rec_len > 65535) throw Error(ErrorKind::Usage, "Record terlalu panjang: " + path);
    set32(&hdr[4], 0);
    set16(&hdr[8], static_cast<std::uint16_t>(hdr_len));
    set16(&hdr[10], static_cast<std::uint16_t>(rec_len));
    hdr[hdr_len - 1] = 0x0D;
    hdr[hdr_len] = 0x1A;

    // An existing table of this name must be free to replace.
    File old;
    std::string existing = find_case_insensitive(path);
    if (std::filesystem::exists(existing)) {
        old = File(existing, File::Mode::ReadWrite);
        if (!old.try_lock(kUseLockOffset, 1, true)) throw Error(ErrorKind::Sharing, "File sedang dipakai: " + existing);
    }
    std::string tmp = temp_name(path);
    try {
        File f(tmp, File::Mode::CreateTruncate);
        // Held until it has its name: the start-up clean-up of another workstation
        // removes a temporary nobody holds.
        f.lock(kUseLockOffset, 1, true);
        f.write_at(0, hdr.data(), hdr.size());
        replace_file(tmp, path);
        f.close();
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        throw;
    }
    return path;
}

std::unique_ptr<Table> Table::open(const std::string& path_in, bool exclusive) {
    std::string want = with_extension(path_in, ".dbf");
    bool listed_anew = false;
    for (int attempt = 0;; ++attempt) {
        OpenLook look = look_before_open(want, listed_anew);
        std::string path = look.path.empty() ? want : look.path;
        std::unique_ptr<Table> t(new Table());
        try {
            t->file_ = look.dir_fd >= 0 ? File(look.dir_fd, path) : File(path, File::Mode::ReadWrite);
        } catch (const Error& e) {
            // Made, renamed or removed since the directory was listed: listed again.
            if (e.kind() != ErrorKind::NotFound || listed_anew) throw;
            listed_anew = true;
            continue;
        }
        if (!t->file_.try_lock(kUseLockOffset, 1, exclusive))
            throw Error(ErrorKind::Sharing, "File sedang dipakai: " + path);
        // A table renamed into place meanwhile (pack, zap): open the new one.
        if (!t->file_.names_this_file(look.dir_fd) && attempt < 10) continue;
        t->path_ = path;
        t->name_ = upper(std::filesystem::path(path).stem().string());
        t->exclusive_ = exclusive;
        t->id_ = t->file_.identity();
        t->ds_ = look.d ? look.d : dir_state_of(path);
        t->seen_ = look.stamped ? look.stamp : dir_generation(t->ds_);
        t->group_ = file_group(path);
        t->parse_header();
        return t;
    }
}

namespace {

// A bit per record number (the locks held), grown as numbers come.

bool bit(const std::vector<bool>& bits, std::uint32_t n) { return n < bits.size() && bits[n]; }

void set_bit(std::vector<bool>& bits, std::uint32_t n, bool on) {
    if (n >= bits.size()) {
        if (!on) return;
        bits.resize(std::max<std::size_t>(static_cast<std::size_t>(n) + 1, bits.size() * 2));
    }
    bits[n] = on;
}

}  // namespace

Table::~Table() {
    try {
        write();
        batch_flush();
    } catch (...) {
    }
    tx_leave(this);
    if (tx_header_ || !tx_unlocks_.empty() || (in_transaction() && !locks_.empty())) {
        // Closed inside a transaction: its locks must last to the end.
        for (auto r : locks_) tx_hold(file_, kRecordLockBase + r);
        tx_keep_open(std::move(file_));
        return;
    }
    try {
        unlock_all();
    } catch (...) {
    }
}

void Table::tx_finished(bool rolled_back) {
    // Committed under the header lock: the count is the file's while the group's counter
    // stays where this process last read it (under the lock, raised by this save).
    count_noted_.reset();
    if (!rolled_back && tx_header_ && ds_ && file_.unchanged_elsewhere(changes_seen_)) {
        count_noted_ = dir_group_seen(ds_, file_group(path_));
        changes_seen_ = file_.note_changes();
    }
    if (rolled_back) {
        forget_read_ahead();
        char b[4];
        if (file_.read_at(4, b, 4) == 4) count_ = get32(b);
        if (recno_ != 0 && recno_ <= count_) {
            std::uint32_t r = recno_;
            dirty_ = false;
            read(r);
        } else {
            blank();
        }
    }
    if (tx_header_) {
        tx_header_ = false;
        settled_under_header_ = false;
        if (!exclusive_) file_.unlock(kHeaderLockOffset, 1);
    }
    // The unlocks the transaction kept waiting, all at once: one request per run of
    // consecutive records (a save's appended rows are one run).
    auto pending = std::move(tx_unlocks_);
    tx_unlocks_.clear();
    tx_unlock_bits_.clear();
    pending.erase(std::remove_if(pending.begin(), pending.end(), [this](std::uint32_t r) { return !bit(lock_bits_, r); }),
                  pending.end());
    // Records locked in memory only (appended under the header lock): no request.
    if (!unasked_bits_.empty()) {
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [this](std::uint32_t r) {
                                         if (!bit(unasked_bits_, r)) return false;
                                         set_bit(lock_bits_, r, false);
                                         return true;
                                     }),
                      pending.end());
        unasked_bits_.clear();
        locks_.erase(std::remove_if(locks_.begin(), locks_.end(), [this](std::uint32_t r) { return !bit(lock_bits_, r); }),
                     locks_.end());
    }
    std::sort(pending.begin(), pending.end());
    const bool any = !pending.empty();
    for (std::size_t i = 0; i < pending.size();) {
        std::size_t j = i + 1;
        while (j < pending.size() && pending[j] == pending[j - 1] + 1) ++j;
        file_.unlock(kRecordLockBase + pending[i], pending[j - 1] - pending[i] + 1);
        for (std::size_t q = i; q < j; ++q) set_bit(lock_bits_, pending[q], false);
        i = j;
    }
    if (any)
        locks_.erase(std::remove_if(locks_.begin(), locks_.end(), [this](std::uint32_t r) { return !bit(lock_bits_, r); }),
                     locks_.end());
}

void Table::parse_header() {
    std::uint64_t size = file_.size();
    char h[32];
    if (size < 32 || file_.read_at(0, h, 32) != 32) corrupt(path_, "header terpotong");
    count_ = get32(h + 4);
    hdr_len_ = get16(h + 8);
    rec_len_ = get16(h + 10);
    if (hdr_len_ < 32 + 32 + 1) corrupt(path_, "panjang header salah");
    if (static_cast<std::uint64_t>(hdr_len_) > size) corrupt(path_, "file lebih pendek dari header");
    header_.assign(static_cast<std::size_t>(hdr_len_), '\0');
    if (file_.read_at(0, header_.data(), header_.size()) != header_.size()) corrupt(path_, "header terpotong");
    fields_.clear();
    offsets_.clear();
    int off = 1;
    bool terminated = false;
    for (std::size_t p = 32; p < header_.size(); p += 32) {
        if (header_[p] == 0x0D) {
            terminated = true;
            break;
        }
        if (p + 32 > header_.size()) break;
        const char* d = &header_[p];
        FieldDef f;
        std::size_t nl = 0;
        while (nl < 11 && d[nl] != '\0') ++nl;
        f.name = upper(std::string(d, nl));
        while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d[11])));
        int lb = static_cast<unsigned char>(d[16]), db = static_cast<unsigned char>(d[17]);
        if (f.type == 'C') {
            f.length = lb + 256 * db;
            f.decimals = 0;
        } else {
            f.length = lb;
            f.decimals = db;
        }
        if (f.name.empty()) corrupt(path_, "nama field kosong");
        if (f.length <= 0) corrupt(path_, "panjang field " + f.name + " salah");
        offsets_.push_back(off);
        off += f.length;
        fields_.push_back(std::move(f));
    }
    if (!terminated) corrupt(path_, "akhir daftar field tidak ditemukan");
    if (fields_.empty()) corrupt(path_, "tidak ada field");
    if (off != rec_len_) corrupt(path_, "panjang record tidak sesuai dengan field");
    std::uint64_t need = static_cast<std::uint64_t>(hdr_len_) + static_cast<std::uint64_t>(count_) * static_cast<std::uint64_t>(rec_len_);
    // The size after the count was read: another process's append writes its record
    // before the count, so only a size taken before the count can look short.
    size = file_.size();
    if (size < need && !exclusive_ && file_.lock_within(kHeaderLockOffset, 1, false, tx_lock_wait_ms())) {
        // A rollback puts the count back and then cuts the file, under the header lock:
        // once it is done, both are read again together.
        char b[4];
        if (file_.read_at(4, b, 4) == 4) count_ = get32(b);
        size = file_.size();
        file_.unlock(kHeaderLockOffset, 1);
        need = static_cast<std::uint64_t>(hdr_len_) + static_cast<std::uint64_t>(count_) * static_cast<std::uint64_t>(rec_len_);
    }
    if (size < need) corrupt(path_, "file lebih pendek dari jumlah record");
    rec_.assign(static_cast<std::size_t>(rec_len_), ' ');
    recno_ = 0;
    dirty_ = false;
    forget_read_ahead();
}

int Table::field_index(std::string_view nm) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (ieq(fields_[i].name, nm)) return static_cast<int>(i);
    return -1;
}

int Table::field_at(std::string_view nm) const {
    int i = field_index(nm);
    if (i < 0) throw Error(ErrorKind::Usage, "Field " + upper(std::string(nm)) + " tidak ada di " + name_);
    return i;
}

void Table::settle(bool holding) {
    holding = holding || locked_since_settle_;
    locked_since_settle_ = false;
    // Under the header lock this transaction keeps, once settled: a rollback of the table
    // by another process needs that lock, so the directory is asked again only to secure
    // a lock just taken.
    if (tx_header_ && settled_under_header_ && !holding) return;
    bool rolled_back = false;
    {
        const std::lock_guard<std::recursive_mutex> shared(shared_state_lock());
        rolled_back = dir_settle(ds_, seen_, path_, holding);
    }
    settled_under_header_ = tx_header_;
    if (!rolled_back) return;
    forget_read_ahead();
    char b[4];
    if (file_.read_at(4, b, 4) == 4) count_ = get32(b);
    if (recno_ == 0 || dirty_) return;
    if (recno_ > count_ || file_.read_at(data_offset(recno_), rec_.data(), rec_.size()) != rec_.size()) blank();
}

std::uint32_t Table::refresh_count() {
    // In a lockless pass the count is read as it stands: the pass's end tells a save.
    if (in_pass() != 0) pass_give_way();
    else settle();
    if (exclusive_) return count_;
    char b[4];
    if (file_.read_at(4, b, 4) == 4) count_ = get32(b);
    return count_;
}

// ---------------------------------------------------------------------------------
// Record buffer

void Table::blank() {
    std::fill(rec_.begin(), rec_.end(), ' ');
    recno_ = 0;
    dirty_ = false;
}

bool Table::read(std::uint32_t recno, bool sequential) {
    if (recno == 0) {
        blank();
        return false;
    }
    if (recno > count_ && refresh_count() < recno) {
        blank();
        return false;
    }
    if (!locked_since_settle_ && in_pass() != 0) {
        read_in_pass(recno, sequential);
        recno_ = recno;
        dirty_ = false;
        return true;
    }
    std::size_t rl = static_cast<std::size_t>(rec_len_);
    if (locked_since_settle_ || !(sequential && block_n_ > 0 && recno >= block_first_ && recno < block_first_ + block_n_)) {
        settle();
        if (recno > count_) {
            blank();
            return false;
        }
    }
    if (sequential) {
        if (!(block_n_ > 0 && recno >= block_first_ && recno < block_first_ + block_n_)) {
            std::size_t per = std::max<std::size_t>(1, kReadAhead / rl);
            std::size_t n = std::min<std::size_t>(per, count_ - recno + 1);
            block_.resize(n * rl);
            std::size_t got = file_.read_at(data_offset(recno), block_.data(), n * rl);
            block_first_ = recno;
            block_n_ = static_cast<std::uint32_t>(got / rl);
            if (block_n_ == 0) corrupt(path_, "record " + std::to_string(recno) + " terpotong");
        }
        std::memcpy(rec_.data(), block_.data() + static_cast<std::size_t>(recno - block_first_) * rl, rl);
    } else {
        block_n_ = 0;
        File::Cached c = probe_cache_ ? file_.read_cached_at(data_offset(recno), rec_.data(), rl) : File::Cached::Unknown;
        if (c == File::Cached::Unknown) probe_cache_ = false;
        waited_ = c == File::Cached::No;
        if (c != File::Cached::Yes) {
            if (file_.read_at(data_offset(recno), rec_.data(), rl) != rl)
                corrupt(path_, "record " + std::to_string(recno) + " terpotong");
        }
    }
    recno_ = recno;
    dirty_ = false;
    return true;
}

std::uint64_t Table::in_pass() {
    if (!ds_ || exclusive_ || in_transaction()) return 0;
    const std::uint64_t n = pass_lockless(ds_, group_, nullptr);
    if (n != pass_number_) {
        pass_blocks_.clear();
        pass_number_ = n;
    }
    return n;
}

// A record of the count read (recno <= count_) from the pass's blocks.
void Table::read_in_pass(std::uint32_t recno, bool sequential) {
    pass_give_way();
    const std::size_t rl = static_cast<std::size_t>(rec_len_);
    for (const PassBlock& b : pass_blocks_)
        if (recno >= b.first && recno - b.first < b.n) {
            std::memcpy(rec_.data(), b.bytes.data() + static_cast<std::size_t>(recno - b.first) * rl, rl);
            return;
        }
    const std::size_t per = std::max<std::size_t>(1, (sequential ? kPassAhead : kPassBlock) / rl);
    const std::uint32_t first = sequential ? recno : recno - static_cast<std::uint32_t>((recno - 1) % per);
    const std::size_t n = std::min<std::size_t>(per, count_ - first + 1);
    PassBlock& b = pass_blocks_.size() < kPassBlocks ? pass_blocks_.emplace_back()
                                                     : pass_blocks_[pass_next_++ % kPassBlocks];
    b.n = 0;
    b.bytes.resize(n * rl);
    const std::size_t got = file_.read_at(data_offset(first), b.bytes.data(), n * rl);
    b.first = first;
    b.n = static_cast<std::uint32_t>(got / rl);
    if (recno - first >= b.n) corrupt(path_, "record " + std::to_string(recno) + " terpotong");
    std::memcpy(rec_.data(), b.bytes.data() + static_cast<std::size_t>(recno - first) * rl, rl);
}

void Table::will_need(std::vector<std::uint32_t> recnos) const {
    std::sort(recnos.begin(), recnos.end());
    const std::uint64_t rl = static_cast<std::uint64_t>(rec_len_);
    std::uint64_t from = 0, to = 0;
    for (std::uint32_t r : recnos) {
        if (r == 0 || r > count_) continue;
        const std::uint64_t at = data_offset(r);
        if (to != 0 && at <= to + 4096) {
            to = at + rl;
            continue;
        }
        if (to != 0) file_.will_need(from, to - from);
        from = at;
        to = at + rl;
    }
    if (to != 0) file_.will_need(from, to - from);
}

Decimal Table::num_in(const char* rec, int fi) const {
    const FieldDef& f = fields_[static_cast<std::size_t>(fi)];
    switch (f.type) {
    case 'N':
    case 'F':
        try {
            return parse_num(raw_in(rec, fi), f.decimals);
        } catch (const NumberTooLarge&) {
            throw NumberTooLarge("field " + f.name + " di " + name_ + " (" + std::string(raw_in(rec, fi)) + ")");
        }
    case 'C': {
        auto d = Decimal::parse(raw_in(rec, fi));
        return d ? *d : Decimal();
    }
    default:
        throw Error(ErrorKind::Usage, "Field " + f.name + " di " + name_ + " bukan angka");
    }
}

Date Table::date_in(const char* rec, int fi) const {
    const FieldDef& f = fields_[static_cast<std::size_t>(fi)];
    if (f.type != 'D' && f.type != 'C') throw Error(ErrorKind::Usage, "Field " + f.name + " di " + name_ + " bukan tanggal");
    auto d = Date::from_dtos(raw_in(rec, fi));
    return d ? *d : Date();
}

bool Table::logical_in(const char* rec, int fi) const {
    const FieldDef& f = fields_[static_cast<std::size_t>(fi)];
    if (f.type != 'L') throw Error(ErrorKind::Usage, "Field " + f.name + " di " + name_ + " bukan logika");
    return truthy(raw_in(rec, fi)[0]);
}

Value Table::value_in(const char* rec, int fi) const {
    switch (fields_[static_cast<std::size_t>(fi)].type) {
    case 'N':
    case 'F':
        return Value::num(num_in(rec, fi));
    case 'D':
        return Value::date(date_in(rec, fi));
    case 'L':
        return Value::logical(logical_in(rec, fi));
    default:
        return Value::text(std::string(raw_in(rec, fi)));
    }
}

void Table::too_wide(int fi) const {
    throw Error(ErrorKind::Usage,
                "Nilai terlalu besar untuk field " + fields_[static_cast<std::size_t>(fi)].name + " di " + name_);
}

void Table::put(int fi, std::string_view text) {
    const FieldDef& f = fields_[static_cast<std::size_t>(fi)];
    if (f.type == 'N' || f.type == 'F' || f.type == 'D' || f.type == 'L')
        throw Error(ErrorKind::Usage, "Tipe data salah untuk field " + f.name + " di " + name_);
    char* p = rec_.data() + offsets_[static_cast<std::size_t>(fi)];
    std::size_t w = static_cast<std::size_t>(f.length);
    std::size_t n = std::min(w, text.size());
    if (n) std::memcpy(p, text.data(), n);  // an empty view may carry a null pointer
    std::memset(p + n, ' ', w - n);
    dirty_ = true;
}

void Table::put(int fi, Decimal v) {
    const FieldDef& f = fields_[static_cast<std::size_t>(fi)];
    if (f.type != 'N' && f.type != 'F') throw Error(ErrorKind::Usage, "Tipe data salah untuk field " + f.name + " di " + name_);
    auto s = v.to_field(f.length, f.decimals);
    if (!s) too_wide(fi);
    std::memcpy(rec_.data() + offsets_[static_cast<std::size_t>(fi)], s->data(), s->size());
    dirty_ = true;
}

void Table::put(int fi, Date v) {
    const FieldDef& f = fields_[static_cast<std::size_t>(fi)];
    if (f.type != 'D') throw Error(ErrorKind::Usage, "Tipe data salah untuk field " + f.name + " di " + name_);
    std::string s = v.dtos();
    std::memcpy(rec_.data() + offsets_[static_cast<std::size_t>(fi)], s.data(), 8);
    dirty_ = true;
}

void Table::put(int fi, bool v) {
    const FieldDef& f = fields_[static_cast<std::size_t>(fi)];
    if (f.type != 'L') throw Error(ErrorKind::Usage, "Tipe data salah untuk field " + f.name + " di " + name_);
    rec_[static_cast<std::size_t>(offsets_[static_cast<std::size_t>(fi)])] = v ? 'T' : 'F';
    dirty_ = true;
}

void Table::put(int fi, const Value& v) {
    switch (v.type) {
    case Type::Char:
        put(fi, std::string_view(v.s));
        break;
    case Type::Num:
        put(fi, v.n);
        break;
    case Type::Date:
        put(fi, v.d);
        break;
    case Type::Logical:
        put(fi, v.b);
        break;
    }
}

void Table::put_converted(int fi, const FieldDef& from, std::string_view r) {
    const FieldDef& to = fields_[static_cast<std::size_t>(fi)];
    auto trim = [](std::string_view s) { return os::trim_view(s); };
    char ft = from.type == 'F' ? 'N' : from.type;
    char tt = to.type == 'F' ? 'N' : to.type;
    switch (tt) {
    case 'N': {
        Decimal d;
        if (ft == 'N') {
            d = parse_num(r, from.decimals);
        } else if (ft == 'C') {
            auto p = Decimal::parse(trim(r));
            if (p) d = *p;
        }
        put(fi, d);
        break;
    }
    case 'D': {
        std::optional<Date> d;
        if (ft == 'D' || ft == 'C') {
            d = Date::from_dtos(trim(r).size() == 8 ? trim(r) : r);
            if (!d && ft == 'C') d = Date::parse_dmy(trim(r));
        }
        put(fi, d ? *d : Date());
        break;
    }
    case 'L':
        put(fi, (ft == 'L' || ft == 'C') && !r.empty() && truthy(trim(r).empty() ? ' ' : trim(r)[0]));
        break;
    default:
        if (ft == 'N') put(fi, trim(r));
        else put(fi, r);
        break;
    }
}

void Table::set_deleted(bool del) {
    rec_[0] = del ? '*' : ' ';
    dirty_ = true;
}

void Table::write() {
    if (!dirty_ || recno_ == 0) return;
    atomically([this] {
        settle();
        tx_join(this);
        // Without the header lock others append meanwhile: a rollback must not cut them.
        if (!exclusive_) tx_unlocked_growth(file_);
        file_.write_at(data_offset(recno_), rec_.data(), rec_.size());
    });
    dirty_ = false;
    pass_blocks_.clear();
    if (block_n_ > 0 && recno_ >= block_first_ && recno_ < block_first_ + block_n_)
        std::memcpy(block_.data() + static_cast<std::size_t>(recno_ - block_first_) * rec_.size(), rec_.data(), rec_.size());
}

void Table::write_count(std::uint32_t n) {
    char b[7];
    stamp_date(b);
    set32(b + 3, n);
    file_.write_at(1, b, 7);
}

// ---------------------------------------------------------------------------------
// Append and locks

namespace {
// An append outside a transaction commits on its own, but the new record stays locked
// for the caller's change that follows, as before the append had a transaction at all.
bool g_append_outside = false;
}  // namespace

std::uint32_t Table::append_blank() {
    write();
    batch_step();
    struct Outside {
        bool was = g_append_outside;
        explicit Outside(bool on) { g_append_outside = on; }
        ~Outside() { g_append_outside = was; }
    } outside(!in_transaction());
    return atomically([this] { return append_in_tx(); });
}

std::uint32_t Table::append_in_tx() {
    const bool hold = !exclusive_ && !tx_header_ && !(in_transaction() && tx_holds(file_, kHeaderLockOffset));
    if (hold) {
        if (!in_transaction()) {
            file_.lock(kHeaderLockOffset, 1, true);
        } else {
            if (!file_.lock_within(kHeaderLockOffset, 1, true, tx_lock_wait_ms()))
                throw Error(ErrorKind::Sharing, "File sedang dipakai: " + path_);
            tx_header_ = true;
            tx_join(this);
            tx_hold(file_, kHeaderLockOffset);
        }
    }
    std::uint32_t recno = 0;
    try {
        // Settled first: the size a rollback of this save cuts back to is the one after
        // any rollback of a dead writer made here.
        settle(hold);
        tx_growth_locked(file_);
        // The count is read again under the lock, unless this open appended last and
        // nobody wrote the table since (the group's counter, just read under the lock,
        // stands where this open's commit left it, and no other open here wrote the file).
        const bool known = hold && count_noted_ && *count_noted_ == dir_group_seen(ds_, file_group(path_)) &&
                           file_.unchanged_elsewhere(changes_seen_);
        if (!exclusive_ && !known) {
            changes_seen_ = file_.note_changes();
            char b[4];
            if (file_.read_at(4, b, 4) != 4) corrupt(path_, "header terpotong");
            count_ = get32(b);
        }
        recno = count_ + 1;
        std::vector<char>& r = rec_;
        new_record(r, fields_, offsets_);
        r.push_back(0x1A);
        std::uint64_t off = data_offset(recno);
        try {
            file_.write_at(off, r.data(), r.size());
            r.pop_back();
        } catch (...) {
            r.pop_back();
            // Leave the table as it was: the count was not touched.
            try {
                file_.truncate(off);
                char eof = 0x1A;
                file_.write_at(off, &eof, 1);
            } catch (...) {
            }
            throw;
        }
        write_count(recno);
        count_ = recno;
        // The new record's lock needs no look at the directory: no other writer can put
        // bytes back past the count read under the header lock, secured when taken.
        // Inside a save that holds the header lock to its end, nobody else can reach the
        // record before the commit makes it counted, and its lock ends with the save: it
        // is locked in memory only, with no request.
        const bool secured = locked_since_settle_;
        if (exclusive_) {
        } else if (in_transaction() && !g_append_outside &&
                   (tx_header_ || tx_holds(file_, kHeaderLockOffset))) {
            if (!is_locked(recno)) {
                set_bit(unasked_bits_, recno, true);
                note_locked(recno);
            }
        } else if (!try_lock_record(recno)) {
            lock_record(recno);
        }
        locked_since_settle_ = secured;
    } catch (...) {
        if (hold && !tx_header_) file_.unlock(kHeaderLockOffset, 1);
        blank();
        throw;
    }
    if (hold && !tx_header_) file_.unlock(kHeaderLockOffset, 1);
    recno_ = recno;
    dirty_ = false;
    return recno;
}

namespace {

// A record locked inside a transaction stays locked to its end and no longer: the lock
// belongs to the change, whether or not the caller unlocks it (a save that locked the
// rows it checked, a form that stays open after the save).
void release_with_tx(TxMember& table, const File& f, std::vector<std::uint32_t>& tx_unlocks,
                     std::vector<bool>& tx_unlock_bits, std::uint32_t recno) {
    if (!in_transaction() || g_append_outside) return;
    if (!bit(tx_unlock_bits, recno)) {
        tx_unlocks.push_back(recno);
        set_bit(tx_unlock_bits, recno, true);
    }
    tx_join(&table);
    tx_hold(f, kRecordLockBase + recno);
}

}  // namespace

void Table::note_locked(std::uint32_t recno) {
    locks_.push_back(recno);
    set_bit(lock_bits_, recno, true);
    release_with_tx(*this, file_, tx_unlocks_, tx_unlock_bits_, recno);
}

bool Table::is_locked(std::uint32_t recno) const { return exclusive_ || bit(lock_bits_, recno); }

bool Table::try_lock_record(std::uint32_t recno) {
    if (exclusive_ || is_locked(recno)) return true;
    if (in_transaction() && tx_holds(file_, kRecordLockBase + recno)) {  // another open of ours
        note_locked(recno);
        return true;
    }
    if (!file_.try_lock(kRecordLockBase + recno, 1, true)) return false;
    locked_since_settle_ = true;
    note_locked(recno);
    return true;
}

void Table::lock_record(std::uint32_t recno) {
    if (exclusive_ || is_locked(recno)) return;
    if (in_transaction() && tx_holds(file_, kRecordLockBase + recno)) {  // another open of ours
        note_locked(recno);
        return;
    }
    // Inside a transaction two workstations could each hold the record the other waits
    // for: the wait is bounded as the transaction's other lock waits are.
    if (!in_transaction()) file_.lock(kRecordLockBase + recno, 1, true);
    else if (!file_.lock_within(kRecordLockBase + recno, 1, true, tx_lock_wait_ms()))
        throw Error(ErrorKind::Sharing, "File sedang dipakai: " + path_);
    locked_since_settle_ = true;
    note_locked(recno);
}

void Table::unlock_record(std::uint32_t recno) {
    if (!bit(lock_bits_, recno)) return;
    if (in_transaction()) {
        release_with_tx(*this, file_, tx_unlocks_, tx_unlock_bits_, recno);
        return;
    }
    file_.unlock(kRecordLockBase + recno, 1);
    set_bit(lock_bits_, recno, false);
    locks_.erase(std::find(locks_.begin(), locks_.end(), recno));
}

void Table::unlock_all() {
    if (in_transaction()) {
        for (auto r : std::vector<std::uint32_t>(locks_)) unlock_record(r);
        return;
    }
    for (auto r : locks_) file_.unlock(kRecordLockBase + r, 1);
    locks_.clear();
    lock_bits_.clear();
}

// ---------------------------------------------------------------------------------
// Whole-table operations

void Table::require_exclusive(const char* what) const {
    if (!exclusive_) throw Error(ErrorKind::Usage, std::string(what) + " " + name_ + " memerlukan pemakaian eksklusif");
    // A whole-file rewrite cannot be taken back by a rollback of the rows around it.
    if (in_transaction())
        throw Error(ErrorKind::Usage, std::string(what) + " " + name_ + " tidak boleh di dalam penyimpanan dokumen");
}

namespace {

// Writes a whole table file: the header with no rows counted, the rows fill writes after
// it, the end mark, then the header's date and row count. Returns the header written.
std::vector<char> write_whole(File& nf, std::vector<char> hdr, std::uint64_t hdr_len,
                              const std::function<void(File&, std::uint64_t&, std::uint32_t&)>& fill,
                              std::uint32_t& n) {
    set32(&hdr[4], 0);
    nf.write_at(0, hdr.data(), hdr.size());
    std::uint64_t off = hdr_len;
    n = 0;
    fill(nf, off, n);
    char eof = 0x1A;
    nf.write_at(off, &eof, 1);
    stamp_date(&hdr[1]);
    set32(&hdr[4], n);
    nf.write_at(0, hdr.data(), 8);
    return hdr;
}

}  // namespace

void Table::rewrite(const std::function<void(File&, std::uint64_t&, std::uint32_t&)>& fill, const std::string& aside) {
    write();
    std::string tmp = aside.empty() ? temp_name(path_) : aside;
    File nf;
    try {
        nf = File(tmp, File::Mode::CreateTruncate);
        // Exclusive use of the new file before it has the table's name, so nobody
        // can open it between the rename and our taking it over (and the start-up
        // clean-up leaves it while it is written).
        if (!nf.try_lock(kUseLockOffset, 1, true)) throw Error(ErrorKind::Sharing, "File sedang dipakai: " + tmp);
        std::uint32_t n = 0;
        std::vector<char> hdr = write_whole(nf, header_, static_cast<std::uint64_t>(hdr_len_), fill, n);
        if (!aside.empty()) {
            nf.close();
            blank();  // fill may have used the buffer (append from): nothing of it to write
            return;
        }
        replace_file(tmp, path_);
        nf.renamed(path_);
        header_ = std::move(hdr);
        count_ = n;
    } catch (...) {
        nf.close();
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        blank();
        throw;
    }
    locks_.clear();
    lock_bits_.clear();
    file_ = std::move(nf);
    id_ = file_.identity();
    count_noted_.reset();
    blank();
    forget_read_ahead();
}

void Table::zap(const std::string& aside) {
    require_exclusive("ZAP");
    rewrite([](File&, std::uint64_t&, std::uint32_t&) {}, aside);
}

void Table::pack(const std::string& aside) {
    require_exclusive("PACK");
    rewrite([this](File& nf, std::uint64_t& off, std::uint32_t& n) { copy_live(nf, off, n); }, aside);
}

void Table::swap_contents(Table& o) {
    std::swap(file_, o.file_);
    std::swap(id_, o.id_);
    count_noted_.reset();
    o.count_noted_.reset();
    std::swap(fields_, o.fields_);
    std::swap(offsets_, o.offsets_);
    std::swap(header_, o.header_);
    std::swap(hdr_len_, o.hdr_len_);
    std::swap(rec_len_, o.rec_len_);
    std::swap(count_, o.count_);
    std::swap(rec_, o.rec_);
    std::swap(recno_, o.recno_);
    std::swap(dirty_, o.dirty_);
    std::swap(block_, o.block_);
    std::swap(block_first_, o.block_first_);
    std::swap(block_n_, o.block_n_);
    std::swap(probe_cache_, o.probe_cache_);
    std::swap(waited_, o.waited_);
    std::swap(locks_, o.locks_);
    std::swap(lock_bits_, o.lock_bits_);
    pass_blocks_.clear();
    o.pass_blocks_.clear();
}

void Table::copy_live(File& nf, std::uint64_t& off, std::uint32_t& n) {
    {
        std::size_t rl = static_cast<std::size_t>(rec_len_);
        std::size_t per = std::max<std::size_t>(1, kReadAhead / rl);
        std::vector<char> in, out;
        for (std::uint32_t r = 1; r <= count_;) {
            std::size_t k = std::min<std::size_t>(per, count_ - r + 1);
            in.resize(k * rl);
            if (file_.read_at(data_offset(r), in.data(), in.size()) != in.size()) corrupt(path_, "record terpotong");
            out.clear();
            for (std::size_t i = 0; i < k; ++i)
                if (in[i * rl] != '*') out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i * rl),
                                                  in.begin() + static_cast<std::ptrdiff_t>((i + 1) * rl));
            if (!out.empty()) nf.write_at(off, out.data(), out.size());
            off += out.size();
            n += static_cast<std::uint32_t>(out.size() / rl);
            r += static_cast<std::uint32_t>(k);
        }
    }
}

std::uint32_t Table::append_from(const std::string& source, bool by_position, bool include_deleted,
                                 const std::string& aside) {
    auto src = Table::open(source, false);
    std::vector<int> map(fields_.size(), -1);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (by_position) map[i] = i < src->fields_.size() ? static_cast<int>(i) : -1;
        else map[i] = src->field_index(fields_[i].name);
    }
    std::uint32_t total = src->refresh_count();
    auto convert = [&]() {
        new_record(rec_, fields_, offsets_);
        rec_[0] = src->deleted() ? '*' : ' ';  // deleted rows copied stay deleted
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (map[i] >= 0) put_converted(static_cast<int>(i), src->fields_[static_cast<std::size_t>(map[i])], src->raw(map[i]));
    };
    if (!exclusive_) {
        Batch batch;
        std::uint32_t first = 0;
        for (std::uint32_t r = 1; r <= total; ++r) {
            src->read(r, true);
            if (src->deleted() && !include_deleted) continue;
            std::uint32_t n = append_blank();
            if (!first) first = n;
            convert();
            dirty_ = true;
            write();
            unlock_record(n);
        }
        batch.commit();  // a failure is reported, not left to the destructor
        return first;
    }
    std::uint32_t old = count_;
    std::uint32_t added = 0;
    require_exclusive("APPEND FROM");
    rewrite([&](File& nf, std::uint64_t& off, std::uint32_t& n) {
        std::size_t rl = static_cast<std::size_t>(rec_len_);
        std::vector<char> buf;
        std::size_t per = std::max<std::size_t>(1, kReadAhead / rl);
        for (std::uint32_t r = 1; r <= old;) {
            std::size_t k = std::min<std::size_t>(per, old - r + 1);
            buf.resize(k * rl);
            if (file_.read_at(data_offset(r), buf.data(), buf.size()) != buf.size()) corrupt(path_, "record terpotong");
            nf.write_at(off, buf.data(), buf.size());
            off += buf.size();
            n += static_cast<std::uint32_t>(k);
            r += static_cast<std::uint32_t>(k);
        }
        buf.clear();
        for (std::uint32_t r = 1; r <= total; ++r) {
            src->read(r, true);
            if (src->deleted() && !include_deleted) continue;
            convert();
            buf.insert(buf.end(), rec_.begin(), rec_.end());
            ++added;
            if (buf.size() >= kReadAhead) {
                nf.write_at(off, buf.data(), buf.size());
                off += buf.size();
                buf.clear();
            }
        }
        if (!buf.empty()) nf.write_at(off, buf.data(), buf.size());
        off += buf.size();
        n += added;
    }, aside);
    return added ? old + 1 : 0;
}

std::string Table::copy_structure(const std::string& to_path) const { return create(to_path, fields_); }

}  // namespace storage
