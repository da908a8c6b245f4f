/*
 * Plays audio from an AudioRenderSource through a QAudioSink in pull mode, where the sink reads
 * from a RenderDevice. start() takes the default output device and asks for stereo float at the
 * device's rate, falling back to 16-bit integer samples. stop() first detaches the source from the
 * device, so any later read writes silence, and then destroys the sink and the device. A stream
 * failure other than an underrun is logged once per started stream. halvane_create_audio_output is
 * the exported C entry point that makes an output.
 */
#include "qt_audio_output.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>

namespace halvane {

namespace {

QString describe(QAudio::Error error) {
    switch (error) {
    case QAudio::NoError:
        return QStringLiteral("no error");
    case QAudio::OpenError:
        return QStringLiteral("the audio output could not be opened");
    case QAudio::IOError:
        return QStringLiteral("the audio output could not be written");
    case QAudio::UnderrunError:
        return QStringLiteral("the audio output ran dry");
    case QAudio::FatalError:
        return QStringLiteral("the audio output failed");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("unknown audio error");
}

} // namespace

// The sink's pull side. Samples are rendered into a fixed buffer and copied out, so a read allocates nothing and
// never depends on the alignment of the sink's buffer.
class RenderDevice final : public QIODevice {
public:
    RenderDevice(AudioRenderSource &source, QAudioFormat::SampleFormat sampleFormat, int channels)
        : m_source(&source), m_int16(sampleFormat == QAudioFormat::Int16), m_channels(channels) {}

    void detach() { m_source.store(nullptr, std::memory_order_release); }
    bool isSequential() const override { return true; }
    // Always reports plenty of data, so the sink never sees the device run dry.
    qint64 bytesAvailable() const override { return std::numeric_limits<int>::max(); }

protected:
    // Only whole frames are written, so maxlen is rounded down. For stereo float a frame is 8
    // bytes: maxlen 10000 gives 1250 frames, rendered in chunks of 512, 512 and 226 frames (1024
    // floats over 2 channels), and 10000 is returned.
    qint64 readData(char *data, qint64 maxlen) override {
        const qint64 bytesPerSample = m_int16 ? 2 : 4;
        const qint64 bytesPerFrame = bytesPerSample * m_channels;
        const qint64 frames = maxlen / bytesPerFrame;
        AudioRenderSource *source = m_source.load(std::memory_order_acquire);
        if (!source) {
            std::memset(data, 0, static_cast<size_t>(frames * bytesPerFrame));
            return frames * bytesPerFrame;
        }
        const qint64 chunkFrames = static_cast<qint64>(m_buffer.size()) / m_channels;
        for (qint64 done = 0; done < frames;) {
            const int n = static_cast<int>(std::min(frames - done, chunkFrames));
            source->render(m_buffer.data(), n, m_channels);
            char *out = data + done * bytesPerFrame;
            const size_t samples = static_cast<size_t>(n) * static_cast<size_t>(m_channels);
            if (m_int16) {
                for (size_t i = 0; i < samples; ++i) {
                    // Clamped to [-1, 1], then scaled and truncated toward zero: 0.5 gives 16383.
                    // memcpy writes the two bytes at any alignment.
                    const float clamped = std::clamp(m_buffer[i], -1.0f, 1.0f);
                    const qint16 value = static_cast<qint16>(clamped * 32767.0f);
                    std::memcpy(out + i * 2, &value, 2);
                }
            } else {
                // Float samples pass through unclamped.
                std::memcpy(out, m_buffer.data(), samples * sizeof(float));
            }
            done += n;
        }
        return frames * bytesPerFrame;
    }

    // The device is read-only, so writes fail.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::atomic<AudioRenderSource *> m_source;
    const bool m_int16;
    const int m_channels;
    std::array<float, 1024> m_buffer{};
};

QtAudioOutput::QtAudioOutput(audio_module::LogLine log, QObject *parent) : QObject(parent), m_log(log) {}

QtAudioOutput::~QtAudioOutput() {
    stop();
}

bool QtAudioOutput::start(AudioRenderSource &source, QString *errorDescription) {
    // A second start replaces the running stream.
    stop();
    // Stores the reason if asked and tears down whatever was already built.
    const auto fail = [&](const QString &why) {
        if (errorDescription)
            *errorDescription = why;
        stop();
        return false;
    };

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return fail(QStringLiteral("no audio output device"));

    QAudioFormat format = device.preferredFormat();
    // A device that reports no rate gets 48000 Hz.
    if (format.sampleRate() <= 0)
        format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    // The rate stays the device's own; only the sample format falls back.
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return fail(QStringLiteral("the audio output takes no stereo stream at %1 Hz").arg(format.sampleRate()));
    }

    m_device = std::make_unique<RenderDevice>(source, format.sampleFormat(), format.channelCount());
    // Unbuffered passes each read straight to readData, without QIODevice's own buffer.
    m_device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_sink = std::make_unique<QAudioSink>(device, format);
    // A volume set before start is applied to the new sink.
    m_sink->setVolume(m_volume);
    // Each new stream may report its own failure once.
    m_reportedFailure = false;
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState)
            reportStop();
    });
    m_sink->start(m_device.get());
    // Without a sound server the sink fails inside start() and never signals it.
    if (m_sink->error() != QAudio::NoError)
        return fail(describe(m_sink->error()));
    return true;
}

void QtAudioOutput::stop() {
    if (m_device)
        m_device->detach();
    if (m_sink) {
        // Disconnecting first keeps this deliberate stop from reaching reportStop.
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink.reset();
    }
    m_device.reset();
}

void QtAudioOutput::setVolume(float volume) {
    // Stored even without a sink, so the next start applies it.
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_sink)
        m_sink->setVolume(m_volume);
}

bool QtAudioOutput::isRunning() const {
    // Requires a sink with no error that is not stopped.
    return m_sink && m_sink->error() == QAudio::NoError && m_sink->state() != QAudio::StoppedState;
}

int QtAudioOutput::sampleRate() const {
    return m_sink ? m_sink->format().sampleRate() : 0;
}

void QtAudioOutput::reportStop() {
    if (!m_sink || m_reportedFailure)
        return;
    const QAudio::Error error = m_sink->error();
    // An underrun is no failure worth reporting, and a clean stop has no error.
    if (error == QAudio::NoError || error == QAudio::UnderrunError)
        return;
    // A server that goes away mid-play stops the stream for good; say so once, the dive carries on silently.
    m_reportedFailure = true;
    if (m_log)
        m_log(QStringLiteral("❌ Audio output stopped: ") + describe(error));
}

} // namespace halvane

// Each call returns a new heap object; nothing here deletes it.
extern "C" Q_DECL_EXPORT halvane::audio_module::Output *
halvane_create_audio_output(halvane::audio_module::LogLine log) {
    return new halvane::QtAudioOutput(log);
}
