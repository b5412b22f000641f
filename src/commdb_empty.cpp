// Keeps commdb_core non-empty until the families add their sources.
