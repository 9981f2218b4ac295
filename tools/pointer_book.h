/* SPDX-License-Identifier: MIT */
// The host's books of live blocks and tags: pointer to record, open addressing with linear
// probing. The module allocates and gives back memory for every chunk, and a tree's walk, or
// a node allocation per entry, cost the command line more than the module's own work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename Value>
class PointerBook {
public:
    PointerBook() : slots_(64) {}

    size_t size() const { return used_; }

    // Records `key`, which is not in the book.
    void insert(const void *key, const Value &value) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        size_t at = home(key);
        while (slots_[at].key != nullptr) at = (at + 1) & mask();
        slots_[at] = Slot{key, value};
        used_++;
    }

    // The record of `key`, or null when it is not in the book.
    Value *find(const void *key) {
        size_t at = slotOf(key);
        return at == kNone ? nullptr : &slots_[at].value;
    }

    // Takes `key` out; false when it was not in the book.
    bool erase(const void *key) {
        size_t hole = slotOf(key);
        if (hole == kNone) return false;
        // Backward shift: every entry after the hole that may move into it does, so that no
        // probe sequence is ever cut.
        for (size_t next = (hole + 1) & mask(); slots_[next].key != nullptr; next = (next + 1) & mask()) {
            size_t wanted = home(slots_[next].key);
            bool between = hole <= next ? (wanted > hole && wanted <= next) : (wanted > hole || wanted <= next);
            if (between) continue;
            slots_[hole] = slots_[next];
            hole = next;
        }
        slots_[hole].key = nullptr;
        used_--;
        return true;
    }

    template <typename Visit>
    void forEach(Visit visit) const {
        for (const Slot &slot : slots_)
            if (slot.key != nullptr) visit(const_cast<void *>(slot.key), slot.value);
    }

    void clear() {
        for (Slot &slot : slots_) slot.key = nullptr;
        used_ = 0;
    }

private:
    struct Slot {
        const void *key;
        Value value;
    };

    static constexpr size_t kNone = ~size_t(0);

    size_t slotOf(const void *key) const {
        if (key == nullptr) return kNone;
        for (size_t at = home(key); slots_[at].key != nullptr; at = (at + 1) & mask())
            if (slots_[at].key == key) return at;
        return kNone;
    }
    size_t mask() const { return slots_.size() - 1; }
    size_t home(const void *key) const {
        uint64_t mixed = uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return size_t(mixed >> 32) & mask();
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2, Slot{nullptr, Value{}});
        old.swap(slots_);
        used_ = 0;
        for (const Slot &slot : old)
            if (slot.key != nullptr) insert(slot.key, slot.value);
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};
