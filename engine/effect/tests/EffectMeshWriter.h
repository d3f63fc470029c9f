#pragma once
// Writes effect mesh files (".mde") for tests and for the fuzz corpus: the same meshes in
// either version, with counts that can be set to anything the file should claim.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace effecttest {

struct SMeshFrame {
    uint8_t visibility = 1;  // version 2 only
    float value = 1.0f;
    std::vector<float> positions;        // x, y, z per vertex
    std::vector<int32_t> vertexIndices;  // one per drawn corner
    std::vector<float> coordinates;      // u, v per coordinate
    std::vector<int32_t> coordinateIndices;
};

struct SMesh {
    std::string name = "mesh";
    std::string textureName = "fx/spark.tga";
    std::vector<SMeshFrame> frames;
};

struct SMeshFile {
    int version = 1;
    std::vector<SMesh> meshes;
    // What the header claims; by default the real counts (frames of the first mesh).
    int32_t meshCount = -1;
    int32_t frameCount = -1;
};

class CMeshBytes {
public:
    void Text(const std::string& text, size_t width) {
        std::string field = text.substr(0, width);
        field.resize(width, '\0');
        m_bytes.insert(m_bytes.end(), field.begin(), field.end());
    }
    void I32(int32_t value) {
        const uint32_t bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    void F32(float value) {
        int32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        I32(bits);
    }
    void U8(uint8_t value) { m_bytes.push_back(value); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

inline int32_t Count(size_t values, size_t per) { return static_cast<int32_t>(values / per); }

inline std::vector<uint8_t> WriteEffectMesh(const SMeshFile& file) {
    CMeshBytes out;
    out.Text(file.version == 2 ? "MDEData002" : "EffectData", 11);
    out.I32(file.meshCount >= 0 ? file.meshCount : static_cast<int32_t>(file.meshes.size()));
    const int32_t frames = file.meshes.empty() ? 0 : static_cast<int32_t>(file.meshes.front().frames.size());
    out.I32(file.frameCount >= 0 ? file.frameCount : frames);
    for (const SMesh& mesh : file.meshes) {
        out.Text(mesh.name, 32);
        out.Text(mesh.textureName, 128);
        if (file.version != 2) {
            const SMeshFrame& first = mesh.frames.front();
            out.I32(Count(first.positions.size(), 3));
            out.I32(Count(first.vertexIndices.size(), 1));
            out.I32(Count(first.coordinates.size(), 2));
        }
        for (const SMeshFrame& frame : mesh.frames) {
            if (file.version == 2) {
                out.U8(frame.visibility);
                out.F32(frame.value);
                out.I32(Count(frame.positions.size(), 3));
                out.I32(Count(frame.vertexIndices.size(), 1));
                out.I32(Count(frame.coordinates.size(), 2));
            } else {
                out.F32(frame.value);
            }
            for (float p : frame.positions) out.F32(p);
            for (int32_t i : frame.vertexIndices) out.I32(i);
            for (float c : frame.coordinates) out.F32(c);
            for (int32_t i : frame.coordinateIndices) out.I32(i);
        }
    }
    return out.Bytes();
}

// One square of two triangles (four vertices, six corners), moved up by `lift` and faded to
// `value`.
inline SMeshFrame SquareFrame(float lift, float value) {
    SMeshFrame frame;
    frame.value = value;
    frame.positions = {-1, -1, lift, 1, -1, lift, 1, 1, lift, -1, 1, lift};
    frame.vertexIndices = {0, 1, 2, 0, 2, 3};
    frame.coordinates = {0, 0, 1, 0, 1, 1, 0, 1};
    frame.coordinateIndices = {0, 1, 2, 0, 2, 3};
    return frame;
}

// A mesh of the squares, one frame per lift.
inline SMesh SquareMesh(const std::string& textureName, const std::vector<float>& lifts) {
    SMesh mesh;
    mesh.textureName = textureName;
    for (size_t i = 0; i < lifts.size(); ++i) mesh.frames.push_back(SquareFrame(lifts[i], 1.0f - 0.25f * i));
    return mesh;
}

inline std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace effecttest
