// Linked into every Linux plug-in file, where the linker's --wrap=memcpy sends each call of
// memcpy. x86-64 glibc gave memcpy a new symbol version (GLIBC_2.14) when it stopped copying
// overlapping ranges forwards; a file that names it does not load on an older system. memmove
// has kept its first version and makes the same copy.
#include <cstddef>
#include <cstring>

extern "C" void* __wrap_memcpy(void* to, const void* from, std::size_t size)
{
    return std::memmove(to, from, size);
}
