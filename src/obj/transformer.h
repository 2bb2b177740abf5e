#pragma once

#include <vector>

#include "obj/leitung.h"
#include "velworld.h"

/// A supply transformer: feeds the output of the factory beside it into its net.
class pumpe_t : public leitung_t {
public:
	/// Charges the player the transformer cost.
	pumpe_t(koord3d pos, player_t *owner);
	explicit pumpe_t(loadsave_t *file);
	~pumpe_t() override;

	const char *get_name() const override { return "Aufspanntransformator"; }
	typ get_typ() const override { return pumpe; }
	void rdwr(loadsave_t *file) override;
	void finish_rd() override;
	void info(cbuffer_t &buf) const override;
	void calc_image() override {}
	void set_net(powernet_t *new_net) override;

	void set_power_supply(uint32 p);
	uint32 get_power_supply() const { return power_supply; }
	/// The used share of the net's supply, 16.16.
	uint32 get_power_consumption() const;
	void set_factory(fabrik_t *f) { fab = f; }
	fabrik_t *get_factory() const { return fab; }

	static void step_all(uint32 delta_t);
	static void new_world() { pumpe_list.clear(); }
	static const std::vector<pumpe_t *> &get_list() { return pumpe_list; }

private:
	void step(uint32 delta_t);

	static inline std::vector<pumpe_t *> pumpe_list;
	static inline std::mutex pumpe_list_mutex;

	fabrik_t *fab = nullptr;
	uint32 power_supply = 0;
};

/// A demand transformer: puts the demand of the factory beside it on its net, blinks by how much is met, and earns
/// its owner the energy delivered.
class senke_t : public leitung_t, public sync_steppable {
public:
	senke_t(koord3d pos, player_t *owner);
	explicit senke_t(loadsave_t *file);
	/// Pays what is due and leaves the lists.
	~senke_t() override;

	const char *get_name() const override { return "Abspanntransformator"; }
	typ get_typ() const override { return senke; }
	void rdwr(loadsave_t *file) override;
	void finish_rd() override;
	void info(cbuffer_t &buf) const override;
	void calc_image() override {}
	void set_net(powernet_t *new_net) override;
	/// Blinks; deletes itself without a factory.
	sync_result sync_step(uint32 delta_t) override;

	void set_power_demand(uint32 d);
	uint32 get_power_demand() const { return power_demand; }
	/// The met share of the net's demand, 16.16.
	uint32 get_power_satisfaction() const;
	uint64 get_energy_acc() const { return energy_acc; }
	void set_factory(fabrik_t *f) { fab = f; }
	fabrik_t *get_factory() const { return fab; }

	/// The lit time, in 1/1024 of the cycle, for a met share.
	static uint32 lit_time(uint32 share);
	static void step_all(uint32 delta_t);
	static void new_world()
	{
		senke_list.clear();
		payment_timer = 0;
	}
	static void static_rdwr(loadsave_t *file);
	static const std::vector<senke_t *> &get_list() { return senke_list; }

private:
	void pay_revenue();

	static inline std::vector<senke_t *> senke_list;
	static inline std::mutex senke_list_mutex;
	static inline uint32 payment_timer = 0;

	fabrik_t *fab = nullptr;
	uint32 blink_phase = 0;
	uint32 blink_wait = 0;
	uint32 power_demand = 0;
	uint64 energy_acc = 0;
};
