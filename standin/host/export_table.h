#pragma once
// Hiding one of the host library's own exports from lookups by name.

namespace kmap::standin::host {

// Makes `name` unfindable by GetProcAddress / dlsym on this library. False when it is not found.
bool hideOwnExport(const char* name);

}  // namespace kmap::standin::host
