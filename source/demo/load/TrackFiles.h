#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/DataSource.h"
#include "script/ScriptTracks.h"
#include "script/SyncTrack.h"

// How a load reads a data file: nullopt with the reason when it cannot.
using ReadDataFile = std::function<std::optional<DataFile>(const std::string& path, std::string* reason)>;

// The files of the tracks the script reads, in its order.
std::vector<std::string> trackFiles(const ProductionScript& script);

// A track's keys from its file; nullopt, with the error in *error, when the file is missing or
// damaged: "Cannot read track 'NAME' (line N) from 'FILE': why", the same words in every mode.
std::optional<std::vector<TrackKey>> readTrackKeys(const TrackUse& use, const ReadDataFile& read, std::string* error);

// Track names with their keys.
using TrackKeysByName = std::vector<std::pair<std::string, std::vector<TrackKey>>>;

// The keys of every track the script reads, but for those `skip` names (the editor holds them).
// nullopt, with the first error, when one cannot be read.
std::optional<TrackKeysByName> readTracks(const ProductionScript& script, const ReadDataFile& read,
                                          const std::function<bool(const std::string&)>& skip, std::string* error);

// The keys read into the run's library, but for the tracks `skip` names (the editor took them).
void applyTrackKeys(const TrackKeysByName& keys, TrackLibrary& tracks,
                    const std::function<bool(const std::string&)>& skip = {});

// Each named track's file written into the working directory (the production's folder), whole
// or not at all: a new file renamed over the old. False, with why, at the first that fails.
bool writeTrackFiles(const TrackLibrary& tracks, const std::vector<std::string>& names, std::string* error);
