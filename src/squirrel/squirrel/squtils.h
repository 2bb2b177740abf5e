// The engine's growable vector: appending doubles the capacity (4 from empty); resize and insert
// allocate exactly what is needed.
#pragma once

#include <cassert>
#include <cstring>
#include <new>

#include "squirrel/squirrel/sqmem.h"

template <typename T> class sqvector {
public:
	sqvector() = default;
	sqvector(const sqvector &v) { copy(v); }
	sqvector &operator=(const sqvector &v)
	{
		if (this != &v) {
			copy(v);
		}
		return *this;
	}
	~sqvector()
	{
		if (_allocated) {
			for (SQUnsignedInteger i = 0; i < _size; i++) {
				_vals[i].~T();
			}
			sq_vm_free(_vals, _allocated * sizeof(T));
		}
	}

	// Empties this vector and copy-constructs every element of the other.
	void copy(const sqvector &v)
	{
		resize(0);
		if (v._size > _allocated) {
			_realloc(v._size);
		}
		for (SQUnsignedInteger i = 0; i < v._size; i++) {
			new (&_vals[i]) T(v._vals[i]);
		}
		_size = v._size;
	}
	// Only for empty vectors: exactly n elements of room, 4 when n is 0.
	void reserve(SQUnsignedInteger n) { _realloc(n); }
	void resize(SQUnsignedInteger n, const T &fill = T())
	{
		if (n > _size) {
			// The fill value may live in this vector's own storage, which growing frees.
			const T value(fill);
			if (n > _allocated) {
				_realloc(n);
			}
			while (_size < n) {
				new (&_vals[_size]) T(value);
				_size++;
			}
		} else {
			for (SQUnsignedInteger i = n; i < _size; i++) {
				_vals[i].~T();
			}
			_size = n;
		}
	}
	// Drops the elements from n on and reallocates to exactly n (4 when n is 0).
	void truncate(SQUnsignedInteger n)
	{
		resize(n);
		_realloc(n);
	}
	// Reallocates to exactly the size, but only above 4 elements.
	void shrinktofit()
	{
		if (_size > 4) {
			_realloc(_size);
		}
	}
	T &top() const { return _vals[_size - 1]; }
	SQUnsignedInteger size() const { return _size; }
	bool empty() const { return _size <= 0; }
	T &push_back(const T &val = T())
	{
		if (_allocated <= _size) {
			const T value(val);
			_realloc(_size * 2);
			return *(new (&_vals[_size++]) T(value));
		}
		return *(new (&_vals[_size++]) T(val));
	}
	void pop_back()
	{
		_size--;
		_vals[_size].~T();
	}
	void insert(SQUnsignedInteger idx, const T &val)
	{
		const T value(val);
		resize(_size + 1);
		for (SQUnsignedInteger i = _size - 1; i > idx; i--) {
			_vals[i] = _vals[i - 1];
		}
		_vals[idx] = value;
	}
	// Moves the rest down by a raw memory move: no element is copied or destroyed but the removed one.
	void remove(SQUnsignedInteger idx)
	{
		_vals[idx].~T();
		if (idx < (_size - 1)) {
			std::memmove(static_cast<void *>(&_vals[idx]), &_vals[idx + 1], sizeof(T) * (_size - idx - 1));
		}
		_size--;
	}
	SQUnsignedInteger capacity() const { return _allocated; }
	T &back() const { return _vals[_size - 1]; }
	T &operator[](SQUnsignedInteger pos) const
	{
		assert(pos < _size);
		return _vals[pos];
	}

	T *_vals = nullptr;

private:
	// Elements are moved by their bytes, as every element type of the engine allows.
	void _realloc(SQUnsignedInteger newsize)
	{
		newsize = (newsize > 0) ? newsize : 4;
		_vals = static_cast<T *>(sq_vm_realloc(_vals, _allocated * sizeof(T), newsize * sizeof(T)));
		_allocated = newsize;
	}

	SQUnsignedInteger _size = 0;
	SQUnsignedInteger _allocated = 0;
};
