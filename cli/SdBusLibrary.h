#pragma once
// libsystemd's sd-bus, loaded when the first bus call is made rather than
// when the launcher starts: a one-shot capture never talks to the bus, and
// libsystemd with the libraries it pulls in is most of what the launcher
// would load. The functions are the library's own, looked up by name.

#include <string>
#include <systemd/sd-bus.h>

class SdBusLibrary {
public:
    // Loads the library and looks the functions up: why not, or empty. The
    // library stays loaded to the process's end (libsystemd keeps
    // thread-local state that must outlive any unloading).
    std::string load();

    decltype(&sd_bus_open_user) openUser = nullptr;
    decltype(&sd_bus_get_unique_name) getUniqueName = nullptr;
    decltype(&sd_bus_flush_close_unref) flushCloseUnref = nullptr;
    decltype(&sd_bus_message_new_method_call) newMethodCall = nullptr;
    decltype(&sd_bus_message_append) append = nullptr;
    decltype(&sd_bus_call) call = nullptr;
    decltype(&sd_bus_message_read) read = nullptr;
    decltype(&sd_bus_message_unref) messageUnref = nullptr;
    decltype(&sd_bus_error_has_name) errorHasName = nullptr;
    decltype(&sd_bus_error_free) errorFree = nullptr;

private:
    bool resolve(void* handle);
};
