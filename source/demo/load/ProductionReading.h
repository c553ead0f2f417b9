#pragma once

#include <optional>
#include <string>

#include "media/DataSource.h"
#include "media/Texture.h"
#include "script/ProductionScript.h"

class ScriptParser;

// Reading a production's files, the same for a start and a reload. Failures show their
// message; none touches the GL, so a reload can run them on a thread of its own.

inline constexpr const char* ScriptFileName = "script.txt";
// Shown while the rest loads; its path is fixed.
inline constexpr const char* LoadingPictureFile = "data/graphics/loading.jpg";

// "Cannot read "PATH": REASON"; false, for returning.
bool reportUnreadable(const std::string& path, const std::string& reason);

// "Script error" and the error's text; false, for returning.
bool reportScriptError(const std::string& text);

// script.txt, parsed.
std::optional<ProductionScript> readProductionScript(ScriptParser& parser);

// A texture's file from the source, decoded and turned bottom row first for upload; no
// side may exceed maxSide.
std::optional<DecodedPicture> readPicture(const std::string& file, DataSource& source, int maxSide);

// Streams are told by the name's last three characters (mp3, ogg), exactly as written.
bool isStreamName(const std::string& file);
