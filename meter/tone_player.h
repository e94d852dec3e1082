#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

struct pa_context;
struct pa_mainloop;
struct pa_stream;

namespace harnvik::meter {

// Plays short sounds through the desktop's sound server with libpulse, on a thread of its own: the
// caller's thread never touches the server nor waits for it, whatever the server does. A server
// that does not answer within answerWithin counts as none; without one the player asks again every
// askAgainAfter, so that a server that died, or started late, is found when it answers.
class TonePlayer {
public:
    using Samples = std::vector<std::int16_t>; // mono, at toneSampleRate
    // Called on the player's thread when whether sounds can play changes, the first answer included.
    using SoundChanged = std::function<void(bool hasSound)>;

    static constexpr std::chrono::milliseconds answerWithin{1000};
    static constexpr std::chrono::milliseconds askAgainAfter{2000};

    TonePlayer(std::vector<Samples> sounds, SoundChanged soundChanged);
    ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

    // From any thread, and never waits: the sound replaces one still playing. Without a server
    // answering it is dropped, as a sound heard late would mislead.
    void play(std::size_t sound);

private:
    using Clock = std::chrono::steady_clock;
    enum class Server : std::uint8_t { Waiting, Connecting, Ready };

    void run();
    void follow();
    void followStream(Clock::time_point now);
    void connectToServer();
    void giveUp();
    void start(std::size_t sound);
    void dropStream();
    void dropContext();
    void say(bool hasSound);
    int waitUsec() const;

    const std::vector<Samples> sounds_;
    const SoundChanged soundChanged_;
    pa_mainloop* loop_;

    static constexpr int noSound = -1;
    std::atomic<int> requested_{noSound};
    std::atomic<bool> quit_{false};

    // Only the player's thread touches these.
    Server server_ = Server::Waiting;
    Clock::time_point deadline_; // of the connection, or of the next attempt
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    // Until the stream must be ready, then until it is let go.
    Clock::time_point streamDeadline_;
    std::size_t playing_ = 0;
    bool written_ = false;
    std::optional<bool> said_;

    std::thread thread_; // last: started once everything above is in place
};

} // namespace harnvik::meter
