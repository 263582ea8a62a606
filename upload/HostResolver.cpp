#include "upload/HostResolver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <thread>

#include "upload/SocketErrors.h"

namespace {

struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool found = false;
    in_addr address{};
};

// Names under "invalid" never resolve (RFC 6761, 6.4); answering that at
// once spares a pointless query to the name server.
// Lower case, without the root's trailing dot.
std::string plainName(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

bool isReservedInvalidName(const std::string& host)
{
    const std::string name = plainName(host);
    return name == "invalid" || (name.size() > 8 && name.ends_with(".invalid"));
}

// Names under "localhost" are the loopback address (RFC 6761, 6.3), as
// browsers and curl answer; the system's resolver often knows only
// "localhost" itself, which would break virtual-hosted names such as
// bucket.localhost.
bool isLocalhostName(const std::string& host)
{
    const std::string name = plainName(host);
    return name == "localhost" || (name.size() > 10 && name.ends_with(".localhost"));
}

}  // namespace

in_addr resolveIPv4(const std::string& host, const CancelToken& cancel)
{
    cancel.check();
    in_addr literal{};
    if (::inet_pton(AF_INET, host.c_str(), &literal) == 1) return literal;
    if (host.empty() || isReservedInvalidName(host)) throwHostNotFound();
    if (isLocalhostName(host)) {
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        return loopback;
    }

    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* result = nullptr;
        const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &result);
        std::lock_guard lock(lookup->mutex);
        if (rc == 0 && result) {
            lookup->address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
            lookup->found = true;
        }
        if (result) ::freeaddrinfo(result);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();

    std::unique_lock lock(lookup->mutex);
    while (!lookup->finished) {
        // The condition variable cannot watch the eventfd, so look at the
        // stop request between short waits.
        lookup->done.wait_for(lock, std::chrono::milliseconds(20));
        if (!lookup->finished) cancel.check();
    }
    if (!lookup->found) throwHostNotFound();
    return lookup->address;
}
