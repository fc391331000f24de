#include "SoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

namespace vm {

// The decoded sound as a device the audio output pulls from.
class SoundOutput::Source : public QIODevice {
public:
    explicit Source(SoundSamples& stream) : stream_(stream) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return (1 << 20) + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 size) override {
        const size_t samples = size_t(size) / 2;
        const size_t got = stream_.Read(reinterpret_cast<int16_t*>(data), samples);
        return qint64(got * 2);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    SoundSamples& stream_;
};

SoundOutput::SoundOutput(const SwfMovie& movie, QObject* parent) : QObject(parent) {
    if (!movie.HasSound())
        return;
    try {
        open(std::make_unique<StreamSound>(movie));
    } catch (const std::exception&) {
    }
}

SoundOutput::SoundOutput(std::unique_ptr<SoundSamples> samples, QObject* parent) : QObject(parent) {
    open(std::move(samples));
}

void SoundOutput::open(std::unique_ptr<SoundSamples> samples) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    stream_ = std::move(samples);
    QAudioFormat format;
    format.setSampleRate(stream_->Rate());
    format.setChannelCount(stream_->Channels());
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return;
    source_ = std::make_unique<Source>(*stream_);
    source_->open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(device, format, this);
    connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
        if (s == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError && running_)
            drop();
    });
}

SoundOutput::~SoundOutput() {
    if (sink_)
        sink_->stop();
}

void SoundOutput::start(size_t frame) {
    if (!sink_)
        return;
    sink_->stop();
    stream_->StartAt(frame);
    running_ = true;
    sink_->start(source_.get());
}

void SoundOutput::stop() {
    running_ = false;
    if (sink_)
        sink_->stop();
}

bool SoundOutput::playing() const {
    return sink_ && running_ &&
           (sink_->state() == QAudio::ActiveState || sink_->state() == QAudio::SuspendedState);
}

void SoundOutput::hold(bool held) {
    if (!sink_ || !running_)
        return;
    if (held && sink_->state() == QAudio::ActiveState)
        sink_->suspend();
    else if (!held && sink_->state() == QAudio::SuspendedState)
        sink_->resume();
}

double SoundOutput::played() const {
    if (!sink_ || !running_ || sink_->state() == QAudio::StoppedState)
        return -1;
    return double(sink_->processedUSecs()) / 1e6;
}

void SoundOutput::drop() {
    running_ = false;
    if (!sink_)
        return;
    sink_->stop();
    sink_->deleteLater();
    sink_ = nullptr;
}

} // namespace vm
