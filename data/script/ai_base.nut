// Loaded for computer-player machines after "script_base.nut".
