// Loaded for scripts written against an older interface. The interface has had no incompatible change yet, so
// nothing needs to be mapped.
