// Builds pak files, sounds and tunes from the object sources of the game.
//
// velmakeobj FONT OUTPUT_FOLDER SOURCE.tab...
// velmakeobj --bdf FONT PIXELS OUTPUT.bdf
// Each source file holds objects of key=value lines, each ended by a line that begins with '-'.

#include <cstdio>
#include <filesystem>

#include "dataobj/environment.h"
#include "objects.h"
#include "utils/atomic_file.h"
#include "veldebug.h"

namespace {

bool write_file(const std::filesystem::path &path, const std::string &content)
{
	std::filesystem::create_directories(path.parent_path());
	atomic_file_t file;
	if (file.open(path.c_str())) {
		file.write(content.data(), content.size());
		if (file.commit() == 0) {
			return true;
		}
	}
	fprintf(stderr, "cannot write %s\n", path.c_str());
	return false;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc == 5 && std::string(argv[1]) == "--bdf") {
		glyph_painter_t font;
		const std::string bdf = font.open(argv[2]) ? font.bdf(std::atoi(argv[3])) : "";
		if (bdf.empty()) {
			fprintf(stderr, "cannot render the font %s\n", argv[2]);
			return 1;
		}
		return write_file(argv[4], bdf) ? 0 : 1;
	}
	if (argc < 4) {
		fputs("usage: velmakeobj FONT OUTPUT_FOLDER SOURCE.tab...\n", stderr);
		return 2;
	}
	// Warnings, such as keys that no object family reads, go to standard error.
	env_t::verbose_debug = 2;
	init_logging("stderr", true, true, nullptr, nullptr);
	glyph_painter_t font;
	if (!font.open(argv[1])) {
		fprintf(stderr, "cannot open the font %s\n", argv[1]);
		return 1;
	}
	const std::filesystem::path out = argv[2];
	object_builder_t builder(font);
	build_output_t output;
	bool ok = true;
	for (int i = 3; i < argc; i++) {
		tabfile_t file;
		if (!file.open(argv[i])) {
			fprintf(stderr, "cannot read %s\n", argv[i]);
			return 1;
		}
		tabfileobj_t block;
		for (int number = 1; file.read(block); number++) {
			ok = builder.add(block, std::string(argv[i]) + " object " + std::to_string(number), output) && ok;
		}
	}
	if (!ok) {
		return 1;
	}
	std::filesystem::create_directories(out);
	// Pak files of objects that the sources no longer hold must not stay in the pak set.
	for (const auto &entry : std::filesystem::directory_iterator(out)) {
		if (entry.path().extension() == ".pak" && !output.paks.contains(entry.path().filename().string())) {
			std::filesystem::remove(entry.path());
		}
	}
	for (auto &[name, objects] : output.paks) {
		if (!write_pak_file((out / name).string(), std::move(objects))) {
			return 1;
		}
	}
	for (const auto &[name, content] : output.files) {
		if (!write_file(out / name, content)) {
			return 1;
		}
	}
	return 0;
}
