#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Root reads every directory whatever its permissions; without these two capabilities this
// thread is held to them like anybody else.
class WithoutFileOverride
{
public:
    WithoutFileOverride()
    {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        saved = ::syscall(SYS_capget, &header, caps) == 0;
        if (!saved)
            return;
        __user_cap_data_struct reduced[2] = {caps[0], caps[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &header, reduced);
    }
    ~WithoutFileOverride()
    {
        if (saved)
            ::syscall(SYS_capset, &header, caps);
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    __user_cap_header_struct header{};
    __user_cap_data_struct caps[2]{};
    bool saved = false;
};
