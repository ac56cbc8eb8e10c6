#pragma once

// The live window's delayed steps, in milliseconds. Tests shorten them; the window keeps their
// order.
struct LiveDelays {
    int layoutFollowUp = 200;  // stage tiles and chat panel after a layout change; share re-pinning
    int drawPermission = 2000; // the board's drawing permission after a layout change
    int boardSettings = 4000;  // the class's drawing and handwriting settings after opening/entering
    int handBusy = 10000;      // the hand button stays busy
    int follow = 1000;         // the share view follows the teacher's follow command
    int shareAccept = 500;     // from accepting a share request to the share strip and the answer
    int shareCapture = 1500;   // from the share strip to the screen capture
    int shareRestore = 500;    // from the end of the own share to the restored layout
    int logUpload = 2000;      // from leaving to the log upload
    int overlayFrame = 500;    // the drawing overlay takes its frame
};
