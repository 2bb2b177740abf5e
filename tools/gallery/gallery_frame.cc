/*
 * Fills one window with a labelled row for each kind of control and reports on them as lines of
 * text to the stream the constructor receives. The constructor builds the controls and passes
 * those that are to be reported through named(), which ties a short name to a control. Both
 * action_triggered() and write_layout() walk that one list: the first turns a control's action
 * into a "heard" line, the second finds its rectangle on the screen and writes an "at" line.
 * Rectangles are found by descending the tree of containers, so a control has to be added to the
 * frame as well as named.
 */
#include "gallery_frame.h"

#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"

namespace {

// The list and the combo box take all the names; the pictures take the first four as captions, so
// at least four are needed.
const char *const fruit[] = {"Pear", "Apple", "Quince", "Cherry", "Plum", "Damson", "Fig"};

} // namespace

// Components fill the table in the order they are added: a label on the left, then one control or
// a nested table on the right. Each add_table() needs its end_table() before the next label, or
// the rows shift.
gallery_frame_t::gallery_frame_t(FILE *output) : gui_frame_t("Gallery"), out(output)
{
	set_table_layout(2, 0);
	set_resizemode(diagonal_resize);

	box_button.init(button_t::box, "Box");
	round_button.init(button_t::roundbox_state, "Round");
	check_button.init(button_t::square_state, "Check me");
	left_arrow.init(button_t::repeat_arrow_left, nullptr);
	right_arrow.init(button_t::repeat_arrow_right, nullptr);
	pos_button.init(button_t::pos_button, nullptr);
	pos_button.set_targetpos(koord(3, 4));
	pos_button.set_tooltip("Go to 3,4");

	new_component<gui_label_t>("Buttons");
	add_table(6, 1);
	add_component(&named("box", box_button));
	add_component(&named("round", round_button));
	add_component(&named("check", check_button));
	add_component(&named("left", left_arrow));
	add_component(&named("right", right_arrow));
	add_component(&named("pos", pos_button));
	end_table();

	new_component<gui_label_t>("Labels");
	add_table(3, 1);
	new_component<gui_label_t>("Left");
	right_label.set_text("Right");
	right_label.set_align(gui_label_t::right);
	right_label.set_color(gui_theme_t::gui_color_text);
	add_component(&right_label);
	money_label.init(gui_theme_t::gui_color_text, gui_label_t::money_right);
	money_label.buf();
	money_label.append_money(-1234.5);
	money_label.update();
	add_component(&money_label);
	end_table();

	new_component<gui_label_t>("Text");
	add_table(2, 1);
	// sizeof gives the capacity only while text and secret are arrays; with pointers it would give
	// the size of a pointer.
	text_input.set_text(text, sizeof text);
	add_component(&named("text", text_input));
	password.set_text(secret, sizeof secret);
	add_component(&password);
	end_table();

	new_component<gui_label_t>("Number");
	number.init(5, 0, 100, 5, true, 4);
	add_component(&named("number", number));

	new_component<gui_label_t>("List");
	for (const char *name : fruit) {
		list.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(name, gui_theme_t::gui_color_text);
	}
	list.sort(0);
	list.set_size(scr_size(160, 4 * 16));
	add_component(&named("list", list));

	new_component<gui_label_t>("Combo");
	for (const char *name : fruit) {
		combo.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(name, gui_theme_t::gui_color_text);
	}
	combo.set_selection(0);
	add_component(&named("combo", combo));

	new_component<gui_label_t>("Tabs");
	tabs.add_tab(&tab_page_one, "One", nullptr, "The first tab");
	tabs.add_tab(&tab_page_two, "Two", nullptr, "The second tab");
	add_component(&named("tabs", tabs));

	new_component<gui_label_t>("Indicators");
	add_table(3, 1);
	image.set_image(gui_theme_t::check_button_img[1], true);
	add_component(&image);
	colorbox.set_color(color_idx_to_rgb(131));
	colorbox.set_max_size(scr_size(40, gui_theme_t::gui_indicator_size.h));
	add_component(&colorbox);
	speedbar.set_base(100);
	// The bar is given addresses of members; locals of this constructor would be gone once it
	// returns.
	speedbar.add_color_value(&speed_limit, color_idx_to_rgb(171));
	speedbar.add_color_value(&speed, color_idx_to_rgb(140));
	add_component(&speedbar);
	end_table();

	new_component<gui_label_t>("Chart");
	for (int i = 0; i < 8; i++) {
		// Both curves change sign: the first runs from -1000 at i = 0 to 3900 at i = 7, the second
		// from 2000 down to -100.
		chart_values[0][i] = 100 * i * i - 1000;
		chart_values[1][i] = 2000 - 300 * i;
	}
	chart.set_min_size(scr_size(300, 120));
	chart.set_background(color_idx_to_rgb(230));
	// Has to agree with the 8 values filled in above and the 8 passed to add_curve().
	chart.x_elements = 8;
	chart.seed = 7;
	add_table(1, 2);
	add_component(&chart);
	add_table(2, 1);
	const char *curve_names[2] = {"Rising", "Falling"};
	const PIXVAL curve_colors[2] = {color_idx_to_rgb(131), color_idx_to_rgb(147)};
	for (int c = 0; c < 2; c++) {
		// The returned index ties the button to its curve in chart_links, so the curve is added
		// before the button is linked.
		const int index = chart.add_curve(curve_colors[c], chart_values[c], 1, 0, 8, gui_chart_t::STANDARD, true, true, 0);
		chart_buttons[c].init(button_t::box_state_automatic, curve_names[c]);
		chart_buttons[c].background_color = curve_colors[c];
		chart_buttons[c].pressed = true;
		chart_links.append(&chart_buttons[c], &chart, index);
		add_component(&chart_buttons[c]);
	}
	end_table();
	end_table();
	// This button is already in the table, so only the naming matters here. The second curve's
	// button has no name and stays out of the output.
	named("curve", chart_buttons[0]);

	new_component<gui_label_t>("Flowing text");
	flowtext.set_text("<title>Help</title><h1>Flowing text</h1>Words <em>flow</em> into lines and "
	                  "<strong>links</strong> such as <a href=\"page.txt\">this one</a> report their targets.");
	flowtext.set_size(scr_size(300, 80));
	// The true marks the action value as a pointer to text, which action_triggered() prints as a
	// string.
	add_component(&named("link", flowtext, true));

	new_component<gui_label_t>("Wrapped");
	wrapped_text.append("A fixed-width text area wraps its words at the width it was given.");
	wrapped.recalc_size();
	add_component(&wrapped);

	new_component<gui_label_t>("Pictures");
	const image_id picture_images[4] = {gui_theme_t::arrow_button_left_img[0], gui_theme_t::arrow_button_right_img[0],
	    gui_theme_t::arrow_button_up_img[0], gui_theme_t::arrow_button_down_img[0]};
	for (int i = 0; i < 4; i++) {
		picture_data[i].text = fruit[i];
		picture_data[i].image = picture_images[i];
		picture_data[i].count = sint16(i);
		picture_data[i].lcolor = sint16(color_idx_to_rgb(uint16(131 + 8 * i)));
		picture_data[i].rcolor = i % 2 ? sint16(color_idx_to_rgb(147)) : gui_image_list_t::NO_BAR;
		pictures.append(&picture_data[i]);
	}
	picture_list.set_grid(scr_size(24, 24));
	// Width 4 * 24 + 8 = 104 holds four grid cells of 24 with 8 to spare. The height starts at 0,
	// and recalc_size() follows once the entries are in.
	picture_list.set_size(scr_size(4 * 24 + 8, 0));
	picture_list.recalc_size();
	add_component(&named("picture", picture_list));

	new_component<gui_label_t>("Lines");
	lines_text.append("A text area shows\none line per newline.\n");
	lines.recalc_size();
	add_component(&lines);

	new_component<gui_label_t>("Scrollbar");
	scroll.set_size(scr_size(200, 0));
	scroll.set_knob(50, 200);
	add_component(&named("scroll", scroll));

	add_component(&divider, 2);

	// Comes after the last component, since the minimum size depends on the contents.
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

// Finds the sender by address; a control without a name is passed over silently. How the value is
// read depends on the control: text, a koord or an integer.
bool gallery_frame_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	for (const named_t &n : controls) {
		if (n.creator == creator) {
			if (n.pointer_value) {
				std::fprintf(out, "heard %s %s\n", n.name, static_cast<const char *>(value.p));
			}
			else if (creator == &pos_button) {
				const koord *k = static_cast<const koord *>(value.p);
				std::fprintf(out, "heard %s %d,%d\n", n.name, k->x, k->y);
			}
			else {
				std::fprintf(out, "heard %s %lld\n", n.name, static_cast<long long>(value.i));
			}
			// Flushed at once, so a program reading through a pipe gets the line without waiting
			// for a full buffer.
			std::fflush(out);
		}
	}
	return false;
}

// Searches depth first, adding each child's position to that of its parent. With origin 10,30, a
// container at 5,20 and the target at 2,3 inside it, found becomes 17,53. When the result is
// false, found is left unchanged.
bool gallery_frame_t::find_position(
    const gui_component_t *target, const gui_container_t *in, scr_coord origin, scr_coord &found) const
{
	for (const gui_component_t *child : in->get_components()) {
		const scr_coord here = origin + child->get_pos();
		if (child == target) {
			found = here;
			return true;
		}
		if (const auto *container = dynamic_cast<const gui_container_t *>(child)) {
			if (find_position(target, container, here, found)) {
				return true;
			}
		}
	}
	return false;
}

void gallery_frame_t::write_layout() const
{
	// The contents sit at the frame's own position, below the title bar.
	const scr_coord window = win_get_pos(this);
	for (const named_t &n : controls) {
		scr_coord p;
		if (find_position(n.component, this, window + get_pos(), p)) {
			const scr_size s = n.component->get_size();
			std::fprintf(out, "at %s %d %d %d %d\n", n.name, p.x, p.y, s.w, s.h);
		}
	}
	scr_coord text;
	if (find_position(&flowtext, this, window + get_pos(), text)) {
		int i = 0;
		for (const auto &link : flowtext.get_inner().get_links()) {
			// Link corners are relative to the flowing text's contents, so the scroll offset is
			// taken off: text at 100,400, a link at 30,25 and a vertical scroll of 10 give
			// 130,415.
			const scr_coord a = text + link.top_left - scr_coord(flowtext.get_scroll_x(), flowtext.get_scroll_y());
			std::fprintf(out, "at link%d %d %d %d %d\n", i++, a.x, a.y, link.bottom_right.x - link.top_left.x,
			    link.bottom_right.y - link.top_left.y);
		}
	}
	std::fflush(out);
}
