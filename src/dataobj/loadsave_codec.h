// The compressions of saved files behind one interface.
#pragma once

#include <memory>
#include <span>

#include "dataobj/loadsave.h"

/// Encodes or decodes one compressed stream.
class save_codec_t {
public:
	enum result_t { MORE, FINISHED, FAILED };

	/// Null when the mode is invalid or its library cannot start. Uncompressed modes get a codec that copies.
	static std::unique_ptr<save_codec_t> create(loadsave_t::mode_t mode, bool encode, int level);

	save_codec_t() = default;
	virtual ~save_codec_t() = default;
	save_codec_t(const save_codec_t &) = delete;
	save_codec_t &operator=(const save_codec_t &) = delete;

	/// Converts what it can and drops the used fronts of both spans. `last` says that no more input will come.
	virtual result_t step(std::span<char> &input, std::span<char> &output, bool last) = 0;

	/// Why step() failed.
	const char *get_error() const { return error; }
	/// After FINISHED: makes the codec ready for the next stream as a new one would be, if it can.
	virtual bool restart() { return false; }

protected:
	result_t fail(const char *text)
	{
		error = text;
		return FAILED;
	}

	/// Set by the constructor when the library has started.
	bool ready = false;

private:
	const char *error = "";
};
