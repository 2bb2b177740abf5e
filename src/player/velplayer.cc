#include "player/velplayer.h"

#include <cstdio>

#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "utils/velstring.h"

player_t::player_t(uint8 player_nr) : player_nr(player_nr)
{
	snprintf(player_name_buf, sizeof(player_name_buf), "player %i", player_nr - 1);
}

player_t::~player_t() = default;

const char *player_t::get_name() const
{
	return translator::translate(player_name_buf);
}

void player_t::set_name(const char *name)
{
	tstrncpy(player_name_buf, name, sizeof(player_name_buf));
}

void player_t::set_player_color(uint8 color1, uint8 color2)
{
	player_color_1 = color1;
	player_color_2 = color2;
	display_set_player_color_scheme(player_nr, color1, color2);
}

bool player_t::new_month()
{
	player_age++;
	return true;
}

void player_t::add_money_message(sint64 amount, koord pos)
{
	if (amount == 0) {
		return;
	}
	income_message_t message;
	tstrncpy(message.str, money_to_string(amount / 100.0, false).c_str(), sizeof(message.str));
	message.pos = pos;
	message.amount = amount;
	message.alter = 127;
	messages.append(message);
}

void player_t::age_messages(uint32)
{
	for (auto it = messages.begin(); it != messages.end();) {
		it->alter -= 5;
		if (it->alter <= -81) {
			it = messages.erase(it);
		}
		else {
			++it;
		}
	}
}

void player_t::display_messages()
{
	// Drawn over the world view once it exists.
}
