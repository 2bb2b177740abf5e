/*
 * Puts gzip, bzip2, zstd and plain copying behind the one interface of save_codec_t. create()
 * picks the codec by the compression bits and gives it out only when its library has started. The
 * caller then repeats step() with a window of input and one of output, and each call moves the
 * fronts of both spans past what was used. MORE asks for another call with further input or room,
 * and FINISHED ends one compressed stream.
 */
#include "dataobj/loadsave_codec.h"

#include <algorithm>
#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

namespace {

class copy_codec_t final : public save_codec_t {
public:
	copy_codec_t() { ready = true; }

	// Plain data has no end mark, so only `last` with nothing left finishes it. With 10 bytes left
	// and room for 4 in each call, two calls return MORE, leaving 6 and 2 bytes, and the third
	// returns FINISHED.
	result_t step(std::span<char> &input, std::span<char> &output, bool last) override
	{
		const size_t count = std::min(input.size(), output.size());
		std::copy_n(input.data(), count, output.data());
		input = input.subspan(count);
		output = output.subspan(count);
		return last && input.empty() ? FINISHED : MORE;
	}
};

/// Makes one library call on a zlib or bzip2 stream, whose window fields have the same names.
template <class stream_t, class call_t>
int call_with_windows(stream_t &stream, std::span<char> &input, std::span<char> &output, call_t call)
{
	stream.next_in = reinterpret_cast<decltype(stream.next_in)>(input.data());
	stream.avail_in = input.size();
	stream.next_out = reinterpret_cast<decltype(stream.next_out)>(output.data());
	stream.avail_out = output.size();
	const int status = call();
	// The library works from the front, so what it left is the tail: of 100 bytes with avail_in at
	// 30, the last 30 remain.
	input = input.last(stream.avail_in);
	output = output.last(stream.avail_out);
	return status;
}

class gzip_codec_t final : public save_codec_t {
public:
	gzip_codec_t(bool encode, int level) : encode(encode)
	{
		// Adding 16 to the window bits makes zlib use a gzip header and trailer instead of its
		// own.
		constexpr int GZIP_WINDOW = MAX_WBITS + 16;
		constexpr int MEMORY_LEVEL = 8;
		const int status = encode
		    ? deflateInit2(&stream, std::clamp(level, 1, 9), Z_DEFLATED, GZIP_WINDOW, MEMORY_LEVEL, Z_DEFAULT_STRATEGY)
		    : inflateInit2(&stream, GZIP_WINDOW);
		ready = status == Z_OK;
	}

	~gzip_codec_t() override { encode ? deflateEnd(&stream) : inflateEnd(&stream); }

	result_t step(std::span<char> &input, std::span<char> &output, bool last) override
	{
		const int status = call_with_windows(stream, input, output,
		    [&] { return encode ? deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH) : inflate(&stream, Z_NO_FLUSH); });
		// Z_BUF_ERROR only means that no progress was possible with these windows. The stream can
		// go on with more input or room, so the caller must notice by itself when the data has
		// ended too early.
		if (status == Z_OK || status == Z_BUF_ERROR) {
			return MORE;
		}
		return status == Z_STREAM_END ? FINISHED : fail(stream.msg ? stream.msg : zError(status));
	}

private:
	z_stream stream{};
	bool encode;
};

class bzip2_codec_t final : public save_codec_t {
public:
	explicit bzip2_codec_t(bool encode) : encode(encode)
	{
		// Fixed at the largest block, 900 kB, so the level given to create() has no effect on
		// bzip2.
		constexpr int BLOCK_SIZE = 9;
		constexpr int WORK_FACTOR = 30;
		const int status =
		    encode ? BZ2_bzCompressInit(&stream, BLOCK_SIZE, 0, WORK_FACTOR) : BZ2_bzDecompressInit(&stream, 0, 0);
		ready = status == BZ_OK;
	}

	~bzip2_codec_t() override { encode ? BZ2_bzCompressEnd(&stream) : BZ2_bzDecompressEnd(&stream); }

	result_t step(std::span<char> &input, std::span<char> &output, bool last) override
	{
		const int status = call_with_windows(stream, input, output,
		    [&] { return encode ? BZ2_bzCompress(&stream, last ? BZ_FINISH : BZ_RUN) : BZ2_bzDecompress(&stream); });
		if (status < 0) {
			return fail(encode ? "bzip2 compression failed" : "damaged bzip2 data");
		}
		return status == BZ_STREAM_END ? FINISHED : MORE;
	}

private:
	bz_stream stream{};
	bool encode;
};

class zstd_codec_t final : public save_codec_t {
public:
	zstd_codec_t(bool encode, int level)
	    : encoder(encode ? ZSTD_createCCtx() : nullptr), decoder(encode ? nullptr : ZSTD_createDCtx())
	{
		if (encoder) {
			ZSTD_CCtx_setParameter(encoder, ZSTD_c_compressionLevel, level);
			// Each frame ends with a checksum of its content, which the decoder verifies.
			ZSTD_CCtx_setParameter(encoder, ZSTD_c_checksumFlag, 1);
		}
		ready = encoder || decoder;
	}

	~zstd_codec_t() override
	{
		ZSTD_freeCCtx(encoder);
		ZSTD_freeDCtx(decoder);
	}

	result_t step(std::span<char> &input, std::span<char> &output, bool last) override
	{
		ZSTD_inBuffer from{input.data(), input.size(), 0};
		ZSTD_outBuffer to{output.data(), output.size(), 0};
		const size_t pending = encoder ? ZSTD_compressStream2(encoder, &to, &from, last ? ZSTD_e_end : ZSTD_e_continue)
		                               : ZSTD_decompressStream(decoder, &to, &from);
		input = input.subspan(from.pos);
		output = output.subspan(to.pos);
		if (ZSTD_isError(pending)) {
			return fail(ZSTD_getErrorName(pending));
		}
		// While encoding without `last`, 0 only means that nothing waits to be flushed. For the
		// decoder, 0 means that a frame is complete and fully handed out.
		return pending == 0 && (last || decoder) ? FINISHED : MORE;
	}

	bool restart() override { return decoder && !ZSTD_isError(ZSTD_DCtx_reset(decoder, ZSTD_reset_session_only)); }

private:
	ZSTD_CCtx *encoder;
	ZSTD_DCtx *decoder;
};

} // namespace

std::unique_ptr<save_codec_t> save_codec_t::create(loadsave_t::mode_t mode, bool encode, int level)
{
	std::unique_ptr<save_codec_t> codec;
	// xml_zstd is 18, which leaves 16 without the xml bit. Two compressions at once, such as 12,
	// match no case and give null.
	switch (mode & ~loadsave_t::xml) {
	case loadsave_t::binary:
		codec = std::make_unique<copy_codec_t>();
		break;
	case loadsave_t::zipped:
		codec = std::make_unique<gzip_codec_t>(encode, level);
		break;
	case loadsave_t::bzip2:
		codec = std::make_unique<bzip2_codec_t>(encode);
		break;
	case loadsave_t::zstd:
		codec = std::make_unique<zstd_codec_t>(encode, level);
		break;
	}
	return codec && codec->ready ? std::move(codec) : nullptr;
}
