#pragma once
// Where a movie stands and how it moves on: the frame shown, whether the movie plays or has
// stopped itself, the actions of each frame entered, and what a click or a key does to the
// buttons and key clips on show. Plain C++; the window gives it the time and the viewer's input.

#include "SwfMovie.h"

#include <cstddef>
#include <cstdint>

namespace vm {

class SwfPlayhead {
public:
    // Actions of frames entered by jumps, run one after another within one event or frame at
    // most this many times: a movie whose actions jump in a ring cannot hold the player.
    static constexpr int kMaxFrameScripts = 64;

    explicit SwfPlayhead(const SwfMovie& movie) : movie_(movie) {}

    // Shows the first frame and runs its actions.
    void Start();
    // One frame's time has passed: a playing movie goes on to its next frame (after the last,
    // the first) and runs its actions.
    void Tick();

    size_t Frame() const { return frame_; }
    bool Playing() const { return playing_; }
    const SwfDisplayList& Shown() const { return *movie_.Frame(frame_).shown; }

    // A click (released) at a point of the stage, in twips: the actions of the top-most button
    // under it. False when no button is there.
    bool Click(double x, double y);
    // A key, by its Flash key code (1 Left, 2 Right, 3 Home, 4 End, 14 Up, 15 Down, 16 Page Up,
    // 17 Page Down, 32 to 126 the characters): the actions of the buttons and clips on show
    // that answer it. False when none does.
    bool Key(uint8_t code);
    // Whether something on show answers that key, or a click anywhere.
    bool Answers(uint8_t code) const;
    bool Clickable() const;

    // The viewer's own moves, no action run: to a frame, to the first frame of the next or the
    // previous picture (a picture: the frames that show the same bottom-most character).
    void ShowFrame(size_t frame);
    void StepPicture(int direction);

private:
    void Run(const SwfActions& actions, bool fromClip);
    void Enter(size_t frame);
    void RunPending();
    uint16_t BottomPicture(size_t frame) const;

    const SwfMovie& movie_;
    size_t frame_ = 0;
    bool playing_ = true;
    bool pending_ = false; // a jump has entered a frame whose actions are still to run
};

} // namespace vm
