#pragma once

#include <memory>
#include <mutex>

#include "dataobj/koord.h"
#include "dataobj/koord3d.h"
#include "network/pwd_hash.h"
#include "player/finance.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/slist_tpl.h"
#include "tpl/vector_tpl.h"
#include "veltypes.h"

class convoi_t;
class fabrik_t;
class grund_t;
class karte_t;
class loadsave_t;
class vellinemgmt_t;
typedef quickstone_tpl<convoi_t> convoihandle_t;

/// A company: a human player, the public service or the base of a computer player.
class tool_t;
class player_t {
public:
	/// Slot 0 the first company, 1 the public service; 15 means no owner.
	enum { HUMAN_PLAYER_NR = 0, PUBLIC_PLAYER_NR = 1, MAX_PLAYER_COUNT = 16, PLAYER_UNOWNED = 15 };

	/// Guards the maintenance while the map is loaded on several threads.
	static std::mutex load_mutex;

	/// Keeps its books with karte_t::world.
	explicit player_t(uint8 player_nr);
	virtual ~player_t();
	player_t(const player_t &) = delete;
	player_t &operator=(const player_t &) = delete;

	virtual void set_active(bool active) { automat = active; }
	/// 1 for a human player.
	virtual uint8 get_ai_id() const { return 1; }
	virtual void step() {}
	/// False asks the world to remove the player.
	virtual bool new_month();
	virtual void new_year() {}
	virtual void rdwr(loadsave_t *file);
	virtual void finish_rd();
	virtual void rotate90(sint16 y_size);

	/// What the world tells the players of a factory.
	enum notification_factory_t { notify_delete = 0 };
	/// A convoy of this player that cannot go on: the news of a convoy without a route or stuck. True when the
	/// player dealt with the convoy itself instead.
	virtual bool report_vehicle_problem(convoihandle_t cnv, koord3d position);
	/// Sent while the factory is still in the world, before it goes.
	virtual void notify_factory(notification_factory_t, const fabrik_t *) {}

	uint8 get_player_nr() const { return player_nr; }
	bool is_public_service() const { return player_nr == PUBLIC_PLAYER_NR; }
	/// True for no owner, the same player, or when the public service acts.
	static bool check_owner(const player_t *owner, const player_t *actor);
	/// The name through the translator.
	const char *get_name() const;
	void set_name(const char *name);
	/// Colour indices, each a multiple of 8.
	uint8 get_player_color1() const { return player_color_1; }
	uint8 get_player_color2() const { return player_color_2; }
	/// Stores both colours and installs them as this player's colour scheme in the renderer.
	void set_player_color(uint8 color1, uint8 color2);
	bool is_active() const { return automat; }
	bool is_locked() const { return locked; }
	bool is_unlock_pending() const { return unlock_pending; }
	void set_unlock_pending(bool pending) { unlock_pending = pending; }
	const pwd_hash_t &get_password_hash() const { return pwd_hash; }
	void set_locked(bool lock) { locked = lock; }
	void set_password_hash(const pwd_hash_t &hash);
	uint16 get_player_age() const { return player_age; }

	finance_t *get_finance() const { return finance.get(); }
	vellinemgmt_t &get_line_management() const { return *linemgmt; }
	sint32 get_headquarter_level() const { return headquarter_level; }
	koord get_headquarter_pos() const { return headquarter_pos; }
	void set_headquarter(sint32 level, koord pos)
	{
		headquarter_level = level;
		headquarter_pos = pos;
	}

	// Bookings, in hundredths; costs are negative. Freight kind 0 passengers, 1 mail, else goods.

	/// Nothing for a null player; no floating text at koord::invalid.
	static void book_construction_costs(player_t *player, sint64 amount, koord pos, waytype_t wt = ignore_wt);
	/// For the active player: the tool's sound on success, the error sound and a window for an error text; the
	/// empty text is a silent refusal.
	void tell_tool_result(const tool_t *tool, koord3d pos, const char *err) const;
	void book_new_vehicle(sint64 amount, koord pos, waytype_t wt = ignore_wt);
	void book_revenue(sint64 amount, koord pos, waytype_t wt = ignore_wt, sint32 freight_kind = 2);
	void book_running_costs(sint64 amount, waytype_t wt = ignore_wt);
	void book_toll_paid(sint64 amount, waytype_t wt = ignore_wt);
	void book_toll_received(sint64 amount, waytype_t wt = ignore_wt);
	void book_transported(sint64 amount, waytype_t wt = ignore_wt, int freight_kind = 2);
	void book_delivered(sint64 amount, waytype_t wt = ignore_wt, int freight_kind = 2);
	void book_convoi_number(int count) { finance->book_convoi_number(count); }
	/// Safe from the map-band threads; the new maintenance of the waytype's transport type.
	sint32 add_maintenance(sint64 change, waytype_t wt = ignore_wt);
	void update_assets(sint64 delta, waytype_t wt = ignore_wt) { finance->update_assets(delta, wt); }
	/// Recomputes the non-financial assets from the convoys and the depots.
	void calc_assets();
	void set_scenario_completion(sint32 percent) { finance->set_scenario_completion(percent); }
	sint32 get_scenario_completion() const
	{
		return sint32(finance->get_history_com_month(0, ATC_SCENARIO_COMPLETED));
	}

	double get_account_balance_as_double() const { return finance->get_account_balance() / 100.0; }
	sint32 get_account_overdrawn() const { return finance->get_account_overdrawn(); }
	bool has_money_or_assets() const { return finance->get_netwealth() > 0; }
	/// Always true in free play and for the public service.
	bool can_afford(sint64 cost) const;

	// Floating money texts

	/// Shows a booked amount over the map when it is near the view; large amounts ring.
	void add_money_message(sint64 amount, koord pos);
	/// Adds to the last text when it stands at the same tile and has not aged yet, else starts one.
	void add_message(sint64 amount, koord pos);
	/// Ages the floating texts; old ones are dropped.
	void age_messages(uint32 delta_t);
	/// Draws the floating money texts over the map.
	void display_messages();
	uint32 get_message_count() const { return messages.get_count(); }

	// Undo of the last way construction

	void init_undo(waytype_t wt, uint16 max);
	/// Records nothing until init_undo() was called.
	void add_undo(koord3d pos);
	const vector_tpl<koord3d> &get_undo_list() const { return last_built; }
	/// Removes the recorded ways again and returns their summed cost; 0, forgetting the list, when any recorded
	/// tile changed kind or holds an object that may not go with its way.
	sint64 undo();

	/// Dissolves the company: its convoys and stations go, its property passes to the public service or is torn
	/// down. The world calls it before it deletes the player.
	void ai_bankrupt();

private:
	struct income_message_t {
		char str[34];
		koord pos;
		sint64 amount;
		sint8 alter;
	};

	void book(accounting_type_vehicles atv, sint64 amount, waytype_t wt) { finance->book(atv, amount, wt); }
	/// The company's objects on one ground during its dissolution; answers the ground at that place afterwards, which
	/// is a new one where a building's foundation gave the land back.
	grund_t *hand_over_or_remove(grund_t *gr);
	/// Checks debts and abandonment at a month end; false removes the player.
	bool check_month_end();

	char player_name_buf[256];
	std::unique_ptr<finance_t> finance;
	std::unique_ptr<vellinemgmt_t> linemgmt;
	uint16 player_age = 0;
	slist_tpl<income_message_t> messages;
	uint8 player_color_1 = 0, player_color_2 = 0;
	uint8 player_nr;
	bool automat = false;
	bool locked = false;
	bool unlock_pending = false;
	pwd_hash_t pwd_hash;
	vector_tpl<koord3d> last_built;
	waytype_t undo_type = invalid_wt;
	sint32 headquarter_level = 0;
	koord headquarter_pos = koord::invalid;
};
