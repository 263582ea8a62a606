#pragma once
// The tray program started with a config and reachable over the bus, for
// the end-to-end tests that send it commands.
#include <gtest/gtest.h>

#include "tests/driver/ProgramDriver.h"

struct RunningApp : ProgramDriver {
    explicit RunningApp(const std::string& config)
    {
        writeConfig("startwindows=0\n" + config);
        start();
        EXPECT_TRUE(waitForTrayIcon());
        EXPECT_TRUE(waitForBus(10000));
    }
};
