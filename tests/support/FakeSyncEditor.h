#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A sync editor of our own for tests: a server on 127.0.0.1 that a thread of the test process
// runs. It greets one player at a time as the GNU Rocket editor does, records the tracks the
// player asks for and the rows it reports, and sends commands when told. A new player takes the
// place of the one before. Every wait has a timeout.
class FakeSyncEditor {
public:
    struct Options {
        // 0: the kernel picks one (see port()).
        std::uint16_t port = 0;
        // What it answers a good greeting with.
        std::string reply = "hello, demo!";
    };
    // Called between two looks of a wait: the player's update, when it runs in the test's thread.
    using Meanwhile = std::function<void()>;

    FakeSyncEditor();
    // Throws when it cannot listen, with why.
    explicit FakeSyncEditor(Options options);
    ~FakeSyncEditor();
    FakeSyncEditor(const FakeSyncEditor&) = delete;
    FakeSyncEditor& operator=(const FakeSyncEditor&) = delete;

    std::uint16_t port() const { return listeningPort; }

    // What every player asked for and reported, in order.
    std::vector<std::string> trackRequests() const;
    std::vector<std::uint32_t> rowReports() const;
    // Players greeted so far.
    int greetedClients() const;
    // A greeted player is connected now.
    bool clientConnected() const;
    // What a player did wrong: a greeting other than "hello, synctracker!", an unknown command,
    // a track name longer than any script would give.
    std::vector<std::string> problems() const;

    // Each is false when its condition does not hold within the timeout.
    bool waitForClient(std::chrono::milliseconds timeout, const Meanwhile& meanwhile = {});
    bool waitForClients(int count, std::chrono::milliseconds timeout, const Meanwhile& meanwhile = {});
    bool waitForTrackRequests(std::size_t count, std::chrono::milliseconds timeout, const Meanwhile& meanwhile = {});
    bool waitForRowReports(std::size_t count, std::chrono::milliseconds timeout, const Meanwhile& meanwhile = {});
    // No player is connected: the last one closed, or none came.
    bool waitForDisconnect(std::chrono::milliseconds timeout, const Meanwhile& meanwhile = {});

    // Commands to the greeted player; false when none is connected or it takes nothing.
    bool setKey(std::uint32_t track, std::uint32_t row, float value, std::uint8_t interpolation);
    bool deleteKey(std::uint32_t track, std::uint32_t row);
    bool setRow(std::uint32_t row);
    bool pause(bool paused);
    bool saveTracks();
    bool sendRaw(const std::vector<unsigned char>& bytes);
    // Closes the player's connection, as an editor that quits does.
    void dropClient();

    // The commands' bytes, for tests that split, join or garble them.
    static std::vector<unsigned char> setKeyBytes(std::uint32_t track, std::uint32_t row, float value,
                                                  std::uint8_t interpolation);
    static std::vector<unsigned char> deleteKeyBytes(std::uint32_t track, std::uint32_t row);
    static std::vector<unsigned char> setRowBytes(std::uint32_t row);
    static std::vector<unsigned char> pauseBytes(bool paused);
    static std::vector<unsigned char> saveTracksBytes();

private:
    void serve();
    void acceptClient();
    void readClient();
    void readCommands();
    void closeClient();
    void reject(const std::string& problem);
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                   const Meanwhile& meanwhile);

    std::string reply;
    int listener = -1;
    // Written to end the thread's wait at once.
    int wakeRead = -1;
    int wakeWrite = -1;
    std::uint16_t listeningPort = 0;

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    int client = -1;
    bool greeted = false;
    std::vector<unsigned char> received;
    int greetings = 0;
    std::vector<std::string> requests;
    std::vector<std::uint32_t> rows;
    std::vector<std::string> failures;
    std::thread server;
};
