#include "player/ai_scripted.h"

ai_scripted_t::ai_scripted_t(uint8 player_nr) : ai_t(player_nr) {}
