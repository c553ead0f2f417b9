#pragma once

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A name-keyed library of objects it owns. A later entry under a known name replaces the
// earlier one in the index, but the earlier object stays alive: effects read while the
// script was parsed may still point at it.
template <typename T>
class NameLibrary {
public:
    using Index = std::map<std::string, T*>;

    T* insert(const std::string& name, std::unique_ptr<T> object)
    {
        T* raw = object.get();
        storage.push_back(std::move(object));
        index[name] = raw;
        return raw;
    }

    // Never inserts: an unknown name gives nullptr.
    T* find(const std::string& name) const
    {
        auto it = index.find(name);
        return it == index.end() ? nullptr : it->second;
    }

    // Empties the index; the objects live on until the library is destroyed.
    void clear() { index.clear(); }

    // Hands the object over to the caller, out of the storage and the index; null when the
    // library does not hold it.
    std::unique_ptr<T> take(const T* object)
    {
        for (auto entry = index.begin(); entry != index.end();) {
            entry = entry->second == object ? index.erase(entry) : std::next(entry);
        }
        for (auto owned = storage.begin(); owned != storage.end(); ++owned) {
            if (owned->get() == object) {
                std::unique_ptr<T> taken = std::move(*owned);
                storage.erase(owned);
                return taken;
            }
        }
        return nullptr;
    }

    std::size_t size() const { return index.size(); }
    bool empty() const { return index.empty(); }
    typename Index::const_iterator begin() const { return index.begin(); }
    typename Index::const_iterator end() const { return index.end(); }

private:
    Index index;
    std::vector<std::unique_ptr<T>> storage;
};
