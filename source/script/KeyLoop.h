#pragma once

#include <string>

#include "script/ScriptTokenizer.h"
#include "script/UnexpectedToken.h"

// The body of every block: known keys in any order, comments between them, then "}".
// readKnownKey tries the block's keys in its fixed order and reads the value of the one that
// matches; it returns false when none does. Anything else fails with failMessage, and with a
// second line from keys.
template <typename ReadKnownKey>
void readKeyLoop(ScriptTokenizer& tokenizer, ReadKnownKey&& readKnownKey, const std::string& failMessage,
                 const BlockKeys& keys)
{
    for (;;) {
        if (readKnownKey()) {
            continue;
        }
        if (tokenizer.tryToken("#")) {
            tokenizer.skipComment();
        } else if (tokenizer.tryToken("}")) {
            return;
        } else {
            tokenizer.fail(failMessage, describeUnexpected(tokenizer, keys));
        }
    }
}
