/*
 * Tests searching a folder by name ending and extension, and adding a missing extension to a file
 * name. The search cases share one searchfolder_t, so each search must drop the results of the one
 * before.
 */
#include "utils/searchfolder.h"

#include <gmock/gmock.h>

#include "support/test_support.h"

TEST(SearchFolder, ListsByTheEndOfTheName)
{
	const temp_dir_t dir;
	for (const char *name :
	    {"save/a.sve", "save/B.SVE", "save/.hidden.sve", "save/my-a.sve", "save/a.txt", "save/sve", "top.sve"}) {
		dir.write(name, "");
	}
	// The relative paths in the cases are resolved against this folder.
	const scoped_chdir_t in_dir(dir.path());
	// An extension in the path wins over the argument. Names match by their end and regardless of
	// case, so "a" finds my-a.sve and "b" finds B.SVE.
	const struct {
		const char *path, *extension;
		bool with_folder;
		std::vector<std::string> names;
	} cases[] = {
	    {"save/", "sve", false, {"a.sve", "B.SVE", ".hidden.sve", "my-a.sve"}},
	    {"save/*.txt", "sve", false, {"a.txt"}},
	    {"save/a.sve", "txt", true, {"save/a.sve", "save/my-a.sve"}},
	    {"./save/b", "sve", true, {"./save/B.SVE"}},
	    {"", "sve", true, {"top.sve"}},
	    {"ignored", "", false, {"save", "top.sve"}},
	    {"missing/", "sve", true, {}},
	};
	searchfolder_t found;
	for (const auto &c : cases) {
		EXPECT_EQ(found.search(c.path, c.extension, false, c.with_folder), c.names.size());
		EXPECT_THAT(std::vector(found.begin(), found.end()), testing::UnorderedElementsAreArray(c.names)) << c.path;
	}
}

TEST(SearchFolder, CompletesOnlyFileNamesWithoutExtension)
{
	// Only a dot after the last slash counts: "v1.2/game" is completed, and "save/" has no file
	// name to complete.
	const char *cases[][2] = {
	    {"game", "game.sve"}, {"game.old", "game.old"}, {"v1.2/game", "v1.2/game.sve"}, {"save/", "save/"}};
	for (const auto [path, completed] : cases) {
		EXPECT_EQ(searchfolder_t::complete(path, "sve"), completed);
	}
}
