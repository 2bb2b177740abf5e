// The keyboard help: one line for each tool that a key calls, with the key's name and the tool's tooltip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/gui_window_fixture.h"
#include "gui/help_frame.h"
#include "veltool.h"

namespace {

/// A tool that a key calls, with a tooltip of its own.
class keyed_tool_t : public tool_t {
public:
	// command_key is set in the body because it belongs to the base class and cannot stand in this
	// initialiser list.
	keyed_tool_t(uint16 key, std::string tip) : tool_t(0x2001), tip(std::move(tip)) { command_key = key; }
	const char *get_tooltip(const player_t *) const override { return tip.c_str(); }

private:
	std::string tip;
};

class KeyboardHelp : public window_test_t {};

TEST_F(KeyboardHelp, ListsEveryKeyWithItsNameAndTheToolsTooltip)
{
	// Codes 1 to 26 are control keys, their letter being the code plus 64: 26 gives 90, a Z.
	// Function keys count from 256, so 269 is F14. Angle brackets are escaped because the text is
	// markup.
	const struct {
		uint16 key;
		const char *name;
	} keys[] = {{27, "ESC"}, {60, "&lt;"}, {62, "&gt;"}, {278, "[HOME]"}, {279, "[END]"}, {1, "[CTRL] + A"},
	    {26, "[CTRL] + Z"}, {'r', "r"}, {'R', "R"}, {256, "F1"}, {269, "F14"}, {0xE4, "\xE4"}, {0x20AC, "\xE2\x82\xAC"}};
	std::vector<std::unique_ptr<keyed_tool_t>> tools;
	// The key table is global; a copy is kept to put back at the end.
	const vector_tpl<tool_t *> saved = tool_t::char_to_tool;
	tool_t::char_to_tool.clear();
	std::string expected = "<title>Keyboard Help</title>\n<h1><strong>Keyboard Help</strong></h1><p>\n";
	for (const auto &[key, name] : keys) {
		tools.push_back(std::make_unique<keyed_tool_t>(key, "tool " + std::to_string(key)));
		tool_t::char_to_tool.append(tools.back().get());
		expected += std::string("<em>") + name + "</em> - tool " + std::to_string(key) + "<br>\n";
	}
	const std::string user = folder.path();
	const char *saved_user = env_t::user_dir;
	env_t::user_dir = user.c_str();
	help_frame_t::open_help_on("keys.txt");
	auto *help = dynamic_cast<help_frame_t *>(win_get_magic(magic_mainhelp));
	ASSERT_NE(help, nullptr);
	EXPECT_EQ(help->get_shown_text(), expected);
	// The window goes before the key table and user folder are restored, while the tools still
	// exist.
	destroy_all_win(true);
	tool_t::char_to_tool = saved;
	env_t::user_dir = saved_user;
}

} // namespace
