// A report's pages in one spool.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "os/paths.h"
#include "shell/report_work.h"
#include "storage/error.h"

namespace shell::report_work {

namespace {

// Once in the file, the held bytes go to it a megabyte at a time.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// Orders spool bases byte by byte after upper-casing each character, so two bases differing only
// in letter case, such as "A01" and "a01", land on the same registry entry.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
        });
    }
};

// The registry is a function-local static, so it exists on first use. It stores the pointers it is
// given without owning them, and spool_of returns whatever pointer was last registered under a
// base.
std::map<std::string, const Spool*, NoCase>& spools() {
    static std::map<std::string, const Spool*, NoCase> m;
    return m;
}

}  // namespace

Spool::Spool(std::string local_base, std::size_t memory) : local_base_(std::move(local_base)), memory_(memory) {}

Spool::~Spool() = default;

bool Spool::add(std::string_view bytes) {
    if (!error_.empty()) return false;
    // A page's place is its offset in the whole spool, file and memory together. It is recorded
    // before the bytes are appended, so the offset is flushed_ plus what is already held.
    places_.emplace_back(flushed_ + held_.size(), static_cast<std::uint32_t>(bytes.size()));
    held_ += bytes;
    // Until a file exists, the test is against the memory limit for all bytes so far. With the
    // default 8 MB, the page whose end passes 8 MB triggers the first flush. After that, held
    // bytes go out each time they reach 1 MB.
    if (file_ ? held_.size() >= kFlushBytes : flushed_ + held_.size() > memory_) flush();
    return error_.empty();
}

void Spool::flush() {
    const std::string path = local_base_ + ".spl";
    try {
        if (!file_) {
            file_ = std::make_unique<storage::File>(path, storage::File::Mode::CreateTruncate);
            ::unlink(path.c_str());  // the open file stays ours; nothing is left by name
        }
        // Writing at flushed_ keeps file offsets equal to the places recorded in add.
        file_->write_at(flushed_, held_.data(), held_.size());
        flushed_ += held_.size();
        held_.clear();
    } catch (const storage::Error& e) {
        // After a failure the held bytes are dropped, but their places stay. page() then returns
        // empty for those pages, and every later add returns false.
        error_ = file_ ? std::string(e.what()) : "File " + path + " tidak bisa dibuat: " + e.what();
        held_.clear();
        held_.shrink_to_fit();
    }
}

std::string Spool::page(int p) const {
    if (p < 1 || p > pages()) return {};
    const auto [at, len] = places_[static_cast<std::size_t>(p - 1)];
    if (at >= flushed_) {
        if (at - flushed_ > held_.size()) return {};  // lost with a failed write
        return held_.substr(static_cast<std::size_t>(at - flushed_), len);
    }
    std::string out(len, '\0');
    try {
        // A short read gives a page shortened to what was actually read.
        out.resize(file_->read_at(at, out.data(), len));
    } catch (const storage::Error&) {
        return {};
    }
    return out;
}

// error_ and file_ are kept. The next flush writes from offset 0 over the old file content.
void Spool::clear() {
    held_.clear();
    flushed_ = 0;
    places_.clear();
}

const Spool* spool_of(std::string_view base) {
    const auto& m = spools();
    const auto it = m.find(std::string(base));
    return it == m.end() ? nullptr : it->second;
}

void register_spool(const std::string& base, const Spool* spool) { spools()[base] = spool; }
void unregister_spool(const std::string& base) { spools().erase(base); }

}  // namespace shell::report_work
