// The list box: a scroll pane over a column of items with a selection that follows the keyboard focus.
#pragma once

#include <utility>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrollpane.h"
#include "tpl/vector_tpl.h"

/// Reports the new selection index (-1 for none) whenever the selected item changes.
class gui_scrolled_list_t : public gui_scrollpane_t, public gui_action_creator_t {
public:
	enum type { windowskin, listskin };

	class scrollitem_t : virtual public gui_component_t {
	public:
		virtual const char *get_text() const = 0;
		virtual void set_text(const char *) {}
		/// Items that turn invalid are removed at the next clean-up.
		virtual bool is_valid() const { return true; }
		virtual bool is_editable() const { return false; }
		~scrollitem_t() override = default;

		/// By the texts, byte-wise.
		static bool compare(const scrollitem_t *a, const scrollitem_t *b);

		bool focused = false;
		bool selected = false;
	};

	/// A text that is not copied and must outlive the item.
	class const_text_scrollitem_t : public gui_label_t, public scrollitem_t {
	public:
		const_text_scrollitem_t(const char *text, PIXVAL color) : gui_label_t(nullptr, color, gui_label_t::left)
		{
			set_text_pointer(text);
		}
		const char *get_text() const override { return text; }
		void draw(scr_coord offset) override;
		scr_size get_min_size() const override;
		scr_size get_max_size() const override;
	};

	using compare_function_t = bool (*)(const scrollitem_t *, const scrollitem_t *);

	explicit gui_scrolled_list_t(type list_type, compare_function_t compare = nullptr);
	~gui_scrolled_list_t() override;

	template <class T, class... Args>
	T *new_component(Args &&...args)
	{
		T *item = new T(std::forward<Args>(args)...);
		items.take_component(item);
		item->set_focusable(true);
		return item;
	}

	void clear_elements();
	int get_count() const { return int(items.get_component_count()); }
	scrollitem_t *get_element(int index) const;
	sint32 get_selection() const;
	scrollitem_t *get_selected_item() const;
	vector_tpl<sint32> get_selections() const;
	/// Out of range changes nothing.
	void set_selection(int index);
	/// And scrolls it into view.
	void show_selection(int index);
	void sort(int offset);
	void reset_container_size();
	/// Removes the items that turned invalid.
	void cleanup_elements();
	void set_multiple_selection(bool yes) { multiple_selection = yes; }
	void set_list_marginless(bool yes) { list_marginless = yes; }
	void set_compare_function(compare_function_t f) { compare_function = f; }

	void set_size(scr_size size) override;
	using gui_scrollpane_t::set_size;
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;
	bool is_marginless() const override { return list_marginless; }

private:
	class scroll_container_t : public gui_aligned_container_t {
	public:
		scroll_container_t() : gui_aligned_container_t(1, 0) {}
		/// The same children in a new order.
		void reorder(const vector_tpl<gui_component_t *> &order)
		{
			for (uint32 i = 0; i < order.get_count() && i < components.get_count(); i++) {
				components[i] = order[i];
			}
		}
	};

	int index_of(const gui_component_t *item) const;
	scrollitem_t *focused_item() const;
	void calc_selection(scrollitem_t *old_item, scrollitem_t *new_item, const event_t &ev);

	type list_type;
	compare_function_t compare_function;
	bool multiple_selection = false;
	bool list_marginless = false;
	scroll_container_t items;
};
