/*
 * Checks a 3DS model in two passes: checkModelBytes walks the raw chunk tree before lib3ds reads
 * it, and checkLoadedModel inspects the meshes and keyframe nodes lib3ds built. In the first pass,
 * ChunkWalker descends through nested chunks, reading each one's data through a bounds-checked
 * Reader, and throws ModelError at the first problem; checkModelBytes catches it and turns it into
 * the error text. While walking, the walker keeps the name of the last named object, counts for
 * the mesh being walked, and one entry per keyframe node. The node entries are only checked for
 * parents and cycles once the whole tree is walked. The second pass reports through the error
 * string and returns false without throwing.
 */
#include "media/ModelFileCheck.h"

#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

// A header is a 2-byte id followed by a 4-byte length, and the length counts the header too, so no
// valid chunk is shorter than this.
constexpr std::size_t chunkHeaderSize = 6;
// walkFile walks the top chunk's children at depth 1 and each container adds one, so this bounds
// the recursion of walkChildren and walkChunk.
constexpr int maxDepth = 12;
// lib3ds keeps names in 64-byte fields.
constexpr std::size_t nameCapacity = 64;

// Thrown by every check in the walk and caught only in checkModelBytes, so the first problem found
// ends the walk.
struct ModelError {
    std::string reason;
};

// Formats a chunk id for messages as "0x" and at least four uppercase hex digits, e.g. 255 gives
// "0x00FF"; ids come from 2-byte fields, so the text fits the 8-byte buffer.
std::string hex(unsigned id)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", id);
    return text;
}

// A cursor over one chunk's bytes: every read checks the remaining length first and throws, so
// nothing reads beyond the span it was given.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

    std::size_t left() const { return bytes.size() - at; }
    // Little-endian: the loop starts at the highest byte and shifts each lower one in, e.g. bytes
    // 0x34 0x12 with size 2 give 0x1234. At most 4 bytes fit the result.
    std::uint32_t number(int size)
    {
        need(static_cast<std::size_t>(size), "a number");
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i) {
            value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
        }
        at += static_cast<std::size_t>(size);
        return value;
    }
    void skip(std::size_t size, const char* what)
    {
        need(size, what);
        at += size;
    }
    // The name must end with a zero byte inside the remaining span; with nothing left, memchr
    // finds nothing and this throws. At most 63 characters are accepted, so the name and its
    // terminator fit lib3ds's field. The cursor moves past the terminator.
    std::string name()
    {
        const auto* start = bytes.data() + at;
        const void* end = std::memchr(start, 0, left());
        if (end == nullptr) {
            throw ModelError{"a name is not ended within its chunk"};
        }
        const std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - start);
        if (length >= nameCapacity) {
            throw ModelError{"a name is longer than " + std::to_string(nameCapacity - 1) + " characters"};
        }
        at += length + 1;
        return std::string(reinterpret_cast<const char*>(start), length);
    }
    // What follows the fields read so far, e.g. the subchunks after a named object's name.
    std::span<const std::uint8_t> rest() const { return bytes.subspan(at); }

private:
    // Compares against what is left instead of adding size to the position, so a huge size cannot
    // wrap around.
    void need(std::size_t size, const char* what) const
    {
        if (size > left()) {
            throw ModelError{std::string(what) + " runs past the end of its chunk"};
        }
    }

    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// What lib3ds takes when a node has no id or header chunk: it leaves both zero, so such a
// node is its own parent.
struct KeyframeNode {
    int id = 0;
    int parent = 0;
};

class ChunkWalker {
public:
    // The magic id is tested before the length, so an input under 2 bytes reads as id 0 and is
    // reported as not a 3DS file. Bytes past the top chunk's stated length are ignored. Parents
    // are checked after the whole walk, so a node may name a parent listed after it.
    void walkFile(std::span<const std::uint8_t> bytes)
    {
        Reader reader(bytes);
        const unsigned id = bytes.size() >= 2 ? reader.number(2) : 0;
        if (id != LIB3DS_M3DMAGIC && id != LIB3DS_MLIBMAGIC && id != LIB3DS_CMAGIC) {
            throw ModelError{"not a 3DS file"};
        }
        if (bytes.size() < chunkHeaderSize) {
            throw ModelError{"truncated: shorter than a chunk header"};
        }
        const std::uint32_t length = reader.number(4);
        if (length < chunkHeaderSize || length > bytes.size()) {
            throw ModelError{"truncated: the file holds " + std::to_string(bytes.size()) + " of its " +
                             std::to_string(length) + " bytes"};
        }
        walkChildren(bytes.subspan(chunkHeaderSize, length - chunkHeaderSize), 1);
        checkNodeParents();
    }

private:
    // Walks sibling chunks one after another. Each needs a full header and a length of at least 6
    // that stays inside the parent; e.g. a chunk claiming 30 bytes with 20 left throws. The data
    // passed on excludes the header.
    void walkChildren(std::span<const std::uint8_t> bytes, int depth)
    {
        if (depth > maxDepth) {
            throw ModelError{"chunks nested deeper than " + std::to_string(maxDepth)};
        }
        std::size_t at = 0;
        while (at < bytes.size()) {
            if (bytes.size() - at < chunkHeaderSize) {
                throw ModelError{"a chunk header runs past the end of its parent"};
            }
            Reader header(bytes.subspan(at, chunkHeaderSize));
            const unsigned id = header.number(2);
            const std::uint32_t length = header.number(4);
            // lib3ds takes a chunk id of 0 as the end of the parent and reads nothing after it,
            // so what follows must not be taken as read here either.
            if (id == 0) {
                return;
            }
            if (length < chunkHeaderSize || length > bytes.size() - at) {
                throw ModelError{"chunk " + hex(id) + " of " + std::to_string(length) +
                                 " bytes does not fit its parent"};
            }
            walkChunk(id, bytes.subspan(at + chunkHeaderSize, length - chunkHeaderSize), depth);
            at += length;
        }
    }

    // Chunks with fixed fields before their subchunks have those fields read or skipped, then fall
    // through to walking their children. Ids that are not containers are leaves: checkLeaf checks
    // them and they are not descended into.
    void walkChunk(unsigned id, std::span<const std::uint8_t> data, int depth)
    {
        Reader reader(data);
        switch (id) {
        case LIB3DS_NAMED_OBJECT:
            objectName = reader.name();
            break;
        case LIB3DS_N_DIRECT_LIGHT:
            reader.skip(12, "a light");
            break;
        case LIB3DS_DL_SPOTLIGHT:
            reader.skip(20, "a spotlight");
            break;
        case LIB3DS_N_CAMERA:
            reader.skip(32, "a camera");
            break;
        case LIB3DS_V_GRADIENT:
            reader.skip(4, "a gradient");
            break;
        case LIB3DS_FOG:
        case LIB3DS_LAYER_FOG:
        case LIB3DS_DISTANCE_CUE:
            reader.skip(16, "an atmosphere");
            break;
        case LIB3DS_FACE_ARRAY:
            readFaces(reader);
            break;
        default:
            if (!isContainer(id)) {
                checkLeaf(id, reader);
                return;
            }
        }
        // Clears the previous object's counts so they cannot satisfy this object's checks.
        if (id == LIB3DS_N_TRI_OBJECT) {
            mesh = {};
        }
        // The entry is added before the children are walked, so NODE_ID and NODE_HDR inside this
        // node fill it through currentNode.
        if (isNode(id)) {
            nodes.emplace_back();
        }
        walkChildren(reader.rest(), depth + 1);
        // Checked after all children because the point list and face list are sibling chunks that
        // may come in either order.
        if (id == LIB3DS_N_TRI_OBJECT) {
            checkFacePoints();
        }
    }

    // Three point indices and a flag word a face.
    void readFaces(Reader& reader)
    {
        // Each face is 8 bytes: three 2-byte point indices and 2 bytes that are skipped. Only the
        // highest index and the face holding it are kept for checkFacePoints. The face count also
        // sizes the smoothing groups and bounds material groups read later.
        mesh.faces = reader.number(2);
        for (std::uint32_t face = 0; face < mesh.faces; ++face) {
            for (int corner = 0; corner < 3; ++corner) {
                const std::uint32_t point = reader.number(2);
                if (point > mesh.highestPoint) {
                    mesh.highestPoint = point;
                    mesh.faceWithHighestPoint = face;
                }
            }
            reader.skip(2, "the faces");
        }
    }

    // lib3ds works out the face normals as it reads the mesh, before anything can be checked
    // on what it made, so the faces' points must exist here already.
    void checkFacePoints() const
    {
        // The face guard matters because an object with no point list has a count of 0. E.g. 4
        // points and a face using index 4 fails as "uses point 4 of 4".
        if (mesh.faces > 0 && mesh.highestPoint >= mesh.points) {
            throw ModelError{"mesh '" + objectName + "': face " + std::to_string(mesh.faceWithHighestPoint) +
                             " uses point " + std::to_string(mesh.highestPoint) + " of " +
                             std::to_string(mesh.points)};
        }
    }

    // Containers hold subchunks (after any fields walkChunk reads), so they are walked into; all
    // other ids are leaves.
    static bool isContainer(unsigned id)
    {
        switch (id) {
        case LIB3DS_MDATA:
        case LIB3DS_MAT_ENTRY:
        case LIB3DS_N_TRI_OBJECT:
        case LIB3DS_KFDATA:
        case LIB3DS_SOLID_BGND:
        case LIB3DS_DEFAULT_VIEW:
        case LIB3DS_AMBIENT_LIGHT:
        case LIB3DS_MAT_AMBIENT:
        case LIB3DS_MAT_DIFFUSE:
        case LIB3DS_MAT_SPECULAR:
        case LIB3DS_MAT_SHININESS:
        case LIB3DS_MAT_SHIN2PCT:
        case LIB3DS_MAT_TRANSPARENCY:
        case LIB3DS_MAT_XPFALL:
        case LIB3DS_MAT_REFBLUR:
        case LIB3DS_MAT_SELF_ILPCT:
            return true;
        default:
            return isNode(id) || isMaterialMap(id);
        }
    }

    // Relies on the node tag ids forming one contiguous range.
    static bool isNode(unsigned id) { return id >= LIB3DS_AMBIENT_NODE_TAG && id <= LIB3DS_SPOTLIGHT_NODE_TAG; }

    static bool isMaterialMap(unsigned id)
    {
        switch (id) {
        case LIB3DS_MAT_TEXMAP:
        case LIB3DS_MAT_TEXMASK:
        case LIB3DS_MAT_TEX2MAP:
        case LIB3DS_MAT_TEX2MASK:
        case LIB3DS_MAT_OPACMAP:
        case LIB3DS_MAT_OPACMASK:
        case LIB3DS_MAT_BUMPMAP:
        case LIB3DS_MAT_BUMPMASK:
        case LIB3DS_MAT_SPECMAP:
        case LIB3DS_MAT_SPECMASK:
        case LIB3DS_MAT_SHINMAP:
        case LIB3DS_MAT_SHINMASK:
        case LIB3DS_MAT_SELFIMAP:
        case LIB3DS_MAT_SELFIMASK:
        case LIB3DS_MAT_REFLMAP:
        case LIB3DS_MAT_REFLMASK:
            return true;
        default:
            return false;
        }
    }

    // Chunks lib3ds reads counts or names from; the rest it only skips or reads at fixed size.
    void checkLeaf(unsigned id, Reader& reader)
    {
        switch (id) {
        case LIB3DS_POINT_ARRAY:
            // Each point takes 12 bytes after the 2-byte count, e.g. 100 points need 1200 bytes.
            mesh.points = reader.number(2);
            if (mesh.points == 0) {
                throw ModelError{"a mesh has an empty point list"};
            }
            reader.skip(std::size_t{mesh.points} * 12, "the points");
            break;
        case LIB3DS_POINT_FLAG_ARRAY:
            reader.skip(std::size_t{reader.number(2)} * 2, "the point flags");
            break;
        case LIB3DS_TEX_VERTS:
            reader.skip(std::size_t{reader.number(2)} * 8, "the texture coordinates");
            break;
        case LIB3DS_SMOOTH_GROUP:
            // Sized by the face count of the face list read before it, at 4 bytes a face; with no
            // face list yet, nothing is skipped.
            reader.skip(std::size_t{mesh.faces} * 4, "the smoothing groups");
            break;
        case LIB3DS_MSH_MAT_GROUP:
            checkMaterialGroup(reader);
            break;
        case LIB3DS_MAT_NAME:
        case LIB3DS_MAT_MAPNAME:
        case LIB3DS_INSTANCE_NAME:
        case LIB3DS_BIT_MAP:
            reader.name();
            break;
        case LIB3DS_KFHDR:
            reader.skip(2, "the keyframe header");
            reader.name();
            break;
        case LIB3DS_NODE_ID:
            currentNode().id = static_cast<int>(reader.number(2));
            break;
        case LIB3DS_NODE_HDR:
            reader.name();
            reader.skip(4, "the node header");
            // The name and 4 bytes come before the 2-byte parent id.
            currentNode().parent = static_cast<int>(reader.number(2));
            break;
        case LIB3DS_MORPH_TRACK_TAG:
        case LIB3DS_POS_TRACK_TAG:
        case LIB3DS_COL_TRACK_TAG:
        case LIB3DS_ROT_TRACK_TAG:
        case LIB3DS_SCL_TRACK_TAG:
        case LIB3DS_FOV_TRACK_TAG:
        case LIB3DS_ROLL_TRACK_TAG:
        case LIB3DS_HOT_TRACK_TAG:
        case LIB3DS_FALL_TRACK_TAG:
        case LIB3DS_HIDE_TRACK_TAG:
            checkTrack(id, reader);
            break;
        default:
            break;
        }
    }

    // Every face index listed must be below the face count already read, so a group that comes
    // before its face list fails on any index.
    void checkMaterialGroup(Reader& reader)
    {
        reader.name();
        const std::uint32_t count = reader.number(2);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (reader.number(2) >= mesh.faces) {
                throw ModelError{"a material group names a face the mesh does not have"};
            }
        }
    }

    // Bytes of value per key after its header and optional fields. Morph tracks are handled
    // separately in checkTrack because their value is a name.
    static std::size_t keyValueSize(unsigned id)
    {
        switch (id) {
        case LIB3DS_POS_TRACK_TAG:
        case LIB3DS_COL_TRACK_TAG:
        case LIB3DS_SCL_TRACK_TAG:
            return 12;
        case LIB3DS_ROT_TRACK_TAG:
            return 16;
        case LIB3DS_HIDE_TRACK_TAG:
            return 0;
        default:
            return 4;
        }
    }

    static void checkTrack(unsigned id, Reader& reader)
    {
        // 10 header bytes, then a 4-byte key count.
        reader.skip(2 + 8, "a track header");
        const std::uint32_t keys = reader.number(4);
        for (std::uint32_t key = 0; key < keys; ++key) {
            reader.skip(4, "a key");
            // Each of the low five flag bits set adds a 4-byte field, e.g. flags 0b00101 add 8
            // bytes.
            const std::uint32_t splineFlags = reader.number(2);
            for (int bit = 0; bit < 5; ++bit) {
                if ((splineFlags & (1u << bit)) != 0) {
                    reader.skip(4, "a key");
                }
            }
            if (id == LIB3DS_MORPH_TRACK_TAG) {
                reader.name();
            } else {
                reader.skip(keyValueSize(id), "a key");
            }
        }
    }

    // Node data can only be stored inside an enclosing node chunk, so node data found before any
    // node throws.
    KeyframeNode& currentNode()
    {
        if (nodes.empty()) {
            throw ModelError{"node data outside a keyframe node"};
        }
        return nodes.back();
    }

    void checkNodeParents() const
    {
        std::map<int, int> parentOf;
        for (const KeyframeNode& node : nodes) {
            // Duplicate ids are rejected first so each id maps to one parent.
            if (!parentOf.emplace(node.id, node.parent).second) {
                throw ModelError{"two keyframe nodes have the id " + std::to_string(node.id)};
            }
        }
        for (const auto& [id, parent] : parentOf) {
            std::set<int> seen{id};
            // Follows each node's chain of parents up to LIB3DS_NO_PARENT. Example: node 3 with
            // parent 5, and 5 with parent 3; after 5, 3 is already in `seen`, so this throws.
            // Because a node with neither chunk has id 0 and parent 0, it is found to be its own
            // ancestor. parentOf.at is reached only after contains has confirmed the id.
            for (int next = parent; next != LIB3DS_NO_PARENT; next = parentOf.at(next)) {
                if (!parentOf.contains(next)) {
                    throw ModelError{"keyframe node " + std::to_string(id) + " has a parent " + std::to_string(next) +
                                     " that does not exist"};
                }
                if (!seen.insert(next).second) {
                    throw ModelError{"keyframe node " + std::to_string(id) + " is its own ancestor"};
                }
            }
        }
    }

    // What the mesh being walked holds so far.
    struct MeshCounts {
        std::uint32_t points = 0;
        std::uint32_t faces = 0;
        std::uint32_t highestPoint = 0;
        std::uint32_t faceWithHighestPoint = 0;
    };

    // The last NAMED_OBJECT's name, used only in messages about its mesh.
    std::string objectName;
    MeshCounts mesh;
    std::vector<KeyframeNode> nodes;
};

template <typename Track>
bool framesRise(const Track& track)
{
    // Compares each key with the next. Equal frames fail as well as falling ones; an empty or
    // one-key track passes.
    for (auto* key = track.keyL; key != nullptr && key->next != nullptr; key = key->next) {
        if (key->next->tcb.frame <= key->tcb.frame) {
            return false;
        }
    }
    return true;
}

bool nodeTracksRise(const Lib3dsNode& node)
{
    const Lib3dsNodeData& data = node.data;
    // Node types not listed have no tracks checked and pass.
    switch (node.type) {
    case LIB3DS_AMBIENT_NODE:
        return framesRise(data.ambient.col_track);
    case LIB3DS_OBJECT_NODE:
        return framesRise(data.object.pos_track) && framesRise(data.object.rot_track) &&
               framesRise(data.object.scl_track) && framesRise(data.object.morph_track) &&
               framesRise(data.object.hide_track);
    case LIB3DS_CAMERA_NODE:
        return framesRise(data.camera.pos_track) && framesRise(data.camera.fov_track) &&
               framesRise(data.camera.roll_track);
    case LIB3DS_TARGET_NODE:
        return framesRise(data.target.pos_track);
    case LIB3DS_LIGHT_NODE:
        return framesRise(data.light.pos_track) && framesRise(data.light.col_track) &&
               framesRise(data.light.hotspot_track) && framesRise(data.light.falloff_track) &&
               framesRise(data.light.roll_track);
    case LIB3DS_SPOT_NODE:
        return framesRise(data.spot.pos_track);
    default:
        return true;
    }
}

bool nodesConsistent(const Lib3dsNode* first, const Lib3dsNode* parent, std::string& error)
{
    // Recurses through each sibling list and its children. It stops at the first node whose parent
    // pointer is not the node it is listed under, or whose tracks fail framesRise.
    for (const Lib3dsNode* node = first; node != nullptr; node = node->next) {
        if (node->parent != parent || !nodeTracksRise(*node)) {
            error = "the keyframes of node '" + std::string(node->name) + "' are not in rising frame order";
            return false;
        }
        if (!nodesConsistent(node->childs, node, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool checkModelBytes(std::span<const std::uint8_t> bytes, std::string& error)
{
    try {
        // A fresh walker each call, so no counts or nodes carry over from an earlier file.
        ChunkWalker().walkFile(bytes);
        return true;
    } catch (const ModelError& failure) {
        error = failure.reason;
        return false;
    }
}

bool checkLoadedModel(const Lib3dsFile& model, std::string& error)
{
    for (const Lib3dsMesh* mesh = model.meshes; mesh != nullptr; mesh = mesh->next) {
        const std::string named = "mesh '" + std::string(mesh->name) + "'";
        // Meshes with faces but no point list are rejected before any face index is compared.
        if (mesh->faces > 0 && (mesh->points == 0 || mesh->pointL == nullptr)) {
            error = named + " has faces but no points";
            return false;
        }
        for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
            for (const Lib3dsWord point : mesh->faceL[f].points) {
                if (point >= mesh->points) {
                    error = named + ": face " + std::to_string(f) + " uses point " + std::to_string(point) + " of " +
                            std::to_string(mesh->points);
                    return false;
                }
            }
        }
    }
    // Starts from the top-level nodes, whose parent must be null.
    return nodesConsistent(model.nodes, nullptr, error);
}
