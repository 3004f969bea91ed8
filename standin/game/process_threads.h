#pragma once
// The threads of this process, counted by the system (not by what the program thinks it
// started): a plug-in's thread still alive after its unload shows here.

#include <cstddef>

namespace kmap::standin {

// The largest size when the system cannot say, so that no "at most" check passes by mistake.
std::size_t processThreadCount();

}  // namespace kmap::standin
