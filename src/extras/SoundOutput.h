#pragma once
// The movie's stream sound (or a sound of its own) on the default audio output (Qt Multimedia),
// pulled as it plays, and the clock it keeps: the seconds of sound played since it started.
// Without an output device (or when the device fails) there is no sound and no clock, and the
// pictures keep their own time.

#include "StreamSound.h"

#include <QObject>
#include <memory>

class QAudioSink;

namespace vm {

class SoundOutput : public QObject {
    Q_OBJECT
public:
    explicit SoundOutput(const SwfMovie& movie, QObject* parent = nullptr);
    explicit SoundOutput(std::unique_ptr<SoundSamples> samples, QObject* parent = nullptr);
    ~SoundOutput() override;

    bool available() const { return sink_ != nullptr; }
    // Whether it is playing (or held): started, and not at its end.
    bool playing() const;
    // Holds the sound where it is, or goes on.
    void hold(bool held);
    // Plays from a frame on (again from there, when it played).
    void start(size_t frame);
    void stop();
    // Seconds of sound played since start(); negative when none plays.
    double played() const;
    // Gives the sound up (a device that does not keep time); the pictures go on alone.
    void drop();

private:
    class Source;
    void open(std::unique_ptr<SoundSamples> samples);
    std::unique_ptr<SoundSamples> stream_;
    std::unique_ptr<Source> source_;
    QAudioSink* sink_ = nullptr;
    bool running_ = false;
};

} // namespace vm
