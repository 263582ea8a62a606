/*
 * Fills the sd-bus function pointers from libsystemd at run time. They may be called only after
 * load has returned an empty string.
 */
#include "cli/SdBusLibrary.h"

#include <dlfcn.h>

#include "common/LoadedFunction.h"

bool SdBusLibrary::resolve(void* handle)
{
    // The chain stops at the first name not found, so the pointers after it are not looked up.
    return lookUpFunction(handle, "sd_bus_open_user", openUser) &&
           lookUpFunction(handle, "sd_bus_get_unique_name", getUniqueName) &&
           lookUpFunction(handle, "sd_bus_flush_close_unref", flushCloseUnref) &&
           lookUpFunction(handle, "sd_bus_message_new_method_call", newMethodCall) &&
           lookUpFunction(handle, "sd_bus_message_append", append) && lookUpFunction(handle, "sd_bus_call", call) &&
           lookUpFunction(handle, "sd_bus_message_read", read) &&
           lookUpFunction(handle, "sd_bus_message_unref", messageUnref) &&
           lookUpFunction(handle, "sd_bus_error_has_name", errorHasName) &&
           lookUpFunction(handle, "sd_bus_error_free", errorFree);
}

std::string SdBusLibrary::load()
{
    // RTLD_NOW binds every symbol here, so an unresolved one fails the load and not a later call.
    void* handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return why ? why : "libsystemd.so.0 cannot be loaded";
    }
    if (!resolve(handle)) return "libsystemd.so.0 lacks the sd-bus functions";
    return {};
}
