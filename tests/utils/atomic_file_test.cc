/*
 * Tests replacing a file through a numbered temporary file in the same folder: open() picks a
 * temporary name, write() fills it and commit() puts it in the target's place. A name counts as
 * taken while another writer holds its file, not merely because the file exists. The tests look at
 * the folder listing as well as the content, so a temporary file left behind is noticed.
 */
#include "utils/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <gmock/gmock.h>

#include "support/test_support.h"
#include "velsys.h"

using namespace testing;

namespace {

std::vector<std::string> entries(const temp_dir_t &dir)
{
	std::vector<std::string> names = dr_list_folder(dir.path().c_str());
	// The folder's own entries are dropped and the rest sorted, so that a test can compare the
	// listing in a fixed order.
	std::erase_if(names, [](const std::string &name) { return name == "." || name == ".."; });
	std::sort(names.begin(), names.end());
	return names;
}

bool replace(const std::string &path, const std::string &content)
{
	atomic_file_t file;
	if (!file.open(path.c_str())) {
		return false;
	}
	file.write(content.data(), content.size());
	return file.commit() == 0;
}

TEST(AtomicFile, TakesOverWhatACrashLeftBehind)
{
	const temp_dir_t dir;
	const std::string target = dir.write("file", "old");
	// The leftover is longer than the new content, so any of its bytes that survived the reuse of
	// the name would show up behind "new".
	dir.write("velu-0.tmp", std::string(1000, 'x'));
	ASSERT_TRUE(replace(target, "new"));
	EXPECT_EQ(read_file(target), "new");
	EXPECT_THAT(entries(dir), ElementsAre("file"));
}

TEST(AtomicFile, WritersAtWorkKeepTheirOwnTemporaryFiles)
{
	const temp_dir_t dir;
	atomic_file_t first, second;
	ASSERT_TRUE(first.open(dir.path("a").c_str()));
	ASSERT_TRUE(second.open(dir.path("b").c_str()));
	first.write("1", 1);
	second.write("2", 1);
	EXPECT_THAT(entries(dir), ElementsAre("velu-0.tmp", "velu-1.tmp"));
	EXPECT_EQ(second.commit(), 0);
	EXPECT_EQ(first.commit(), 0);
	EXPECT_EQ(read_file(dir.path("a")), "1");
	EXPECT_EQ(read_file(dir.path("b")), "2");
	EXPECT_THAT(entries(dir), ElementsAre("a", "b"));
}

TEST(AtomicFile, GivesUpWhenEveryTemporaryNameIsInUse)
{
	const temp_dir_t dir;
	std::vector<unique_file_t> held;
	// Each round holds one more name and then tries a writer. A writer that still finds a name is
	// destroyed uncommitted at the end of the round, which frees that name for the next round to
	// hold.
	for (int number = 0;; number++) {
		unique_file_t file(dr_fopen_locked(dir.path("velu-" + std::to_string(number) + ".tmp").c_str()));
		ASSERT_TRUE(file);
		held.push_back(std::move(file));
		atomic_file_t writer;
		if (!writer.open(dir.path("target").c_str())) {
			EXPECT_EQ(errno, EBUSY);
			break;
		}
		ASSERT_LT(number, 1000) << "the search is not bounded";
	}
	EXPECT_GE(held.size(), 2u);
	// Closing a single held file is enough for the next writer to find a name again.
	held.pop_back();
	EXPECT_TRUE(replace(dir.path("target"), "now"));
}

TEST(AtomicFile, AnUncommittedFileLeavesNothingBehind)
{
	const temp_dir_t dir;
	const std::string target = dir.write("file", "old");
	{
		// The inner scope runs the destructor before the folder is examined.
		atomic_file_t file;
		ASSERT_TRUE(file.open(target.c_str()));
		file.write("new", 3);
	}
	EXPECT_EQ(read_file(target), "old");
	EXPECT_THAT(entries(dir), ElementsAre("file"));
}

} // namespace
