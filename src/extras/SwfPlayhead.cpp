#include "SwfPlayhead.h"

#include <algorithm>

namespace vm {

void SwfPlayhead::Start() {
    frame_ = 0;
    playing_ = true;
    pending_ = true;
    RunPending();
}

void SwfPlayhead::Tick() {
    if (!playing_)
        return;
    frame_ = frame_ + 1 < movie_.FrameCount() ? frame_ + 1 : 0;
    pending_ = true;
    RunPending();
}

void SwfPlayhead::Enter(size_t frame) {
    frame_ = std::min(frame, movie_.FrameCount() - 1);
    pending_ = true;
}

void SwfPlayhead::RunPending() {
    for (int i = 0; i < kMaxFrameScripts && pending_; ++i) {
        pending_ = false;
        Run(movie_.Frame(frame_).actions, false);
    }
    pending_ = false;
}

void SwfPlayhead::Run(const SwfActions& actions, bool fromClip) {
    // A clip's own actions act on the clip (an empty one: nothing) until they target the movie.
    bool onMain = !fromClip;
    for (const SwfAction& a : actions) {
        using Op = SwfAction::Op;
        if (a.op == Op::TargetMain) {
            onMain = true;
            continue;
        }
        if (a.op == Op::TargetSelf) {
            onMain = !fromClip;
            continue;
        }
        if (!onMain)
            continue;
        switch (a.op) {
        case Op::Stop:
            playing_ = false;
            break;
        case Op::Play:
            playing_ = true;
            break;
        case Op::NextFrame:
            playing_ = false;
            if (frame_ + 1 < movie_.FrameCount())
                Enter(frame_ + 1);
            break;
        case Op::PreviousFrame:
            playing_ = false;
            if (frame_ > 0)
                Enter(frame_ - 1);
            break;
        case Op::GotoFrame:
            playing_ = false;
            Enter(a.frame);
            break;
        default:
            break;
        }
    }
}

namespace {

// The stage rectangle (twips) a shape covers under a matrix.
bool Covers(const SwfShape& s, const SwfMatrix& m, double x, double y) {
    // Invert the matrix and test the point in the shape's own space.
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0)
        return false;
    const double px = x - m.tx, py = y - m.ty;
    const double sx = (m.d * px - m.c * py) / det;
    const double sy = (-m.b * px + m.a * py) / det;
    return sx >= s.area.xMin && sx < s.area.xMax && sy >= s.area.yMin && sy < s.area.yMax;
}

} // namespace

bool SwfPlayhead::Click(double x, double y) {
    const SwfDisplayList& shown = Shown();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (movie_.Kind(it->character) != SwfMovie::Character::Button)
            continue;
        const SwfButton& b = movie_.Button(it->character);
        const bool hit = std::any_of(b.parts.begin(), b.parts.end(), [&](const auto& part) {
            return part.hit &&
                   Covers(movie_.Shape(part.character), part.matrix.Then(it->matrix), x, y);
        });
        if (!hit)
            continue;
        for (const SwfEvent& e : b.events)
            if (e.click)
                Run(e.actions, false);
        RunPending();
        return true;
    }
    return false;
}

bool SwfPlayhead::Answers(uint8_t code) const {
    for (const SwfPlaced& p : Shown()) {
        if (movie_.Kind(p.character) == SwfMovie::Character::Button)
            for (const SwfEvent& e : movie_.Button(p.character).events)
                if (e.key == code)
                    return true;
        if (p.keyEvents)
            for (const SwfEvent& e : movie_.ClipKeys(p.keyEvents))
                if (e.key == code)
                    return true;
    }
    return false;
}

bool SwfPlayhead::Clickable() const {
    return std::any_of(Shown().begin(), Shown().end(), [&](const SwfPlaced& p) {
        return movie_.Kind(p.character) == SwfMovie::Character::Button;
    });
}

bool SwfPlayhead::Key(uint8_t code) {
    if (code == 0)
        return false;
    // What answers is taken from the frame shown when the key came, whatever the first
    // answer does to the playhead.
    std::vector<std::pair<const SwfActions*, bool>> todo;
    for (const SwfPlaced& p : Shown()) {
        if (movie_.Kind(p.character) == SwfMovie::Character::Button)
            for (const SwfEvent& e : movie_.Button(p.character).events)
                if (e.key == code)
                    todo.emplace_back(&e.actions, false);
        if (p.keyEvents)
            for (const SwfEvent& e : movie_.ClipKeys(p.keyEvents))
                if (e.key == code)
                    todo.emplace_back(&e.actions, true);
    }
    for (const auto& [actions, fromClip] : todo)
        Run(*actions, fromClip);
    RunPending();
    return !todo.empty();
}

void SwfPlayhead::ShowFrame(size_t frame) {
    frame_ = std::min(frame, movie_.FrameCount() - 1);
}

uint16_t SwfPlayhead::BottomPicture(size_t frame) const {
    for (const SwfPlaced& p : *movie_.Frame(frame).shown)
        if (movie_.Kind(p.character) == SwfMovie::Character::Shape &&
            movie_.Shape(p.character).picture != 0)
            return p.character;
    return 0;
}

void SwfPlayhead::StepPicture(int direction) {
    const size_t n = movie_.FrameCount();
    // The first frame of the picture shown now.
    const auto StartOf = [&](size_t f) {
        const uint16_t c = BottomPicture(f);
        while (f > 0 && BottomPicture(f - 1) == c)
            --f;
        return f;
    };
    if (direction > 0) {
        const uint16_t c = BottomPicture(frame_);
        size_t f = frame_;
        while (f + 1 < n && BottomPicture(f) == c)
            ++f;
        frame_ = BottomPicture(f) == c ? 0 : f; // after the last picture, the first
    } else {
        const size_t start = StartOf(frame_);
        frame_ = start > 0 ? StartOf(start - 1) : StartOf(n - 1);
    }
}

} // namespace vm
