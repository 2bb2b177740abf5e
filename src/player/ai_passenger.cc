#include "player/ai_passenger.h"

ai_passenger_t::ai_passenger_t(uint8 player_nr) : ai_t(player_nr) {}
