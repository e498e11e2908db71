#pragma once
// The span collector: gathers the pixels of a picture drawn point by point
// into runs, then builds a sprite of them. Stand-in until it lands: it
// collects nothing.

class SpanCollector {
public:
    SpanCollector();
    ~SpanCollector();
    SpanCollector(const SpanCollector&) = delete;
    SpanCollector& operator=(const SpanCollector&) = delete;

    // Forgets what was collected.
    void Reset();
    // Lets go of the sprite the collector last built.
    void FreeSprite();
};
