#include "meter/tone_player.h"

#include "meter/tone_shapes.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <utility>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace harnvik::meter {

namespace {

constexpr pa_sample_spec toneFormat{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(toneSampleRate), 1};
// The latency asked of the sink while a sound plays: short, as a tone should follow its capture at
// once. The whole sound is written at once, so a busy machine cannot starve it midway.
constexpr pa_usec_t playbackLatencyUsec = 20'000;
// A stream is kept this long after its sound: a stream made just after the last one ended may go
// unheard (PulseAudio 16's null sink), and a session's captures follow each other closely. Then it
// goes, so that the server can suspend its output.
constexpr std::chrono::seconds keptAfterSound{10};

} // namespace

TonePlayer::TonePlayer(std::vector<Samples> sounds, SoundChanged soundChanged)
    : sounds_(std::move(sounds))
    , soundChanged_(std::move(soundChanged))
    , loop_(pa_mainloop_new())
    , thread_([this] { run(); }) {}

TonePlayer::~TonePlayer() {
    quit_ = true;
    pa_mainloop_wakeup(loop_);
    thread_.join();
    pa_mainloop_free(loop_);
}

void TonePlayer::play(std::size_t sound) {
    if (sound >= sounds_.size())
        return;
    requested_ = static_cast<int>(sound);
    // A write into the loop's own pipe: it never blocks, and a poll that has not begun yet returns at once.
    pa_mainloop_wakeup(loop_);
}

// The loop polls the server's socket and wakes for play(), for the time limits and for quitting;
// after each wake it looks at where the server and the sound stand.
void TonePlayer::run() {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "harnvik-sound");
#endif
    connectToServer();
    while (!quit_) {
        const int sound = requested_.exchange(noSound);
        if (sound != noSound)
            start(static_cast<std::size_t>(sound));
        follow();
        if (pa_mainloop_prepare(loop_, waitUsec()) < 0)
            break;
        // Preparing empties the wake-up pipe: a request that came in since it was last looked at
        // must not wait for the next event.
        if (requested_ != noSound || quit_)
            pa_mainloop_wakeup(loop_);
        if (pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0)
            break;
    }
    dropStream();
    dropContext();
}

void TonePlayer::follow() {
    const Clock::time_point now = Clock::now();
    switch (server_) {
    case Server::Waiting:
        if (now >= deadline_)
            connectToServer();
        return;
    case Server::Connecting: {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) {
            server_ = Server::Ready;
            say(true);
        } else if (!PA_CONTEXT_IS_GOOD(state) || now >= deadline_) {
            giveUp();
        }
        return;
    }
    case Server::Ready:
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
            giveUp(); // the server ended or dropped us
            return;
        }
        followStream(now);
        return;
    }
}

void TonePlayer::followStream(Clock::time_point now) {
    if (stream_ == nullptr)
        return;
    switch (pa_stream_get_state(stream_)) {
    case PA_STREAM_UNCONNECTED:
    case PA_STREAM_CREATING:
        // A server that took us in and then stopped answering is no server either.
        if (now >= streamDeadline_)
            giveUp();
        return;
    case PA_STREAM_READY:
        if (!written_) {
            written_ = true;
            say(true);
            const Samples& samples = sounds_[playing_];
            pa_stream_write(stream_, samples.data(), samples.size() * sizeof(std::int16_t), nullptr, 0,
                            PA_SEEK_RELATIVE);
            streamDeadline_ = now + keptAfterSound;
        } else if (now >= streamDeadline_) {
            dropStream();
        }
        return;
    case PA_STREAM_FAILED:
        // The server answers but cannot play, for want of an output, say.
        dropStream();
        say(false);
        return;
    case PA_STREAM_TERMINATED:
        dropStream();
        return;
    }
}

// Never autospawns a server: one that is not running is not ours to start.
void TonePlayer::connectToServer() {
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Harnvik");
    server_ = Server::Connecting;
    deadline_ = Clock::now() + answerWithin;
    if (context_ == nullptr || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        giveUp();
}

void TonePlayer::giveUp() {
    dropStream();
    dropContext();
    server_ = Server::Waiting;
    deadline_ = Clock::now() + askAgainAfter;
    say(false);
}

void TonePlayer::start(std::size_t sound) {
    if (server_ != Server::Ready)
        return;
    dropStream();
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
    stream_ = pa_stream_new_with_proplist(context_, "Capture tone", &toneFormat, nullptr, properties);
    pa_proplist_free(properties);
    if (stream_ == nullptr)
        return;
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(playbackLatencyUsec, &toneFormat));
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) <
        0) {
        dropStream();
        return;
    }
    playing_ = sound;
    written_ = false;
    streamDeadline_ = Clock::now() + answerWithin;
}

// A sound still playing is cut off.
void TonePlayer::dropStream() {
    if (stream_ == nullptr)
        return;
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)))
        pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void TonePlayer::dropContext() {
    if (context_ == nullptr)
        return;
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

void TonePlayer::say(bool hasSound) {
    if (said_ == hasSound)
        return;
    said_ = hasSound;
    soundChanged_(hasSound);
}

// Until the nearest time limit; without one, until something happens.
int TonePlayer::waitUsec() const {
    std::optional<Clock::time_point> until;
    if (server_ != Server::Ready)
        until = deadline_;
    else if (stream_ != nullptr)
        until = streamDeadline_;
    if (!until)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(*until - Clock::now());
    return static_cast<int>(
        std::clamp(left, std::chrono::microseconds(0), std::chrono::microseconds(keptAfterSound)).count());
}

} // namespace harnvik::meter
