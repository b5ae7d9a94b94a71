#pragma once
// Keyed accumulators: a hash map from a code to its sums, looked up with a view of a
// raw field (no copy unless the key is new), and listed in code order at the end.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace reports {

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

}  // namespace reports
