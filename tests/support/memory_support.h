// What the system says of the memory that holds an address.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

/// The mapping of this process that holds the address, as /proc/self/maps gives it: its bounds and permissions
/// ("rw-p"); empty permissions when none holds it.
struct mapping_t {
	uintptr_t start = 0, end = 0;
	std::string permissions;
};

inline mapping_t mapping_of(const void *address)
{
	const auto at = reinterpret_cast<uintptr_t>(address);
	std::ifstream maps("/proc/self/maps");
	std::string line;
	while (std::getline(maps, line)) {
		unsigned long long start = 0, end = 0;
		char permissions[5] = {};
		if (sscanf(line.c_str(), "%llx-%llx %4s", &start, &end, permissions) == 3 && start <= at && at < end) {
			return {uintptr_t(start), uintptr_t(end), permissions};
		}
	}
	return {};
}

/// True when the address lies in a mapping that can be read and written and has an inaccessible page right before
/// and after it, as xmalloc_pages() makes them.
inline bool in_fenced_mapping(const void *address)
{
	const mapping_t mapping = mapping_of(address);
	return mapping.permissions == "rw-p" &&
	       mapping_of(reinterpret_cast<const void *>(mapping.start - 1)).permissions == "---p" &&
	       mapping_of(reinterpret_cast<const void *>(mapping.end)).permissions == "---p";
}

/// True when every page of the range is in memory, so that touching it costs no page fault.
inline bool present(const void *address, size_t size)
{
	const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
	const uintptr_t first = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
	const uintptr_t end = reinterpret_cast<uintptr_t>(address) + size;
	std::vector<unsigned char> pages((end - first + page - 1) / page);
	if (mincore(reinterpret_cast<void *>(first), end - first, pages.data()) != 0) {
		return false;
	}
	for (const unsigned char flags : pages) {
		if (!(flags & 1)) {
			return false;
		}
	}
	return true;
}

/// True when the kernel makes the pages of a range present in one call (Linux 5.14 on).
inline bool kernel_populates()
{
	const auto page = size_t(sysconf(_SC_PAGESIZE));
	void *memory = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	const bool populated = memory != MAP_FAILED && madvise(memory, page, MADV_POPULATE_WRITE) == 0;
	if (memory != MAP_FAILED) {
		munmap(memory, page);
	}
	return populated;
}
