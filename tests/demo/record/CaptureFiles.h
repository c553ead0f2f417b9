#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "demo/record/Recording.h"
#include "support/RunProgram.h"

// Productions made for capture tests and readers for what a capture writes.

extern const std::filesystem::path streamFixture;

// A production in folder playing musicFile (copied from tune, or a silent module when empty):
// a clear, particles from the random generator and a fade-in, so frames differ.
void writeProduction(const std::filesystem::path& folder, const std::string& musicName,
                     const std::optional<std::filesystem::path>& tune, int length, int start);

// `demoplayer --capture out --fps fps production`, headless.
ProgramRun captureRun(const std::filesystem::path& production, const std::filesystem::path& out, int fps);
ProgramResult capture(const std::filesystem::path& production, const std::filesystem::path& out, int fps);
// The same recording called here, as main calls it once in the production folder.
ProgramResult captureInProcess(const std::filesystem::path& production, const std::filesystem::path& out, int fps);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);
std::uint32_t littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int size);
std::uint32_t bigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at);

struct Wav {
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples; // interleaved stereo
};

// Checks the canonical 44-byte header of 16-bit stereo PCM and returns the samples.
Wav readStereoWav(const std::filesystem::path& file);

std::string frameName(int index);
