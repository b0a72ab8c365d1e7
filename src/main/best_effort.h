// For a call whose failure the caller can do nothing about, where the C
// library insists that its result be used: the reason it may fail unheeded
// goes in a comment beside the call.
#pragma once

inline void best_effort(int) {}
