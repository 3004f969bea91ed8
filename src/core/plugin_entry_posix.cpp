// The shared object's loader entry; filled in by the host binding.
