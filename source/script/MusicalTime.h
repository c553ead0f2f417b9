#pragma once

#include <cstdint>
#include <string>

// The production's tempo: demo time in beats, bars of four beats, and the sync editor's rows.
struct MusicalTime {
    static constexpr int BeatsPerBar = 4;
    static constexpr std::int32_t DefaultRowsPerBeat = 8;

    // 0: the production has no tempo.
    double bpm = 0.0;
    std::int32_t rowsPerBeat = DefaultRowsPerBeat;

    bool hasTempo() const { return bpm > 0.0; }
    double millisecondsPerBeat() const { return 60000.0 / bpm; }
    double rowsPerMillisecond() const { return bpm * rowsPerBeat / 60000.0; }
    // Milliseconds, not rounded.
    double beatsToMilliseconds(double beats) const { return beats * millisecondsPerBeat(); }
    double rowsToMilliseconds(double rows) const { return beatsToMilliseconds(rows / rowsPerBeat); }

    // The editor's row at a demo time: whole rows, rounded down.
    std::uint32_t rowAt(std::uint32_t time) const;
    // The demo time of a row's start, in whole milliseconds.
    std::uint32_t timeOfRow(std::uint32_t row) const;
    // "bar:beat:row", bars and beats counted from 1 as musicians count, the row within the
    // beat from 0 as the editor counts.
    std::string positionText(std::uint32_t time) const;
    // The next (direction 1) or previous (-1) multiple of `beats` beats strictly after or
    // before `time`, in whole milliseconds, never below 0.
    std::uint32_t stepOnGrid(std::uint32_t time, int direction, int beats) const;

    bool operator==(const MusicalTime&) const = default;
};
