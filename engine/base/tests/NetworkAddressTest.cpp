/*
 * Tests CNetworkAddress::Set against a fake name resolver, and tests the replace-on-Set behaviour
 * of CNetworkPacketHeaderMap. The fixture installs a resolver that records every name it is asked
 * for, fails only one name and maps all others to 0x0A000001. TearDown restores the default
 * resolver.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/NetworkAddress.h"
#include "engine/base/NetworkPacketHeaderMap.h"
#include "platform/os/Socket.h"

namespace {

class NetworkAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::SetNameResolver([this](const char* name, uint32_t& address) {
            m_asked.push_back(name);
            if (std::string(name) == "nowhere.invalid") return false;
            address = 0x0A000001;
            return true;
        });
    }
    void TearDown() override { os::SetNameResolver({}); }

    std::vector<std::string> m_asked;
};

TEST_F(NetworkAddressTest, DottedHostsAreParsedAndEverythingElseIsResolved) {
    const struct {
        const char* host;
        uint32_t address;
        bool resolved;
    } rows[] = {
        {"127.0.0.1", 0x7F000001, false},
        {"192.168.10.20", 0xC0A80A14, false},
        // Starts with a digit but is a name: resolved, never 255.255.255.255.
        {"1host.example", 0x0A000001, true},
        {"game.example", 0x0A000001, true},
    };
    for (const auto& row : rows) {
        m_asked.clear();
        CNetworkAddress address;
        ASSERT_TRUE(address.Set(row.host, 13000)) << row.host;
        EXPECT_EQ(address.GetIP(), row.address) << row.host;
        EXPECT_EQ(address.GetPort(), 13000) << row.host;
        EXPECT_EQ(m_asked.size(), row.resolved ? 1u : 0u) << row.host;
    }
}

TEST_F(NetworkAddressTest, HostThatGivesNoAddressFailsAndChangesNothing) {
    CNetworkAddress address;
    ASSERT_TRUE(address.Set("127.0.0.1", 1000));
    // Neither a host the resolver rejects nor a null host changes the address and port set before.
    EXPECT_FALSE(address.Set("nowhere.invalid", 2000));
    EXPECT_FALSE(address.Set(nullptr, 2000));
    EXPECT_EQ(address.GetIP(), 0x7F000001u);
    EXPECT_EQ(address.GetPort(), 1000);
}

TEST(NetworkPacketHeaderMapTest, UnknownHeadersAreNotFoundAndSetReplaces) {
    CNetworkPacketHeaderMap map;
    CNetworkPacketHeaderMap::TPacketType type{99, true};
    // A failed Get leaves the output untouched, so its preset size of 99 survives.
    EXPECT_FALSE(map.Get(0xFA, &type));
    EXPECT_EQ(type.size, 99);
    map.Set(0xFA, {4, false});
    map.Set(0xFA, {5, true});
    ASSERT_TRUE(map.Get(0xFA, &type));
    EXPECT_EQ(type.size, 5);
    EXPECT_TRUE(type.isDynamic);
}

}  // namespace
