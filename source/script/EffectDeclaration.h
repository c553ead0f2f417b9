#pragma once

struct ProductionScript;
struct DeclaredNames;
class ScriptTokenizer;

// Reads one effect section, the cursor just behind the word effect, and appends its
// declaration to script.effects unless a full stop after the closing brace switches it off.
// Texture and model names are looked up among names, the resources declared so far.
void readEffectDeclaration(ScriptTokenizer& tokenizer, const DeclaredNames& names, ProductionScript& script);
