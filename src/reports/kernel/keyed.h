#pragma once
// Keyed accumulators: a hash map from a code to its sums, looked up with a view of a
// raw field (no copy unless the key is new), and listed in code order at the end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace reports {

// splitmix64's finalizer: every bit of the input reaches every bit of the output, so
// codes that differ only in their last characters still spread over a table.
inline std::uint64_t mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <class Acc>
class Keyed {
public:
    Acc& operator[](std::string_view key) {
        auto it = map_.find(key);
        if (it == map_.end()) it = map_.emplace(std::string(key), Acc{}).first;
        return it->second;
    }
    const Acc* find(std::string_view key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    std::size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    void clear() { map_.clear(); }
    // The entries sorted by key.
    std::vector<std::pair<const std::string*, const Acc*>> sorted() const {
        std::vector<std::pair<const std::string*, const Acc*>> out;
        out.reserve(map_.size());
        for (const auto& [k, v] : map_) out.emplace_back(&k, &v);
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
        return out;
    }

private:
    std::unordered_map<std::string, Acc, KeyHash, std::equal_to<>> map_;
};

// Keyed sums for short codes (customers, salesmen, types: at most 16 bytes): the codes
// inline in one open-addressing table, the sums in one vector in order of first use.
// Cheaper per row than Keyed when every ledger row looks its code up.
template <class Acc>
class CodeMap {
public:
    Acc& operator[](std::string_view code) {
        const Key k = key_of(code);
        std::size_t i = slot(k);
        if (slots_[i] != 0) return values_[slots_[i] - 1];
        keys_.push_back(k);
        values_.emplace_back();
        slots_[i] = static_cast<std::uint32_t>(values_.size());
        if (values_.size() * 2 > slots_.size()) grow();
        return values_.back();
    }
    const Acc* find(std::string_view code) const {
        const Key k = key_of(code);
        const std::size_t i = slot(k);
        return slots_[i] != 0 ? &values_[slots_[i] - 1] : nullptr;
    }
    std::size_t size() const { return values_.size(); }
    // Room for n codes without moving the sums (pages not used stay unmapped).
    void reserve(std::size_t n) {
        keys_.reserve(n);
        values_.reserve(n);
    }
    template <class F>
    void each(F&& f) {
        for (auto& v : values_) f(v);
    }
    template <class F>
    void each(F&& f) const {
        for (const auto& v : values_) f(v);
    }

private:
    struct Key {
        std::uint64_t a = 0, b = 0;
        bool operator==(const Key&) const = default;
    };
    static Key key_of(std::string_view code) {
        char buf[16];
        std::memset(buf, ' ', sizeof buf);
        std::memcpy(buf, code.data(), std::min<std::size_t>(code.size(), sizeof buf));
        Key k;
        std::memcpy(&k.a, buf, 8);
        std::memcpy(&k.b, buf + 8, 8);
        return k;
    }
    static std::size_t hash(const Key& k) {
        return static_cast<std::size_t>(mix64(k.a ^ (k.b * 0x9E3779B97F4A7C15ull)));
    }
    std::size_t slot(const Key& k) const {
        std::size_t i = hash(k) & (slots_.size() - 1);
        while (slots_[i] != 0 && !(keys_[slots_[i] - 1] == k)) i = (i + 1) & (slots_.size() - 1);
        return i;
    }
    void grow() {
        slots_.assign(slots_.size() * 2, 0);
        for (std::size_t n = 0; n < keys_.size(); ++n) {
            std::size_t i = hash(keys_[n]) & (slots_.size() - 1);
            while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = static_cast<std::uint32_t>(n + 1);
        }
    }
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(256, 0);
    std::vector<Key> keys_;
    std::vector<Acc> values_;
};

// Values keyed by codes of up to N bytes (longer ones are cut), the codes blank-padded
// and inline beside their values in one vector, found through an open-addressing table
// of positions: no heap block per code. A position stays valid while the map lives, so
// a row may keep it instead of looking its code up again.
template <std::size_t N, class Value>
class InlineKeys {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // The code's position; added with a default value when new.
    std::uint32_t add(std::string_view code) {
        Entry e;
        fill(e.key, code);
        const std::size_t h = hash(e.key);
        std::size_t i = h & mask();
        for (; slots_[i] != 0; i = (i + 1) & mask())
            if (std::memcmp(entries_[slots_[i] - 1].key, e.key, N) == 0) return slots_[i] - 1;
        entries_.push_back(e);
        slots_[i] = static_cast<std::uint32_t>(entries_.size());
        if (entries_.size() * 2 > slots_.size()) grow();
        return static_cast<std::uint32_t>(entries_.size() - 1);
    }
    // The code's position, kNone when it was never added.
    std::uint32_t find(std::string_view code) const {
        char key[N];
        fill(key, code);
        for (std::size_t i = hash(key) & mask(); slots_[i] != 0; i = (i + 1) & mask())
            if (std::memcmp(entries_[slots_[i] - 1].key, key, N) == 0) return slots_[i] - 1;
        return kNone;
    }
    Value& at(std::uint32_t pos) { return entries_[pos].value; }
    const Value& at(std::uint32_t pos) const { return entries_[pos].value; }
    std::string_view key(std::uint32_t pos) const { return std::string_view(entries_[pos].key, N); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        char key[N];
        Value value{};
    };
    static void fill(char* to, std::string_view code) {
        const std::size_t n = std::min(N, code.size());
        std::memcpy(to, code.data(), n);
        std::memset(to + n, ' ', N - n);
    }
    static std::size_t hash(const char* key) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        std::size_t i = 0;
        for (; i + 8 <= N; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, key + i, 8);
            h = mix64(h ^ w);
        }
        for (; i < N; ++i) h = (h ^ static_cast<unsigned char>(key[i])) * 0x100000001B3ull;
        return static_cast<std::size_t>(mix64(h));
    }
    std::size_t mask() const { return slots_.size() - 1; }
    void grow() {
        slots_.assign(slots_.size() * 2, 0);
        for (std::size_t n = 0; n < entries_.size(); ++n) {
            std::size_t i = hash(entries_[n].key) & mask();
            while (slots_[i] != 0) i = (i + 1) & mask();
            slots_[i] = static_cast<std::uint32_t>(n + 1);
        }
    }
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(256, 0);
    std::vector<Entry> entries_;
};

}  // namespace reports
