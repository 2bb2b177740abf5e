// The clipboard, through SDL2.
#include "velsys.h"

#include <SDL.h>
#include <cstring>
#include <string>

#include "unicode.h"

// The copy into a string supplies the terminator SDL needs, since the text is given by length.
void dr_copy(const char *text, size_t length)
{
	SDL_SetClipboardText(std::string(text, length).c_str());
}

size_t dr_paste(char *at, size_t room)
{
	char *text = SDL_GetClipboardText();
	if (!text) {
		return 0;
	}
	size_t length = strlen(text);
	if (length > room) {
		// Cuts at a character boundary, so no partial UTF-8 sequence is pasted.
		length = utf8_get_prev_char(text, room);
	}
	// Shifts the tail together with its terminator.
	memmove(at + length, at, strlen(at) + 1);
	memcpy(at, text, length);
	SDL_free(text);
	return length;
}
