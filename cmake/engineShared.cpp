// The shared engine library of the test programs: its contents are the
// engine archives, linked whole.
