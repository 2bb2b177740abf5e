// Drawn pieces for every skin slot of the theme, so that the gallery shows without a theme pak.
#pragma once

/// Registers the images and fills the theme's image tables. Call after the display is open.
void make_gallery_skin();
