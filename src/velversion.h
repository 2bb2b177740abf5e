#pragma once

#define VERSION_NUMBER "121.0.1 Nightly"
#define VERSION_DATE "Mar  6 2020"
/// Number, date and revision of this build, the same in the window title and on the start screen.
#define VERSION_TEXT VERSION_NUMBER " " VERSION_DATE " r8943"
#define VERSION_BANNER "Velmardon version " VERSION_NUMBER " from " VERSION_DATE " r8943\n"

/// Version text written into saved files: the program version followed by the edition revision.
#define SAVEGAME_VERSION "0.121.0.33"
