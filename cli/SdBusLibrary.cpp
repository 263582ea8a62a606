#include "cli/SdBusLibrary.h"

#include <dlfcn.h>

namespace {

template <class Fn>
bool lookUp(void* handle, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    return fn != nullptr;
}

}  // namespace

bool SdBusLibrary::resolve(void* handle)
{
    return lookUp(handle, "sd_bus_open_user", openUser) && lookUp(handle, "sd_bus_get_unique_name", getUniqueName) &&
           lookUp(handle, "sd_bus_flush_close_unref", flushCloseUnref) &&
           lookUp(handle, "sd_bus_message_new_method_call", newMethodCall) &&
           lookUp(handle, "sd_bus_message_append", append) && lookUp(handle, "sd_bus_call", call) &&
           lookUp(handle, "sd_bus_message_read", read) && lookUp(handle, "sd_bus_message_unref", messageUnref) &&
           lookUp(handle, "sd_bus_error_has_name", errorHasName) && lookUp(handle, "sd_bus_error_free", errorFree);
}

std::string SdBusLibrary::load()
{
    void* handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return why ? why : "libsystemd.so.0 cannot be loaded";
    }
    if (!resolve(handle)) return "libsystemd.so.0 lacks the sd-bus functions";
    return {};
}
