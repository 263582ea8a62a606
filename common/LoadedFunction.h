#pragma once
// A function of a library loaded when first needed (dlopen), looked up by
// name into a pointer of its own declared type: the programs load libpng,
// sd-bus and libwayland-client so, as their start costs every capture.

#include <dlfcn.h>

// False when the library has no such function (fn is then null).
template <class Fn>
bool lookUpFunction(void* library, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    return fn != nullptr;
}
