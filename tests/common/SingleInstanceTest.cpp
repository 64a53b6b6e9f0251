/*
 * Tests SingleInstanceLock: a lock taken under a name keeps a second holder of that name out until
 * the first releases it, and when XDG_RUNTIME_DIR names a missing folder, the lock falls back to
 * TMPDIR and still excludes. setenv changes the whole process environment, and only TMPDIR is
 * unset again.
 */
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
    // The lock file path is runtime.Str() followed directly by the lock name.
    EXPECT_EQ(SingleInstanceLock::LockFilePath("PavixMutex"), runtime.Str() + "PavixMutex");
    EXPECT_FALSE(second.Acquire("PavixMutex"));
    EXPECT_TRUE(second.Acquire("PavixUpdateMutex"));  // another name is another lock
    first.Release();
    // After Release, the same name can be taken by the other holder.
    EXPECT_TRUE(second.Acquire("PavixMutex"));
}

TEST(SingleInstanceTest, ARuntimeFolderThatIsGoneFallsBackToTheTempFolder) {
    TempDir temp;
    setenv("TMPDIR", temp.Path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (temp / "gone").c_str(), 1);
    SingleInstanceLock first;
    SingleInstanceLock second;
    EXPECT_TRUE(first.Acquire("PavixMutex"));
    EXPECT_FALSE(second.Acquire("PavixMutex")) << "the fallback still excludes a second holder";
    unsetenv("TMPDIR");
}
