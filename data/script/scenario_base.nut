// Loaded for scenario machines after "script_base.nut".
