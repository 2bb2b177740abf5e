/*
 * Key descriptions are turned into key codes, and the lines of a menu file into tools, toolbars
 * and a sorted key list. The fixture sets up icon skins with predictable image numbers, creates
 * the standard tools, and then read() writes the given lines to config/menuconf.tab and has
 * tool_t::read_menu() parse them. The results land in static tables of tool_t, where the tests
 * look them up. Since those tables are shared by all tests, the fixture's destructor clears them
 * again.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "descriptor/image.h"
#include "descriptor/obj_desc.h"
#include "descriptor/skin_desc.h"
#include "support/test_support.h"
#include "velmenu.h"
#include "velskin.h"
#include "veltool.h"

using namespace testing;

TEST(menu_keys, descriptions)
{
	// A single character stands for its own code, and what follows a comma is ignored. "#8" gives
	// the number itself, and function keys count from F1 at 256, so F12 is 256 + 11 = 267. The two
	// bytes C3 BC are UTF-8 for code point 252, but they are accepted only with a comma after
	// them. 0xFFFF means that the text names no key.
	struct {
		const char *text;
		uint16 expected;
	} const cases[] = {{"a", 97}, {"+", 43}, {"a,x", 97}, {"#8", 8}, {"F12", 267}, {"F1", 256}, {"^c", 3},
	    {"COMMA", 44}, {"HOME", 278}, {"END", 279}, {"F0", 0xFFFF}, {"xy", 0xFFFF}, {"\xC3\xBC,x", 252},
	    {"\xC3\xBC", 0xFFFF}};
	for (auto [text, expected] : cases) {
		EXPECT_EQ(str_to_key(text), expected) << text;
	}
}

namespace {

/// The standard tools and the icon skins, with icon n of a skin numbered base + n; everything read from a menu
/// file goes with the fixture.
class MenuFile : public Test {
protected:
	MenuFile()
	{
		// Bases 100 apart with ten icons each let an image number tell both skin and index: 205 is
		// icon 5 of the simple tools.
		skinverwaltung_t::tool_icons_general = skin("GeneralTools", 10, 100);
		skinverwaltung_t::tool_icons_simple = skin("SimpleTools", 10, 200);
		skinverwaltung_t::tool_icons_dialoge = skin("DialogeTools", 10, 300);
		skinverwaltung_t::tool_icons_toolbars = skin("BarTools", 10, 400);
		tool_t::init_menu();
	}
	~MenuFile() override
	{
		tool_t::exit_menu();
		// The skins belong to nodes, which is destroyed after this body, so the static pointers
		// are cleared while their targets still exist.
		skinverwaltung_t::tool_icons_general = skinverwaltung_t::tool_icons_simple = nullptr;
		skinverwaltung_t::tool_icons_dialoge = skinverwaltung_t::tool_icons_toolbars = nullptr;
	}

	const skin_desc_t *skin(const char *name, uint16 count, image_id base)
	{
		auto *desc = keep(std::make_unique<skin_desc_t>());
		auto *text = keep(std::make_unique<text_desc_t>());
		text->text = name;
		// Children are found by position: the name, a second text, then the image list.
		desc->children.push_back(text);
		desc->children.push_back(keep(std::make_unique<text_desc_t>()));
		auto *list = keep(std::make_unique<image_list_t>());
		list->count = count;
		for (uint16 i = 0; i < count; i++) {
			auto *image = keep(std::make_unique<image_t>());
			image->imageid = base + i;
			list->children.push_back(image);
		}
		desc->children.push_back(list);
		return desc;
	}

	// Takes ownership and returns the plain pointer for linking nodes together. The pointer stays
	// valid when the vector grows, because only the unique_ptr moves, not the node.
	template <class T>
	T *keep(std::unique_ptr<T> node)
	{
		T *raw = node.get();
		nodes.push_back(std::move(node));
		return raw;
	}

	void read(const std::string &lines)
	{
		dir.write("config/menuconf.tab", lines);
		tool_t::read_menu(dir.path());
	}

	static std::vector<tool_t *> entries(uint32 bar)
	{
		std::vector<tool_t *> list;
		for (tool_t *tool : tool_t::toolbar_tool[bar]->get_tools()) {
			list.push_back(tool);
		}
		return list;
	}

	std::vector<std::unique_ptr<obj_desc_t>> nodes;
	temp_dir_t dir;
};

TEST_F(MenuFile, ToolLinesSetOnlyTheFieldsTheyGive)
{
	log_capture_t log;
	// A general tool's line has the icon first, the cursor second and the key fourth; simple and
	// dialog tools have the key second. Icons count from the skin's base, so 5 becomes image 105
	// for a general tool and 205 for a simple one.
	read("general_tool[2]=5,,,r\n"
	     "general_tool[3]=,,,+\n"
	     "general_tool[4]=99\n"
	     "general_tool[5]=, 7\n"
	     "simple_tool[0]=5\n"
	     "simple_tool[1]=,p\n"
	     "dialog_tool[0]= 2,\xC3\xBC,\n");
	const auto &general = tool_t::general_tool;
	EXPECT_EQ(general[2]->icon, 105u);
	EXPECT_EQ(general[2]->command_key, 'r');
	EXPECT_EQ(general[3]->icon, IMG_EMPTY);
	EXPECT_EQ(general[3]->command_key, '+');
	// The skin has ten icons, so 99 is reported and the tool stays without an icon.
	EXPECT_EQ(general[4]->icon, IMG_EMPTY);
	EXPECT_THAT(log.text(), HasSubstr("wrong icon (99) given for general_tool[4]"));
	EXPECT_THAT(log.text(), HasSubstr("wrong cursor (7) given for general_tool[5]")) << "there is no cursor skin";
	EXPECT_EQ(tool_t::simple_tool[0]->icon, 205u);
	EXPECT_EQ(tool_t::simple_tool[0]->command_key, 0);
	EXPECT_EQ(tool_t::simple_tool[1]->icon, IMG_EMPTY);
	EXPECT_EQ(tool_t::simple_tool[1]->command_key, 'p');
	EXPECT_EQ(tool_t::dialog_tool[0]->icon, 302u);
	EXPECT_EQ(tool_t::dialog_tool[0]->command_key, 0) << "a key of several bytes counts only in a toolbar entry";
}

TEST_F(MenuFile, ToolbarsAreCreatedOnceAndInOrder)
{
	// A toolbar is created only when its number is the next free one. Toolbar 3 is first named
	// while only 0 and 1 exist, so that line is dropped and its title "Later" with it. Once
	// toolbar 2 exists, the last line for the main bar creates 3, now without a title. The second
	// mention of toolbar 1 adds neither a toolbar nor another entry.
	read("toolbar[0][0]=toolbar[1],3,,Ways\n"
	     "toolbar[0][1]=toolbar[1]\n"
	     "toolbar[0][2]=toolbar[3],,,Later\n"
	     "toolbar[0][3]=toolbar[2],,,Land,land.txt\n"
	     "toolbar[0][4]=toolbar[3]\n"
	     "toolbar[1][0]=general_tool[2]\n"
	     "toolbar[2][0]=toolbar[LAST_USED],4\n");
	ASSERT_EQ(tool_t::toolbar_tool.get_count(), 5u) << "main, Ways, Land, Unnamed, last used";
	const struct {
		uint16 id;
		// The identifier is 0x8000 plus the toolbar's number, except for the last used tools,
		// which sit at index 4 but carry 0x83FE.
		const char *title, *help;
	} bars[] = {{0x8000, "", ""}, {0x8001, "Ways", ""}, {0x8002, "Land", "land.txt"}, {0x8003, "Unnamed toolbar", ""},
	    {0x83FE, "Last used tools", "last_used.txt"}};
	for (uint32 i = 0; i < 5; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(tool_t::toolbar_tool[i]->get_id(), bars[i].id);
		EXPECT_STREQ(tool_t::toolbar_tool[i]->get_title(), bars[i].title);
		EXPECT_STREQ(tool_t::toolbar_tool[i]->get_help_file(), bars[i].help);
	}
	EXPECT_THAT(entries(0), ElementsAre(tool_t::toolbar_tool[1], tool_t::toolbar_tool[2], tool_t::toolbar_tool[3]));
	EXPECT_EQ(tool_t::toolbar_tool[1]->icon, 403u);
	EXPECT_EQ(tool_t::toolbar_tool[2]->icon, IMG_EMPTY) << "created without an icon";
	EXPECT_THAT(entries(1), ElementsAre(tool_t::general_tool[2])) << "a plain entry is the standard tool";
	EXPECT_THAT(entries(2), ElementsAre(toolbar_last_used_t::last_used_tools));
	EXPECT_EQ(toolbar_last_used_t::last_used_tools->icon, 404u);
}

TEST_F(MenuFile, EntriesWithSettingsAreCopiesAndMetatoolsKeepTheirText)
{
	log_capture_t log;
	read("general_tool[2]=1,,,r\n"
	     "toolbar[0][0]=toolbar[1],,,Tools\n"
	     "toolbar[1][0]=general_tool[14],,,city_road\n"
	     "toolbar[1][1]=ways(1,0)\n"
	     "toolbar[1][2]=general_tool[2],,R\n"
	     "toolbar[1][3]=general_tool[50]\n"
	     "toolbar[1][4]=simple_tool[27],2\n"
	     "toolbar[1][5]=dialog_tool[0],,\xC3\xBC,Help\n"
	     "toolbar[1][6]=simple_tool[3],12,,9\n"
	     "toolbar[1][7]=-\n");
	const std::vector<tool_t *> bar = entries(1);
	// Eight lines leave six entries, as general_tool[50] and simple_tool[27] add none. From bar[3]
	// on, the position is therefore two behind the index in the file.
	ASSERT_EQ(bar.size(), 6u);
	EXPECT_EQ(bar[0]->get_id(), 0x1024) << "the city road tool";
	EXPECT_STREQ(bar[0]->get_default_param(nullptr), "city_road");
	EXPECT_THAT(log.text(), HasSubstr("replaced way-builder(id=14) with default param=cityroad by cityroad builder"));
	EXPECT_EQ(bar[1]->get_id(), 0xFFFF);
	EXPECT_EQ(bar[1]->command_key, tool_t::METATOOL_KEY);
	// The comma inside the brackets does not split the line into fields; the whole text is kept
	// for the metatool.
	EXPECT_STREQ(bar[1]->get_default_param(nullptr), "ways(1,0)");
	EXPECT_NE(bar[2], tool_t::general_tool[2]);
	EXPECT_EQ(bar[2]->get_id(), 0x1002);
	EXPECT_EQ(bar[2]->command_key, 'R');
	EXPECT_EQ(bar[2]->icon, 101u) << "taken over from the standard tool";
	// The entry's own key went to the copy, so the standard tool still has the one from its own
	// line.
	EXPECT_EQ(tool_t::general_tool[2]->command_key, 'r');
	EXPECT_THAT(log.text(), HasSubstr("When parsing menuconf.tab: No general tool 50 defined (max 42)!"));
	EXPECT_EQ(bar[3]->get_id(), 0x4000);
	EXPECT_EQ(bar[3]->command_key, 252);
	EXPECT_STREQ(bar[3]->get_default_param(nullptr), "Help");
	EXPECT_EQ(bar[4]->get_id(), 0x2003);
	EXPECT_EQ(bar[4]->icon, 400u) << "an icon beyond the skin shows its first image";
	EXPECT_STREQ(bar[4]->get_default_param(nullptr), "9");
	EXPECT_STREQ(bar[5]->get_default_param(nullptr), "-");
	EXPECT_EQ(tool_t::general_tool.get_count(), 44u) << "the copies join the registry";
}

TEST_F(MenuFile, KeysAreSortedWithCapitalsBesideTheirSmallLetters)
{
	read("general_tool[0]=,,,q\n"
	     "general_tool[1]=,,,A\n"
	     "general_tool[2]=,,,a\n"
	     "general_tool[3]=,,,+\n"
	     "simple_tool[0]=,B\n"
	     "simple_tool[1]=,#8\n"
	     "toolbar[0][0]=toolbar[1],,b,Tools\n");
	std::vector<uint16> keys;
	for (const tool_t *tool : tool_t::char_to_tool) {
		// The list mixes general tools, simple tools and toolbars: 'b' comes from the toolbar
		// entry. With bit 5 cleared, '+' (43) counts as 11 and so follows 8, 'A' and 'a' both
		// count as 65, 'B' and 'b' as 66, and 'q' as 81.
		keys.push_back(tool->command_key);
	}
	// Compared with bit 5 cleared; equal so, by the whole key.
	EXPECT_THAT(keys, ElementsAre(8, '+', 'A', 'a', 'B', 'b', 'q'));
}

} // namespace
