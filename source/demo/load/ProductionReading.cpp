#include "demo/load/ProductionReading.h"

#include "platform/MessageBox.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

bool reportUnreadable(const std::string& path, const std::string& reason)
{
    platform::showMessage("ERROR", "Cannot read \"" + path + "\": " + reason, platform::MessageIcon::Exclamation);
    return false;
}

bool reportScriptError(const std::string& text)
{
    platform::showMessage("Script error", text, platform::MessageIcon::Exclamation);
    return false;
}

std::optional<ProductionScript> readProductionScript(ScriptParser& parser)
{
    std::string reason;
    const std::optional<DataFile> data = readDataFile(ScriptFileName, false, &reason);
    if (!data) {
        reportUnreadable(ScriptFileName, reason);
        return std::nullopt;
    }
    const std::string text(reinterpret_cast<const char*>(data->data()), data->size);
    try {
        return parser.parse(text);
    } catch (const ScriptError& error) {
        reportScriptError(error.what());
        return std::nullopt;
    }
}

std::optional<DecodedPicture> readPicture(const std::string& file, DataSource& source, int maxSide)
{
    std::string reason;
    const std::optional<DataFile> data = source.read(file, &reason);
    if (!data) {
        reportUnreadable(file, reason);
        return std::nullopt;
    }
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
    const std::string ending = file.substr(file.size() - 3);
    return ending == "mp3" || ending == "ogg";
}
