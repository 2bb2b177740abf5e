// Lets a check of the windows read every line of text as it is drawn, where no pixel tells the words apart.
#pragma once

#include <cstddef>

/// Called with each line that reaches the screen (its bytes, not 0-terminated where `len` ends it); none by default.
using text_observer_t = void (*)(const char *text, size_t len);
extern text_observer_t display_text_observer;
