#pragma once

// The costliest single board operations a board still accepts, each received on a shown board whose
// tiles are drawn at three scales: the CPU time the GUI thread spends on it (applying the operation,
// loading and placing a picture, painting it onto the tiles and the repaint), its longest single
// block, and the memory it adds (resident growth and peak). Offscreen; a picture is served by a
// local HTTP server.
class BoardWorstItems {
public:
    static void report();
};
