#include <gtest/gtest.h>

#include "velmenu.h"

TEST(menu_keys, descriptions)
{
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
