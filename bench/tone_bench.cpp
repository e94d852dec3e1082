// From a capture to its tone reaching the sound server's sink, through the real meter window and
// its tone player, with a PulseAudio server of our own whose null sink is suspended after 5 s idle, as
// on a desktop. A recorder on the sink's monitor timestamps the tone's first loud samples; it does
// not keep the sink awake, so that after 10 s of silence the sink is found suspended.

#include "../tests/meter/pulse_server.h"
#include "meter/meter_window.h"
#include "meter/tone_shapes.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/window_with_board.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QStandardPaths>
#include <QTest>

#include <pulse/pulseaudio.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace harnvik {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int idleSuspendSeconds = 5; // PulseAudio's default for module-suspend-on-idle
constexpr int loudSample = 1000;

// Records the null sink's monitor with libpulse and notes when the first loud sample reached the
// sink: the arrival of its fragment less the samples after it.
class MonitorRecorder {
public:
    MonitorRecorder() {
        loop_ = pa_threaded_mainloop_new();
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "tone_bench");
        pa_context_set_state_callback(context_, &MonitorRecorder::wake, this);
        pa_threaded_mainloop_lock(loop_);
        pa_threaded_mainloop_start(loop_);
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) &&
               pa_context_get_state(context_) != PA_CONTEXT_READY)
            pa_threaded_mainloop_wait(loop_);
        const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(meter::toneSampleRate),
                                          1};
        stream_ = pa_stream_new(context_, "monitor", &sampleFormat, nullptr);
        pa_stream_set_read_callback(stream_, &MonitorRecorder::read, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(2000, &sampleFormat)); // 2 ms
        pa_stream_connect_record(
            stream_, PulseServer::monitor().toUtf8().constData(), &attributes,
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND));
        pa_threaded_mainloop_unlock(loop_);
    }
    ~MonitorRecorder() {
        pa_threaded_mainloop_stop(loop_);
        pa_stream_unref(stream_);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_free(loop_);
    }
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    void listenForOnset() { onsetNs_ = 0; }
    // Zero until a loud sample has arrived since listenForOnset().
    Clock::time_point onset() const { return Clock::time_point(Clock::duration(onsetNs_.load())); }
    bool heard() const { return onsetNs_.load() != 0; }
    // An idle null sink mixes 2 s at a time; suspended and resumed, it runs at the recorder's pace.
    void restartSink() {
        pa_threaded_mainloop_lock(loop_);
        const QByteArray sink = PulseServer::monitor().section(QLatin1Char('.'), 0, 0).toUtf8();
        for (int suspend : {1, 0})
            if (pa_operation* operation =
                    pa_context_suspend_sink_by_name(context_, sink.constData(), suspend, nullptr, nullptr))
                pa_operation_unref(operation);
        pa_threaded_mainloop_unlock(loop_);
    }

private:
    static void wake(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->loop_, 0);
    }
    static void read(pa_stream* stream, std::size_t, void* self) {
        auto* recorder = static_cast<MonitorRecorder*>(self);
        const Clock::time_point arrived = Clock::now();
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
            if (data != nullptr && recorder->onsetNs_.load() == 0) {
                const auto* samples = static_cast<const std::int16_t*>(data);
                const std::size_t count = bytes / sizeof(std::int16_t);
                const auto* loud = std::find_if(samples, samples + count, [](std::int16_t sample) {
                    return std::abs(sample) >= loudSample;
                });
                if (loud != samples + count) {
                    const auto after =
                        std::chrono::nanoseconds(static_cast<std::int64_t>(samples + count - loud) *
                                                 1'000'000'000 / meter::toneSampleRate);
                    recorder->onsetNs_ = (arrived - after).time_since_epoch().count();
                }
            }
            pa_stream_drop(stream);
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::atomic<Clock::rep> onsetNs_{0};
};

struct Bench {
    PulseServer server{idleSuspendSeconds};
    MonitorRecorder recorder;
    testing::WindowWithBoard guide;
    meter::MeterWindow meter{guide.asGuide(), guide.board()};
};

std::unique_ptr<Bench> instance; // made and destroyed while the application exists

Bench& bench() {
    return *instance;
}

void spinFor(std::chrono::milliseconds span) {
    const Clock::time_point end = Clock::now() + span;
    while (Clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// One capture with no pin selected, which is refused with its tone; the seconds until the tone
// reached the sink, or a negative number when it never did.
double captureToTone() {
    Bench& b = bench();
    b.recorder.listenForOnset();
    const Clock::time_point captured = Clock::now();
    b.meter.capture();
    const Clock::time_point giveUp = captured + std::chrono::seconds(3);
    while (!b.recorder.heard() && Clock::now() < giveUp) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!b.recorder.heard())
        return -1;
    return std::chrono::duration<double>(b.recorder.onset() - captured).count();
}

void report(benchmark::State& state, std::vector<double> latencies) {
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty())
        return;
    state.counters["median_ms"] = latencies[latencies.size() / 2] * 1000;
    state.counters["max_ms"] = latencies.back() * 1000;
    state.counters["min_ms"] = latencies.front() * 1000;
}

void measure(benchmark::State& state, std::chrono::milliseconds pause) {
    Bench& b = bench();
    if (!b.server.running()) {
        state.SkipWithError("pulseaudio did not start");
        return;
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        spinFor(pause);
        const double latency = captureToTone();
        if (latency < 0) {
            state.SkipWithError("no tone reached the sink");
            return;
        }
        state.SetIterationTime(latency);
        latencies.push_back(latency);
    }
    report(state, latencies);
}

// Captures at a brisk pace: the previous tone ended a moment ago.
void BM_CaptureToToneAfterActivity(benchmark::State& state) {
    measure(state, std::chrono::milliseconds(600));
}
BENCHMARK(BM_CaptureToToneAfterActivity)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// After 10 s without a tone the sink has been suspended.
void BM_CaptureToToneAfterSilence(benchmark::State& state) {
    measure(state, std::chrono::seconds(10));
}
BENCHMARK(BM_CaptureToToneAfterSilence)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace harnvik

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    harnvik::prepareApplication();
    const harnvik::IsolatedSettings settings; // the user's settings are left alone
    benchmark::Initialize(&argc, argv);
    harnvik::instance = std::make_unique<harnvik::Bench>();
    // "Sound" on, whatever another run left in the settings; the tones load while the window is up.
    harnvik::bench().meter.findChild<QCheckBox*>(QStringLiteral("sound"))->setChecked(true);
    harnvik::bench().meter.show();
    harnvik::bench().recorder.restartSink();
    harnvik::spinFor(std::chrono::milliseconds(500)); // the tones load
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    harnvik::instance.reset();
    return 0;
}
