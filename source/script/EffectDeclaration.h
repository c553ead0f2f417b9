#pragma once

class DemoSystem;
class ScriptTokenizer;

// Reads one effect section, the cursor just behind the word effect, and enters its effect into
// demo.effects unless a full stop after the closing brace switches it off.
void readEffectDeclaration(ScriptTokenizer& tokenizer, DemoSystem& demo);
