// BetterList<T>: a growable array list that lets its owner read the storage directly.
//
// The storage (`buffer`) is created by the first addition and only ever grows, except through
// ToArray, which trims it to the items held, and Release, which drops it. Clear keeps the
// storage, so a list that is filled and cleared every frame allocates nothing after warm-up.
// Owned by one thread; no locks.
//
//     BetterList<int> list;
//     list.Add(3);  list.Add(1);
//     list.Sort([](int a, int b) { return a - b; });
//     for (int v : list) ...
#pragma once
#include "engine/base/callback.h"
#include "engine/base/error.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

template <class T>
class BetterList {
public:
    /// Greater than 0 means that left belongs after right.
    using CompareFunc = Engine::Callback<int(const T&, const T&)>;

    /// The storage; its length is the capacity. Items are buffer[0] to buffer[size - 1].
    std::vector<T> buffer;
    int size = 0;

    /// Reads or writes a slot of the storage. Slots at or above `size` hold what was last left in
    /// them; an index outside the storage throws IndexError.
    T& operator[](int index) { return buffer.at(Checked(index)); }
    const T& operator[](int index) const { return buffer.at(Checked(index)); }

    void Add(T item) {
        if (size == static_cast<int>(buffer.size())) AllocateMore();
        buffer[size++] = std::move(item);
    }

    /// Stores item at index, moving the later items one place up; any index outside 0 to
    /// size - 1 appends.
    void Insert(int index, T item) {
        if (size == static_cast<int>(buffer.size())) AllocateMore();
        if (index > -1 && index < size) {
            for (int i = size; i > index; --i) buffer[i] = std::move(buffer[i - 1]);
            buffer[index] = std::move(item);
            ++size;
        } else {
            Add(std::move(item));
        }
    }

    bool Contains(const T& item) const { return IndexOf(item) >= 0; }

    /// -1 when absent.
    int IndexOf(const T& item) const {
        for (int i = 0; i < size; ++i)
            if (buffer[i] == item) return i;
        return -1;
    }

    /// Removes the first equal item; false when there is none.
    bool Remove(const T& item) {
        int index = IndexOf(item);
        if (index < 0) return false;
        RemoveAt(index);
        return true;
    }

    /// Indexes outside 0 to size - 1 are ignored.
    void RemoveAt(int index) {
        if (index < 0 || index >= size) return;
        --size;
        for (int i = index; i < size; ++i) buffer[i] = std::move(buffer[i + 1]);
        buffer[size] = T{}; // the freed slot lets go of what it held
    }

    /// The last item, removed; a default value when the list is empty.
    T Pop() {
        if (size == 0) return T{};
        T item = std::move(buffer[--size]);
        buffer[size] = T{};
        return item;
    }

    /// Forgets the items but keeps the storage (and what its slots hold).
    void Clear() { size = 0; }

    /// Forgets the items and drops the storage.
    void Release() {
        size = 0;
        buffer.clear();
        buffer.shrink_to_fit();
    }

    /// Trims the storage to the items held and returns a view of the storage itself, not a copy;
    /// empty when the list is. The view is good until the list next changes.
    std::span<T> ToArray() {
        Trim();
        return std::span<T>(buffer.data(), buffer.size());
    }

    /// A bubble sort that keeps items comparing as 0 in their order.
    void Sort(const CompareFunc& comparer) {
        int start = 0;
        const int max = size - 1;
        bool changed = true;
        while (changed) {
            changed = false;
            for (int i = start; i < max; ++i) {
                if (comparer(buffer[i], buffer[i + 1]) > 0) {
                    std::swap(buffer[i], buffer[i + 1]);
                    changed = true;
                } else if (!changed) {
                    // Nothing moved before i in this pass, so the next pass may start just before it.
                    start = i == 0 ? 0 : i - 1;
                }
            }
        }
    }

    /// Walks the items from index 0 while the index is below the current size.
    class Iterator {
    public:
        Iterator(BetterList* list, int index)
            : list_(list)
            , index_(index) {}
        T& operator*() const { return list_->buffer[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator&) const { return index_ < list_->size; }

    private:
        BetterList* list_;
        int index_;
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, 0); }

private:
    int Checked(int index) const {
        if (index < 0 || index >= static_cast<int>(buffer.size()))
            throw Engine::IndexError("Index was outside the bounds of the array.");
        return index;
    }

    void AllocateMore() {
        std::size_t capacity = buffer.empty() ? 32 : std::max<std::size_t>(buffer.size() * 2, 32);
        buffer.resize(capacity);
    }

    void Trim() {
        if (size == 0) {
            buffer.clear();
            buffer.shrink_to_fit();
        } else if (size < static_cast<int>(buffer.size())) {
            std::vector<T> exact(std::make_move_iterator(buffer.begin()),
                                 std::make_move_iterator(buffer.begin() + size));
            buffer.swap(exact);
        }
    }
};
