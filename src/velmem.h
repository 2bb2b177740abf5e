// Allocation that ends the program instead of returning null. Release with free().
#pragma once

#include <cstddef>

[[gnu::returns_nonnull]] void *xmalloc(size_t size);
[[gnu::returns_nonnull]] void *xrealloc(void *memory, size_t size);
