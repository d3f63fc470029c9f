/*
 * Runs the mob_proto command. The listing file is read whole, parsed with ParseMobListing, turned
 * into file bytes with WriteMobProto and written over the output path. Each failure is reported on
 * the error stream and answered with 1.
 */
#include "tools/tables/TablesCommand.h"

#include <fstream>
#include <iterator>
#include <ostream>

#include "tools/tables/MobProtoWriter.h"

namespace tablestool {

namespace {

constexpr const char* kUsage = "usage: tables mob_proto <listing> <output file>\n";

bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    // Reaching end of file is not a failure; only badbit counts as one.
    if (!file) return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

int WriteMobProtoCommand(const std::string& listingPath, const std::string& outputPath, std::ostream& out,
                         std::ostream& error) {
    std::string listing;
    if (!ReadWholeFile(listingPath, listing)) {
        error << "tables: cannot read " << listingPath << "\n";
        return 1;
    }
    std::vector<SMobRecord> records;
    std::string fault;
    if (!ParseMobListing(listing, records, fault)) {
        error << "tables: " << listingPath << ": " << fault << "\n";
        return 1;
    }
    const std::vector<uint8_t> file = WriteMobProto(records);
    if (file.empty()) {
        error << "tables: the records of " << listingPath << " cannot be compressed\n";
        return 1;
    }
    std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing before the check makes a failed flush show up in the stream state, not only a failed
    // open or write.
    output.close();
    if (!output) {
        error << "tables: cannot write " << outputPath << "\n";
        return 1;
    }
    out << outputPath << ": " << records.size() << " monster records\n";
    return 0;
}

}  // namespace

int RunTablesCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& error) {
    // Exactly three arguments are taken; anything else, including other table names, prints the
    // usage and answers 2.
    if (arguments.size() == 3 && arguments[0] == "mob_proto")
        return WriteMobProtoCommand(arguments[1], arguments[2], out, error);
    error << kUsage;
    return 2;
}

}  // namespace tablestool
