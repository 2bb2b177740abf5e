/*
 * Compares the working folder with TEST_WORK_FOLDER, whose "../" canonical() resolves first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/work_folder.h"

TEST(TestSupport, TestsWorkInAFolderOfTheTestBuild)
{
	EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(TEST_WORK_FOLDER));
}
