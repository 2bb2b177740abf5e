// Drives the gallery program, in the game's own theme, with a script of events and checks what its controls report
// and show. Leaves the screenshot gallery/gallery.bmp in the build folder, to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_fonts.h"
#include "support/test_support.h"

namespace {

const std::string GALLERY = VELU_PROGRAM_DIR "../tools/gallery/velu_gallery";
const std::string SHOT_FOLDER = VELU_PROGRAM_DIR "../gallery/";

struct rect_t {
	int x = 0, y = 0, w = 0, h = 0;
	std::string centre() const { return std::to_string(x + w / 2) + " " + std::to_string(y + h / 2); }
	std::string at(int dx, int dy) const { return std::to_string(x + dx) + " " + std::to_string(y + dy); }
};

/// What one run of the gallery printed.
struct run_t {
	int status = -1;
	std::map<std::string, rect_t> layout;
	std::vector<std::string> heard; ///< "NAME VALUE"
	std::map<std::string, std::string> pixels; ///< "X Y" to the colour
	std::string output;
};

class Gallery : public ::testing::Test {
protected:
	run_t run(const std::string &script)
	{
		const std::string path = folder.write("script.txt", script);
		const command_result_t result = run_command("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + GALLERY +
		                                            " --font " + TRUETYPE_FONT + " --script " + path + " 2>/dev/null");
		run_t r;
		r.status = result.status;
		r.output = result.output;
		std::istringstream lines(result.output);
		std::string line;
		while (std::getline(lines, line)) {
			std::istringstream in(line);
			std::string kind, name;
			in >> kind;
			if (kind == "at") {
				rect_t rect;
				in >> name >> rect.x >> rect.y >> rect.w >> rect.h;
				r.layout[name] = rect;
			}
			else if (kind == "heard") {
				r.heard.push_back(line.substr(6));
			}
			else if (kind == "pixel") {
				std::string x, y, value;
				in >> x >> y >> value;
				r.pixels[x + " " + y] = value;
			}
		}
		return r;
	}

	/// Runs the gallery once to learn where its controls are.
	const std::map<std::string, rect_t> &layout()
	{
		if (known_layout.empty()) {
			known_layout = run("layout\n").layout;
		}
		return known_layout;
	}

	static std::string click(const std::string &at) { return "press " + at + "\nrelease " + at + "\n"; }

	temp_dir_t folder;
	std::map<std::string, rect_t> known_layout;
};

TEST_F(Gallery, ShowsEveryControl)
{
	const auto &where = layout();
	for (const char *name : {"box", "round", "check", "left", "right", "pos", "text", "number", "list", "combo", "tabs",
	         "curve", "link", "link0", "picture", "scroll"}) {
		ASSERT_TRUE(where.count(name)) << name;
		EXPECT_GT(where.at(name).w, 0) << name;
		EXPECT_GT(where.at(name).h, 0) << name;
	}
}

TEST_F(Gallery, ControlsReportToTheirWindow)
{
	const auto &at = layout();
	const rect_t number = at.at("number");
	const rect_t tabs = at.at("tabs");
	const rect_t list = at.at("list");
	const rect_t combo = at.at("combo");
	std::string script;
	script += click(at.at("box").centre());
	script += click(at.at("check").at(4, at.at("check").h / 2));
	script += click(at.at("pos").centre());
	// The number input's right arrow steps by 5.
	script += click(number.at(number.w - 4, number.h / 2));
	// The first entry of the sorted list, below the list's top margin.
	script += click(list.at(30, 14));
	// The combo box's right arrow steps to the next entry.
	script += click(combo.at(combo.w - 4, combo.h / 2));
	// The second tab's header.
	script += click(tabs.at(50, 8));
	script += click(at.at("link0").at(3, 5));
	// The second picture, then the scrollbar's track right of its knob, which pages by the visible 50.
	script += click(at.at("picture").at(4 + 24 + 5, 4 + 5));
	script += click(at.at("scroll").at(at.at("scroll").w - 30, 5));
	// Type into the text field and confirm.
	script += click(at.at("text").at(5, 5));
	script += "key 120\nkey 13\n";
	const run_t r = run(script);
	ASSERT_EQ(r.status, 0) << r.output;
	EXPECT_EQ(r.heard, (std::vector<std::string>{"box 0", "check 0", "pos 3,4", "number 10", "list 0", "combo 1",
	                       "tabs 1", "link page.txt", "picture 1", "scroll 50", "text 1"}));
}

TEST_F(Gallery, PressedStatesShowAndTheScreenshotIsKept)
{
	const auto &at = layout();
	const rect_t check = at.at("check");
	const rect_t curve = at.at("curve");
	// On the tick of the theme's 10-pixel check box, which stands at the left, centred in height.
	const std::string check_pixel = check.at(4, check.h / 2);
	const std::string curve_pixel = curve.at(3, 3);
	std::filesystem::create_directories(SHOT_FOLDER);
	const std::string shot = SHOT_FOLDER + "gallery.bmp";
	std::filesystem::remove(shot);
	const run_t r = run("pixel " + check_pixel + "\npixel " + curve_pixel + "\n" + click(check.at(4, check.h / 2)) +
	                    click(curve.centre()) + "shot " + shot + "\npixel " + check_pixel + "\npixel " + curve_pixel +
	                    "\n");
	ASSERT_EQ(r.status, 0) << r.output;
	EXPECT_EQ(r.heard, (std::vector<std::string>{"check 0", "curve 0"}));

	// The script asks each pixel twice; the map keeps the second answer, so run again for the first.
	const run_t before = run("pixel " + check_pixel + "\npixel " + curve_pixel + "\n");
	EXPECT_NE(before.pixels.at(check_pixel), r.pixels.at(check_pixel)) << "the check box shows its mark";
	EXPECT_NE(before.pixels.at(curve_pixel), r.pixels.at(curve_pixel)) << "the curve button pops up";

	// After the header come the rows from the bottom up, each pixel as blue, green and red.
	const std::string file = read_file(shot);
	constexpr size_t HEADER_SIZE = 54;
	ASSERT_EQ(file.size(), HEADER_SIZE + 800 * 720 * 3);
	const auto rgb = [&](int x, int y) {
		const size_t i = HEADER_SIZE + (size_t(719 - y) * 800 + size_t(x)) * 3;
		return uint32(uint8(file[i + 2])) << 16 | uint32(uint8(file[i + 1])) << 8 | uint8(file[i]);
	};
	EXPECT_NE(rgb(check.x + 3, check.y + check.h / 2 - 2), rgb(5, 700)) << "the window covers the background";
	// Right of the pictures the window shows its background: the game's theme draws it in #A8B0BE
	// (data/sources/theme/theme.tab), a little lighter and darker by turns.
	const rect_t picture = at.at("picture");
	int themed = 0, total = 0;
	for (int y = picture.y; y < picture.y + 10; y++) {
		for (int x = picture.x + picture.w + 100; x < picture.x + picture.w + 140; x++) {
			const uint32 c = rgb(x, y);
			themed += std::abs(int(c >> 16) - 0xA8) <= 14 && std::abs(int(c >> 8 & 0xFF) - 0xB0) <= 14 &&
			    std::abs(int(c & 0xFF) - 0xBE) <= 14;
			total++;
		}
	}
	EXPECT_EQ(themed, total) << "the theme's window background";
	EXPECT_EQ(rgb(5, 700), rgb(790, 710)) << "the background is one colour";
}

TEST_F(Gallery, BadScriptsAreRefused)
{
	EXPECT_EQ(run("jump 1 2\n").status, 1);
	EXPECT_EQ(run("pixel 99999 0\n").status, 1);
	EXPECT_EQ(run("# a comment\n\ndraw\n").status, 0);
}

} // namespace
