// While it lives, a test running as root is refused what an ordinary owner would be refused: the
// rights to pass over file modes are taken out of the process's effective set (and put back after),
// so a folder of mode 444 or 000 behaves as it does for everyone else. Other processes, such as a
// test server started meanwhile, keep their rights. Does nothing for an ordinary user.
#pragma once

#include <QtGlobal>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ladewart::test {

class RootRightsSuspended
{
    Q_DISABLE_COPY_MOVE(RootRightsSuspended)

public:
    RootRightsSuspended()
    {
        if (::geteuid() != 0 || !Get(m_saved))
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_suspended = Set(reduced);
    }

    ~RootRightsSuspended()
    {
        if (m_suspended)
            Set(m_saved);
    }

    // False when running as root and the rights could not be taken away (the test cannot work).
    bool active() const { return ::geteuid() != 0 || m_suspended; }

private:
    static bool Get(__user_cap_data_struct (&data)[2])
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool Set(__user_cap_data_struct (&data)[2])
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct m_saved[2] = {};
    bool m_suspended = false;
};

} // namespace ladewart::test
