// Controls with texts from a language file: key replacements and a range text whose format does not fit.
#include <gtest/gtest.h>

#include <cstring>

#include "control_fixture.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "gui/components/gui_numberinput.h"
#include "gui/components/gui_textinput.h"
#include "utils/velstring.h"
#include "velsys.h"

namespace {

class Translated : public control_test_t {
protected:
	// The folders must be set before the translator loads, and the language can be chosen only
	// after that.
	Translated()
	{
		tstrncpy(env_t::program_dir, dir.path().c_str(), sizeof(env_t::program_dir));
		// Borrows the buffer of user_folder, which therefore must not change while the fixture
		// lives.
		env_t::user_dir = user_folder.c_str();
		// After the language name, lines alternate between key and text. CHRE4 and CHRE9 stand for
		// the typed characters 0xE4 and 0xE9.
		dir.write("text/xx.tab", "\xC2\xA7Test\n"
		                         "enter a value between %i and %i\n%s bis %s\n"
		                         "CHRE4\nae\n"
		                         "CHRE9\n\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n");
		EXPECT_TRUE(translator::load(""));
		translator::set_language("xx");
	}
	// Runs before the members are destroyed, so user_dir never points to a freed string.
	~Translated() override
	{
		env_t::program_dir[0] = '\0';
		env_t::user_dir = nullptr;
	}

	// Declared first because the next two members are initialised from it; it is also destroyed
	// after them.
	temp_dir_t dir;
	scoped_chdir_t in_dir{dir.path()};
	std::string user_folder = dir.path("user/");
};

TEST_F(Translated, KeysMayBeReplacedByTexts)
{
	char buffer[64] = "";
	gui_textinput_t field;
	field.set_text(buffer, sizeof buffer);
	event_t umlaut = key_event(0xE4);
	field.infowin_event(&umlaut);
	EXPECT_STREQ(buffer, "ae");
	// A replacement longer than 15 bytes is cut at a character boundary.
	event_t accent = key_event(0xE9);
	field.infowin_event(&accent);
	// The replacement has ten characters of two bytes each. Seven take 14 bytes; the 15th byte
	// would split the eighth.
	EXPECT_STREQ(buffer, "ae\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
}

TEST_F(Translated, RangeTextWithOtherArgumentsIsNotUsed)
{
	gui_numberinput_t number;
	number.init(5, 0, 100);
	number.set_pos(scr_coord(0, 0));
	number.set_size(scr_size(80, 16));
	sys_event.mouse_x = 10;
	sys_event.mouse_y = 5;
	number.draw(scr_coord(0, 0));
	sys_event.mouse_x = sys_event.mouse_y = 0;
	// The translation expects two strings, so the key itself serves as the format and takes the
	// limits 0 and 100.
	EXPECT_STREQ(gui_numberinput_t::get_range_tooltip(), "enter a value between 0 and 100")
	    << "a format of two texts for two numbers would read beyond its arguments";
}

} // namespace
