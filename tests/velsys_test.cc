/*
 * Checks the services of the platform layer that need no window: renaming and deleting files,
 * reading lines, finding the user's and the font folders, the locale and the download script. The
 * tests work on the real file system, using temporary folders for what they write, and change
 * environment variables only for a scope.
 */
#include "velsys.h"

#include <filesystem>
#include <gmock/gmock.h>

#include "support/test_support.h"
#include "velio.h"

using namespace testing;

namespace {

TEST(Files, AFailedRenameKeepsTheTarget)
{
	const temp_dir_t dir;
	const std::string target = dir.write("game.sve", "old");
	EXPECT_EQ(dr_rename(dir.path("missing").c_str(), target.c_str()), -1);
	EXPECT_EQ(read_file(target), "old");
	EXPECT_EQ(dr_rename(dir.write("new", "new").c_str(), target.c_str()), 0);
	EXPECT_EQ(read_file(target), "new");

	// The first call removes the file, so the second has nothing left to remove.
	EXPECT_FALSE(dr_movetotrash(target.c_str()));
	EXPECT_TRUE(dr_movetotrash(target.c_str())) << "true reports the failure";
}

TEST(Files, ReadLineSkipsComments)
{
	const temp_dir_t dir;
	const unique_file_t file(dr_fopen(dir.write("lines", "#one\n a#\nabcde#fg\n#two\n").c_str(), "r"));
	// Room for five characters and the terminator. A # counts only in the first column, so " a#"
	// is kept. The long line is cut after "abcde", and its rest, "#fg", is then read as a line of
	// its own and skipped as a comment.
	char line[6];
	EXPECT_STREQ(read_line(line, sizeof(line), file.get()), " a#\n");
	EXPECT_STREQ(read_line(line, sizeof(line), file.get()), "abcde");
	EXPECT_EQ(read_line(line, sizeof(line), file.get()), nullptr);
}

TEST(SystemServices, TheUserFolderFollowsXdgThenHome)
{
	const temp_dir_t dir;
	const scoped_env_t home("HOME", dir.path("home").c_str());
	const std::pair<std::string, std::string> cases[] = {
	    {dir.path("xdg/deep"), dir.path("xdg/deep/velmardon/")}, {"", dir.path("home/.local/share/velmardon/")}};
	for (const auto &[data_home, folder] : cases) {
		const scoped_env_t xdg("XDG_DATA_HOME", data_home.c_str());
		EXPECT_EQ(dr_query_homedir(), folder);
		EXPECT_TRUE(std::filesystem::is_directory(folder));
	}
}

TEST(SystemServices, OnlyExistingFontFoldersAreCounted)
{
	const auto font_folders = [] {
		std::vector<std::string> folders;
		// The index counts only folders that exist, so the first null ends the list.
		while (const char *folder = dr_query_fontpath(folders.size())) {
			folders.push_back(folder);
		}
		return folders;
	};
	const temp_dir_t dir;
	const scoped_env_t home("HOME", dir.path("home").c_str());
	const scoped_env_t data_home("XDG_DATA_HOME", nullptr);
	// The system's folders that exist here, in the order they are searched.
	std::vector<std::string> system;
	for (const char *folder : {"/usr/local/share/fonts/", "/usr/share/fonts/", "/usr/share/fonts/truetype/",
	         "/usr/share/fonts/truetype/dejavu/"}) {
		if (std::filesystem::is_directory(folder)) {
			system.push_back(folder);
		}
	}
	EXPECT_EQ(font_folders(), system);
	// Writing a file creates its folder, and the user's two folders must then come before the
	// system's.
	dir.write("home/.local/share/fonts/a.ttf", "");
	dir.write("home/.fonts/b.ttf", "");
	std::vector<std::string> with_users = {dir.path("home/.local/share/fonts/"), dir.path("home/.fonts/")};
	with_users.insert(with_users.end(), system.begin(), system.end());
	EXPECT_EQ(font_folders(), with_users);
	for (const std::string &folder : font_folders()) {
		EXPECT_EQ(folder.find("Library"), std::string::npos) << "no macOS folders";
	}
}

TEST(SystemServices, TheLocaleGivesItsLeadingLettersAndIsPutBack)
{
	const scoped_env_t locale("LC_ALL", "C.UTF-8");
	// The name is cut at the first character that is not a letter and put in lower case.
	EXPECT_STREQ(dr_get_locale_string(), "c");
	EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
}

TEST(SystemServices, TheDownloadScriptRunsWithoutAShellReadingItsPath)
{
	const temp_dir_t dir;
	// A shell that parsed this path would split it at the space and the semicolon and run the part
	// in brackets.
	const std::string folder = dir.path("my games; $(false)/");
	write_file(folder + "get_pak.sh", "#!/bin/sh\necho done > \"$0.ran\"\nexit 3\n");
	std::filesystem::permissions(folder + "get_pak.sh", std::filesystem::perms::owner_all);
	// The script exits with 3 and the result is still true, so true does not mean that the script
	// succeeded.
	EXPECT_TRUE(dr_download_pakset(folder.c_str(), false));
	EXPECT_EQ(read_file(folder + "get_pak.sh.ran"), "done\n");
}

} // namespace
