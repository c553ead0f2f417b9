/*
 * Reads a production's files without touching the GL. The script is read from its fixed name and
 * parsed, and a picture is read from a DataSource and decoded. A file that cannot be read, or a
 * script that fails to parse, becomes a LoadError handed to the caller's report rather than
 * thrown. The reader then returns an empty optional.
 */
#include "demo/load/ProductionReading.h"

#include "script/ScriptError.h"
#include "script/ScriptParser.h"

LoadError unreadableFile(const std::string& path, const std::string& reason)
{
    std::string text = "Cannot read \"";
    text.append(path).append("\": ").append(reason);
    // The path and the bare reason are kept apart as well as joined in the text.
    return {"ERROR", std::move(text), path, reason};
}

LoadError scriptError(const std::string& text)
{
    return {"Script error", text, ScriptFileName, {}};
}

std::optional<ProductionScript> readProductionScript(ScriptParser& parser, const ReportLoadError& report)
{
    std::string reason;
    const std::optional<DataFile> data = readDataFile(ScriptFileName, false, &reason);
    if (!data) {
        report(unreadableFile(ScriptFileName, reason));
        return std::nullopt;
    }
    // The bytes become text of exactly data->size characters, so no terminating zero is needed.
    const std::string text(reinterpret_cast<const char*>(data->data()), data->size);
    try {
        return parser.parse(text);
    } catch (const ScriptError& error) {
        report(scriptError(error.what()));
        return std::nullopt;
    }
}

std::optional<DecodedPicture> readPicture(const std::string& file, DataSource& source, int maxSide,
                                          const ReportLoadError& report)
{
    std::string reason;
    const std::optional<DataFile> data = source.read(file, &reason);
    if (!data) {
        report(unreadableFile(file, reason));
        return std::nullopt;
    }
    // A failed decode returns empty without a report here; only a decoded picture is turned upside
    // down.
    std::optional<DecodedPicture> picture = Texture(file, file).decode(data->data(), data->size, maxSide);
    if (picture) {
        turnUpsideDown(*picture);
    }
    return picture;
}

bool isStreamName(const std::string& file)
{
    if (file.size() < 3) {
        return false;
    }
    // Case matters: "song.MP3" ends in "MP3" and is not a stream.
    const std::string ending = file.substr(file.size() - 3);
    return ending == "mp3" || ending == "ogg";
}
