#pragma once
// The figure the demo's frame-rate label shows.
namespace QELDemo {

// Frames per second for a frame that took `frameMs` milliseconds: 1000 /
// `frameMs`, rounded down, but never 0 for a frame that ran, so a frame
// after a pause of seconds reads 1 rather than claiming nothing was drawn.
// 0 for a frame time under 1 ms, which has no figure: the label keeps its text.
inline int frameRate(int frameMs)
{
    if (frameMs < 1)
        return 0;
    const int rate = 1000 / frameMs;
    return rate > 0 ? rate : 1;
}

} // namespace QELDemo
