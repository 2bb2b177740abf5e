#include "player/ai_goods.h"

ai_goods_t::ai_goods_t(uint8 player_nr) : ai_t(player_nr) {}
