// The pak set's menu configuration: tool appearance, toolbars and keys.
#pragma once

#include "veltypes.h"

/// A key description of "menuconf.tab" as a key code; 0xFFFF for none.
uint16 str_to_key(const char *text);
