// The readers of all node types.
#pragma once

#include <unordered_map>

#include "descriptor/bridge_desc.h"
#include "descriptor/citycar_desc.h"
#include "descriptor/crossing_desc.h"
#include "descriptor/factory_desc.h"
#include "descriptor/ground_desc.h"
#include "descriptor/groundobj_desc.h"
#include "descriptor/pedestrian_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/tree_desc.h"
#include "descriptor/tunnel_desc.h"
#include "descriptor/vehicle_desc.h"
#include "velskin.h"

/// A reader that sees its descriptors under their own class.
template <class desc_t>
class reader_tpl : public obj_reader_t {
public:
	// The type comes from the descriptor class unless one class serves several node types, as
	// skin_desc_t does; then the reader has to pass it.
	explicit reader_tpl(const char *type_name, obj_type type = desc_t::TYPE) : obj_reader_t(type, type_name) {}

	// Returns a descriptor even when the data are damaged, so the caller has to look at the fault
	// of data before using it.
	std::unique_ptr<obj_desc_t> read_node(node_data_t &data, const obj_node_info_t &node) const final
	{
		auto desc = std::make_unique<desc_t>();
		read(*desc, data, node);
		return desc;
	}

	// The casts here and in register_obj() are unchecked. They hold because pak_file_t gives a
	// descriptor back to the same reader that created it in read_node().
	bool is_complete(const obj_desc_t &desc) const final { return has_parts(static_cast<const desc_t &>(desc)); }
	// Whatever enter() returns replaces the descriptor in its parent's slot, null included.
	void register_obj(obj_desc_t *&slot) final { slot = enter(static_cast<desc_t *>(slot)); }

protected:
	// Fills in the fields from the node's data. The children are not attached yet; node.children
	// merely tells how many the file announces. Data that end too early give zeros, so a zero
	// count or divisor must do no harm before the caller sees the fault.
	virtual void read(desc_t &desc, node_data_t &data, const obj_node_info_t &node) const = 0;

	// By default a named descriptor needs its text child, and others pass without any children. An
	// override replaces this test entirely, so for a named class it has to cover the name as well.
	virtual bool has_parts(const desc_t &desc) const
	{
		return !std::derived_from<desc_t, obj_named_desc_t> || desc.template has_children<text_desc_t>(0, 1);
	}

	/// Registers the descriptor and returns what its slot is to hold.
	virtual desc_t *enter(desc_t *desc) { return desc; }
};

// The structure of a file.

struct text_reader_t : reader_tpl<text_desc_t> {
	text_reader_t() : reader_tpl("text") {}
	void read(text_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
};

// Derives from obj_reader_t directly, so it handles the plain obj_desc_t without the casts of
// reader_tpl, and a root counts as complete whatever children it has.
struct root_reader_t : obj_reader_t {
	root_reader_t() : obj_reader_t(obj_root, "root") {}
	std::unique_ptr<obj_desc_t> read_node(node_data_t &data, const obj_node_info_t &node) const override;
	// Runs after the nodes below the root have been registered, since children come before their
	// parents.
	void register_obj(obj_desc_t *&slot) override;
};

struct xref_reader_t : obj_reader_t {
	xref_reader_t() : obj_reader_t(obj_xref, "reference") {}
	std::unique_ptr<obj_desc_t> read_node(node_data_t &data, const obj_node_info_t &node) const override;
	// Overridden in place of enter(), which sees the descriptor but not its slot:
	// xref_to_resolve() needs the slot's address to fill in the target later.
	void register_obj(obj_desc_t *&slot) override;
};

// Images.

struct image_reader_t : reader_tpl<image_t> {
	image_reader_t() : reader_tpl("image") {}
	void read(image_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	// The result goes into the parent's slot. If it is another image, pak_file_t frees this one,
	// provided it has no children, so no pointer to it may be kept in that case.
	image_t *enter(image_t *desc) override;

	// The map points to images it does not own. Once they are freed, an entry left here would lead
	// a later image with the same checksum to freed memory.
	void forget() override { images_by_checksum.clear(); }

private:
	/// The first image with each Adler-32 checksum of the data.
	std::unordered_map<uint32, image_t *> images_by_checksum;
};

struct imagelist_reader_t : reader_tpl<image_list_t> {
	imagelist_reader_t() : reader_tpl("imagelist") {}
	void read(image_list_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	// Judges the list after its children have been built but before anything is registered, so
	// false refuses the whole file.
	bool has_parts(const image_list_t &desc) const override;
};

struct imagelist2d_reader_t : reader_tpl<image_array_t> {
	imagelist2d_reader_t() : reader_tpl("imagelist2d") {}
	void read(image_array_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	bool has_parts(const image_array_t &desc) const override;
};

// Skins and sounds.

class skin_reader_t : public reader_tpl<skin_desc_t> {
public:
	// Shared by the six skin readers below. They differ in the type name, the node type and the
	// skintype, while reading and entering are the same code.
	skin_reader_t(const char *type_name, obj_type type, skinverwaltung_t::skintyp_t skintype)
	    : reader_tpl(type_name, type), skintype(skintype)
	{
	}

	skinverwaltung_t::skintyp_t get_skintype() const { return skintype; }
	// Called by finish_loading() once the cross references are resolved. False stops the checks of
	// the remaining readers and makes loading fail.
	bool successfully_loaded() const override;

private:
	void read(skin_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	// The same skin can arrive twice: load_folder() reads the big logo ahead of the other files
	// and may meet it again in the sorted list, each time as a new descriptor.
	skin_desc_t *enter(skin_desc_t *desc) override;

	skinverwaltung_t::skintyp_t skintype;
};

// This and the next five are classes of their own because create_readers() makes each reader
// without arguments and files it under its node type.
struct menuskin_reader_t : skin_reader_t {
	menuskin_reader_t() : skin_reader_t("menu", obj_menu, skinverwaltung_t::menu) {}
};

struct cursorskin_reader_t : skin_reader_t {
	// Also builds the cursors nested at depth 2 or more of a file, but those do not come to
	// enter() or to the check for a name.
	cursorskin_reader_t() : skin_reader_t("cursor", obj_cursor, skinverwaltung_t::cursor) {}
};

struct symbolskin_reader_t : skin_reader_t {
	symbolskin_reader_t() : skin_reader_t("symbol", obj_symbol, skinverwaltung_t::symbol) {}
};

struct miscimages_reader_t : skin_reader_t {
	miscimages_reader_t() : skin_reader_t("misc", obj_miscimages, skinverwaltung_t::misc) {}
};

struct smoke_reader_t : skin_reader_t {
	// Has no skin group of its own and passes nothing, as fieldskin_reader_t does.
	smoke_reader_t() : skin_reader_t("smoke", obj_smoke, skinverwaltung_t::nothing) {}
};

struct fieldskin_reader_t : skin_reader_t {
	fieldskin_reader_t() : skin_reader_t("field", obj_field, skinverwaltung_t::nothing) {}
};

struct sound_reader_t : reader_tpl<sound_desc_t> {
	sound_reader_t() : reader_tpl("sound") {}
	void read(sound_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	// Gets the descriptor with its name already cut to the permitted length, as do the other
	// readers of named descriptors.
	sound_desc_t *enter(sound_desc_t *desc) override;
};

// Ways and what belongs to them.

struct way_reader_t : reader_tpl<way_desc_t> {
	way_reader_t() : reader_tpl("way") {}
	void read(way_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	// If two files hold objects of the same name, this runs for both, in the order in which the
	// files are read.
	way_desc_t *enter(way_desc_t *desc) override;
	bool successfully_loaded() const override;
};

struct way_obj_reader_t : reader_tpl<way_obj_desc_t> {
	way_obj_reader_t() : reader_tpl("way-object") {}
	void read(way_obj_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	way_obj_desc_t *enter(way_obj_desc_t *desc) override;
	bool successfully_loaded() const override;
};

struct bridge_reader_t : reader_tpl<bridge_desc_t> {
	bridge_reader_t() : reader_tpl("bridge") {}
	void read(bridge_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	// Takes the place of the default test for the name, as the overrides for buildings, factories,
	// vehicles and grounds do.
	bool has_parts(const bridge_desc_t &desc) const override;
	bridge_desc_t *enter(bridge_desc_t *desc) override;
};

struct tunnel_reader_t : reader_tpl<tunnel_desc_t> {
	tunnel_reader_t() : reader_tpl("tunnel") {}
	void read(tunnel_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	tunnel_desc_t *enter(tunnel_desc_t *desc) override;

	/// Fills in the values of the two tunnels that the oldest pak sets had.
	static void convert_old_tunnel(tunnel_desc_t *desc);
};

struct crossing_reader_t : reader_tpl<crossing_desc_t> {
	crossing_reader_t() : reader_tpl("crossing") {}
	void read(crossing_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	crossing_desc_t *enter(crossing_desc_t *desc) override;
};

struct roadsign_reader_t : reader_tpl<roadsign_desc_t> {
	roadsign_reader_t() : reader_tpl("roadsign") {}
	void read(roadsign_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	roadsign_desc_t *enter(roadsign_desc_t *desc) override;
	bool successfully_loaded() const override;
};

// Buildings and factories.

struct tile_reader_t : reader_tpl<building_tile_desc_t> {
	tile_reader_t() : reader_tpl("tile") {}
	void read(building_tile_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
};

struct building_reader_t : reader_tpl<building_desc_t> {
	building_reader_t() : reader_tpl("building") {}
	void read(building_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	bool has_parts(const building_desc_t &desc) const override;
	// The children have been registered by now, so their slots hold what their own readers
	// returned.
	building_desc_t *enter(building_desc_t *desc) override;
	bool successfully_loaded() const override;
};

struct factory_reader_t : reader_tpl<factory_desc_t> {
	factory_reader_t() : reader_tpl("factory") {}
	void read(factory_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	bool has_parts(const factory_desc_t &desc) const override;
	// Slots meant for cross references do not have their targets yet; resolve_xrefs() fills them
	// after the last file. Whatever depends on a target has to wait for successfully_loaded() or
	// later.
	factory_desc_t *enter(factory_desc_t *desc) override;
	bool successfully_loaded() const override;
};

// Like the readers for products, smoke and field classes, this one just reads fields: the default
// enter() leaves the descriptor in its slot.
struct factory_supplier_reader_t : reader_tpl<factory_supplier_desc_t> {
	factory_supplier_reader_t() : reader_tpl("factory supplier") {}
	void read(factory_supplier_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
};

struct factory_product_reader_t : reader_tpl<factory_product_desc_t> {
	factory_product_reader_t() : reader_tpl("factory product") {}
	void read(factory_product_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
};

struct factory_smoke_reader_t : reader_tpl<factory_smoke_desc_t> {
	factory_smoke_reader_t() : reader_tpl("factory smoke") {}
	void read(factory_smoke_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
};

struct factory_field_group_reader_t : reader_tpl<field_group_desc_t> {
	factory_field_group_reader_t() : reader_tpl("factory field") {}
	void read(field_group_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	bool has_parts(const field_group_desc_t &desc) const override;
	// Unlike the other parts of a factory here, a field group has its own step at registration,
	// which runs before that of its parent.
	field_group_desc_t *enter(field_group_desc_t *desc) override;
};

struct factory_field_class_reader_t : reader_tpl<field_class_desc_t> {
	factory_field_class_reader_t() : reader_tpl("factory field class") {}
	void read(field_class_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
};

// Vehicles, goods and scenery.

struct vehicle_reader_t : reader_tpl<vehicle_desc_t> {
	vehicle_reader_t() : reader_tpl("vehicle") {}
	void read(vehicle_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	bool has_parts(const vehicle_desc_t &desc) const override;
	// The vehicle "any" does not come through here or through has_parts(): finish_loading()
	// creates it in code and adds it to the store itself.
	vehicle_desc_t *enter(vehicle_desc_t *desc) override;
	bool successfully_loaded() const override;
};

struct goods_reader_t : reader_tpl<goods_desc_t> {
	// The type name appears in the log and in the reason shown to the player, as in "good: the
	// data end too early".
	goods_reader_t() : reader_tpl("good") {}
	void read(goods_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	goods_desc_t *enter(goods_desc_t *desc) override;
	bool successfully_loaded() const override;
};

struct ground_reader_t : reader_tpl<ground_desc_t> {
	ground_reader_t() : reader_tpl("ground") {}
	void read(ground_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	bool has_parts(const ground_desc_t &desc) const override;
	// May see the outside ground twice, since read_first_files() reads its file ahead and the
	// sorted pass over the folder reads it again.
	ground_desc_t *enter(ground_desc_t *desc) override;
	bool successfully_loaded() const override;
};

struct tree_reader_t : reader_tpl<tree_desc_t> {
	tree_reader_t() : reader_tpl("tree") {}
	void read(tree_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	tree_desc_t *enter(tree_desc_t *desc) override;
	// The tree reader is registered last in get_readers(), so this check runs when the others have
	// passed.
	bool successfully_loaded() const override;
};

struct groundobj_reader_t : reader_tpl<groundobj_desc_t> {
	groundobj_reader_t() : reader_tpl("groundobj") {}
	void read(groundobj_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	groundobj_desc_t *enter(groundobj_desc_t *desc) override;
	bool successfully_loaded() const override;
};

struct citycar_reader_t : reader_tpl<citycar_desc_t> {
	citycar_reader_t() : reader_tpl("citycar") {}
	void read(citycar_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	citycar_desc_t *enter(citycar_desc_t *desc) override;
	bool successfully_loaded() const override;
};

struct pedestrian_reader_t : reader_tpl<pedestrian_desc_t> {
	pedestrian_reader_t() : reader_tpl("pedestrian") {}
	void read(pedestrian_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const override;
	pedestrian_desc_t *enter(pedestrian_desc_t *desc) override;
	// Comes after the check of the city cars and before that of the trees, by the order in
	// get_readers() and not by the order of the classes here.
	bool successfully_loaded() const override;
};

/// Turns a chance per 10000 for one trial into the chance of a success within 256 trials.
uint16 rescale_probability(uint16 probability);
