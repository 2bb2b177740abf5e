// The script formatter: printf-style directives over the values on the stack, printed as the C
// library prints them. Integers, characters and strings are printed here, straight into the
// scratch buffer, which is what scripts format most; floats go to the C library.
#include <cstdio>
#include <cstring>

#include "squirrel/sqstdlib/sqstdstring.h"

namespace {

// Flags, width, point and precision of one directive together.
const SQInteger max_format_len = 20;

bool is_digit(int c)
{
	return c >= '0' && c <= '9';
}

struct directive_t {
	bool left = false;  // '-'
	bool plus = false;  // '+'
	bool space = false; // ' '
	bool alt = false;   // '#'
	bool zero = false;  // '0'
	int width = 0;
	int precision = -1; // -1: none given
};

// The text built so far, in the shared scratch buffer.
class output_t {
public:
	output_t(HSQUIRRELVM vm, SQInteger room) : v(vm) { reserve(room); }

	// Room for n more bytes at the end; valid until the next call.
	SQChar *room(SQInteger n)
	{
		if (used + n > capacity) {
			reserve(used + n > 2 * capacity ? used + n : 2 * capacity);
		}
		return buf + used;
	}
	void grow(SQInteger n) { used += n; }
	void put(SQChar c)
	{
		*room(1) = c;
		used++;
	}
	void put(const SQChar *s, SQInteger n)
	{
		SQChar *d = room(n);
		// Most copies are a few bytes, too short for a call of memcpy() to pay.
		if (n <= 16) {
			for (SQInteger i = 0; i < n; i++) {
				d[i] = s[i];
			}
		} else {
			std::memcpy(d, s, size_t(n));
		}
		used += n;
	}
	void fill(SQChar c, SQInteger n)
	{
		if (n > 0) {
			std::memset(room(n), c, size_t(n));
			used += n;
		}
	}
	// Ends the text with a zero byte.
	SQChar *finish(SQInteger &len)
	{
		*room(1) = 0;
		len = used;
		return buf;
	}

private:
	// The scratch buffer keeps its first bytes when it grows (and shrinks only below what is asked).
	void reserve(SQInteger n)
	{
		buf = sq_getscratchpad(v, n);
		capacity = n;
	}

	HSQUIRRELVM v;
	SQChar *buf = nullptr;
	SQInteger capacity = 0;
	SQInteger used = 0;
};

inline void put_padded(output_t &out, const directive_t &d, const SQChar *s, SQInteger n)
{
	const SQInteger pad = d.width > n ? d.width - n : 0;
	if (pad == 0) {
		out.put(s, n);
		return;
	}
	if (!d.left) {
		out.fill(' ', pad);
	}
	out.put(s, n);
	if (d.left) {
		out.fill(' ', pad);
	}
}

// %d %i %o %u %x %X of a 64-bit integer, as printf does with the length modifier ll.
void put_integer(output_t &out, const directive_t &d, SQChar conv, SQInteger value)
{
	const bool is_signed = conv == 'd' || conv == 'i';
	const bool negative = is_signed && value < 0;
	unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
	SQChar digits[24];
	SQChar *const end = digits + sizeof(digits);
	SQChar *p = end;
	if (conv == 'o') {
		for (; u; u >>= 3) {
			*--p = SQChar('0' + (u & 7));
		}
	} else if (conv == 'x' || conv == 'X') {
		const char *set = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
		for (; u; u >>= 4) {
			*--p = set[u & 15];
		}
	} else {
		static const char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
									"40414243444546474849505152535455565758596061626364656667686970717273747576777879"
									"8081828384858687888990919293949596979899";
		for (; u >= 100; u /= 100) {
			const unsigned k = unsigned(u % 100) * 2;
			*--p = pairs[k + 1];
			*--p = pairs[k];
		}
		if (u >= 10) {
			*--p = pairs[u * 2 + 1];
			*--p = pairs[u * 2];
		} else if (u > 0) {
			*--p = SQChar('0' + u);
		}
	}
	const SQInteger ndigits = end - p;
	// The precision is the least number of digits; 0 prints nothing for the value 0.
	const SQInteger least = d.precision < 0 ? 1 : d.precision;
	SQInteger zeros = least > ndigits ? least - ndigits : 0;
	if (conv == 'o' && d.alt && zeros == 0 && (ndigits == 0 || *p != '0')) {
		zeros = 1;
	}
	SQChar prefix[2];
	SQInteger nprefix = 0;
	if (negative) {
		prefix[nprefix++] = '-';
	} else if (is_signed && d.plus) {
		prefix[nprefix++] = '+';
	} else if (is_signed && d.space) {
		prefix[nprefix++] = ' ';
	} else if ((conv == 'x' || conv == 'X') && d.alt && value != 0) {
		prefix[nprefix++] = '0';
		prefix[nprefix++] = conv;
	}
	const SQInteger len = nprefix + zeros + ndigits;
	SQInteger pad = d.width > len ? d.width - len : 0;
	if (!d.left && d.zero && d.precision < 0) {
		zeros += pad;
		pad = 0;
	}
	if (!d.left) {
		out.fill(' ', pad);
	}
	out.put(prefix, nprefix);
	out.fill('0', zeros);
	out.put(p, ndigits);
	if (d.left) {
		out.fill(' ', pad);
	}
}

// A float through the C library, with the directive's own text as the conversion.
void put_float(output_t &out, const SQChar *directive, SQInteger dlen, SQChar conv, SQFloat f)
{
	char conversion[max_format_len + 3] = "%";
	std::memcpy(conversion + 1, directive, size_t(dlen));
	conversion[dlen + 1] = conv;
	conversion[dlen + 2] = 0;
	// Widths and precisions have at most two digits: this room fits all but the largest numbers.
	SQInteger room = 256;
	for (;;) {
		const int n = std::snprintf(out.room(room), size_t(room), conversion, double(f));
		if (n < 0) {
			return;
		}
		if (n < room) {
			out.grow(n);
			return;
		}
		room = n + 1;
	}
}

} // namespace

SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger fmtidx, SQInteger *outlen, SQChar **output)
{
	const SQChar *format;
	SQInteger len;
	if (SQ_FAILED(sq_getstringandsize(v, fmtidx, &format, &len))) {
		return SQ_ERROR;
	}
	// Room for the text and a few values at once.
	output_t out(v, len + 64);
	SQInteger nparam = fmtidx + 1;
	const SQInteger top = sq_gettop(v);
	SQInteger n = 0;
	while (n < len) {
		if (format[n] != '%') {
			// The plain text up to the next directive in one piece.
			const void *next = std::memchr(format + n, '%', size_t(len - n));
			const SQInteger stop = next ? static_cast<const SQChar *>(next) - format : len;
			out.put(format + n, stop - n);
			n = stop;
			continue;
		}
		if (n + 1 < len && format[n + 1] == '%') {
			out.put('%');
			n += 2;
			continue;
		}
		n++;
		if (nparam > top) {
			return sq_throwerror(v, "not enough parameters for the given format string");
		}
		const SQInteger start = n;
		directive_t d;
		for (; n < len; n++) {
			const SQChar c = format[n];
			if (c == '-') {
				d.left = true;
			} else if (c == '+') {
				d.plus = true;
			} else if (c == ' ') {
				d.space = true;
			} else if (c == '#') {
				d.alt = true;
			} else if (c == '0') {
				d.zero = true;
			} else {
				break;
			}
		}
		int digits = 0;
		while (n < len && is_digit(format[n])) {
			if (++digits > 2) {
				return sq_throwerror(v, "width format too long");
			}
			d.width = d.width * 10 + (format[n] - '0');
			n++;
		}
		if (n < len && format[n] == '.') {
			n++;
			d.precision = 0;
			digits = 0;
			while (n < len && is_digit(format[n])) {
				if (++digits > 2) {
					return sq_throwerror(v, "precision format too long");
				}
				d.precision = d.precision * 10 + (format[n] - '0');
				n++;
			}
		}
		if (n - start > max_format_len) {
			return sq_throwerror(v, "format too long");
		}
		const SQChar conv = n < len ? format[n] : 0;
		switch (conv) {
		case 's': {
			const SQChar *str;
			SQInteger slen;
			if (SQ_FAILED(sq_getstringandsize(v, nparam, &str, &slen))) {
				return sq_throwerror(v, "string expected for the specified format");
			}
			// The C library's string ends at its first zero byte, and the precision cuts it.
			if (const void *zero = std::memchr(str, 0, size_t(slen))) {
				slen = static_cast<const SQChar *>(zero) - str;
			}
			if (d.precision >= 0 && d.precision < slen) {
				slen = d.precision;
			}
			put_padded(out, d, str, slen);
			break;
		}
		case 'd':
		case 'i':
		case 'o':
		case 'u':
		case 'x':
		case 'X':
		case 'c': {
			SQInteger i;
			const SQObjectType t = sq_gettype(v, nparam);
			if ((t != OT_INTEGER && t != OT_FLOAT && t != OT_BOOL) || SQ_FAILED(sq_getinteger(v, nparam, &i))) {
				return sq_throwerror(v, "integer expected for the specified format");
			}
			if (conv == 'c') {
				const SQChar c = SQChar(i & 0xFF);
				put_padded(out, d, &c, 1);
			} else {
				put_integer(out, d, conv, i);
			}
			break;
		}
		case 'f':
		case 'e':
		case 'E':
		case 'g':
		case 'G': {
			SQFloat f;
			const SQObjectType t = sq_gettype(v, nparam);
			if ((t != OT_INTEGER && t != OT_FLOAT) || SQ_FAILED(sq_getfloat(v, nparam, &f))) {
				return sq_throwerror(v, "float expected for the specified format");
			}
			put_float(out, format + start, n - start, conv, f);
			break;
		}
		default: return sq_throwerror(v, "invalid format");
		}
		n++;
		nparam++;
	}
	*output = out.finish(*outlen);
	return SQ_OK;
}
