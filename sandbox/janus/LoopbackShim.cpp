// Test infrastructure, preloaded into Janus (LD_PRELOAD) on machines where tests keep to loopback:
// Janus skips interfaces flagged IFF_LOOPBACK when it gathers ICE candidates, so an
// ice_enforce_list of "127.0.0.1" alone gathers nothing and Janus falls back to every other address.
// This wrapper of getifaddrs() clears IFF_LOOPBACK on the 127.0.0.1 entry so the list can pick it.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

extern "C" int getifaddrs(struct ifaddrs** out) {
    using Real = int (*)(struct ifaddrs**);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getifaddrs"));
    const int rc = real ? real(out) : -1;
    if (rc != 0) {
        return rc;
    }
    for (struct ifaddrs* i = *out; i; i = i->ifa_next) {
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET &&
            reinterpret_cast<struct sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
            i->ifa_flags &= ~static_cast<unsigned int>(IFF_LOOPBACK);
        }
    }
    return rc;
}
