#pragma once

#include "script/Curve.h"

class ScriptTokenizer;

// "= 0.5" or "= curve ( "linear" ) { time = 0 value = 1 ... }".
Param readParameterValue(ScriptTokenizer& tokenizer);
// The same without the "=".
Param readParameter(ScriptTokenizer& tokenizer);

// The part after the word curve: "( "kind" ) { keypoints }".
Curve readCurve(ScriptTokenizer& tokenizer);
