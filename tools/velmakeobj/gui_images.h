// The images of the user interface: tool icons, cursors, symbols and the window elements of a theme.
#pragma once

#include <memory>
#include <string>

#include "draw.h"

/// Renders glyphs of an outline font into canvases.
class glyph_painter_t {
public:
	/// False when the font cannot be opened.
	bool open(const std::string &path);
	glyph_painter_t();
	~glyph_painter_t();
	/// Draws UTF-8 text centred at (cx, cy), `size` pixels high; pixels more than half covered get the code.
	void draw(canvas_t &canvas, std::string_view text, double cx, double cy, int size, PIXVAL code) const;
	/// A bitmap font in BDF of the characters that the font has, `size` pixels high; empty on failure.
	std::string bdf(int size) const;

private:
	struct impl_t;
	std::unique_ptr<impl_t> impl;
};

/// A square icon: a rounded plate of `color` with `glyph` on it.
canvas_t icon_image(const glyph_painter_t &font, std::string_view glyph, rgb_t color, int size = 32);
/// A mouse pointer with a small picture of the tool.
canvas_t cursor_image(const glyph_painter_t &font, std::string_view glyph, rgb_t color);
/// A smaller copy: every `factor` x `factor` block becomes the pixel at its centre, or the first one drawn.
canvas_t shrink(const canvas_t &image, int factor);

/// Window elements by skin name and image number.
canvas_t theme_image(const glyph_painter_t &font, std::string_view skin, int index, rgb_t color);
int theme_image_count(std::string_view skin);
