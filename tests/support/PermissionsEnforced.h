#pragma once
// While it lives, the calling thread is held to the permission bits and owners of files and
// folders as a plain user is, even when the tests run as root: the capabilities that let root
// pass them or give files away leave the thread's effective set, and come back when it ends.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class PermissionsEnforced {
public:
    PermissionsEnforced() {
        EXPECT_EQ(::syscall(SYS_capget, &header_, saved_), 0);
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~(1u << CAP_CHOWN | 1u << CAP_DAC_OVERRIDE |
                                  1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER);
        EXPECT_EQ(::syscall(SYS_capset, &header_, lowered), 0);
    }
    ~PermissionsEnforced() { ::syscall(SYS_capset, &header_, saved_); }
    PermissionsEnforced(const PermissionsEnforced&) = delete;
    PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};
