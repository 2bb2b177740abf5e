// The commands of network play that change the world; every machine executes them at the same sync step.
#pragma once

#include "dataobj/koord3d.h"
#include "network/checklist.h"
#include "veltypes.h"

class karte_t;
class memory_rw_t;
class tool_t;

/// A command for the world, executed at its sync step.
class network_world_command_t {
public:
	enum : uint16 { NWC_TOOL = 8, NWC_CHECK = 9, NWC_STEP = 16 };

	network_world_command_t(uint16 id, uint32 sync_step, uint32 map_counter) :
	    id(id), sync_step(sync_step), map_counter(map_counter)
	{
	}
	virtual ~network_world_command_t() = default;

	uint16 get_id() const { return id; }
	uint32 get_sync_step() const { return sync_step; }
	uint32 get_map_counter() const { return map_counter; }
	/// Whether a command that arrives too late may be dropped without leaving the game.
	virtual bool ignore_old_events() const { return false; }
	virtual void do_command(karte_t *) {}

protected:
	uint16 id;
	uint32 sync_step, map_counter;
};

/// Selects or works a tool for a player on every machine.
class nwc_tool_t : public network_world_command_t {
public:
	/// The checklist and its step are those of the machine that sent the command.
	nwc_tool_t(uint32 sync_step, uint32 map_counter, const checklist_t &checklist, uint32 checklist_step,
	    tool_t *tool, uint8 player_nr, koord3d pos, bool init) :
	    network_world_command_t(NWC_TOOL, sync_step, map_counter),
	    checklist(checklist), checklist_step(checklist_step), tool(tool), player_nr(player_nr), pos(pos), init(init)
	{
	}

	void do_command(karte_t *world) override;

	checklist_t checklist;
	uint32 checklist_step;
	tool_t *tool;
	uint8 player_nr;
	koord3d pos;
	bool init;
};

/// The server's checklist of a sync step, compared by the clients.
class nwc_check_t : public network_world_command_t {
public:
	nwc_check_t(uint32 sync_step, uint32 map_counter, const checklist_t &server_checklist) :
	    network_world_command_t(NWC_CHECK, sync_step, map_counter), server_checklist(server_checklist)
	{
	}
	bool ignore_old_events() const override { return true; }

	checklist_t server_checklist;
};
