#include <gtest/gtest.h>

#include <cstdlib>

#include "SingleInstance.h"
#include "TempDir.h"

TEST(SingleInstanceTest, SecondHolderIsRefusedUntilTheFirstReleases) {
    TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    SingleInstanceLock first;
    SingleInstanceLock second;
    ASSERT_TRUE(first.Acquire("PavixMutex"));
    EXPECT_EQ(SingleInstanceLock::LockFilePath("PavixMutex"), runtime.Str() + "PavixMutex");
    EXPECT_FALSE(second.Acquire("PavixMutex"));
    EXPECT_TRUE(second.Acquire("PavixUpdateMutex"));  // another name is another lock
    first.Release();
    EXPECT_TRUE(second.Acquire("PavixMutex"));
}
