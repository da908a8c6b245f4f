#include "platform/linux/module_audio_output.h"

#include "platform/scheduler.h"
#include "session/brown_noise_generator.h"
#include "session/underwater_audio.h"
#include "support/log_capture.h"
#include "support/mapped_libraries.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

using namespace halvane;
using namespace halvane::test;

namespace {

// Qt Multimedia looks for the sound server once per process, so each of these needs a process of its own; CTest runs
// every case separately. Run together in one process, the later case skips.
bool multimediaTouched = false;

TEST(ModuleAudioOutputTest, WithoutTheModuleTheDiveGoesOnSilentlyWithOneLineSayingWhy) {
    if (multimediaTouched)
        GTEST_SKIP() << "the audio module was already loaded by another case";
    LogCapture log;
    ModuleAudioOutput output(QStringList{QStringLiteral("/nonexistent/halvane-test/halvane-audio.so")});
    QtScheduler scheduler;
    UnderwaterAudio audio(output, scheduler);
    audio.play(UnderwaterAudio::SoundType::brownNoise);
    EXPECT_FALSE(audio.isPlaying());
    QTest::qWait(50);
    EXPECT_EQ(
        log.lines(),
        (QStringList{"⚠️ The audio module is missing (looked for /nonexistent/halvane-test/halvane-audio.so): "
                     "no sound plays",
                     "❌ Failed to start audio engine: the audio module is missing"}));
    // Asked again, it says why without looking again.
    BrownNoiseGenerator generator(1);
    QString error;
    EXPECT_FALSE(output.start(generator, &error));
    EXPECT_EQ(error, "the audio module is missing");
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_FALSE(output.isLoaded());
    EXPECT_FALSE(output.isRunning());
    EXPECT_FALSE(test::isMapped("libQt6Multimedia"));
}

TEST(ModuleAudioOutputTest, NothingOfTheSoundLibrariesIsMappedUntilTheFirstSoundThenTheRealModuleLoads) {
    if (multimediaTouched)
        GTEST_SKIP() << "the audio module was already loaded by another case";
    multimediaTouched = true;
    qputenv("PULSE_SERVER", "unix:/nonexistent/halvane-test/native");
    // Something that is no module first: the next candidate is tried.
    QTemporaryDir dir;
    const QString bogus = dir.filePath("halvane-audio.so");
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared object");
    file.close();

    ModuleAudioOutput output(QStringList{bogus} + ModuleAudioOutput::standardCandidates());
    output.setVolume(0.5f);
    EXPECT_FALSE(test::isMapped("libQt6Multimedia"));
    EXPECT_FALSE(test::isMapped("libpulse"));
    BrownNoiseGenerator generator(1);
    QString error;
    EXPECT_FALSE(output.start(generator, &error)); // no sound server here
    EXPECT_TRUE(output.isLoaded());
    EXPECT_TRUE(test::isMapped("libQt6Multimedia"));
    EXPECT_TRUE(test::isMapped("halvane-audio.so"));
    EXPECT_EQ(output.volume(), 0.5f);
}

TEST(ModuleAudioOutputTest, WithoutASoundServerPlayLogsOneLineAndTheDiveGoesOn) {
    if (multimediaTouched)
        GTEST_SKIP() << "the audio backend of this process was already set up by another case";
    multimediaTouched = true;
    // A server address that cannot exist, so a sound server running on this machine cannot interfere.
    qputenv("PULSE_SERVER", "unix:/nonexistent/halvane-test/native");

    LogCapture log;
    ModuleAudioOutput output;
    BrownNoiseGenerator generator(1);
    QString error;
    EXPECT_FALSE(output.start(generator, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(output.isRunning());
    output.stop();
    EXPECT_TRUE(log.lines().isEmpty());

    QtScheduler scheduler;
    UnderwaterAudio audio(output, scheduler);
    audio.play(UnderwaterAudio::SoundType::brownNoise);
    EXPECT_FALSE(audio.isPlaying());
    QTest::qWait(50);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith("❌ Failed to start audio engine: "));
    int completions = 0;
    audio.fadeOut(1.0, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
}

TEST(ModuleAudioOutputTest, WithAHeadlessPulseAudioTheNoiseReachesTheSink) {
    if (multimediaTouched)
        GTEST_SKIP() << "the audio backend of this process was already set up by another case";
    const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
    const QString parec = QStandardPaths::findExecutable("parec");
    if (pulseaudio.isEmpty() || parec.isEmpty())
        GTEST_SKIP() << "pulseaudio or parec is not installed (packages pulseaudio, pulseaudio-utils)";
    multimediaTouched = true;

    QTemporaryDir runtimeDir;
    ASSERT_TRUE(runtimeDir.isValid());
    QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qunsetenv("PULSE_SERVER");
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtimeDir.path());
    env.remove("PULSE_SERVER");

    QProcess server;
    server.setProcessEnvironment(env);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(pulseaudio, {"--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit", "-L",
                              "module-native-protocol-unix", "-L", "module-null-sink sink_name=ci_null rate=48000"});
    if (!server.waitForStarted(5000))
        GTEST_SKIP() << "pulseaudio could not be started: " << server.errorString().toStdString();
    const QString socket = runtimeDir.filePath("pulse/native");
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(socket) || server.state() == QProcess::NotRunning; }, 10000) ||
        !QFileInfo::exists(socket)) {
        server.kill();
        server.waitForFinished(2000);
        GTEST_SKIP() << "pulseaudio did not open its socket in time";
    }

    // Reading the monitor keeps the null sink pulling in real time.
    QProcess recorder;
    recorder.setProcessEnvironment(env);
    recorder.start(parec, {"--latency-msec=20", "-d", "ci_null.monitor", "--raw", "--rate=48000", "--channels=2",
                           "--format=s16le"});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    QByteArray captured;
    QObject::connect(&recorder, &QProcess::readyReadStandardOutput,
                     [&] { captured += recorder.readAllStandardOutput(); });

    LogCapture log;
    {
        ModuleAudioOutput output;
        output.setVolume(1.0f);
        BrownNoiseGenerator generator(1);
        QString error;
        ASSERT_TRUE(output.start(generator, &error)) << error.toStdString();
        EXPECT_GT(output.sampleRate(), 0);

        // Half a second of 16-bit stereo at 48 kHz, counting only frames that carry sound.
        const auto soundingFrames = [&] {
            int sounding = 0;
            for (qsizetype i = 0; i + 4 <= captured.size(); i += 4) {
                qint16 left, right;
                std::memcpy(&left, captured.constData() + i, 2);
                std::memcpy(&right, captured.constData() + i + 2, 2);
                sounding += left != 0 && left == right;
            }
            return sounding;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return soundingFrames() > 24000; }, 10000))
            << "captured " << captured.size() << " bytes, " << soundingFrames() << " sounding frames";
        EXPECT_TRUE(output.isRunning());

        // The server going away mid-play stops the stream with one log line and no crash.
        server.kill();
        server.waitForFinished(5000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !log.lines().isEmpty(); }, 5000));
        QTest::qWait(200);
        EXPECT_EQ(log.lines(), QStringList{"❌ Audio output stopped: the audio output failed"});
    }
    recorder.kill();
    recorder.waitForFinished(2000);
}

} // namespace
