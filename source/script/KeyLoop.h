#pragma once

#include <string>

#include "script/ScriptTokenizer.h"

// The body of every block: known keys in any order, comments between them, then "}".
// readKnownKey tries the block's keys in its fixed order and reads the value of the one that
// matches; it returns false when none does.
template <typename ReadKnownKey>
void readKeyLoop(ScriptTokenizer& tokenizer, ReadKnownKey&& readKnownKey, const std::string& failMessage)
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
            tokenizer.fail(failMessage);
        }
    }
}
