/*
 * Checks that constructing a singleton object registers it and that destroying any instance
 * empties the slot, even while an older instance is still alive. Each singleton base comes after a
 * polymorphic Padding base, so InstancePtr must return the base subobject's address rather than
 * the start of the derived object.
 */
#include <gtest/gtest.h>

#include "engine/base/Singleton.h"

namespace {

struct Padding {
    virtual ~Padding() = default;
    int filler[3] = {};
};

// The singleton base is not the first base, so the stored pointer needs adjusting.
class Manager : public Padding, public CSingleton<Manager> {
public:
    int value = 7;
};

class IService : public TAbstractSingleton<IService> {
public:
    virtual int Answer() const = 0;
};

class Service : public Padding, public IService {
public:
    int Answer() const override { return 42; }
};

TEST(SingletonTest, ConstructionRegistersAndDestructionClears) {
    EXPECT_EQ(Manager::InstancePtr(), nullptr);
    {
        Manager first;
        EXPECT_EQ(Manager::InstancePtr(), &first);
        EXPECT_EQ(Manager::Instance().value, 7);
        {
            Manager second;
            EXPECT_EQ(Manager::InstancePtr(), &second);
        }
        // Destroying the newer instance leaves the slot empty; it does not return to first.
        EXPECT_EQ(Manager::InstancePtr(), nullptr);
    }
    EXPECT_EQ(Manager::InstancePtr(), nullptr);
}

TEST(SingletonTest, AbstractSingletonReachesTheConcreteObject) {
    EXPECT_EQ(IService::InstancePtr(), nullptr);
    {
        Service service;
        // The cast shifts &service past Padding to the IService subobject, which is what
        // InstancePtr holds.
        EXPECT_EQ(IService::InstancePtr(), static_cast<IService*>(&service));
        EXPECT_EQ(IService::Instance().Answer(), 42);
    }
    EXPECT_EQ(IService::InstancePtr(), nullptr);
}

}  // namespace
