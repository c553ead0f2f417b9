#pragma once

#include <string>

// Writes a small production that plays into `folder`, made if it does not exist: script.txt
// (a picture fading in, a fade to black, no music), the loading picture and the picture it
// shows. "" when done, else the message; an existing folder that is not empty is refused.
std::string writeNewProduction(const std::string& folder);
