#pragma once
// Reading the writer's files in the model runtime's tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/model/Model.h"
#include "tools/model/ModelWriter.h"

namespace modeltest {

inline std::unique_ptr<gr::File> ReadWritten(const modeltool::SModelFile& description) {
    const std::vector<uint8_t> bytes = modeltool::WriteModelFile(description);
    std::string error;
    std::unique_ptr<gr::File> file = gr::ReadEntireFileFromMemory(bytes.data(), bytes.size(), error);
    EXPECT_TRUE(file) << error;
    return file;
}

}  // namespace modeltest
