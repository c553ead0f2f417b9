#pragma once

struct ProductionScript;
struct DeclaredNames;
class EffectTypeTable;
class ScriptTokenizer;

// Reads one effect section, the cursor just behind the word effect, and appends its
// declaration to script.effects unless a full stop after the closing brace switches it off.
// Its keyword is looked up among types; texture and model names among names, the resources
// declared so far.
void readEffectDeclaration(ScriptTokenizer& tokenizer, const EffectTypeTable& types, const DeclaredNames& names,
                           ProductionScript& script);
