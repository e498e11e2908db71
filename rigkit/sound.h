#pragma once
// The library's sound front. Stand-in until the sound devices land: no
// device is registered, so every call reaches nothing and answers 0.

class RKSound {
public:
    // Handle -1 reaches every device.
    static int Stop(int handle);
    static int Suspend(int handle, int state);
    // Once per frame from the game loops: lets every device do its
    // periodic work.
    static void Service();
};
