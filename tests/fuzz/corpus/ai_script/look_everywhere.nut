function look() {
	foreach (h in halt_list_x()) {
		try { h.is_valid() } catch (e) {}
		try { h.get_name() } catch (e) {}
		try { h.get_owner() } catch (e) {}
		try { h.get_arrived() } catch (e) {}
		try { h.get_departed() } catch (e) {}
		try { h.get_waiting() } catch (e) {}
		try { h.get_happy() } catch (e) {}
		try { h.get_unhappy() } catch (e) {}
		try { h.get_noroute() } catch (e) {}
		try { h.get_convoys() } catch (e) {}
		try { h.get_walked() } catch (e) {}
		try { h.get_convoy_list() } catch (e) {}
		try { h.get_line_list() } catch (e) {}
		try { h.get_tile_list() } catch (e) {}
		try { h.get_factory_list() } catch (e) {}
		try { h.get_capacity() } catch (e) {}
		try { foreach (t in h.get_tile_list()) { t.get_halt(); t.find_object(mo_building); t.is_valid() } } catch (e) {}
	}
	foreach (c in world.get_convoy_list()) {
		try { c.is_valid() } catch (e) {}
		try { c.needs_electrification() } catch (e) {}
		try { c.get_name() } catch (e) {}
		try { c.get_pos() } catch (e) {}
		try { c.get_owner() } catch (e) {}
		try { c.get_goods_catg_index() } catch (e) {}
		try { c.get_waytype() } catch (e) {}
		try { c.get_schedule() } catch (e) {}
		try { c.get_capacity() } catch (e) {}
		try { c.get_transported_goods() } catch (e) {}
		try { c.get_revenue() } catch (e) {}
		try { c.get_cost() } catch (e) {}
		try { c.get_profit() } catch (e) {}
		try { c.get_traveled_distance() } catch (e) {}
		try { c.get_way_tolls() } catch (e) {}
		try { c.get_distance_traveled_total() } catch (e) {}
		try { c.get_line() } catch (e) {}
		try { c.get_vehicles() } catch (e) {}
		try { c.get_speed() } catch (e) {}
		try { c.get_loading_limit() } catch (e) {}
		try { c.get_loading_level() } catch (e) {}
		try { c.get_home_depot() } catch (e) {}
		try { c.has_obsolete_vehicles() } catch (e) {}
		try { c.is_withdrawn() } catch (e) {}
		try { c.is_in_depot() } catch (e) {}
		try { c.is_schedule_editor_open() } catch (e) {}
		try { c.calc_max_speed() } catch (e) {}
		try { foreach (v in c.get_vehicles()) { v.get_name() } } catch (e) {}
	}
	for (local i = 0; i < 15; i++) { try { foreach (l in player_x(i).get_line_list()) {
		try { l.is_valid() } catch (e) {}
		try { l.get_name() } catch (e) {}
		try { l.get_owner() } catch (e) {}
		try { l.get_schedule() } catch (e) {}
		try { l.get_goods_catg_index() } catch (e) {}
		try { l.get_capacity() } catch (e) {}
		try { l.get_transported_goods() } catch (e) {}
		try { l.get_convoy_count() } catch (e) {}
		try { l.get_revenue() } catch (e) {}
		try { l.get_cost() } catch (e) {}
		try { l.get_profit() } catch (e) {}
		try { l.get_traveled_distance() } catch (e) {}
		try { l.get_way_tolls() } catch (e) {}
		try { l.get_convoy_list() } catch (e) {}
		try { l.get_waytype() } catch (e) {}
	} } catch (e) {} }
}
function act() { look(); foreach (c in world.get_convoy_list()) { if (c.get_owner().nr == player_x.self().nr) { c.destroy(player_x.self()); break } } foreach (l in player_x.self().get_line_list()) { l.destroy(player_x.self()); break } look() }
function start(nr) { act() }
function step() { act() }
function new_month() { act() }
function new_year() { act() }
function save() { act(); return "look()" }
function resume_game(nr) { act() }
