// A map kept as a vector sorted by key, for a few entries (the Windows backend's windows,
// fonts and timers): the lookups, the order of its entries and the operations used of
// std::map, without a balanced tree's code for every key type (and the library's tree code
// itself, which the setup program needs nowhere else). Inserting or erasing moves the
// entries after it: nothing keeps an iterator or a reference across either.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <typename K, typename V>
class TSortedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return FItems.begin(); }
    iterator end() { return FItems.end(); }
    const_iterator begin() const { return FItems.begin(); }
    const_iterator end() const { return FItems.end(); }
    size_t size() const { return FItems.size(); }

    const_iterator find(const K& key) const {
        const const_iterator it = LowerBound(key);
        return it != end() && !(key < it->first) ? it : end();
    }
    iterator find(const K& key) { return FItems.begin() + (std::as_const(*this).find(key) - FItems.cbegin()); }
    size_t count(const K& key) const { return find(key) != end() ? 1 : 0; }
    V& operator[](const K& key) {
        const const_iterator at = LowerBound(key);
        if (at != end() && !(key < at->first)) return FItems[static_cast<size_t>(at - FItems.cbegin())].second;
        return FItems.insert(at, value_type(key, V()))->second;
    }
    size_t erase(const K& key) {
        const iterator it = find(key);
        if (it == end()) return 0;
        FItems.erase(it);
        return 1;
    }

private:
    const_iterator LowerBound(const K& key) const {
        return std::lower_bound(FItems.cbegin(), FItems.cend(), key,
                                [](const value_type& item, const K& k) { return item.first < k; });
    }
    std::vector<value_type> FItems;
};
