/*
 * Tests the reader of .mdatr attribute files through OnLoad, both directly and as a resource of
 * the resource manager. A file written by AttributeFileWriter must read back record by record in
 * file order, with zeros for the dimensions its type does not store, along with its height meshes
 * and a maximize radius. Wrong magic, every truncation and counts larger than the bytes left must
 * all fail and leave the data empty, even if it held records before. Names that fill their 32-byte
 * field come back cut to 31 characters. Under the manager the data unloads on its last release and
 * reloads on the next reference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/Hash.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/AttributeData.h"
#include "engine/graphics/tests/AttributeFileWriter.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"

namespace {

using graphicstest::AttributeFileWriter;

// Reaches the reader the resource manager calls.
class LoadableAttributeData : public CAttributeData {
public:
    LoadableAttributeData() : CAttributeData("test.mdatr") {}
    bool Load(const std::vector<uint8_t>& bytes) {
        // An empty vector passes nullptr with size 0, the same call AMissingFileLoadsAsEmptyData
        // makes directly.
        return OnLoad(static_cast<uint32_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    }
    bool Load(uint32_t size, const void* data) { return OnLoad(size, data); }
};

// One rotation shared by every record, so each record's four trailing floats can be checked
// against a single value.
const D3DXQUATERNION kTurn(0.1f, 0.2f, 0.3f, 0.9f);

// Seven records cover types 0 to 5 and an unknown type 7, written out of type order; they must
// read back in file order. The two meshes have three vertices and none.
AttributeFileWriter SampleFile() {
    AttributeFileWriter file;
    file.Record(0, "plane", {1, 2, 3}, {4, 5, 6}, kTurn)
        .Record(2, "sphere", {7, 8, 9}, {10, 11, 12}, kTurn)
        .Record(3, "cylinder", {0, 0, 0}, {3, 9, 99}, kTurn)
        .Record(1, "box", {0, 0, 0}, {1, 2, 3}, kTurn)
        .Record(4, "aabb", {0, 0, 0}, {4, 5, 6}, kTurn)
        .Record(5, "obb", {0, 0, 0}, {7, 8, 9}, kTurn)
        .Record(7, "unknown", {5, 5, 5}, {1, 1, 1}, kTurn)
        .Mesh("roof", {{-120, 10, 30}, {0, 0, 0}, {1, 0, 0}})
        .Mesh("empty", {});
    return file;
}

TEST(AttributeDataTest, ReadsRecordsOfEveryKindAndHeightMeshes) {
    // 22 is the 14-byte magic with its terminator plus two 4-byte counts. Each record is 64 bytes
    // plus 4 per stored dimension, and each mesh is 36 bytes plus 12 per vertex.
    const std::vector<uint8_t> bytes = SampleFile().Bytes();
    // A sphere record is 52 + 16 bytes; a record of type 7 carries no dimensions at all.
    ASSERT_EQ(bytes.size(), 22u + (72 + 68 + 72 + 76 + 76 + 76 + 64) + (36 + 36) + 36u);
    LoadableAttributeData data;
    ASSERT_TRUE(data.Load(bytes));
    EXPECT_FALSE(data.IsEmpty());

    const TCollisionShapeDataVector& records = data.GetCollisionData();
    ASSERT_EQ(records.size(), 7u);
    struct Expected {
        uint32_t type;
        const char* name;
        D3DXVECTOR3 dimensions;  // those not in the file are 0
    } expected[] = {
        {0, "plane", {4, 5, 0}}, {2, "sphere", {10, 0, 0}}, {3, "cylinder", {3, 9, 0}}, {1, "box", {1, 2, 3}},
        {4, "aabb", {4, 5, 6}},  {5, "obb", {7, 8, 9}},     {7, "unknown", {0, 0, 0}},
    };
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].type, expected[i].type) << i;
        EXPECT_STREQ(records[i].name, expected[i].name) << i;
        EXPECT_EQ(records[i].dimensions, expected[i].dimensions) << expected[i].name;
        EXPECT_EQ(records[i].rotation, kTurn) << expected[i].name;
    }
    EXPECT_EQ(records[1].position, D3DXVECTOR3(7, 8, 9));

    ASSERT_EQ(data.GetHeightDataCount(), 2u);
    const SHeightMesh* roof = nullptr;
    ASSERT_TRUE(data.GetHeightDataPointer(0, &roof));
    EXPECT_STREQ(roof->name, "roof");
    ASSERT_EQ(roof->positions.size(), 3u);
    EXPECT_EQ(roof->positions[0], D3DXVECTOR3(-120, 10, 30));
    const SHeightMesh* empty = nullptr;
    ASSERT_TRUE(data.GetHeightDataPointer(1, &empty));
    EXPECT_TRUE(empty->positions.empty());
    // Index 2 is one past the two meshes, so the call returns false.
    EXPECT_FALSE(data.GetHeightDataPointer(2, &empty));
    // |-120| + 50.
    EXPECT_FLOAT_EQ(data.GetMaximizeRadius(), 170.0f);
}

// A zero-size load with no bytes succeeds and leaves the data empty with radius 0. A resource
// whose file is missing ends up in the same state.
TEST(AttributeDataTest, AMissingFileLoadsAsEmptyData) {
    LoadableAttributeData data;
    EXPECT_TRUE(data.Load(0, nullptr));
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_EQ(data.GetMaximizeRadius(), 0.0f);
}

TEST(AttributeDataTest, OtherFilesAreRefused) {
    testsupport::ErrorStreamCapture errors;
    std::vector<uint8_t> bytes = SampleFile().Bytes();
    // Flipping 0x20 at bytes 0 and 12 changes a letter's case in the magic, and at byte 13 it
    // turns the terminator into a space. The whole 14 bytes, the zero included, must match.
    for (size_t at : {0u, 12u, 13u}) {
        std::vector<uint8_t> changed = bytes;
        changed[at] ^= 0x20;
        LoadableAttributeData data;
        EXPECT_FALSE(data.Load(changed)) << "byte " << at;
        EXPECT_TRUE(data.IsEmpty());
    }
    EXPECT_NE(errors.Text().find("CAttributeData::OnLoad: not attribute data"), std::string::npos);
}

TEST(AttributeDataTest, EveryTruncatedFileFailsAndLoadsNothing) {
    testsupport::ErrorStreamCapture errors;
    const std::vector<uint8_t> bytes = SampleFile().Bytes();
    // Every length from 1 to one byte short is tried, so cuts in the header, inside a record or
    // name, and within or between meshes must all fail.
    for (size_t size = 1; size < bytes.size(); ++size) {
        LoadableAttributeData data;
        // The record added first must also be gone after the failure, so a failed load drops what
        // the data held, not only what it read.
        data.AddCollisionData(SCollisionShapeData());
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
        ASSERT_FALSE(data.Load(cut)) << size;
        EXPECT_TRUE(data.IsEmpty()) << size;
        EXPECT_EQ(data.GetMaximizeRadius(), 0.0f) << size;
    }
}

TEST(AttributeDataTest, CountsBeyondTheBytesAreRefusedBeforeAnythingIsSized) {
    testsupport::ErrorStreamCapture errors;
    std::vector<uint8_t> records = AttributeFileWriter().Record(2, "s", {0, 0, 0}, {1, 0, 0}, kTurn).Bytes();
    // Offset 14 is the record count, right after the magic. 0xFFFFFFFF records cannot fit in the
    // bytes that follow.
    StoreLE32(records.data() + 14, 0xFFFFFFFF);
    LoadableAttributeData data;
    EXPECT_FALSE(data.Load(records));

    std::vector<uint8_t> meshes = AttributeFileWriter().Mesh("m", {{1, 2, 3}}).Bytes();
    // Offset 18 is the mesh count.
    StoreLE32(meshes.data() + 18, 0xFFFFFFFF);
    EXPECT_FALSE(data.Load(meshes));
    // The vertex count of the one mesh.
    meshes = AttributeFileWriter().Mesh("m", {{1, 2, 3}}).Bytes();
    // 22 + 32 skips the header and the mesh's name to reach its vertex count. 0x40000000 vertices
    // of 12 bytes make 0x300000000, which is 0 in 32 bits, and the load must still be refused.
    StoreLE32(meshes.data() + 22 + 32, 0x40000000);
    EXPECT_FALSE(data.Load(meshes));
    EXPECT_NE(errors.Text().find("run"), std::string::npos);
}

TEST(AttributeDataTest, NamesFillingTheFieldAreCutToStayTerminated) {
    const std::string full(32, 'n');
    LoadableAttributeData data;
    ASSERT_TRUE(data.Load(
        AttributeFileWriter().Record(2, full.c_str(), {0, 0, 0}, {1, 0, 0}, kTurn).Mesh(full.c_str(), {}).Bytes()));
    // The writer copies all 32 characters with no terminator. The reader keeps 31 and ends the
    // field with a zero, for records and meshes alike.
    EXPECT_EQ(std::string(data.GetCollisionData()[0].name), full.substr(0, 31));
    const SHeightMesh* mesh = nullptr;
    ASSERT_TRUE(data.GetHeightDataPointer(0, &mesh));
    EXPECT_EQ(std::string(mesh->name), full.substr(0, 31));
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(AttributeDataTest, AResourceOfTheResourceManager) {
    testsupport::ErrorStreamCapture errors;
    testsupport::PackedFiles files({
        {"data/house.mdatr", Text(SampleFile().Bytes())},
        {"data/bad.mdatr", "not attribute data"},
    });
    ASSERT_TRUE(files.IsReady());
    CResourceManager manager;
    manager.RegisterResourceFactory("mdatr", [](const char* name) { return new CAttributeData(name); });

    // The lookup ignores case, so mixed case finds the lowercase packed file.
    CResource* resource = manager.GetResourcePointer("Data/House.MDATR");
    ASSERT_NE(resource, nullptr);
    EXPECT_TRUE(resource->IsType(CAttributeData::Type()));
    EXPECT_TRUE(resource->IsType(CResource::Type()));
    // The type id is the CRC32 of the class name, and IsType also answers true for the base
    // CResource type.
    EXPECT_EQ(CAttributeData::Type(), GetStringCRC32("CAttributeData"));
    auto* data = static_cast<CAttributeData*>(resource);
    {
        // The reference pointer holds the data only for this block. While it is held the file
        // stays loaded and records can be added beyond those read.
        CReferencePointer<CAttributeData> held(data);
        EXPECT_EQ(data->GetState(), CResource::STATE_EXIST);
        EXPECT_EQ(data->GetCollisionData().size(), 7u);
        EXPECT_EQ(data->AddCollisionData(SCollisionShapeData()), 8u) << "map objects add their own";
    }
    // The last release clears it at once instead of scheduling it; the next reference reloads.
    EXPECT_EQ(data->GetState(), CResource::STATE_EMPTY);
    EXPECT_TRUE(data->IsEmpty());
    EXPECT_EQ(manager.GetDeletingCount(), 0u);
    EXPECT_FLOAT_EQ(data->GetMaximizeRadius(), 170.0f) << "the radius stays";
    {
        // A new reference reads the file again, so the record added earlier is gone and the count
        // is back to 7.
        CReferencePointer<CAttributeData> again(data);
        EXPECT_EQ(data->GetCollisionData().size(), 7u);
    }

    // A file not in the pack still reaches STATE_EXIST and loads as empty data, like the zero-size
    // load, while a file with wrong contents ends in STATE_ERROR.
    CReferencePointer<CResource> missing(manager.GetResourcePointer("data/none.mdatr"));
    EXPECT_EQ(missing->GetState(), CResource::STATE_EXIST);
    EXPECT_TRUE(missing->IsEmpty());
    CReferencePointer<CResource> bad(manager.GetResourcePointer("data/bad.mdatr"));
    EXPECT_EQ(bad->GetState(), CResource::STATE_ERROR);
    EXPECT_TRUE(bad->IsEmpty());
}

}  // namespace
