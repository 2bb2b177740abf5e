/*
 * Chains elements in nodes from head to tail, so both ends are reached without a walk. An iterator
 * carries the node before its own; adding and removing elements goes through insert() and erase()
 * at such a position, where links, tail and count are kept in step. An iterator obtained before a
 * change may hold an outdated predecessor, so continue with the returned one.
 */
#pragma once

#include <algorithm>
#include <iterator>
#include <new>
#include <typeinfo>
#include <utility>

#include "tpl/freelist.h"
#include "veldebug.h"
#include "veltypes.h"

/// A singly linked list with its nodes in freelist_t.
template <class T>
class slist_tpl {
	struct node_t {
		node_t *next;
		T element;
	};

	/// Remembers the node before its own, so that the list can insert and erase at it.
	template <class element_t>
	class iterator_tpl {
	public:
		using iterator_category = std::forward_iterator_tag;
		using value_type = T;
		using difference_type = std::ptrdiff_t;
		using pointer = element_t *;
		using reference = element_t &;

		iterator_tpl() = default;
		iterator_tpl(node_t *previous, node_t *node) : previous(previous), node(node) {}

		reference operator*() const { return node->element; }
		pointer operator->() const { return &node->element; }
		// Ignores the predecessor, so a default iterator equals end() of any list, and an old
		// end() still matches after an append.
		bool operator==(const iterator_tpl &other) const { return node == other.node; }
		iterator_tpl &operator++() { return *this = {node, node->next}; }
		iterator_tpl operator++(int) { return std::exchange(*this, {node, node->next}); }

	private:
		friend slist_tpl;
		node_t *previous = nullptr;
		node_t *node = nullptr;
	};

public:
	using value_type = T;
	using iterator = iterator_tpl<T>;
	using const_iterator = iterator_tpl<const T>;

	slist_tpl() = default;
	slist_tpl(slist_tpl &&other) noexcept { *this = std::move(other); }
	~slist_tpl() { clear(); }

	slist_tpl &operator=(slist_tpl &&other) noexcept
	{
		// Self-assignment would otherwise clear the list. As clear() runs before the swaps, the
		// source ends up empty and usable.
		if (this != &other) {
			clear();
			std::swap(head, other.head);
			std::swap(tail, other.tail);
			std::swap(count, other.count);
		}
		return *this;
	}

	uint32 get_count() const { return count; }
	bool empty() const { return count == 0; }

	iterator begin() { return {nullptr, head}; }
	iterator end() { return {tail, nullptr}; }
	const_iterator begin() const { return {nullptr, head}; }
	const_iterator end() const { return {tail, nullptr}; }

	/// Inserts before `position` and returns the position of the new element.
	iterator insert(iterator position, T element)
	{
		node_t *node = new (freelist_t::gimme_node_for<node_t>()) node_t{position.node, std::move(element)};
		// With X inserted before B in A, B, this sets A's link to X, which already points to B.
		link_after(position.previous) = node;
		if (!node->next) {
			tail = node;
		}
		count++;
		return {position.previous, node};
	}

	/// Removes an element and returns the position of the one after it.
	iterator erase(iterator position)
	{
		// Read before the node is destroyed, as its link goes with it.
		node_t *next = position.node->next;
		link_after(position.previous) = next;
		// Without a successor the predecessor becomes the tail; it is null when the only element
		// goes.
		if (!next) {
			tail = position.previous;
		}
		count--;
		position.node->~node_t();
		freelist_t::putback_node_for<node_t>(position.node);
		return {position.previous, next};
	}

	/// Inserts at the head.
	void insert(T element) { insert(begin(), std::move(element)); }
	void append(T element) { insert(end(), std::move(element)); }

	/// False, and no change, when an equal element is present.
	bool append_unique(const T &element)
	{
		if (is_contained(element)) {
			return false;
		}
		append(element);
		return true;
	}

	/// Removes the first equal element; false when there is none.
	bool remove(const T &element)
	{
		const iterator found = std::find(begin(), end(), element);
		if (found == end()) {
			return false;
		}
		erase(found);
		return true;
	}

	T remove_first()
	{
		if (empty()) {
			dbg->fatal("slist_tpl<T>::remove_first()", "List of <%s> is empty", typeid(T).name());
		}
		T first = std::move(head->element);
		erase(begin());
		return first;
	}

	void clear()
	{
		while (head) {
			erase(begin());
		}
	}

	bool is_contained(const T &element) const { return std::find(begin(), end(), element) != end(); }

	T &at(uint32 index) { return node_at(index)->element; }
	const T &at(uint32 index) const { return node_at(index)->element; }
	T &front() { return at(0); }
	const T &front() const { return at(0); }
	// On an empty list count - 1 wraps to 4294967295, which node_at() rejects as out of bounds.
	T &back() { return at(count - 1); }
	const T &back() const { return at(count - 1); }

private:
	// Yields the link itself by reference, so insert() and erase() can assign to it without a
	// special case for the first node.
	node_t *&link_after(node_t *node) { return node ? node->next : head; }

	node_t *node_at(uint32 index) const
	{
		if (index >= count) {
			dbg->fatal("slist_tpl<T>::at()", "<%s> index %d is out of bounds", typeid(T).name(), index);
		}
		// The last element comes straight from tail; other indices walk from head, so calling at()
		// for each index takes quadratic time.
		return index == count - 1 ? tail : std::next(begin(), index).node;
	}

	node_t *head = nullptr;
	node_t *tail = nullptr;
	uint32 count = 0;
};
