// SPDX-License-Identifier: MIT
// The host's books: every insert, look-up and erase agrees with a std::map, through growth
// and the backward shifts of erasing in crowded probe runs.
#include <cstdint>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "pointer_book.h"

namespace {

TEST(PointerBook, AgreesWithAMapThroughGrowthAndErasure) {
    PointerBook<int> book;
    std::map<uintptr_t, int> model;
    std::mt19937 random(19);
    // Keys from a small range, 16 bytes apart like heap blocks, so that probe runs crowd.
    auto key = [&]() { return uintptr_t(0x1000 + 16 * (random() % 3000)); };
    for (int step = 0; step < 200000; ++step) {
        uintptr_t k = key();
        const void *pointer = reinterpret_cast<const void *>(k);
        bool present = model.count(k) != 0;
        ASSERT_EQ(book.find(pointer) != nullptr, present) << step;
        if (present) {
            ASSERT_EQ(*book.find(pointer), model[k]);
            if (random() % 2) {
                ASSERT_TRUE(book.erase(pointer));
                model.erase(k);
            }
        } else {
            ASSERT_FALSE(book.erase(pointer));
            book.insert(pointer, step);
            model[k] = step;
        }
        ASSERT_EQ(book.size(), model.size());
    }
    size_t visited = 0;
    book.forEach([&](void *pointer, int value) {
        visited++;
        EXPECT_EQ(model.at(reinterpret_cast<uintptr_t>(pointer)), value);
    });
    EXPECT_EQ(visited, model.size());
    EXPECT_EQ(book.find(nullptr), nullptr);
}

}  // namespace
