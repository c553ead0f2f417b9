/*
 * Checks the source tree's include structure and its GL use by reading files as text. readIncludes
 * builds a graph of units from the quoted .h includes under source/, read once per run through
 * sourceGraph, and two tests check that graph for layer order and cycles; a third tests the cycle
 * search on a small built graph. The last test scans every .h and .cpp of the code folders for GL
 * headers and calls outside source/render/, and for GL 1.x drawing anywhere.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A unit is a source file without its extension, as includes name it: "demo/DemoSystem".
using IncludeGraph = std::map<std::string, std::set<std::string>>;

std::string textOf(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

IncludeGraph readIncludes(const fs::path& sourceRoot)
{
    // Only quoted includes of .h headers count; the capture leaves out .h so that it matches a
    // unit name.
    const std::regex include(R"(#include\s+"([^"]+)\.h")");
    IncludeGraph graph;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sourceRoot)) {
        const fs::path& path = entry.path();
        if (path.extension() != ".h" && path.extension() != ".cpp") {
            continue;
        }
        const std::string contents = textOf(path);
        // e.g. source/demo/DemoSystem.cpp and .h both become demo/DemoSystem, so a header and its
        // source file are one unit.
        const std::string unit = fs::relative(path, sourceRoot).replace_extension().generic_string();
        std::set<std::string>& includes = graph[unit];
        for (std::sregex_iterator match(contents.begin(), contents.end(), include), end; match != end; ++match) {
            // A unit's own header is skipped, since the .cpp including its .h would otherwise read
            // as the unit including itself.
            if ((*match)[1] != unit) {
                includes.insert((*match)[1]);
            }
        }
    }
    return graph;
}

// Bottom to top; a unit may include from its own layer and the layers below.
int layerOf(const std::string& unit)
{
    // Matched by prefix, first match wins; e.g. render/Mesh is layer 2 and may include platform/
    // but not media/.
    static const std::vector<std::string> layers = {"libs/rararchive/", "platform/", "render/", "media/",
                                                    "script/",          "effects/",  "demo/",   "shell/"};
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (unit.rfind(layers[i], 0) == 0) {
            return static_cast<int>(i);
        }
    }
    // A unit in no listed folder is not checked, and as an include it counts as -1, below every
    // layer, so including it always passes.
    return -1;
}

// The chain of units from `from` back to itself, or empty when it is on no cycle.
std::vector<std::string> cycleThrough(const IncludeGraph& graph, const std::string& from)
{
    // reachedFrom keeps the unit each unit was first reached from, so the path back can be
    // rebuilt; each unit is pushed at most once, so the search ends on any graph.
    std::map<std::string, std::string> reachedFrom;
    std::vector<std::string> pending{from};
    while (!pending.empty()) {
        const std::string unit = pending.back();
        pending.pop_back();
        const auto found = graph.find(unit);
        if (found == graph.end()) {
            continue;
        }
        for (const std::string& next : found->second) {
            if (next == from) {
                std::vector<std::string> chain{from};
                // Walks back from the unit whose include closes the cycle, inserting each step
                // after from; e.g. with A -> B -> C -> A, unit C gives [A, C], then [A, B, C], and
                // A is appended.
                for (std::string step = unit; step != from; step = reachedFrom[step]) {
                    chain.insert(chain.begin() + 1, step);
                }
                chain.push_back(from);
                return chain;
            }
            if (reachedFrom.emplace(next, unit).second) {
                pending.push_back(next);
            }
        }
    }
    return {};
}

std::string joined(const std::vector<std::string>& units)
{
    std::string text;
    for (const std::string& unit : units) {
        text += (text.empty() ? "" : " -> ") + unit;
    }
    return text;
}

const IncludeGraph& sourceGraph()
{
    static const IncludeGraph graph = readIncludes(fs::path(DEMOPLAYER_SOURCE_DIR) / "source");
    return graph;
}

TEST(SourceIncludes, NoLayerIncludesALayerAboveIt)
{
    // A minimum count, so a wrong path that reads an empty tree fails instead of passing with
    // nothing to check.
    ASSERT_GT(sourceGraph().size(), 100u) << "the source tree was found";
    for (const auto& [unit, includes] : sourceGraph()) {
        const int layer = layerOf(unit);
        if (layer < 0) {
            continue;
        }
        for (const std::string& included : includes) {
            EXPECT_LE(layerOf(included), layer) << unit << " includes " << included;
        }
    }
}

TEST(SourceIncludes, NoUnitReachesItselfThroughItsIncludes)
{
    for (const auto& [unit, includes] : sourceGraph()) {
        const std::vector<std::string> cycle = cycleThrough(sourceGraph(), unit);
        EXPECT_TRUE(cycle.empty()) << joined(cycle);
    }
}

TEST(SourceIncludes, ACycleIsFoundAndNamed)
{
    const IncludeGraph graph = {{"demo/A", {"demo/B"}}, {"demo/B", {"demo/C"}}, {"demo/C", {"demo/A"}},
                                {"demo/D", {"demo/A"}}};
    EXPECT_EQ(joined(cycleThrough(graph, "demo/A")), "demo/A -> demo/B -> demo/C -> demo/A");
    // D reaches the cycle but is not on it, so it gets no chain.
    EXPECT_TRUE(cycleThrough(graph, "demo/D").empty());
}

} // namespace

namespace {

// Every C++ file of the tree's code folders, relative to the top, with its text.
std::vector<std::pair<std::string, std::string>> codeFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    const fs::path top(DEMOPLAYER_SOURCE_DIR);
    for (const char* folder : {"source", "tests", "bench", "fuzz", "web"}) {
        // Missing folders are skipped; the count check at the end catches a tree that was not
        // found at all.
        if (!fs::exists(top / folder)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top / folder)) {
            const fs::path& path = entry.path();
            if (path.extension() != ".h" && path.extension() != ".cpp") {
                continue;
            }
            files.emplace_back(fs::relative(path, top).generic_string(), textOf(path));
        }
    }
    return files;
}

} // namespace

// The renderer's back end is the only code that talks to GL, and nothing anywhere draws the way
// GL 1.x did.
TEST(SourceIncludes, OnlyTheRendererCallsGL)
{
    const std::regex headerOfGL(R"(#include\s*[<"](GL/|GLES\d?/|epoxy/))");
    // glName() is the project's own accessor of a texture's name.
    const std::regex callOfGL(R"(\b(gl(?!Name\b|Window\b)[A-Z]\w*|glu[A-Z]\w*)\s*\()");
    const std::regex fixedFunction(
        R"(\b(glBegin|glEnd|glVertex[234]\w*|glMatrixMode|glLight\w*|glMaterial\w*|glNewList|callOfGLList|glPushAttrib|glPopAttrib|glPushMatrix|glPopMatrix|glColor\d\w*|glTexCoord\w*|glNormal\d\w*|gluPerspective)\s*\(|gl(Enable|Disable)\s*\(\s*GL_(LIGHTING|TEXTURE_2D)\b)");
    const std::regex lineComment(R"(//[^\n]*)");
    std::size_t read = 0;
    for (const auto& [file, withComments] : codeFiles()) {
        ++read;
        // Line comments are removed first so that GL names written in them do not fail the checks.
        const std::string text = std::regex_replace(withComments, lineComment, "");
        EXPECT_FALSE(std::regex_search(text, fixedFunction)) << file << " draws the GL 1.x way";
        // The renderer skips only the header and call checks; it is still scanned for GL 1.x
        // drawing.
        if (file.rfind("source/render/", 0) == 0) {
            continue;
        }
        EXPECT_FALSE(std::regex_search(text, headerOfGL)) << file << " includes a GL header";
        EXPECT_FALSE(std::regex_search(text, callOfGL)) << file << " calls GL";
    }
    EXPECT_GT(read, 300u) << "the tree was found";
}
