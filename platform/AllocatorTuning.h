#pragma once

// How the C library's allocator serves this process. A class starts and stops media pipelines
// whose threads come and go and whose picture buffers are large and short-lived; with the
// allocator's defaults, every thread could get an arena of its own and large buffers were carved
// out of the arenas, where what they left behind stayed as free space the process kept: every class
// entered grew the process by tens of MB. Applied once, when the client library is loaded, before
// any thread exists (an arena limit set later no longer holds).
class AllocatorTuning {
public:
    // Threads share this many arenas.
    static constexpr int kArenas = 2;
    // Blocks from this size on are mapped on their own and given back when freed (a fixed
    // threshold: the allocator no longer raises it after a large block is freed).
    static constexpr int kMappedFromBytes = 128 * 1024;

    // Applies the settings above; true when the allocator took them (always false off glibc).
    static bool apply();
};
