#pragma once

#include <optional>
#include <string>

#include "demo/load/LoadError.h"
#include "media/DataSource.h"
#include "media/Texture.h"
#include "script/ProductionScript.h"

class ScriptParser;

// Reading a production's files, the same for a start, a reload and --check. Failures go to the
// report given; none touches the GL, so a reload can run them on a thread of its own.

inline constexpr const char* ScriptFileName = "script.txt";
// Shown while the rest loads; its path is fixed.
inline constexpr const char* LoadingPictureFile = "data/graphics/loading.jpg";

// "Cannot read "PATH": REASON".
LoadError unreadableFile(const std::string& path, const std::string& reason);

// "Script error" and the error's text.
LoadError scriptError(const std::string& text);

// script.txt, parsed.
std::optional<ProductionScript> readProductionScript(ScriptParser& parser, const ReportLoadError& report);

// A texture's file from the source, decoded and turned bottom row first for upload; no
// side may exceed maxSide. A file that cannot be read is reported; a decoder shows its own
// message.
std::optional<DecodedPicture> readPicture(const std::string& file, DataSource& source, int maxSide,
                                          const ReportLoadError& report);

// Streams are told by the name's last three characters (mp3, ogg), exactly as written.
bool isStreamName(const std::string& file);
