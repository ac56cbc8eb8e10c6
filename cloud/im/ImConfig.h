#pragma once

// Set-up of the instant-messaging client.
struct ImConfig {
    // 0 nothing, 1 errors, 2 warnings, 3 information (the default), 4 debugging details.
    int logLevel = 3;
};
