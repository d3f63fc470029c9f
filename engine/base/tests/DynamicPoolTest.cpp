/*
 * Tests CDynamicPool with Counted, whose static counters track every construction and destruction.
 * The tests check that freed objects come back last-freed-first, that the created count grows only
 * when the free list is empty, and that Destroy deletes each object once and leaves the pool ready
 * to allocate again.
 */
#include <gtest/gtest.h>

#include "engine/base/DynamicPool.h"

namespace {

// The counters are static and shared by every test, so the Destroy test resets them before it
// counts.
struct Counted {
    static inline int live = 0;
    static inline int deleted = 0;
    Counted() { ++live; }
    virtual ~Counted() {
        --live;
        ++deleted;
    }
};

TEST(DynamicPoolTest, ReusesTheLastFreedObjectFirst) {
    CDynamicPool<Counted> pool;
    pool.Create(4);
    Counted* a = pool.Alloc();
    Counted* b = pool.Alloc();
    ASSERT_NE(a, b);
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(), b);
    EXPECT_EQ(pool.Alloc(), a);
    Counted* c = pool.Alloc();
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_EQ(pool.GetCreatedCount(), 3u);
    pool.Destroy();
}

// There is no Create call here, so Alloc has to work on a pool that was never sized.
TEST(DynamicPoolTest, CountGrowsOnlyWhenTheFreeListIsEmpty) {
    CDynamicPool<Counted> pool;
    Counted* a = pool.Alloc();
    EXPECT_EQ(pool.GetCreatedCount(), 1u);
    pool.Free(a);
    pool.Alloc();
    EXPECT_EQ(pool.GetCreatedCount(), 1u);
    pool.Alloc();
    EXPECT_EQ(pool.GetCreatedCount(), 2u);
    pool.Destroy();
}

TEST(DynamicPoolTest, DestroyDeletesEveryObjectOnceAndStartsAfresh) {
    CDynamicPool<Counted> pool;
    Counted::live = 0;
    Counted::deleted = 0;
    Counted* a = pool.Alloc();
    Counted* b = pool.Alloc();
    pool.Free(a);
    pool.Free(b);
    pool.Destroy();
    EXPECT_EQ(Counted::deleted, 2);
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    EXPECT_EQ(pool.GetObjectCount(), 0u);

    // Allocating after Destroy builds a new object rather than reusing a deleted one.
    Counted* fresh = pool.Alloc();
    EXPECT_EQ(Counted::live, 1);
    EXPECT_EQ(pool.GetObjectCount(), 1u);
    pool.Free(fresh);
    pool.Destroy();
    EXPECT_EQ(Counted::deleted, 3);
}

}  // namespace
