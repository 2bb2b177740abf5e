// The window, its drawing buffer and the input, through SDL2.
#include "velsys.h"

#include <SDL.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "unicode.h"
#include "veldebug.h"
#include "velevent.h"
#include "velversion.h"

sys_event_t sys_event;

namespace {

constexpr const char *WINDOW_TITLE = "Velmardon " VERSION_NUMBER " - r8943  MELQ v24.1";
constexpr Uint32 PIXEL_FORMAT = SDL_PIXELFORMAT_RGB565;
constexpr int PIXEL_BITS = 16;
constexpr int MIN_BUFFER_WIDTH = 16;
constexpr int MAX_BUFFER_WIDTH = 0x7FF0;

// clang-format off
constexpr Uint8 HOURGLASS_DATA[44] = {
	0x3F, 0xFE, 0x30, 0x06, 0x3F, 0xFE, 0x10, 0x04, 0x10, 0x04, 0x12, 0xA4, 0x11, 0x44, 0x18, 0x8C,
	0x0C, 0x18, 0x06, 0xB0, 0x03, 0x60, 0x03, 0x60, 0x06, 0x30, 0x0C, 0x98, 0x18, 0x0C, 0x10, 0x84,
	0x11, 0x44, 0x12, 0xA4, 0x15, 0x54, 0x3F, 0xFE, 0x30, 0x06, 0x3F, 0xFE,
};
constexpr Uint8 HOURGLASS_MASK[44] = {
	0x3F, 0xFE, 0x3F, 0xFE, 0x3F, 0xFE, 0x1F, 0xFC, 0x1F, 0xFC, 0x1F, 0xFC, 0x1F, 0xFC, 0x1F, 0xFC,
	0x0F, 0xF8, 0x07, 0xF0, 0x03, 0xE0, 0x03, 0xE0, 0x07, 0xF0, 0x0F, 0xF8, 0x1F, 0xFC, 0x1F, 0xFC,
	0x1F, 0xFC, 0x1F, 0xFC, 0x1F, 0xFC, 0x3F, 0xFE, 0x3F, 0xFE, 0x3F, 0xFE,
};
// clang-format on
constexpr Uint8 BLANK_POINTER[2] = {};

/// The size of a buffer pixel along one axis, in 32nds of a window pixel.
struct scale_t {
	static constexpr int NEUTRAL = 32;
	static constexpr int NEUTRAL_DPI = 96;

	int factor = NEUTRAL;

	static scale_t from_dpi(float dpi) { return {(static_cast<int>(dpi) * NEUTRAL + 1) / NEUTRAL_DPI}; }
	int to_buffer(int window_pixels) const { return window_pixels * NEUTRAL / factor; }
	/// Rounds up so that to_buffer() leads back. A resized window would otherwise go on shrinking by itself.
	int to_window(int buffer_pixels) const { return (buffer_pixels * factor + NEUTRAL - 1) / NEUTRAL; }
};

scale_t x_scale;
scale_t y_scale;
bool sync_blit = false;
bool use_dirty_tiles = true;

SDL_Window *window = nullptr;
SDL_Renderer *renderer = nullptr;
/// Locked only a rectangle at a time: unlocking uploads what was locked, and only the changed parts are drawn anew.
SDL_Texture *screen_tx = nullptr;
/// The software renderer keeps the window's picture from frame to frame, so only the changed parts are copied to it.
/// Other renderers may hand back any picture after a present, and the whole texture is copied.
bool keeps_picture = false;
/// The window's picture is not known to match the texture: after the renderer is made, and when the window was
/// exposed or resized.
bool show_whole = true;
/// What the frame changed, to be copied to the window.
std::vector<SDL_Rect> changed;
/// PIXEL_FORMAT, or 32 bits a pixel with red, green and blue in bits 16, 8 and 0 on.
Uint32 texture_format = PIXEL_FORMAT;

/// The drawing buffer. It outlives a failure of the renderer, so there is always something to draw into.
struct {
	std::vector<uint16> pixels;
	int w = 0;
	int h = 0;

	int pitch() const { return w * static_cast<int>(sizeof(uint16)); }
} screen;

SDL_Cursor *arrow = nullptr;
SDL_Cursor *hourglass = nullptr;
SDL_Cursor *blank = nullptr;

composition_handler_t *composition_handler = nullptr;
bool composition_is_underway = false;

void log_renderer(const char *prefix, const SDL_RendererInfo &info, const std::string &formats)
{
	dbg->message("internal_create_surfaces()", "%sRenderer: %s, Max_w: %d, Max_h: %d, Flags: %d, Formats: %d%s", prefix,
	    info.name, info.max_texture_width, info.max_texture_height, info.flags, info.num_texture_formats,
	    formats.c_str());
}

std::string list_entry(Uint32 format)
{
	return std::string(", ") + SDL_GetPixelFormatName(format);
}

void log_render_drivers()
{
	SDL_RendererInfo info;
	for (int i = 0; i < SDL_GetNumRenderDrivers() && SDL_GetRenderDriverInfo(i, &info) == 0; i++) {
		std::string formats;
		for (Uint32 j = 0; j < info.num_texture_formats; j++) {
			formats += list_entry(info.texture_formats[j]);
		}
		log_renderer("", info, formats);
	}
}

void destroy_renderer()
{
	if (renderer) {
		SDL_DestroyRenderer(renderer); // with its texture
	}
	renderer = nullptr;
	screen_tx = nullptr;
}

/// The 8-bit channels that SDL's own conversion makes of 5 and 6 bits, computed in 16 bits.
template <class T>
T widen_5(T value)
{
	return value * 1053 >> 7;
}

template <class T>
T widen_6(T value)
{
	return (value << 2) + (value * 43 >> 10);
}

/// 32 bits a pixel, opaque, red in bits 16 to 23.
void widen_row(uint32 *target, const uint16 *source, int count)
{
	using pixels_t [[gnu::vector_size(16)]] = uint16;
	using wide_t [[gnu::vector_size(16)]] = uint32;
	int i = 0;
	for (; i + 8 <= count; i += 8) {
		pixels_t color;
		memcpy(&color, source + i, sizeof color);
		const pixels_t alpha_red = 0xFF00 | widen_5<pixels_t>(color >> 11);
		const pixels_t green_blue = widen_6<pixels_t>(color >> 5 & 63) << 8 | widen_5<pixels_t>(color & 31);
		const wide_t low = wide_t(__builtin_shufflevector(green_blue, alpha_red, 0, 8, 1, 9, 2, 10, 3, 11));
		const wide_t high = wide_t(__builtin_shufflevector(green_blue, alpha_red, 4, 12, 5, 13, 6, 14, 7, 15));
		memcpy(target + i, &low, sizeof low);
		memcpy(target + i + 4, &high, sizeof high);
	}
	for (; i < count; i++) {
		const uint16 color = source[i];
		target[i] = 0xFF000000u | widen_5<uint32>(color >> 11) << 16 | widen_6<uint32>(color >> 5 & 63) << 8 |
		    widen_5<uint32>(color & 31);
	}
}

/// Whether widen_row() makes of every colour what SDL would make of it for the window.
bool widens_as_sdl(Uint32 window_format)
{
	std::vector<uint16> colors(0x10000);
	for (size_t i = 0; i < colors.size(); i++) {
		colors[i] = uint16(i);
	}
	std::vector<uint32> ours(colors.size()), theirs(colors.size());
	widen_row(ours.data(), colors.data(), int(colors.size()));
	const int pitch = int(colors.size());
	return SDL_ConvertPixels(pitch, 1, PIXEL_FORMAT, colors.data(), pitch * 2, window_format, theirs.data(), pitch * 4) == 0 &&
	    ours == theirs;
}

/// Makes a new buffer, renderer and texture. The buffer exists even after a failure.
bool internal_create_surfaces(int w, int h)
{
	const char *const who = "internal_create_surfaces()";
	screen = {std::vector<uint16>(size_t(w) * h), w, h};

	destroy_renderer();
	log_render_drivers();
	const Uint32 sync = sync_blit ? SDL_RENDERER_PRESENTVSYNC : 0;
	renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | sync);
	if (!renderer) {
		dbg->warning(who, "Couldn't create accelerated renderer: %s", SDL_GetError());
		renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | sync);
		if (!renderer) {
			dbg->error(who, "No suitable SDL2 renderer found!");
			return false;
		}
		dbg->warning(who, "Using fallback software renderer instead of accelerated: Performance may be low!");
	}
	keeps_picture = false;
	if (SDL_RendererInfo info; SDL_GetRendererInfo(renderer, &info) == 0) {
		log_renderer("Using: ", info, list_entry(PIXEL_FORMAT));
		keeps_picture = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
	}
	show_whole = true;
	// The software renderer converts the whole texture to the window's format at every copy, much slower than the
	// upload converts the changed parts.
	const Uint32 window_format = SDL_GetWindowPixelFormat(window);
	const bool wide = keeps_picture &&
	    (window_format == SDL_PIXELFORMAT_RGB888 || window_format == SDL_PIXELFORMAT_ARGB8888) &&
	    widens_as_sdl(window_format);
	texture_format = wide ? window_format : PIXEL_FORMAT;

	screen_tx = SDL_CreateTexture(renderer, texture_format, SDL_TEXTUREACCESS_STREAMING, w, h);
	if (!screen_tx) {
		dbg->error(who, "Couldn't create texture: %s", SDL_GetError());
	}
	return screen_tx != nullptr;
}

void fit_window_to_buffer()
{
	SDL_SetWindowSize(window, x_scale.to_window(screen.w), y_scale.to_window(screen.h));
}

/// A row lying a little above its source in the low twelve address bits is copied from its end. Copied forward,
/// every load would wait for the store before it, whose address the processor takes for the same (4K aliasing);
/// the texture and the buffer often lie so, and the copy then takes six times as long.
void copy_row(char *target, const char *source, size_t bytes)
{
	constexpr size_t BLOCK = 32;
	if ((reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(source)) % 4096 >= 8 * BLOCK) {
		memcpy(target, source, bytes);
		return;
	}
	size_t end = bytes;
	for (; end >= BLOCK; end -= BLOCK) {
		memcpy(target + end - BLOCK, source + end - BLOCK, BLOCK);
	}
	memcpy(target, source, end);
}

void copy_row_to_texture(void *target, const uint16 *source, int count)
{
	if (texture_format == PIXEL_FORMAT) {
		copy_row(static_cast<char *>(target), reinterpret_cast<const char *>(source), size_t(count) * sizeof(uint16));
	}
	else {
		widen_row(static_cast<uint32 *>(target), source, count);
	}
}

/// Copies a part of the buffer into the texture. Locking writes straight into the software renderer's picture,
/// where SDL_UpdateTexture() would take several times as long as a copy of the memory.
void upload(const SDL_Rect &wanted)
{
	const SDL_Rect whole = {0, 0, screen.w, screen.h};
	SDL_Rect area;
	if (!screen_tx || !SDL_IntersectRect(&wanted, &whole, &area)) {
		return;
	}
	void *target;
	int pitch;
	if (SDL_LockTexture(screen_tx, &area, &target, &pitch) == 0) {
		for (int y = 0; y < area.h; y++) {
			copy_row_to_texture(static_cast<char *>(target) + ptrdiff_t(y) * pitch,
			    &screen.pixels[size_t(area.y + y) * screen.w + area.x], area.w);
		}
		SDL_UnlockTexture(screen_tx);
	}
	else {
		const int bytes_per_pixel = SDL_BYTESPERPIXEL(texture_format);
		std::vector<char> rows(size_t(area.w) * area.h * bytes_per_pixel);
		for (int y = 0; y < area.h; y++) {
			copy_row_to_texture(&rows[size_t(y) * area.w * bytes_per_pixel],
			    &screen.pixels[size_t(area.y + y) * screen.w + area.x], area.w);
		}
		SDL_UpdateTexture(screen_tx, &area, rows.data(), area.w * bytes_per_pixel);
	}
	changed.push_back(area);
}

struct key_mapping_t {
	SDL_Keycode key;
	key_code_t code;
};

constexpr key_mapping_t KEYS[] = {{SDLK_BACKSPACE, KEY_BACKSPACE}, {SDLK_TAB, KEY_TAB}, {SDLK_RETURN, KEY_ENTER},
    {SDLK_KP_ENTER, KEY_ENTER}, {SDLK_ESCAPE, KEY_ESCAPE}, {SDLK_DELETE, KEY_DELETE}, {SDLK_PAUSE, KEY_PAUSE},
    {SDLK_UP, KEY_UP}, {SDLK_DOWN, KEY_DOWN}, {SDLK_RIGHT, KEY_RIGHT}, {SDLK_LEFT, KEY_LEFT}, {SDLK_HOME, KEY_HOME},
    {SDLK_END, KEY_END}, {SDLK_PAGEUP, KEY_PAGE_UP}, {SDLK_PAGEDOWN, KEY_PAGE_DOWN}};

/// With NumLock on, these keys arrive as text.
constexpr key_mapping_t KEYPAD_KEYS[] = {{SDLK_KP_8, KEY_UP}, {SDLK_KP_2, KEY_DOWN}, {SDLK_KP_6, KEY_RIGHT},
    {SDLK_KP_4, KEY_LEFT}, {SDLK_KP_7, KEY_HOME}, {SDLK_KP_1, KEY_END}, {SDLK_KP_9, KEY_PAGE_UP},
    {SDLK_KP_3, KEY_PAGE_DOWN}, {SDLK_KP_PERIOD, KEY_DELETE}, {SDLK_KP_DECIMAL, KEY_DELETE}};

constexpr int CONTROL_KEYS = KMOD_CTRL | KMOD_GUI;

/// 0 for the keys whose characters arrive through text input.
int key_code(const SDL_Keysym &keysym)
{
	const SDL_Keycode key = keysym.sym;
	if (key >= SDLK_a && key <= SDLK_z) {
		return keysym.mod & CONTROL_KEYS ? key & 0x1F : 0;
	}
	if (key >= SDLK_F1 && key <= SDLK_F12) {
		return KEY_F1 + (key - SDLK_F1);
	}
	if (key >= SDLK_F13 && key <= SDLK_F15) {
		return KEY_F13 + (key - SDLK_F13);
	}
	if (const auto *found = std::ranges::find(KEYS, key, &key_mapping_t::key); found != std::end(KEYS)) {
		return found->code;
	}
	const auto *found = std::ranges::find(KEYPAD_KEYS, key, &key_mapping_t::key);
	return found != std::end(KEYPAD_KEYS) && !(keysym.mod & KMOD_NUM) ? found->code : 0;
}

struct mouse_button_t {
	Uint8 sdl_button;
	int bit;
	int down_code;
	int up_code;
};

constexpr mouse_button_t MOUSE_BUTTONS[] = {
    {SDL_BUTTON_LEFT, BUTTON_LEFT, SYS_MOUSE_LEFT_DOWN, SYS_MOUSE_LEFT_UP},
    {SDL_BUTTON_MIDDLE, BUTTON_MIDDLE, SYS_MOUSE_MIDDLE_DOWN, SYS_MOUSE_MIDDLE_UP},
    {SDL_BUTTON_RIGHT, BUTTON_RIGHT, SYS_MOUSE_RIGHT_DOWN, SYS_MOUSE_RIGHT_UP},
    {SDL_BUTTON_X1, 0, SYS_MOUSE_WHEEL_UP, 0},
    {SDL_BUTTON_X2, 0, SYS_MOUSE_WHEEL_DOWN, 0},
};

void store_event(sys_event_type_t type, uint64 code)
{
	sys_event.type = type;
	sys_event.code = code;
}

void store_position(int window_x, int window_y)
{
	sys_event.mouse_x = x_scale.to_buffer(window_x);
	sys_event.mouse_y = y_scale.to_buffer(window_y);
}

// Modifiers and buttons are followed from event to event. SDL's own state runs ahead of the events that
// still wait, which after a slow frame would take the control key away from a click.

void translate_key(const SDL_KeyboardEvent &event)
{
	const int held = event.keysym.mod;
	sys_event.modifiers = (held & KMOD_SHIFT ? MODIFIER_SHIFT : 0) | (held & CONTROL_KEYS ? MODIFIER_CONTROL : 0);
	if (event.type == SDL_KEYUP) {
		store_event(SYS_EVENT_KEY, 0);
	}
	else if (!(composition_is_underway && composition_handler && composition_handler->has_composition())) {
		store_event(SYS_EVENT_KEY, key_code(event.keysym));
	}
}

void translate_button(const SDL_MouseButtonEvent &event)
{
	store_event(SYS_EVENT_BUTTON, 0);
	store_position(event.x, event.y);
	const bool down = event.type == SDL_MOUSEBUTTONDOWN;
	for (const mouse_button_t &button : MOUSE_BUTTONS) {
		if (button.sdl_button == event.button) {
			sys_event.code = down ? button.down_code : button.up_code;
			sys_event.buttons = down ? sys_event.buttons | button.bit : sys_event.buttons & ~button.bit;
		}
	}
}

void translate_motion(const SDL_MouseMotionEvent &event)
{
	store_event(SYS_EVENT_MOTION, SYS_MOUSE_MOVED);
	store_position(event.x, event.y);
	sys_event.buttons = 0;
	for (const mouse_button_t &button : MOUSE_BUTTONS) {
		if (event.state & SDL_BUTTON(button.sdl_button)) {
			sys_event.buttons |= button.bit;
		}
	}
}

void translate_text(const char *text)
{
	static char textinput[SDL_TEXTINPUTEVENT_TEXT_SIZE];
	composition_is_underway = false;

	utf8_decoder_t decoder(text);
	const utf32 first = decoder.next();
	if (decoder.has_next()) {
		SDL_strlcpy(textinput, text, sizeof(textinput));
		store_event(SYS_EVENT_TEXT, reinterpret_cast<uintptr_t>(textinput));
	}
	else {
		store_event(SYS_EVENT_KEY, first);
	}
}

int skip_characters(const char *text, int pos, int count)
{
	for (; count > 0 && text[pos] != '\0'; count--) {
		pos = static_cast<int>(utf8_get_next_char(text, pos));
	}
	return pos;
}

void translate_composition(const SDL_TextEditingEvent &event)
{
	composition_is_underway = true;
	if (composition_handler) {
		const int start = skip_characters(event.text, 0, event.start);
		const int end = skip_characters(event.text, start, event.length);
		composition_handler->set_composition_status(event.text, start, end - start);
	}
}

void translate(const SDL_Event &event)
{
	switch (event.type) {
	case SDL_QUIT:
		store_event(SYS_EVENT_SYSTEM, SYS_QUIT);
		break;
	case SDL_WINDOWEVENT:
		if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
			show_whole = true;
		}
		if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
			store_event(SYS_EVENT_SYSTEM, SYS_RESIZE);
			sys_event.size_w = x_scale.to_buffer((event.window.data1 + 7) & ~7);
			sys_event.size_h = y_scale.to_buffer(event.window.data2);
		}
		break;
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		translate_key(event.key);
		break;
	case SDL_TEXTEDITING:
		translate_composition(event.edit);
		break;
	case SDL_TEXTINPUT:
		translate_text(event.text.text);
		break;
	case SDL_MOUSEMOTION:
		translate_motion(event.motion);
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		translate_button(event.button);
		break;
	case SDL_MOUSEWHEEL:
		store_event(SYS_EVENT_BUTTON, event.wheel.y > 0 ? SYS_MOUSE_WHEEL_UP : SYS_MOUSE_WHEEL_DOWN);
		break;
	default:
		store_event(SYS_EVENT_IGNORE, 0);
		break;
	}
}

void internal_GetEvents(bool wait)
{
	store_event(SYS_EVENT_NONE, 0);
	SDL_Event event;
	bool pending = wait ? SDL_WaitEvent(&event) : SDL_PollEvent(&event);
	while (pending) {
		translate(event);
		// A motion gives way to whatever follows it.
		pending = event.type == SDL_MOUSEMOTION && SDL_PollEvent(&event);
	}
}

} // namespace

bool dr_os_init(const int flags[2])
{
	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		// Without a display a dedicated server still runs, drawing into memory.
		fprintf(stderr, "Couldn't initialize SDL: %s; trying without a screen\n", SDL_GetError());
		SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
		if (SDL_Init(SDL_INIT_VIDEO) != 0) {
			fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
			return false;
		}
	}
	printf("SDL Driver: %s\n", SDL_GetCurrentVideoDriver());

	for (const Uint32 unused : {SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_DOLLARGESTURE, SDL_DOLLARRECORD,
	         SDL_MULTIGESTURE, SDL_CLIPBOARDUPDATE, SDL_DROPFILE}) {
		SDL_EventState(unused, SDL_DISABLE);
	}
	sync_blit = flags[0];
	use_dirty_tiles = !flags[1];
	sys_event = {};
	composition_is_underway = false;
	SDL_StartTextInput();
	[[maybe_unused]] static const int registered_once = atexit(SDL_Quit);
	return true;
}

bool dr_auto_scale(bool on)
{
	float x_dpi = scale_t::NEUTRAL_DPI;
	float y_dpi = scale_t::NEUTRAL_DPI;
	if (on && (SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_GetDisplayDPI(0, nullptr, &x_dpi, &y_dpi) != 0)) {
		return false;
	}
	const scale_t x = scale_t::from_dpi(x_dpi);
	const scale_t y = scale_t::from_dpi(y_dpi);
	if (x.factor <= 0 || y.factor <= 0) {
		return false;
	}
	x_scale = x;
	y_scale = y;
	return true;
}

scr_size dr_query_screen_resolution()
{
	SDL_DisplayMode mode = {};
	SDL_GetCurrentDisplayMode(0, &mode);
	dbg->message("dr_query_screen_resolution(SDL)", "screen resolution width=%d, height=%d", mode.w, mode.h);
	return {x_scale.to_buffer(mode.w), y_scale.to_buffer(mode.h)};
}

bool dr_is_headless()
{
	const char *driver = SDL_GetCurrentVideoDriver();
	return !driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0;
}

int dr_os_open(int width, int height, bool fullscreen)
{
	const int w = std::clamp((x_scale.to_buffer(width) + 15) & ~15, MIN_BUFFER_WIDTH, MAX_BUFFER_WIDTH);
	const int h = std::max(y_scale.to_buffer(height), 1);
	const int window_w = x_scale.to_window(w);

	const Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE);
	window = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, window_w, height, flags);
	if (!window) {
		fprintf(stderr, "Couldn't open the window: %s\n", SDL_GetError());
		return 0;
	}
	if (!internal_create_surfaces(w, h)) {
		dr_os_close();
		return 0;
	}
	dbg->message("dr_os_open(SDL)", "SDL realized screen size width=%d, height=%d (internal w=%d, h=%d)", window_w,
	    height, w, h);
	SDL_SetWindowSize(window, window_w, height);

	arrow = SDL_GetDefaultCursor();
	hourglass = SDL_CreateCursor(HOURGLASS_DATA, HOURGLASS_MASK, 16, 22, 8, 11);
	blank = SDL_CreateCursor(BLANK_POINTER, BLANK_POINTER, 8, 2, 0, 0);
	if (!env_t::hide_keyboard) {
		SDL_StartTextInput();
	}

	display_set_actual_width(w);
	display_set_height(h);
	return w;
}

void dr_os_close()
{
	SDL_FreeCursor(hourglass);
	SDL_FreeCursor(blank);
	arrow = hourglass = blank = nullptr;
	destroy_renderer();
	if (window) {
		SDL_DestroyWindow(window);
		SDL_StopTextInput();
	}
	window = nullptr;
	screen = {};
}

uint16 *dr_textur_init()
{
	return screen.pixels.data();
}

int dr_textur_resize(uint16 **buffer, int w, int h)
{
	const char *const who = "dr_textur_resize(SDL)";
	const int new_w = std::clamp(w, MIN_BUFFER_WIDTH, MAX_BUFFER_WIDTH);
	const int new_h = std::max(h, 1);
	if (new_w != screen.w || new_h != screen.h) {
		if (internal_create_surfaces(new_w, new_h)) {
			dbg->message(
			    who, "SDL realized screen size width=%d, height=%d (requested w=%d, h=%d)", new_w, new_h, w, h);
		}
		else {
			dbg->warning(who, "screen is NULL. Good luck!");
		}
	}
	display_set_actual_width(screen.w);
	fit_window_to_buffer();
	*buffer = screen.pixels.data();
	return screen.w;
}

void dr_prepare_flush() {}

void dr_flush()
{
	changed.clear();
	display_flush_buffer();
	if (!screen_tx) {
		return;
	}
	if (!use_dirty_tiles) {
		upload({0, 0, screen.w, screen.h});
	}
	const bool scaled = x_scale.factor != scale_t::NEUTRAL && y_scale.factor != scale_t::NEUTRAL;
	if (keeps_picture && !scaled && !show_whole) {
		if (changed.empty()) {
			return;
		}
		for (const SDL_Rect &area : changed) {
			SDL_RenderCopy(renderer, screen_tx, &area, &area);
		}
	}
	else {
		const SDL_Rect target = {0, 0, x_scale.to_window(screen.w), y_scale.to_window(screen.h)};
		SDL_RenderCopy(renderer, screen_tx, nullptr, scaled ? &target : nullptr);
		show_whole = false;
	}
	SDL_RenderPresent(renderer);
}

void dr_textur(int x, int y, int w, int h)
{
	if (use_dirty_tiles) {
		upload({x, y, w, h});
	}
}

int dr_screenshot(const char *filename, int, int, int, int)
{
	const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface *)> surface(
	    SDL_CreateRGBSurfaceWithFormatFrom(
	        screen.pixels.data(), screen.w, screen.h, PIXEL_BITS, screen.pitch(), PIXEL_FORMAT),
	    SDL_FreeSurface);
	return !screen.pixels.empty() && surface && SDL_SaveBMP(surface.get(), filename) == 0 ? 1 : -1;
}

void move_pointer(int x, int y)
{
	SDL_WarpMouseInWindow(window, x_scale.to_window(x), y_scale.to_window(y));
}

void set_pointer(int busy)
{
	SDL_SetCursor(busy ? hourglass : arrow);
}

void show_pointer(int on)
{
	SDL_SetCursor(on ? arrow : blank);
}

int get_mouse_x()
{
	return sys_event.mouse_x;
}

int get_mouse_y()
{
	return sys_event.mouse_y;
}

void GetEvents()
{
	internal_GetEvents(true);
}

void GetEventsNoWait()
{
	internal_GetEvents(false);
}

void ex_ord_update_mx_my()
{
	SDL_PumpEvents();
}

void dr_start_textinput()
{
	if (env_t::hide_keyboard) {
		SDL_StartTextInput();
	}
}

void dr_stop_textinput()
{
	if (env_t::hide_keyboard) {
		SDL_StopTextInput();
	}
}

void dr_notify_input_pos(int x, int y)
{
	SDL_Rect place = {x_scale.to_window(x), y_scale.to_window(y + large_font_total_height), 1, 1};
	SDL_SetTextInputRect(&place);
}

void dr_set_composition_handler(composition_handler_t *handler)
{
	composition_handler = handler;
}
