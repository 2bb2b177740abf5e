/*
 * Checks how command line words become settings: finding options and their values, falling back to
 * defaults, and limiting numbers to a range. A helper turns words into the argc and argv form that
 * command_line_t takes. Parsers with several results fill a request and return whether the text
 * was accepted.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "velmain_options.h"

namespace {

/// A command line from words; the program name comes first.
class line_t {
public:
	explicit line_t(std::vector<std::string> words) : words(std::move(words))
	{
		// The program name goes in before the pointers are collected, because inserting moves the
		// strings and would leave earlier pointers stale.
		this->words.insert(this->words.begin(), "velu");
		for (std::string &word : this->words) {
			pointers.push_back(word.data());
		}
	}
	// The result is given pointers into this object, so the line_t has to live as long as it is
	// used.
	command_line_t get() { return command_line_t(int(pointers.size()), pointers.data()); }

private:
	std::vector<std::string> words;
	std::vector<char *> pointers;
};

} // namespace

TEST(command_line, value_options_take_the_next_argument)
{
	line_t line({"-load", "a", "-objects"});
	const command_line_t c = line.get();
	EXPECT_STREQ(c.value("-load"), "a");
	EXPECT_EQ(c.value("-objects"), nullptr) << "an option that ends the line has no value";
	EXPECT_TRUE(c.has("-objects"));
	EXPECT_TRUE(c.is_last("-objects"));
	// Options match as whole words, so the start of "-load" is not found.
	EXPECT_FALSE(c.has("-lo"));
}

TEST(command_line, server_port)
{
	// Port 13353 applies when "-server" ends the line. With 0 or another option behind it, the
	// caller's default of 777 is used, as without the option.
	struct {
		std::vector<std::string> words;
		sint32 expected;
	} const cases[] = {
	    {{"-server"}, 13353},
	    {{"-server", "2000"}, 2000},
	    {{"-server", "0"}, 777},
	    {{"-server", "-log"}, 777},
	    {{"-log"}, 777},
	};
	for (const auto &[words, expected] : cases) {
		line_t line(words);
		EXPECT_EQ(server_port_option(line.get(), "-server", 777), expected) << words.size();
	}
}

TEST(command_line, debug_level)
{
	// Without a readable number after it, "-debug" means level 4.
	struct {
		std::vector<std::string> words;
		uint8 expected;
	} const cases[] = {{{"-debug"}, 4}, {{"-debug", "2"}, 2}, {{"-debug", "x"}, 4}, {{"-debug", "-log"}, 4}};
	for (const auto &[words, expected] : cases) {
		line_t line(words);
		EXPECT_EQ(debug_level_option(line.get()), expected);
	}
}

TEST(command_line, values_are_brought_into_range)
{
	struct {
		const char *objects, *expected;
	} const folders[] = {{"pak", "pak/"}, {"pak/", "pak/"}, {"pak\\", "pak/"}};
	for (auto [objects, expected] : folders) {
		EXPECT_EQ(pak_folder_option(objects), expected);
	}
	EXPECT_EQ(threads_option("0"), 1);
	EXPECT_EQ(threads_option("40"), 12);
	EXPECT_EQ(threads_option("5"), 5);
	EXPECT_EQ(fps_option("2"), 5u);
	EXPECT_EQ(fps_option("500"), 100u);
	EXPECT_EQ(startyear_option("0"), 1);
	EXPECT_EQ(startyear_option("5000"), 2999);
	// A year and month become months since year 0, with January as 0: 1950 * 12 + 2 = 23402. A
	// number without a dot is taken as it is.
	EXPECT_EQ(until_option("1950.3"), 1950u * 12 + 2);
	EXPECT_EQ(until_option("24"), 24u);
}

TEST(command_line, screen_options)
{
	struct {
		const char *value;
		bool valid;
		sint16 w, h, fullscreen;
	} const resolutions[] = {{"1", true, 640, 480, 1}, {"4", true, 1280, 1024, 1}, {"5", true, 704, 560, 0},
	    {"17", true, 640, 480, 1}, {"6", false, 0, 0, 0}, {"0", false, 0, 0, 0}, {"x", false, 0, 0, 0}};
	for (auto [value, valid, w, h, fullscreen] : resolutions) {
		// Each row starts with a fresh request, so a refused value must leave all three fields at
		// 0.
		screen_request_t screen;
		ASSERT_EQ(resolution_option(value, screen), valid) << value;
		EXPECT_EQ(screen.width, w);
		EXPECT_EQ(screen.height, h);
		EXPECT_EQ(screen.fullscreen, fullscreen);
	}
	screen_request_t screen;
	EXPECT_TRUE(screensize_option("1280x960", screen));
	EXPECT_EQ(screen.width, 1280);
	EXPECT_EQ(screen.height, 960);
	EXPECT_FALSE(screensize_option("1280", screen));
	EXPECT_FALSE(screensize_option(nullptr, screen));

	snapshot_request_t snapshot;
	// The order is x, y, height and zoom, and a text with just two numbers is refused.
	ASSERT_TRUE(snapshot_option("10,20,3,2", snapshot));
	EXPECT_EQ(snapshot.pos, koord3d(10, 20, 3));
	EXPECT_EQ(snapshot.zoom, 2);
	EXPECT_FALSE(snapshot_option("10,20", snapshot));
}
